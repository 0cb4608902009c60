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
/// into the planes instead of a scaled far distance). Two such cones are kept: a coarse one, and a
/// fine one for the children whose cone of directions (see `BvhNode8`) holds the ray's direction;
/// each child is tested with its own, and its entry distance is that cone's. A zero direction
/// component needs no special case: the spread keeps every reciprocal finite. A plain value.
class BvhRay {
public:
    /// What a plane's distance takes, in the order of `Planes::rows`.
    enum PlaneTerm { nearScale, nearOffset, farScale, farOffset };

    /// One cone's planes: per term and axis, the value repeated for eight children.
    struct Planes {
        alignas(32) float rows[4][3][BvhNode8::width];
    };

    /// `extent` bounds the magnitude of every box coordinate the ray will be tested against;
    /// spreads and widenings are non-negative and finite (the fine ones are taken no larger
    /// than the coarse ones), the origin and the unit direction finite.
    BvhRay(const float origin[3], const float direction[3], float coarseSpread,
           float coarseWidening, float fineSpread, float fineWidening, float extent) noexcept;

#if defined(__x86_64__)
    /// Chooses the set-up of `EightWide` rays.
    struct EightWide {};

    /// The same ray set up with both cones in one eight-wide pass (coarse in lanes 0 to 3, fine
    /// in 4 to 7), for machines with AVX2 (`isAvx2Available`): the same operations on each
    /// lane, so the same planes.
    [[gnu::target("avx2")]] BvhRay(const float origin[3], const float direction[3],
                                   float coarseSpread, float coarseWidening, float fineSpread,
                                   float fineWidening, float extent, EightWide) noexcept {
        // What `setAxes` and `reachOf` give, for all three axes at once.
        const __m128 o3 = _mm_setr_ps(origin[0], origin[1], origin[2], 0.0f);
        const __m128 d3 = _mm_setr_ps(direction[0], direction[1], direction[2], 0.0f);
        const int down = _mm_movemask_ps(_mm_cmplt_ps(d3, _mm_setzero_ps()));
        // Written out: the compiler leaves a loop here rolled.
        near_[0] = 3 * (down & 1);
        near_[1] = 1 + 3 * ((down >> 1) & 1);
        near_[2] = 2 + 3 * ((down >> 2) & 1);
        far_[0] = 3 - 3 * (down & 1);
        far_[1] = 4 - 3 * ((down >> 1) & 1);
        far_[2] = 5 - 3 * ((down >> 2) & 1);
        _mm_storeu_ps(coneDirection_,
                      _mm_mul_ps(d3, _mm_set1_ps(BvhNode8::thresholdScale / BvhNode8::axisScale)));
        __m128 originExtent = _mm_andnot_ps(_mm_set1_ps(-0.0f), o3);
        originExtent = _mm_max_ps(originExtent, _mm_movehl_ps(originExtent, originExtent));
        originExtent = _mm_max_ss(originExtent, _mm_shuffle_ps(originExtent, originExtent, 1));
        const float reach = _mm_cvtss_f32(originExtent) + extent;
        const float coarseMargin = marginOf(coarseWidening, reach);
        const float fineMargin =
            marginOf(fineWidening < coarseWidening ? fineWidening : coarseWidening, reach);
        const __m256 spreads = _mm256_setr_m128(
            _mm_set1_ps(spreadOf(coarseSpread)),
            _mm_set1_ps(spreadOf(fineSpread < coarseSpread ? fineSpread : coarseSpread)));
        const __m256 margins = _mm256_setr_m128(_mm_set1_ps(coarseMargin), _mm_set1_ps(fineMargin));
        const __m256 d = _mm256_setr_ps(direction[0], direction[1], direction[2], 1.0f,
                                        direction[0], direction[1], direction[2], 1.0f);
        const __m256 o = _mm256_setr_ps(origin[0], origin[1], origin[2], 0.0f, origin[0], origin[1],
                                        origin[2], 0.0f);
        // As `setPlanes` does for one cone.
        const __m256 negative = _mm256_set1_ps(-0.0f);
        const __m256 sign =
            _mm256_and_ps(_mm256_cmp_ps(d, _mm256_setzero_ps(), _CMP_LT_OS), negative);
        const __m256 s = _mm256_or_ps(spreads, sign);
        const __m256 m = _mm256_or_ps(margins, sign);
        const __m256 one = _mm256_set1_ps(1.0f);
        const __m256 nearScales = _mm256_div_ps(one, _mm256_add_ps(d, s));
        const __m256 nearOffsets =
            _mm256_mul_ps(_mm256_sub_ps(_mm256_xor_ps(m, negative), o), nearScales);
        const __m256 isBounded = _mm256_cmp_ps(_mm256_andnot_ps(negative, d), spreads, _CMP_GT_OS);
        const __m256 farScales = _mm256_and_ps(isBounded, _mm256_div_ps(one, _mm256_sub_ps(d, s)));
        const __m256 farOffsets =
            _mm256_or_ps(_mm256_and_ps(isBounded, _mm256_mul_ps(_mm256_sub_ps(m, o), farScales)),
                         _mm256_andnot_ps(isBounded, _mm256_set1_ps(__builtin_inff())));
        storeEight(nearScales, nearScale);
        storeEight(nearOffsets, nearOffset);
        storeEight(farScales, farScale);
        storeEight(farOffsets, farOffset);
    }
#endif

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
                const float nearDistance =
                    node.bounds[near_[axis]][i] * planes.rows[nearScale][axis][0] +
                    planes.rows[nearOffset][axis][0];
                const float farDistance =
                    node.bounds[far_[axis]][i] * planes.rows[farScale][axis][0] +
                    planes.rows[farOffset][axis][0];
                tNear = max(tNear, nearDistance);
                tFar = farDistance < tFar ? farDistance : tFar;
            }
            entries[i] = tNear;
            mask |= tNear <= tFar ? 1 << i : 0;
        }
        return mask;
