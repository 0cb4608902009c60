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

#if defined(__SSE2__)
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
    /// One coordinate of four points, built in a register.
    static __m128 gather(const korvane::graphics::Vector3f* const (&points)[4], int axis) noexcept {
        return _mm_setr_ps((*points[0])[axis], (*points[1])[axis], (*points[2])[axis],
                           (*points[3])[axis]);
    }

    /// `TriangleExplicit::intersect` on `count` (1 to 4) triangles at once, lane by lane.
    void offerFour(const MeshTriangleRef* triangles, int count,
                   const std::vector<korvane::graphics::Vector3f>& positions) noexcept {
        const korvane::graphics::Vector3f* corner[3][4];
        for (int lane = 0; lane < 4; ++lane) {
            const MeshTriangleRef& triangle = triangles[lane < count ? lane : count - 1];
            for (int k = 0; k < 3; ++k) {
                corner[k][lane] = &positions[triangle.vertices[k]];
            }
        }
        const korvane::graphics::Vector3f& o = ray_.getOrigin();
        const korvane::graphics::Vector3f& d = ray_.getDirection();
        const __m128 dx = _mm_set1_ps(d.getX());
        const __m128 dy = _mm_set1_ps(d.getY());
        const __m128 dz = _mm_set1_ps(d.getZ());
        const __m128 ax = gather(corner[0], 0);
        const __m128 ay = gather(corner[0], 1);
        const __m128 az = gather(corner[0], 2);
        const __m128 e1x = _mm_sub_ps(gather(corner[1], 0), ax);
        const __m128 e1y = _mm_sub_ps(gather(corner[1], 1), ay);
        const __m128 e1z = _mm_sub_ps(gather(corner[1], 2), az);
        const __m128 e2x = _mm_sub_ps(gather(corner[2], 0), ax);
        const __m128 e2y = _mm_sub_ps(gather(corner[2], 1), ay);
        const __m128 e2z = _mm_sub_ps(gather(corner[2], 2), az);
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
        while (mask != 0) {
            const int lane = __builtin_ctz(static_cast<unsigned>(mask));
            mask &= mask - 1;
            const MeshTriangleRef& triangle = triangles[lane];
            consider(triangle, ts[lane], us[lane], vs[lane], positions[triangle.vertices[0]],
                     positions[triangle.vertices[1]], positions[triangle.vertices[2]]);
        }
    }
#endif

    const Ray& ray_;
    bool isSamePlacement_;
    std::array<int, 3> originCorners_;
    float distance_ = FLT_MAX;
    const MeshTriangleRef* best_ = nullptr;
    float u_ = 0.0f;
    float v_ = 0.0f;
};

}  // namespace lumicorder2::modelling
