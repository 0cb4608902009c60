#pragma once

#include "graphics/Vector3f.hpp"
#include "modelling/Mesh.hpp"
#include "modelling/MeshTriangleRef.hpp"
#include "modelling/Ray.hpp"
#include "modelling/TriangleExplicit.hpp"

#include <array>
#include <cfloat>
#include <cstdint>
#include <vector>

#if defined(__SSE2__) || defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumicorder2::modelling {

class Intersection;
class ObjectRenderableId;

/// The nearest hit so far of one ray on one mesh, ranked as the mesh's linear scan ranks hits:
/// nearer wins, and at equal distance the higher triangle index (the scan runs last to first
/// and replaces only on a strictly smaller distance); hits the self-hit rejection drops do not
/// count. A plain value, one per query.
class MeshNearestHit {
public:
    MeshNearestHit(const Ray& ray, bool isSamePlacement,
                   const std::array<int, 3>& originCorners) noexcept
        : ray_(ray), isSamePlacement_(isSamePlacement), originCorners_(originCorners) {}

    /// Runs the triangle test on `triangle` and keeps it if it ranks first.
    void offer(const MeshTriangleRef& triangle,
               const std::vector<korvane::graphics::Vector3f>& positions) noexcept {
        const korvane::graphics::Vector3f& a = positions[triangle.vertices[0]];
        const korvane::graphics::Vector3f& b = positions[triangle.vertices[1]];
        const korvane::graphics::Vector3f& c = positions[triangle.vertices[2]];
        float t = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        if (TriangleExplicit::intersect(a, b, c, ray_.getOrigin(), ray_.getDirection(), t, u, v)) {
            consider(triangle, t, u, v, a, b, c);
        }
    }