#endif
    }

#if defined(__x86_64__)
    /// `meets` with all eight children at once, for machines with AVX2 (`isAvx2Available`):
    /// the same operations on each lane, so the same answer, given as lanes: `entries`, and
    /// `isMet` all ones in the lanes of the children met.
    [[gnu::target("avx2")]] int meetsEight(const BvhNode8& node, float limit, __m256& entries,
                                           __m256& isMet) const noexcept {
        const __m256 dot = _mm256_add_ps(
            _mm256_add_ps(
                _mm256_mul_ps(coneRow(node.coneAxis[0]), _mm256_set1_ps(coneDirection_[0])),
                _mm256_mul_ps(coneRow(node.coneAxis[1]), _mm256_set1_ps(coneDirection_[1]))),
            _mm256_mul_ps(coneRow(node.coneAxis[2]), _mm256_set1_ps(coneDirection_[2])));
        const __m256 isFine = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), dot),
                                            coneRow(node.coneThreshold), _CMP_GE_OS);
        // Each child's planes are its own cone's: a ray meets its grown box by that bound.
        // Both are tested and the answers blended, so that the cone is off the path from the
        // node's bounds to the answer; each row of bounds serves both cones at once.
        __m256 coarseEntry = _mm256_setzero_ps();
        __m256 fineEntry = _mm256_setzero_ps();
        __m256 coarseLeave = _mm256_set1_ps(limit);
        __m256 fineLeave = coarseLeave;
        // Written out: the compiler leaves a loop here rolled.
        axisEight(node, 2, coarseEntry, fineEntry, coarseLeave, fineLeave);
        axisEight(node, 1, coarseEntry, fineEntry, coarseLeave, fineLeave);
        axisEight(node, 0, coarseEntry, fineEntry, coarseLeave, fineLeave);
        entries = _mm256_blendv_ps(coarseEntry, fineEntry, isFine);
        const __m256 leave = _mm256_blendv_ps(coarseLeave, fineLeave, isFine);
        isMet = _mm256_cmp_ps(entries, leave, _CMP_LE_OS);
        return _mm256_movemask_ps(isMet);
    }
#endif

    /// Whether this machine runs `meetsEight` (and the other eight-wide code paths).
    static bool isAvx2Available() noexcept;

private:
    static constexpr float roundoff = 0x1p-24f;
    /// The set-up (a sum, a reciprocal, a product) and the multiply-add move each plane by at
    /// most about 5 roundoffs of |plane| + |origin| + margin; 16 are taken.
    static constexpr float planeRounding = 16.0f * roundoff;
    /// Smallest spread: keeps the reciprocals finite for zero direction components.
    static constexpr float minSpread = 8.0f * roundoff;

    /// The near and far rows and the direction scaled for the cones.
    void setAxes(const float direction[3]) noexcept {
        for (int axis = 0; axis < 3; ++axis) {
            near_[axis] = direction[axis] >= 0.0f ? axis : 3 + axis;
            far_[axis] = direction[axis] >= 0.0f ? 3 + axis : axis;
            coneDirection_[axis] =
                direction[axis] * (BvhNode8::thresholdScale / BvhNode8::axisScale);
        }
    }

    static float spreadOf(float spread) noexcept {
        return spread < minSpread ? minSpread : spread;
    }

    /// The largest magnitude of an origin coordinate, plus the boxes' `extent`.
    static float reachOf(const float origin[3], float extent) noexcept {
        float originExtent = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            const float magnitude = origin[axis] < 0.0f ? -origin[axis] : origin[axis];
            originExtent = magnitude > originExtent ? magnitude : originExtent;
        }
        return originExtent + extent;
    }

    /// The margin, grown by the rounding it must absorb (and a little more for its own).
    static float marginOf(float widening, float reach) noexcept {
        return (widening + planeRounding * (reach + widening)) * (1.0f + 1e-5f);
    }

