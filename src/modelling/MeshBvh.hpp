#pragma once

#include "acceleration/Bvh.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/MeshConeBvh.hpp"
#include "modelling/MeshTriangleRef.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumicorder2::modelling {

class Intersection;
class ObjectRenderableId;
class Ray;
class TriangleImplicit;

/// The ray hierarchy of one mesh, built with it and read-only after that. It answers the
/// nearest-hit query of the mesh's linear scan exactly: the triangle test is the same code on
/// the same unpacked positions, hits are ranked by distance and, at equal distance, by the
/// higher triangle index (the scan runs last to first and replaces only on a strictly smaller
/// distance), and the same self-hit rejection applies.
///
/// Skipping a box is safe only if no triangle inside could pass the float triangle test within
/// the nearest distance, and that test accepts rays passing slightly outside the triangle, the
/// more so the closer the ray is to edge-on. For a triangle with |E1||E2| small against the
/// test's determinant floor of 1e-6, every accepted hit has |E1||E2|/|det| ≤ K = |E1||E2|/1e-6,
/// whatever the ray, and the point o + t·d it reports then lies within about
/// 6 roundoffs × K × (4t + 5 × the longest edge) of the triangle (first order, from the
/// rounding of each step of the test). So these triangles go into an `acceleration::Bvh` whose
/// box tests grow every box by (32 K + 8) roundoffs × (t + 2 × the longest edge), with the
/// largest K and edge of the mesh: computed once per build, one cone around each ray, no
/// error bound per node. Most boxes need far less: a ray meeting all of a child's triangles
/// at an incidence |n·d| ≥ 0.1 gives them |E1||E2|/|det| ≤ about 10 × their shape factor, so
/// each child also carries a cone of such directions (from its triangles' normal lines,
/// once per build) and a ray inside it is tested with a second, fine growth from that bound.
/// Triangles for which no such bound holds (large ones, where a nearly edge-on ray can pass the
/// floor with a meaningless answer, and non-finite ones) go into a `MeshConeBvh`, which bounds
/// the error per node from the ray's incidence; the two answers are merged by the same ranking.
/// Allocates nothing per ray; const queries may run on any number of threads at once.
class MeshBvh {
public:
    using Triangle = MeshTriangleRef;

    /// Triangles with K above this go to the cone hierarchy (the first-order bound needs
    /// 6 roundoffs × K well below 1).
    static constexpr float conditioningLimit = 1e4f;

    /// Leaves whose normal lines all meet a ray's direction at least this steeply use the
    /// fine growth for that ray.
    static constexpr double fineIncidence = 0.1;

    /// Triangles of a larger shape factor |E1||E2|/|E1 × E2| leave their leaves coarse.
    static constexpr double fineShapeLimit = 4.0;

    MeshBvh() = default;

    /// Builds over the unpacked vertex positions and the mesh's triangles (whose indices have
    /// been checked against the positions).
    void build(std::vector<korvane::graphics::Vector3f> positions,
               const std::vector<TriangleImplicit>& triangles);

    void clear() noexcept;

    bool isEmpty() const noexcept { return bvh_.isEmpty() && cone_.isEmpty(); }

    /// The nearest hit; see the class comment. `originCorners` are the vertex indices of the
    /// triangle the ray leaves when it leaves this placement (`isSamePlacement`), else -1s.
    bool intersect(const ObjectRenderableId& id, const Ray& ray, bool isSamePlacement,
                   const std::array<int, 3>& originCorners, Intersection& intersection,
                   float& distance) const noexcept;

    /// The hierarchy of the triangles with a bound for every ray.
    const acceleration::Bvh<Triangle>& getBvh() const noexcept { return bvh_; }

    /// The hierarchy of the others.
    const MeshConeBvh& getConeBvh() const noexcept { return cone_; }

    /// The relative growth of the boxes per unit distance along a ray, and the constant one;
    /// and the same for leaves the ray meets at the fine incidence or more.
    float getSpread() const noexcept { return spread_; }

    float getWidening() const noexcept { return widening_; }

    float getFineSpread() const noexcept { return fineSpread_; }

    float getFineWidening() const noexcept { return fineWidening_; }

    /// Memory the hierarchies add to their mesh: nodes, triangle order and unpacked positions.
    std::size_t getByteSize() const noexcept;

private:
    /// Numbers the vertices in the order the hierarchy's leaves first use them (then the
    /// rest), so that a leaf's corners lie close together in memory.
    void renumberVertices();

    /// A mesh vertex index in the hierarchies' numbering.
    int vertexIndex(int meshIndex) const noexcept {
        return newIndex_[static_cast<std::size_t>(meshIndex)];
    }

    acceleration::Bvh<Triangle> bvh_;
    /// Unpacked positions in the hierarchies' numbering.
    std::vector<korvane::graphics::Vector3f> positions_;
    /// Per mesh vertex, its index in that numbering.
    std::vector<std::uint16_t> newIndex_;
    MeshConeBvh cone_;
    float spread_ = 0.0f;
    float widening_ = 0.0f;
    float fineSpread_ = 0.0f;
    float fineWidening_ = 0.0f;
};

}  // namespace lumicorder2::modelling
