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
        if (!TriangleExplicit::intersect(a, b, c, ray_.getOrigin(), ray_.getDirection(), t, u, v)) {
            return;
        }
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

    const Ray& getRay() const noexcept { return ray_; }

    bool isHit() const noexcept { return best_ != nullptr; }

    /// FLT_MAX until a hit is kept.
    float getDistance() const noexcept { return distance_; }

    /// The kept triangle's index; -1 while none.
    int getIndex() const noexcept { return best_ != nullptr ? best_->index : -1; }

    /// Fills the record of the kept hit (see `Mesh::recordHit`).
    void record(const ObjectRenderableId& id,
                const std::vector<korvane::graphics::Vector3f>& positions,
                Intersection& intersection) const noexcept {
        Mesh::recordHit(id, ray_, best_->index, positions[best_->vertices[0]],
                        positions[best_->vertices[1]], positions[best_->vertices[2]], distance_, u_,
                        v_, intersection);
    }

private:
    const Ray& ray_;
    bool isSamePlacement_;
    std::array<int, 3> originCorners_;
    float distance_ = FLT_MAX;
    const MeshTriangleRef* best_ = nullptr;
    float u_ = 0.0f;
    float v_ = 0.0f;
};

}  // namespace lumicorder2::modelling