#if defined(__x86_64__)
    /// Lane axis of `lanes` into the coarse rows of `term`, lane 4 + axis into the fine ones.
    [[gnu::target("avx2")]] void storeEight(__m256 lanes, PlaneTerm term) noexcept {
        for (int axis = 0; axis < 3; ++axis) {
            _mm256_store_ps(coarse_.rows[term][axis],
                            _mm256_permutevar8x32_ps(lanes, _mm256_set1_epi32(axis)));
            _mm256_store_ps(fine_.rows[term][axis],
                            _mm256_permutevar8x32_ps(lanes, _mm256_set1_epi32(axis + 4)));
        }
    }
#endif

    static float max(float a, float b) noexcept {
        return a > b ? a : b;
    }

    static void setPlanes(const float origin[3], const float direction[3], float spread,
                          float widening, float extent, Planes& planes) noexcept;

#if defined(__SSE2__)
    /// Whether the ray meets the grown boxes of children [first, first + 4), of which those in
    /// `isFine` get the fine planes and the others the coarse ones; see `meets`.
    [[gnu::always_inline]] int meetsFour(const BvhNode8& node, int first, __m128 isFine,
                                         float limit, float entries[4]) const noexcept {
        const int fineMask = _mm_movemask_ps(isFine);
        if (fineMask == 0xF || fineMask == 0) {
            const Planes& planes = fineMask != 0 ? fine_ : coarse_;
            return meetsFourWith(node, first, limit, entries, [&](PlaneTerm term, int axis) {
                return _mm_load_ps(planes.rows[term][axis]);
            });
        }
        return meetsFourWith(node, first, limit, entries, [&](PlaneTerm term, int axis) {
            return _mm_or_ps(_mm_and_ps(isFine, _mm_load_ps(fine_.rows[term][axis])),
                             _mm_andnot_ps(isFine, _mm_load_ps(coarse_.rows[term][axis])));
        });
    }

    /// `meetsFour` with the planes `row(term, axis)` (four lanes).
    template <typename Row>
    [[gnu::always_inline]] int meetsFourWith(const BvhNode8& node, int first, float limit,
                                             float entries[4], const Row& row) const noexcept {
        const auto plane = [&](int boundsRow, PlaneTerm scale, PlaneTerm offset, int axis) {
            return _mm_add_ps(
                _mm_mul_ps(_mm_load_ps(node.bounds[boundsRow] + first), row(scale, axis)),
                row(offset, axis));
        };
        const __m128 x0 = plane(near_[0], nearScale, nearOffset, 0);
        const __m128 y0 = plane(near_[1], nearScale, nearOffset, 1);
        const __m128 z0 = plane(near_[2], nearScale, nearOffset, 2);
        const __m128 x1 = plane(far_[0], farScale, farOffset, 0);
        const __m128 y1 = plane(far_[1], farScale, farOffset, 1);
        const __m128 z1 = plane(far_[2], farScale, farOffset, 2);
        // Empty slots enter at +∞; a not-a-number (∞ × 0 in an empty slot) loses to the limit.
        const __m128 entry = _mm_max_ps(_mm_max_ps(x0, y0), _mm_max_ps(z0, _mm_setzero_ps()));
        const __m128 leave = _mm_min_ps(_mm_min_ps(x1, y1), _mm_min_ps(z1, _mm_set1_ps(limit)));
        _mm_storeu_ps(entries, entry);
        return _mm_movemask_ps(_mm_cmple_ps(entry, leave));
    }
#endif

#if defined(__x86_64__)
    /// One row of a node's bounds times the scale of `planes` plus its offset (the term after
    /// `scale`) for all eight children.
    [[gnu::always_inline, gnu::target("avx2")]] static __m256 planeEight(__m256 bounds,
                                                                         const Planes& planes,
                                                                         PlaneTerm scale,
                                                                         int axis) noexcept {
        return _mm256_add_ps(_mm256_mul_ps(bounds, _mm256_load_ps(planes.rows[scale][axis])),
                             _mm256_load_ps(planes.rows[scale + 1][axis]));
    }

    /// One axis of the eight-wide box test: the entries and leaves so far, cut by that axis's
    /// slabs for both cones.
    [[gnu::always_inline, gnu::target("avx2")]] void axisEight(const BvhNode8& node, int axis,
                                                               __m256& coarseEntry,
                                                               __m256& fineEntry,
                                                               __m256& coarseLeave,
                                                               __m256& fineLeave) const noexcept {
        const __m256 lower = _mm256_load_ps(node.bounds[near_[axis]]);
        coarseEntry = _mm256_max_ps(planeEight(lower, coarse_, nearScale, axis), coarseEntry);
        fineEntry = _mm256_max_ps(planeEight(lower, fine_, nearScale, axis), fineEntry);
        const __m256 upper = _mm256_load_ps(node.bounds[far_[axis]]);
        coarseLeave = _mm256_min_ps(planeEight(upper, coarse_, farScale, axis), coarseLeave);
        fineLeave = _mm256_min_ps(planeEight(upper, fine_, farScale, axis), fineLeave);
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
    /// The direction scaled for the quantised cones: |axis · this| ≥ threshold byte (and a
    /// fourth lane for the eight-wide set-up's store).
    float coneDirection_[4];
};

}  // namespace lumicorder2::acceleration
