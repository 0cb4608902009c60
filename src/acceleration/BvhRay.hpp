#pragma once

#include "acceleration/BvhNode4.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace lumicorder2::acceleration {

/// A ray prepared for box tests: per axis the index of the near and of the far plane in a
/// node's bounds, and for each plane a reciprocal and an offset so that its distance is one
/// fused multiply-add. The tests are conservative: they answer as exact arithmetic would for
/// each box grown by `widening + spread × t` at distance t along the ray (a thin cone around
/// it), after that margin has itself been grown by the rounding of the set-up and of the
/// multiply-adds (the treatment of Ize 2013, "Robust BVH ray traversal", JCGT 2(2), folded
/// into the planes instead of a scaled far distance). A zero direction component needs no
/// special case: the cone's spread keeps every reciprocal finite. A plain value.
class BvhRay {
public:
    /// `extent` bounds the magnitude of every box coordinate the ray will be tested against;
    /// `spread` and `widening` are non-negative and finite, the origin and direction finite.
    BvhRay(const float origin[3], const float direction[3], float spread, float widening,
           float extent) noexcept;

    /// Whether the ray meets the grown boxes of the four children of `node` within [0, limit]:
    /// bit i of the answer is set when it meets child i's, and `entries[i]` is then the
    /// distance (at least 0) at which it enters it.
    int meets(const BvhNode4& node, float limit, float entries[4]) const noexcept {
#if defined(__SSE2__)
        const __m128 near0 = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[near_[0]]), _mm_load_ps(wideNearScale_[0])),
            _mm_load_ps(wideNearOffset_[0]));
        const __m128 near1 = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[near_[1]]), _mm_load_ps(wideNearScale_[1])),
            _mm_load_ps(wideNearOffset_[1]));
        const __m128 near2 = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[near_[2]]), _mm_load_ps(wideNearScale_[2])),
            _mm_load_ps(wideNearOffset_[2]));
        const __m128 far0 =
            _mm_add_ps(_mm_mul_ps(_mm_load_ps(node.bounds[far_[0]]), _mm_load_ps(wideFarScale_[0])),
                       _mm_load_ps(wideFarOffset_[0]));
        const __m128 far1 =
            _mm_add_ps(_mm_mul_ps(_mm_load_ps(node.bounds[far_[1]]), _mm_load_ps(wideFarScale_[1])),
                       _mm_load_ps(wideFarOffset_[1]));
        const __m128 far2 =
            _mm_add_ps(_mm_mul_ps(_mm_load_ps(node.bounds[far_[2]]), _mm_load_ps(wideFarScale_[2])),
                       _mm_load_ps(wideFarOffset_[2]));
        // Empty slots enter at +∞; a not-a-number far distance (∞ × 0) loses to the limit.
        const __m128 tNear =
            _mm_max_ps(_mm_max_ps(near0, near1), _mm_max_ps(near2, _mm_setzero_ps()));
        const __m128 tFar =
            _mm_min_ps(_mm_min_ps(far0, far1), _mm_min_ps(far2, _mm_set1_ps(limit)));
        _mm_storeu_ps(entries, tNear);
        return _mm_movemask_ps(_mm_cmple_ps(tNear, tFar));
#else
        int mask = 0;
        for (int i = 0; i < 4; ++i) {
            float tNear = 0.0f;
            float tFar = limit;
            for (int axis = 0; axis < 3; ++axis) {
                const float nearDistance =
                    node.bounds[near_[axis]][i] * nearScale_[axis] + nearOffset_[axis];
                const float farDistance =
                    node.bounds[far_[axis]][i] * farScale_[axis] + farOffset_[axis];
                tNear = max(tNear, nearDistance);
                tFar = farDistance < tFar ? farDistance : tFar;
            }
            entries[i] = tNear;
            mask |= tNear <= tFar ? 1 << i : 0;
        }
        return mask;
#endif
    }

private:
    static float max(float a, float b) noexcept {
        return a > b ? a : b;
    }

    static float min(float a, float b) noexcept {
        return a < b ? a : b;
    }

    int near_[3];
    int far_[3];
    float nearScale_[3];
    float nearOffset_[3];
    float farScale_[3];
    float farOffset_[3];
    /// The same, four times over, for the four-wide test.
    alignas(16) float wideNearScale_[3][4];
    alignas(16) float wideNearOffset_[3][4];
    alignas(16) float wideFarScale_[3][4];
    alignas(16) float wideFarOffset_[3][4];
};

}  // namespace lumicorder2::acceleration