    /// `offer` for each of the triangles [first, end), four at a time where the machine has
    /// four-wide floats: the same operations in the same order on each lane, so the same bits.
    /// `positions` holds at least one point after the last one the triangles use (a point is
    /// read as four floats).
    void offer(const MeshTriangleRef* first, const MeshTriangleRef* end,
               const std::vector<korvane::graphics::Vector3f>& positions) noexcept {
#if defined(__SSE2__)
        if (ray_.getDirection().isZero()) {
            return;
        }
        for (; first < end; first += 4) {
            offerFour(first, end - first < 4 ? static_cast<int>(end - first) : 4, positions);
        }
#else
        for (; first < end; ++first) {
            offer(*first, positions);
        }
#endif
    }

#if defined(__x86_64__)
    /// `offer` for the (at most eight) triangles [first, end) at once, for machines with AVX2
    /// (`acceleration::BvhRay::isAvx2Available`): again the same operations in the same order
    /// on each lane. The same condition on `positions`; and the eight triangles from `first`
    /// are readable (those from `end` on are tested and their answers dropped).
    [[gnu::target("avx2")]] void offerEight(
        const MeshTriangleRef* first, const MeshTriangleRef* end,
        const std::vector<korvane::graphics::Vector3f>& positions) noexcept {
        if (ray_.getDirection().isZero()) {
            return;
        }
        const int count = static_cast<int>(end - first);
        const float* points = reinterpret_cast<const float*>(positions.data());
        __m256 ax;
        __m256 ay;
        __m256 az;
        __m256 bx;
        __m256 by;
        __m256 bz;
        __m256 cx;
        __m256 cy;
        __m256 cz;
        gatherEight(points, first, 0, ax, ay, az);
        gatherEight(points, first, 1, bx, by, bz);
        gatherEight(points, first, 2, cx, cy, cz);
        const korvane::graphics::Vector3f& o = ray_.getOrigin();
        const korvane::graphics::Vector3f& d = ray_.getDirection();
        const __m256 dx = _mm256_set1_ps(d.getX());
        const __m256 dy = _mm256_set1_ps(d.getY());
        const __m256 dz = _mm256_set1_ps(d.getZ());
        const __m256 e1x = _mm256_sub_ps(bx, ax);
        const __m256 e1y = _mm256_sub_ps(by, ay);
        const __m256 e1z = _mm256_sub_ps(bz, az);
        const __m256 e2x = _mm256_sub_ps(cx, ax);
        const __m256 e2y = _mm256_sub_ps(cy, ay);
        const __m256 e2z = _mm256_sub_ps(cz, az);
        const __m256 px = _mm256_sub_ps(_mm256_mul_ps(dy, e2z), _mm256_mul_ps(dz, e2y));
        const __m256 py = _mm256_sub_ps(_mm256_mul_ps(dz, e2x), _mm256_mul_ps(dx, e2z));
        const __m256 pz = _mm256_sub_ps(_mm256_mul_ps(dx, e2y), _mm256_mul_ps(dy, e2x));
        const __m256 det = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(e1x, px), _mm256_mul_ps(e1y, py)), _mm256_mul_ps(e1z, pz));
        const __m256 epsilon = _mm256_set1_ps(TriangleExplicit::determinantEpsilon);
        const __m256 isEdgeOn = _mm256_and_ps(
            _mm256_cmp_ps(det, _mm256_sub_ps(_mm256_setzero_ps(), epsilon), _CMP_GT_OS),
            _mm256_cmp_ps(det, epsilon, _CMP_LT_OS));
        const __m256 inverse = _mm256_div_ps(_mm256_set1_ps(1.0f), det);
        const __m256 tx = _mm256_sub_ps(_mm256_set1_ps(o.getX()), ax);
        const __m256 ty = _mm256_sub_ps(_mm256_set1_ps(o.getY()), ay);
        const __m256 tz = _mm256_sub_ps(_mm256_set1_ps(o.getZ()), az);
        const __m256 u =
            _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(tx, px), _mm256_mul_ps(ty, py)),
                                        _mm256_mul_ps(tz, pz)),
                          inverse);
        const __m256 qx = _mm256_sub_ps(_mm256_mul_ps(ty, e1z), _mm256_mul_ps(tz, e1y));
        const __m256 qy = _mm256_sub_ps(_mm256_mul_ps(tz, e1x), _mm256_mul_ps(tx, e1z));
        const __m256 qz = _mm256_sub_ps(_mm256_mul_ps(tx, e1y), _mm256_mul_ps(ty, e1x));
        const __m256 v =
            _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, qx), _mm256_mul_ps(dy, qy)),
                                        _mm256_mul_ps(dz, qz)),
                          inverse);
        const __m256 t = _mm256_mul_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(e2x, qx), _mm256_mul_ps(e2y, qy)),
                          _mm256_mul_ps(e2z, qz)),
            inverse);
        const __m256 one = _mm256_set1_ps(1.0f);
        const __m256 zero = _mm256_setzero_ps();
        __m256 isHit =
            _mm256_and_ps(_mm256_cmp_ps(u, zero, _CMP_GE_OS), _mm256_cmp_ps(u, one, _CMP_LE_OS));
        isHit = _mm256_and_ps(isHit,
                              _mm256_and_ps(_mm256_cmp_ps(v, zero, _CMP_GE_OS),
                                            _mm256_cmp_ps(_mm256_add_ps(u, v), one, _CMP_LE_OS)));
        isHit =
            _mm256_andnot_ps(isEdgeOn, _mm256_and_ps(isHit, _mm256_cmp_ps(t, zero, _CMP_GE_OS)));
        int mask = _mm256_movemask_ps(isHit) & ((1 << count) - 1);
        if (mask == 0) {
            return;
        }
        alignas(32) float ts[8];
        alignas(32) float us[8];
        alignas(32) float vs[8];
        _mm256_store_ps(ts, t);
        _mm256_store_ps(us, u);
        _mm256_store_ps(vs, v);
        considerEach(first, mask, ts, us, vs, positions);
    }
#endif

    const Ray& getRay() const noexcept {
        return ray_;
    }

    bool isHit() const noexcept {
        return best_ != nullptr;
    }

    /// FLT_MAX until a hit is kept.
    float getDistance() const noexcept {
        return distance_;
    }

    /// The kept triangle's index; -1 while none.
    int getIndex() const noexcept {
        return best_ != nullptr ? best_->index : -1;
    }

    /// Fills the record of the kept hit (see `Mesh::recordHit`).
    void record(const ObjectRenderableId& id,
                const std::vector<korvane::graphics::Vector3f>& positions,
                Intersection& intersection) const noexcept {
        Mesh::recordHit(id, ray_, best_->index, positions[best_->vertices[0]],
                        positions[best_->vertices[1]], positions[best_->vertices[2]], distance_, u_,
                        v_, intersection);
    }

private:
    /// Keeps a triangle that passed the test if it ranks first and is not a rejected self-hit.
    void consider(const MeshTriangleRef& triangle, float t, float u, float v,
                  const korvane::graphics::Vector3f& a, const korvane::graphics::Vector3f& b,
                  const korvane::graphics::Vector3f& c) noexcept {
        const int index = triangle.index;
        if (!(t < distance_ || (best_ != nullptr && t == distance_ && index > best_->index))) {
            return;
        }
        if (isSamePlacement_ &&
            Mesh::isSelfHitRejected(
                ray_, {triangle.vertices[0], triangle.vertices[1], triangle.vertices[2]},
                originCorners_, a, b, c)) {
            return;
        }
        distance_ = t;
        best_ = &triangle;
        u_ = u;
        v_ = v;
    }

