#pragma once

#include "acceleration/BvhNode8.hpp"

#include <cstdint>

#if defined(__SSE2__) || defined(__x86_64__)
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
/// every child, and a fine one for the leaves whose cone of directions (see `BvhNode8`) holds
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

    /// Whether the ray meets the grown boxes of the eight children of `node` within
    /// [0, limit]: bit i of the answer is set when it meets child i's, and `entries[i]` is then
    /// the distance (at least 0) at which it enters it. Four children at a time.
    [[gnu::always_inline]] int meets(const BvhNode8& node, float limit,
                                     float entries[BvhNode8::width]) const noexcept {
#if defined(__SSE2__)
        // Rows of signed bytes (axis x, y, z) and one of unsigned bytes (threshold), widened:
        // each byte is repeated into all four of a 32-bit lane and shifted down.
        const __m128i xy = _mm_load_si128(reinterpret_cast<const __m128i*>(node.coneAxis[0]));
        const __m128i zt = _mm_load_si128(reinterpret_cast<const __m128i*>(node.coneAxis[2]));
        const __m128i xx = _mm_unpacklo_epi8(xy, xy);
        const __m128i yy = _mm_unpackhi_epi8(xy, xy);
        const __m128i zz = _mm_unpacklo_epi8(zt, zt);
        const __m128i tt = _mm_unpackhi_epi8(zt, zt);
        const __m128 dx = _mm_set1_ps(coneDirection_[0]);
        const __m128 dy = _mm_set1_ps(coneDirection_[1]);
        const __m128 dz = _mm_set1_ps(coneDirection_[2]);
        const auto isFine = [&](__m128i x, __m128i y, __m128i z, __m128i t) {
            const __m128 dot =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(x, 24)), dx),
                                      _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(y, 24)), dy)),
                           _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(z, 24)), dz));
            return _mm_cmpge_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), dot),
                                _mm_cvtepi32_ps(_mm_srli_epi32(t, 24)));
        };
        const __m128 lowFine = isFine(_mm_unpacklo_epi16(xx, xx), _mm_unpacklo_epi16(yy, yy),
                                      _mm_unpacklo_epi16(zz, zz), _mm_unpacklo_epi16(tt, tt));
        const __m128 highFine = isFine(_mm_unpackhi_epi16(xx, xx), _mm_unpackhi_epi16(yy, yy),
                                       _mm_unpackhi_epi16(zz, zz), _mm_unpackhi_epi16(tt, tt));
        return meetsFour(node, 0, lowFine, limit, entries) |
               meetsFour(node, 4, highFine, limit, entries + 4) << 4;
#else
        int mask = 0;
        for (int i = 0; i < BvhNode8::width; ++i) {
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

#if defined(__x86_64__)
    /// `meets` with all eight children at once, for machines with AVX2 (`isAvx2Available`):
    /// the same operations on each lane, so the same answer.
    [[gnu::target("avx2")]] int meetsEight(const BvhNode8& node, float limit,
                                           float entries[BvhNode8::width]) const noexcept {
        const __m256 dot = _mm256_add_ps(
            _mm256_add_ps(
                _mm256_mul_ps(coneRow(node.coneAxis[0]), _mm256_set1_ps(coneDirection_[0])),
                _mm256_mul_ps(coneRow(node.coneAxis[1]), _mm256_set1_ps(coneDirection_[1]))),
            _mm256_mul_ps(coneRow(node.coneAxis[2]), _mm256_set1_ps(coneDirection_[2])));
        const __m256 isFine = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), dot),
                                            coneRow(node.coneThreshold), _CMP_GE_OS);
        const int fineMask = _mm256_movemask_ps(isFine);
        if (fineMask == 0xFF) {
            const __m256 fineNear = entryEight(node, fine_);
            _mm256_storeu_ps(entries, fineNear);
            return _mm256_movemask_ps(
                _mm256_cmp_ps(fineNear, leaveEight(node, fine_, limit), _CMP_LE_OS));
        }
        const __m256 coarseNear = entryEight(node, coarse_);
        const __m256 coarseMet =
            _mm256_cmp_ps(coarseNear, leaveEight(node, coarse_, limit), _CMP_LE_OS);
        // The coarse entry is never later than the fine one.
        _mm256_storeu_ps(entries, coarseNear);
        if (fineMask == 0) {
            return _mm256_movemask_ps(coarseMet);
        }
        const __m256 fineMet =
            _mm256_cmp_ps(entryEight(node, fine_), leaveEight(node, fine_, limit), _CMP_LE_OS);
        return _mm256_movemask_ps(_mm256_blendv_ps(coarseMet, fineMet, isFine));
    }
#endif

    /// Whether this machine runs `meetsEight` (and the other eight-wide code paths).
    static bool isAvx2Available() noexcept;

private:
    static float max(float a, float b) noexcept {
        return a > b ? a : b;
    }

    static void setPlanes(const float origin[3], const float direction[3], float spread,
                          float widening, float extent, Planes& planes) noexcept;

