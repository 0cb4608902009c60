#pragma once

#include "acceleration/BvhNode4.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace lumicorder2::acceleration {

/// A ray prepared for box tests: per axis the index of the near and of the far row of a
/// node's bounds, and for each plane a reciprocal and an offset so that its distance is one
/// multiply and one add. The tests are conservative: they answer as exact arithmetic would for
/// each box grown by `widening + spread × t` at distance t along the ray (a thin cone around
/// it), after that margin has itself been grown by the rounding of the set-up and of the
/// multiply-adds (the treatment of Ize 2013, "Robust BVH ray traversal", JCGT 2(2), folded
/// into the planes instead of a scaled far distance). Two such cones are kept: a coarse one for
/// every child, and a fine one for the leaves whose cone of directions (see `BvhNode4`) holds
/// the ray's direction. A zero direction component needs no special case: the spread keeps
/// every reciprocal finite. A plain value.
class BvhRay {
public:
    /// One cone's planes.
    struct Planes {
        alignas(16) float nearScale[3][4];
        alignas(16) float nearOffset[3][4];
        alignas(16) float farScale[3][4];
        alignas(16) float farOffset[3][4];
    };

    /// `extent` bounds the magnitude of every box coordinate the ray will be tested against;
    /// spreads and widenings are non-negative and finite (the fine ones are taken no larger
    /// than the coarse ones), the origin and the unit direction finite.
    BvhRay(const float origin[3], const float direction[3], float coarseSpread,
           float coarseWidening, float fineSpread, float fineWidening, float extent) noexcept;

    /// Whether the ray meets the grown boxes of the four children of `node` within [0, limit]:
    /// bit i of the answer is set when it meets child i's, and `entries[i]` is then the
    /// distance (at least 0) at which it enters it.
    [[gnu::always_inline]] int meets(const BvhNode4& node, float limit,
                                     float entries[4]) const noexcept {
#if defined(__SSE2__)
        // Rows of signed bytes (axis x, y, z) and one of unsigned bytes (threshold), widened.
        const __m128i cone = _mm_load_si128(reinterpret_cast<const __m128i*>(node.coneAxis));
        const __m128i low = _mm_unpacklo_epi8(cone, cone);
        const __m128i high = _mm_unpackhi_epi8(cone, cone);
        const __m128 x = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(low, low), 24));
        const __m128 y = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(low, low), 24));
        const __m128 z = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(high, high), 24));
        const __m128 threshold =
            _mm_cvtepi32_ps(_mm_srli_epi32(_mm_unpackhi_epi16(high, high), 24));
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(coneDirection_[0])),
                                                 _mm_mul_ps(y, _mm_set1_ps(coneDirection_[1]))),
                                      _mm_mul_ps(z, _mm_set1_ps(coneDirection_[2])));
        const __m128 isFine = _mm_cmpge_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), dot), threshold);
        const int fineMask = _mm_movemask_ps(isFine);
        if (fineMask == 0xF) {
            const __m128 fineNear = entry(node, fine_);
            _mm_storeu_ps(entries, fineNear);
            return _mm_movemask_ps(_mm_cmple_ps(fineNear, leave(node, fine_, limit)));
        }
        const __m128 coarseNear = entry(node, coarse_);
        const __m128 coarseMet = _mm_cmple_ps(coarseNear, leave(node, coarse_, limit));
        // The coarse entry is never later than the fine one.
        _mm_storeu_ps(entries, coarseNear);
        if (fineMask == 0) {
            return _mm_movemask_ps(coarseMet);
        }
        const __m128 fineMet = _mm_cmple_ps(entry(node, fine_), leave(node, fine_, limit));
        return _mm_movemask_ps(
            _mm_or_ps(_mm_and_ps(isFine, fineMet), _mm_andnot_ps(isFine, coarseMet)));
#else
        int mask = 0;
        for (int i = 0; i < 4; ++i) {
            const float dot = node.coneAxis[0][i] * coneDirection_[0] +
                              node.coneAxis[1][i] * coneDirection_[1] +
                              node.coneAxis[2][i] * coneDirection_[2];
            const bool isFine = (dot < 0.0f ? -dot : dot) >= node.coneThreshold[i];
            const Planes& planes = isFine ? fine_ : coarse_;
            float tNear = 0.0f;
            float tFar = limit;
            for (int axis = 0; axis < 3; ++axis) {
                const float nearDistance = node.bounds[near_[axis]][i] * planes.nearScale[axis][0] +
                                           planes.nearOffset[axis][0];
                const float farDistance = node.bounds[far_[axis]][i] * planes.farScale[axis][0] +
                                          planes.farOffset[axis][0];
                tNear = max(tNear, nearDistance);
                tFar = farDistance < tFar ? farDistance : tFar;
            }
            float coarseNear = 0.0f;
            for (int axis = 0; axis < 3; ++axis) {
                coarseNear =
                    max(coarseNear, node.bounds[near_[axis]][i] * coarse_.nearScale[axis][0] +
                                        coarse_.nearOffset[axis][0]);
            }
            entries[i] = coarseNear;
            mask |= tNear <= tFar ? 1 << i : 0;
        }
        return mask;
#endif
    }

private:
    static float max(float a, float b) noexcept {
        return a > b ? a : b;
    }

    static void setPlanes(const float origin[3], const float direction[3], float spread,
                          float widening, float extent, Planes& planes) noexcept;

#if defined(__SSE2__)
    /// Per child, the distance at which the ray enters the grown box (at least 0).
    [[gnu::always_inline]] __m128 entry(const BvhNode4& node, const Planes& planes) const noexcept {
        const __m128 x = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[near_[0]]), _mm_load_ps(planes.nearScale[0])),
            _mm_load_ps(planes.nearOffset[0]));
        const __m128 y = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[near_[1]]), _mm_load_ps(planes.nearScale[1])),
            _mm_load_ps(planes.nearOffset[1]));
        const __m128 z = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[near_[2]]), _mm_load_ps(planes.nearScale[2])),
            _mm_load_ps(planes.nearOffset[2]));
        // Empty slots enter at +∞.
        return _mm_max_ps(_mm_max_ps(x, y), _mm_max_ps(z, _mm_setzero_ps()));
    }

    /// Per child, the distance at which it leaves the grown box, at most `limit`; a
    /// not-a-number (∞ × 0 in an empty slot) loses to the limit.
    [[gnu::always_inline]] __m128 leave(const BvhNode4& node, const Planes& planes,
                                        float limit) const noexcept {
        const __m128 x = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[far_[0]]), _mm_load_ps(planes.farScale[0])),
            _mm_load_ps(planes.farOffset[0]));
        const __m128 y = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[far_[1]]), _mm_load_ps(planes.farScale[1])),
            _mm_load_ps(planes.farOffset[1]));
        const __m128 z = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[far_[2]]), _mm_load_ps(planes.farScale[2])),
            _mm_load_ps(planes.farOffset[2]));
        return _mm_min_ps(_mm_min_ps(x, y), _mm_min_ps(z, _mm_set1_ps(limit)));
    }
#endif

    int near_[3];
    int far_[3];
    Planes coarse_;
    Planes fine_;
    /// The direction scaled for the quantised cones: |axis · this| ≥ threshold byte.
    float coneDirection_[3];
};

}  // namespace lumicorder2::acceleration
