#include "acceleration/BvhRay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumicorder2::acceleration {

namespace {

constexpr float roundoff = 0x1p-24f;
/// The set-up (a sum, a reciprocal, a product) and the multiply-add move each plane by at most
/// about 5 roundoffs of |plane| + |origin| + margin; 16 are taken.
constexpr float planeRounding = 16.0f * roundoff;
/// Smallest spread: keeps the reciprocals finite for zero direction components.
constexpr float minSpread = 8.0f * roundoff;

}  // namespace

BvhRay::BvhRay(const float origin[3], const float direction[3], float coarseSpread,
               float coarseWidening, float fineSpread, float fineWidening, float extent) noexcept {
    for (int axis = 0; axis < 3; ++axis) {
        near_[axis] = direction[axis] >= 0.0f ? axis : 3 + axis;
        far_[axis] = direction[axis] >= 0.0f ? 3 + axis : axis;
        coneDirection_[axis] = direction[axis] * (BvhNode8::thresholdScale / BvhNode8::axisScale);
    }
    setPlanes(origin, direction, coarseSpread, coarseWidening, extent, coarse_);
    setPlanes(origin, direction, std::min(fineSpread, coarseSpread),
              std::min(fineWidening, coarseWidening), extent, fine_);
}

bool BvhRay::isAvx2Available() noexcept {
#if defined(__x86_64__)
    static const bool isAvailable = __builtin_cpu_supports("avx2");
    return isAvailable;
#else
    return false;
#endif
}

void BvhRay::setPlanes(const float origin[3], const float direction[3], float spread,
                       float widening, float extent, Planes& planes) noexcept {
    spread = std::max(spread, minSpread);
    float originExtent = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        originExtent = std::max(originExtent, std::fabs(origin[axis]));
    }
    // The margin, grown by the rounding it must absorb (and a little more for its own).
    const float margin =
        (widening + planeRounding * (originExtent + extent + widening)) * (1.0f + 1e-5f);
    constexpr float infinity = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float d = direction[axis];
        const float o = origin[axis];
        float nearScale = 0.0f;
        float nearOffset = 0.0f;
        float farScale = 0.0f;
        float farOffset = infinity;
        // Heading up the axis, the ray is inside the grown slab from where
        // o + d·t ≥ lower − margin − spread·t, i.e. t ≥ (lower − margin − o) / (d + spread),
        // until o + d·t ≤ upper + margin + spread·t, which bounds t only when d > spread.
        // Heading down, the same with the planes and signs exchanged.
        if (d >= 0.0f) {
            nearScale = 1.0f / (d + spread);
            nearOffset = -(o + margin) * nearScale;
            if (d > spread) {
                farScale = 1.0f / (d - spread);
                farOffset = (margin - o) * farScale;
            }
        } else {
            nearScale = 1.0f / (d - spread);
            nearOffset = (margin - o) * nearScale;
            if (d < -spread) {
                farScale = 1.0f / (d + spread);
                farOffset = -(o + margin) * farScale;
            }
        }
        for (int i = 0; i < 4; ++i) {
            planes.nearScale[axis][i] = nearScale;
            planes.nearOffset[axis][i] = nearOffset;
            planes.farScale[axis][i] = farScale;
            planes.farOffset[axis][i] = farOffset;
        }
    }
}

}  // namespace lumicorder2::acceleration