#if defined(__SSE2__)
    /// Whether the ray meets the grown boxes of children [first, first + 4), of which those in
    /// `isFine` get the fine ones; see `meets`.
    [[gnu::always_inline]] int meetsFour(const BvhNode8& node, int first, __m128 isFine,
                                         float limit, float entries[4]) const noexcept {
        const int fineMask = _mm_movemask_ps(isFine);
        if (fineMask == 0xF) {
            const __m128 fineNear = entry(node, first, fine_);
            _mm_storeu_ps(entries, fineNear);
            return _mm_movemask_ps(_mm_cmple_ps(fineNear, leave(node, first, fine_, limit)));
        }
        const __m128 coarseNear = entry(node, first, coarse_);
        const __m128 coarseMet = _mm_cmple_ps(coarseNear, leave(node, first, coarse_, limit));
        // The coarse entry is never later than the fine one.
        _mm_storeu_ps(entries, coarseNear);
        if (fineMask == 0) {
            return _mm_movemask_ps(coarseMet);
        }
        const __m128 fineMet =
            _mm_cmple_ps(entry(node, first, fine_), leave(node, first, fine_, limit));
        return _mm_movemask_ps(
            _mm_or_ps(_mm_and_ps(isFine, fineMet), _mm_andnot_ps(isFine, coarseMet)));
    }

    /// Per child of [first, first + 4), the distance at which the ray enters the grown box (at
    /// least 0).
    [[gnu::always_inline]] __m128 entry(const BvhNode8& node, int first,
                                        const Planes& planes) const noexcept {
        const __m128 x = _mm_add_ps(_mm_mul_ps(_mm_load_ps(node.bounds[near_[0]] + first),
                                               _mm_load_ps(planes.nearScale[0])),
                                    _mm_load_ps(planes.nearOffset[0]));
        const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_load_ps(node.bounds[near_[1]] + first),
                                               _mm_load_ps(planes.nearScale[1])),
                                    _mm_load_ps(planes.nearOffset[1]));
        const __m128 z = _mm_add_ps(_mm_mul_ps(_mm_load_ps(node.bounds[near_[2]] + first),
                                               _mm_load_ps(planes.nearScale[2])),
                                    _mm_load_ps(planes.nearOffset[2]));
        // Empty slots enter at +∞.
        return _mm_max_ps(_mm_max_ps(x, y), _mm_max_ps(z, _mm_setzero_ps()));
    }

    /// Per child of [first, first + 4), the distance at which it leaves the grown box, at most
    /// `limit`; a not-a-number (∞ × 0 in an empty slot) loses to the limit.
    [[gnu::always_inline]] __m128 leave(const BvhNode8& node, int first, const Planes& planes,
                                        float limit) const noexcept {
        const __m128 x = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[far_[0]] + first), _mm_load_ps(planes.farScale[0])),
            _mm_load_ps(planes.farOffset[0]));
        const __m128 y = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[far_[1]] + first), _mm_load_ps(planes.farScale[1])),
            _mm_load_ps(planes.farOffset[1]));
        const __m128 z = _mm_add_ps(
            _mm_mul_ps(_mm_load_ps(node.bounds[far_[2]] + first), _mm_load_ps(planes.farScale[2])),
            _mm_load_ps(planes.farOffset[2]));
        return _mm_min_ps(_mm_min_ps(x, y), _mm_min_ps(z, _mm_set1_ps(limit)));
    }
#endif

#if defined(__x86_64__)
    /// One row of `node`'s bounds times a plane's scale plus its offset, for all eight children.
    [[gnu::target("avx2")]] static __m256 planeEight(const float (&row)[BvhNode8::width],
                                                     const float (&scale)[4],
                                                     const float (&offset)[4]) noexcept {
        return _mm256_add_ps(
            _mm256_mul_ps(_mm256_load_ps(row),
                          _mm256_broadcast_ps(reinterpret_cast<const __m128*>(scale))),
            _mm256_broadcast_ps(reinterpret_cast<const __m128*>(offset)));
    }

    /// `entry` for all eight children.
    [[gnu::target("avx2")]] __m256 entryEight(const BvhNode8& node,
                                              const Planes& planes) const noexcept {
        const __m256 x =
            planeEight(node.bounds[near_[0]], planes.nearScale[0], planes.nearOffset[0]);
        const __m256 y =
            planeEight(node.bounds[near_[1]], planes.nearScale[1], planes.nearOffset[1]);
        const __m256 z =
            planeEight(node.bounds[near_[2]], planes.nearScale[2], planes.nearOffset[2]);
        return _mm256_max_ps(_mm256_max_ps(x, y), _mm256_max_ps(z, _mm256_setzero_ps()));
    }

    /// `leave` for all eight children.
    [[gnu::target("avx2")]] __m256 leaveEight(const BvhNode8& node, const Planes& planes,
                                              float limit) const noexcept {
        const __m256 x = planeEight(node.bounds[far_[0]], planes.farScale[0], planes.farOffset[0]);
        const __m256 y = planeEight(node.bounds[far_[1]], planes.farScale[1], planes.farOffset[1]);
        const __m256 z = planeEight(node.bounds[far_[2]], planes.farScale[2], planes.farOffset[2]);
        return _mm256_min_ps(_mm256_min_ps(x, y), _mm256_min_ps(z, _mm256_set1_ps(limit)));
    }

    /// One row of eight cone bytes as floats, signed or not.
    [[gnu::target("avx2")]] static __m256 coneRow(
        const std::int8_t (&row)[BvhNode8::width]) noexcept {
        return _mm256_cvtepi32_ps(
            _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row))));
    }

    [[gnu::target("avx2")]] static __m256 coneRow(
        const std::uint8_t (&row)[BvhNode8::width]) noexcept {
        return _mm256_cvtepi32_ps(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row))));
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