#if defined(__SSE2__)
    /// Corner k of four triangles as columns x, y, z: each point is loaded as one row of four
    /// floats (its x, y, z and whatever follows it) and the rows are transposed.
    [[gnu::always_inline]] static void gather(const float* positions,
                                              const MeshTriangleRef* const (&lanes)[4], int k,
                                              __m128& x, __m128& y, __m128& z) noexcept {
        const __m128 r0 = _mm_loadu_ps(positions + 3 * std::size_t{lanes[0]->vertices[k]});
        const __m128 r1 = _mm_loadu_ps(positions + 3 * std::size_t{lanes[1]->vertices[k]});
        const __m128 r2 = _mm_loadu_ps(positions + 3 * std::size_t{lanes[2]->vertices[k]});
        const __m128 r3 = _mm_loadu_ps(positions + 3 * std::size_t{lanes[3]->vertices[k]});
        const __m128 xy01 = _mm_unpacklo_ps(r0, r1);
        const __m128 xy23 = _mm_unpacklo_ps(r2, r3);
        x = _mm_movelh_ps(xy01, xy23);
        y = _mm_movehl_ps(xy23, xy01);
        z = _mm_movelh_ps(_mm_unpackhi_ps(r0, r1), _mm_unpackhi_ps(r2, r3));
    }

    /// `TriangleExplicit::intersect` on `count` (1 to 4) triangles at once, lane by lane.
    void offerFour(const MeshTriangleRef* triangles, int count,
                   const std::vector<korvane::graphics::Vector3f>& positions) noexcept {
        static_assert(sizeof(korvane::graphics::Vector3f) == 3 * sizeof(float));
        const MeshTriangleRef* lanes[4];
        for (int lane = 0; lane < 4; ++lane) {
            lanes[lane] = triangles + (lane < count ? lane : count - 1);
        }
        const float* points = reinterpret_cast<const float*>(positions.data());
        __m128 ax;
        __m128 ay;
        __m128 az;
        __m128 bx;
        __m128 by;
        __m128 bz;
        __m128 cx;
        __m128 cy;
        __m128 cz;
        gather(points, lanes, 0, ax, ay, az);
        gather(points, lanes, 1, bx, by, bz);
        gather(points, lanes, 2, cx, cy, cz);
        const korvane::graphics::Vector3f& o = ray_.getOrigin();
        const korvane::graphics::Vector3f& d = ray_.getDirection();
        const __m128 dx = _mm_set1_ps(d.getX());
        const __m128 dy = _mm_set1_ps(d.getY());
        const __m128 dz = _mm_set1_ps(d.getZ());
        const __m128 e1x = _mm_sub_ps(bx, ax);
        const __m128 e1y = _mm_sub_ps(by, ay);
        const __m128 e1z = _mm_sub_ps(bz, az);
        const __m128 e2x = _mm_sub_ps(cx, ax);
        const __m128 e2y = _mm_sub_ps(cy, ay);
        const __m128 e2z = _mm_sub_ps(cz, az);
        // p = d × E2, det = E1 · p, each sum from the left as the scalar test adds.
        const __m128 px = _mm_sub_ps(_mm_mul_ps(dy, e2z), _mm_mul_ps(dz, e2y));
        const __m128 py = _mm_sub_ps(_mm_mul_ps(dz, e2x), _mm_mul_ps(dx, e2z));
        const __m128 pz = _mm_sub_ps(_mm_mul_ps(dx, e2y), _mm_mul_ps(dy, e2x));
        const __m128 det =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(e1x, px), _mm_mul_ps(e1y, py)), _mm_mul_ps(e1z, pz));
        const __m128 epsilon = _mm_set1_ps(TriangleExplicit::determinantEpsilon);
        const __m128 isEdgeOn = _mm_and_ps(_mm_cmpgt_ps(det, _mm_sub_ps(_mm_setzero_ps(), epsilon)),
                                           _mm_cmplt_ps(det, epsilon));
        const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), det);
        const __m128 tx = _mm_sub_ps(_mm_set1_ps(o.getX()), ax);
        const __m128 ty = _mm_sub_ps(_mm_set1_ps(o.getY()), ay);
        const __m128 tz = _mm_sub_ps(_mm_set1_ps(o.getZ()), az);
        const __m128 u = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(tx, px), _mm_mul_ps(ty, py)), _mm_mul_ps(tz, pz)),
            inverse);
        const __m128 qx = _mm_sub_ps(_mm_mul_ps(ty, e1z), _mm_mul_ps(tz, e1y));
        const __m128 qy = _mm_sub_ps(_mm_mul_ps(tz, e1x), _mm_mul_ps(tx, e1z));
        const __m128 qz = _mm_sub_ps(_mm_mul_ps(tx, e1y), _mm_mul_ps(ty, e1x));
        const __m128 v = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, qx), _mm_mul_ps(dy, qy)), _mm_mul_ps(dz, qz)),
            inverse);
        const __m128 t = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(e2x, qx), _mm_mul_ps(e2y, qy)), _mm_mul_ps(e2z, qz)),
            inverse);
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 zero = _mm_setzero_ps();
        __m128 isHit = _mm_and_ps(_mm_cmpge_ps(u, zero), _mm_cmple_ps(u, one));
        isHit = _mm_and_ps(isHit,
                           _mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmple_ps(_mm_add_ps(u, v), one)));
        isHit = _mm_andnot_ps(isEdgeOn, _mm_and_ps(isHit, _mm_cmpge_ps(t, zero)));
        int mask = _mm_movemask_ps(isHit) & ((1 << count) - 1);
        if (mask == 0) {
            return;
        }
        alignas(16) float ts[4];
        alignas(16) float us[4];
        alignas(16) float vs[4];
        _mm_store_ps(ts, t);
        _mm_store_ps(us, u);
        _mm_store_ps(vs, v);
        considerEach(triangles, mask, ts, us, vs, positions);
    }
