#include "acceleration/BvhRay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumicorder2::acceleration {

BvhRay::BvhRay(const float origin[3], const float direction[3], float coarseSpread,
               float coarseWidening, float fineSpread, float fineWidening, float extent) noexcept {
    setAxes(direction);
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
    spread = spreadOf(spread);
    const float margin = marginOf(widening, reachOf(origin, extent));
    // Heading up an axis, the ray is inside the grown slab from where
    // o + d·t ≥ lower − margin − spread·t, i.e. t ≥ (lower − margin − o) / (d + spread),
    // until o + d·t ≤ upper + margin + spread·t, which bounds t only when d > spread.
    // Heading down, the same with the planes and signs exchanged: with s = ±spread and
    // m = ±margin by the sign of d, near = (lower or upper − m − o) / (d + s) and
    // far = (upper or lower + m − o) / (d − s) when |d| > spread.
#if defined(__SSE2__)
    const __m128 d = _mm_setr_ps(direction[0], direction[1], direction[2], 1.0f);
    const __m128 o = _mm_setr_ps(origin[0], origin[1], origin[2], 0.0f);
    const __m128 isDown = _mm_cmplt_ps(d, _mm_setzero_ps());
    const __m128 sign = _mm_and_ps(isDown, _mm_set1_ps(-0.0f));
    const __m128 s = _mm_or_ps(_mm_set1_ps(spread), sign);
    const __m128 m = _mm_or_ps(_mm_set1_ps(margin), sign);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 nearScale = _mm_div_ps(one, _mm_add_ps(d, s));
    const __m128 nearOffset =
        _mm_mul_ps(_mm_sub_ps(_mm_xor_ps(m, _mm_set1_ps(-0.0f)), o), nearScale);
    const __m128 isBounded =
        _mm_cmpgt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), d), _mm_set1_ps(spread));
    const __m128 farScale = _mm_and_ps(isBounded, _mm_div_ps(one, _mm_sub_ps(d, s)));
    const __m128 farOffset =
        _mm_or_ps(_mm_and_ps(isBounded, _mm_mul_ps(_mm_sub_ps(m, o), farScale)),
                  _mm_andnot_ps(isBounded, _mm_set1_ps(std::numeric_limits<float>::infinity())));
    // Each lane's value repeated into its eight-wide row.
    const auto store = [](__m128 values, float(&rows)[3][BvhNode8::width]) {
        const __m128 x = _mm_shuffle_ps(values, values, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 y = _mm_shuffle_ps(values, values, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 z = _mm_shuffle_ps(values, values, _MM_SHUFFLE(2, 2, 2, 2));
        _mm_store_ps(rows[0], x);
        _mm_store_ps(rows[0] + 4, x);
        _mm_store_ps(rows[1], y);
        _mm_store_ps(rows[1] + 4, y);
        _mm_store_ps(rows[2], z);
        _mm_store_ps(rows[2] + 4, z);
    };
    store(nearScale, planes.rows[BvhRay::nearScale]);
    store(nearOffset, planes.rows[BvhRay::nearOffset]);
    store(farScale, planes.rows[BvhRay::farScale]);
    store(farOffset, planes.rows[BvhRay::farOffset]);
#else
    constexpr float infinity = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float d = direction[axis];
        const float o = origin[axis];
        const float s = d < 0.0f ? -spread : spread;
        const float m = d < 0.0f ? -margin : margin;
        const float nearScale = 1.0f / (d + s);
        const float nearOffset = (-m - o) * nearScale;
        const bool isBounded = std::fabs(d) > spread;
        const float farScale = isBounded ? 1.0f / (d - s) : 0.0f;
        const float farOffset = isBounded ? (m - o) * farScale : infinity;
        for (int i = 0; i < BvhNode8::width; ++i) {
            planes.rows[BvhRay::nearScale][axis][i] = nearScale;
            planes.rows[BvhRay::nearOffset][axis][i] = nearOffset;
            planes.rows[BvhRay::farScale][axis][i] = farScale;
            planes.rows[BvhRay::farOffset][axis][i] = farOffset;
        }
    }
#endif
}

}  // namespace lumicorder2::acceleration
