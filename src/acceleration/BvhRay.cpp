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

BvhRay::BvhRay(const float origin[3], const float direction[3], float spread, float widening,
               float extent) noexcept {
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
        // Heading up the axis, the ray is inside the grown slab from where
        // o + d·t ≥ lower − margin − spread·t, i.e. t ≥ (lower − margin − o) / (d + spread),
        // until o + d·t ≤ upper + margin + spread·t, which bounds t only when d > spread.
        // Heading down, the same with the planes and signs exchanged.
        if (d >= 0.0f) {
            near_[axis] = axis;
            far_[axis] = 3 + axis;
            nearScale_[axis] = 1.0f / (d + spread);
            nearOffset_[axis] = -(o + margin) * nearScale_[axis];
            if (d > spread) {
                farScale_[axis] = 1.0f / (d - spread);
                farOffset_[axis] = (margin - o) * farScale_[axis];
            } else {
                farScale_[axis] = 0.0f;
                farOffset_[axis] = infinity;
            }
        } else {
            near_[axis] = 3 + axis;
            far_[axis] = axis;
            nearScale_[axis] = 1.0f / (d - spread);
            nearOffset_[axis] = (margin - o) * nearScale_[axis];
            if (d < -spread) {
                farScale_[axis] = 1.0f / (d + spread);
                farOffset_[axis] = -(o + margin) * farScale_[axis];
            } else {
                farScale_[axis] = 0.0f;
                farOffset_[axis] = infinity;
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < 4; ++i) {
            wideNearScale_[axis][i] = nearScale_[axis];
            wideNearOffset_[axis][i] = nearOffset_[axis];
            wideFarScale_[axis][i] = farScale_[axis];
            wideFarOffset_[axis][i] = farOffset_[axis];
        }
    }
}

}  // namespace lumicorder2::acceleration