#endif

#if defined(__x86_64__)
    /// Corner k of the eight triangles from `lanes` as columns x, y, z, as `gather` does for
    /// four: triangles i and i + 4 share a register, one in each half, and each half is
    /// transposed.
    [[gnu::target("avx2")]] static void gatherEight(const float* positions,
                                                    const MeshTriangleRef* lanes, int k, __m256& x,
                                                    __m256& y, __m256& z) noexcept {
        // Written out: the compiler leaves a loop here rolled.
        const __m256 r0 = _mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm_loadu_ps(positions + 3 * std::size_t{lanes[0].vertices[k]})),
            _mm_loadu_ps(positions + 3 * std::size_t{lanes[4].vertices[k]}), 1);
        const __m256 r1 = _mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm_loadu_ps(positions + 3 * std::size_t{lanes[1].vertices[k]})),
            _mm_loadu_ps(positions + 3 * std::size_t{lanes[5].vertices[k]}), 1);
        const __m256 r2 = _mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm_loadu_ps(positions + 3 * std::size_t{lanes[2].vertices[k]})),
            _mm_loadu_ps(positions + 3 * std::size_t{lanes[6].vertices[k]}), 1);
        const __m256 r3 = _mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm_loadu_ps(positions + 3 * std::size_t{lanes[3].vertices[k]})),
            _mm_loadu_ps(positions + 3 * std::size_t{lanes[7].vertices[k]}), 1);
        const __m256 xy01 = _mm256_unpacklo_ps(r0, r1);
        const __m256 xy23 = _mm256_unpacklo_ps(r2, r3);
        x = _mm256_shuffle_ps(xy01, xy23, _MM_SHUFFLE(1, 0, 1, 0));
        y = _mm256_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 2, 3, 2));
        z = _mm256_shuffle_ps(_mm256_unpackhi_ps(r0, r1), _mm256_unpackhi_ps(r2, r3),
                              _MM_SHUFFLE(1, 0, 1, 0));
    }
#endif

    /// `consider` for each triangle whose bit is set in `mask`, lane by lane in order.
    void considerEach(const MeshTriangleRef* triangles, int mask, const float* ts, const float* us,
                      const float* vs,
                      const std::vector<korvane::graphics::Vector3f>& positions) noexcept {
        while (mask != 0) {
            const int lane = __builtin_ctz(static_cast<unsigned>(mask));
            mask &= mask - 1;
            const MeshTriangleRef& triangle = triangles[lane];
            consider(triangle, ts[lane], us[lane], vs[lane], positions[triangle.vertices[0]],
                     positions[triangle.vertices[1]], positions[triangle.vertices[2]]);
        }
    }

    const Ray& ray_;
    bool isSamePlacement_;
    std::array<int, 3> originCorners_;
    float distance_ = FLT_MAX;
    const MeshTriangleRef* best_ = nullptr;
    float u_ = 0.0f;
    float v_ = 0.0f;
};

}  // namespace lumicorder2::modelling
