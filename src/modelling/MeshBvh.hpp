#pragma once

#include "acceleration/Bvh.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/MeshConeBvh.hpp"
#include "modelling/MeshTriangleRef.hpp"
#include "modelling/Ray.hpp"

#include <array>
#include <cfloat>
#include <cmath>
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
/// error bound per node. Most boxes need far less: a ray meeting a triangle of shape factor
/// S = |E1||E2|/|E1 × E2| at an incidence |n·d| ≥ c gives it |E1||E2|/|det| ≤ about S/c, so
/// each triangle up to S = 32 gets the incidence c = max(0.05, S/80) (a bound of about 80), each
/// child carries a cone of the directions that meet all its triangles so (from their normal
/// lines, once per build), and a ray inside it is tested with a second, fine growth from that
/// bound. The box test runs eight children at once and the leaf test eight triangles at once
/// where the machine has AVX2 (chosen at run time), four at a time otherwise.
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
    static constexpr double fineIncidence = 0.05;

    /// Triangles of a shape factor S = |E1||E2|/|E1 × E2| up to this are fine at the fine
    /// incidence; those up to `measure`'s shape limit at the incidence S/80 (so that their
    /// bound stays that of the first), and larger ones leave their leaves coarse.
    static constexpr double fineShapeLimit = 4.0;

    /// Copies of the last triangle kept after the hierarchy's leaves (see `build`).
    static constexpr std::size_t spareTriangles = 7;

    /// The shape limit this hierarchy measures its triangles with (S/80 = 0.4).
    static constexpr double steepShapeLimit = 32.0;

    /// What the box growth takes from one triangle: whether the first-order bound holds for
    /// it, its K and longest edge (each with 1 % for rounding), and, for a triangle that keeps
    /// a normal line, that line, the least incidence it is fine at (the fine incidence, or
    /// more for shape factors above `fineShapeLimit`) and its K for rays at that incidence or
    /// more (0 without).
    struct TriangleMeasure {
        bool isBounded = false;
        float conditioning = 0.0f;
        float edge = 0.0f;
        float fineConditioning = 0.0f;
        std::array<float, 3> line{0.0f, 0.0f, 0.0f};
        float incidence = 0.0f;
    };

    /// The growth of the boxes for the largest K, fine K and edge over a hierarchy's triangles.
    struct Growth {
        float spread = 0.0f;
        float widening = 0.0f;
        float fineSpread = 0.0f;
        float fineWidening = 0.0f;
    };

    /// The measure of the triangle a, b, c (also used by other meshes' hierarchies, so that
    /// every hierarchy over the triangle test grows its boxes alike).
    static TriangleMeasure measure(const korvane::graphics::Vector3f& a,
                                   const korvane::graphics::Vector3f& b,
                                   const korvane::graphics::Vector3f& c,
                                   double shapeLimit = fineShapeLimit) noexcept;

    static Growth growthFor(float largestConditioning, float largestFineConditioning,
                            float longestEdge) noexcept;

    /// The hierarchy's box of the triangle a, b, c with its normal line and the incidence it
    /// is fine at (see `TriangleMeasure`).
    static acceleration::BvhItemBox triangleBox(const korvane::graphics::Vector3f& a,
                                                const korvane::graphics::Vector3f& b,
                                                const korvane::graphics::Vector3f& c,
                                                const std::array<float, 3>& line,
                                                float incidence = float(fineIncidence)) noexcept;

    /// How many children and triangles a traversal takes at a time: four, eight (only where
    /// `acceleration::BvhRay::isAvx2Available()`, inlined into a caller compiled for AVX2), or
    /// the most this machine runs. All give the same answer, though each visits the leaves in its
    /// own order.
    enum class Width { four, eight, fastest };

    /// Visits, nearest entry first, the leaves of `bvh` whose boxes grown by `growth` the ray
    /// meets within `nearest` (see `acceleration::Bvh::traverse`). A ray with a non-finite
    /// component passes no triangle test (u comes out as a not-a-number or infinite), so it
    /// visits nothing.
    template <Width width = Width::fastest, typename Item, typename VisitLeaf>
    static void traverseGrown(const acceleration::Bvh<Item>& bvh, const Ray& ray,
                              const Growth& growth, VisitLeaf&& visitLeaf) {
        if constexpr (width == Width::fastest) {
#if defined(__x86_64__)
            if (acceleration::BvhRay::isAvx2Available()) {
                traverseGrownEight(bvh, ray, growth, visitLeaf);
                return;
            }
#endif
            traverseGrown<Width::four>(bvh, ray, growth, visitLeaf);
        } else {
            const korvane::graphics::Vector3f& origin = ray.getOrigin();
            const korvane::graphics::Vector3f& direction = ray.getDirection();
            if (bvh.isEmpty() || !isFinite(origin) || !isFinite(direction)) {
                return;
            }
            const float o[3] = {origin.getX(), origin.getY(), origin.getZ()};
            const float d[3] = {direction.getX(), direction.getY(), direction.getZ()};
            float nearest = FLT_MAX;
            if constexpr (width == Width::eight) {
                const acceleration::BvhRay boxRay(
                    o, d, growth.spread, growth.widening, growth.fineSpread, growth.fineWidening,
                    bvh.getExtent(), acceleration::BvhRay::EightWide());
                bvh.traverseEight(boxRay, nearest, visitLeaf);
            } else {
                const acceleration::BvhRay boxRay(o, d, growth.spread, growth.widening,
                                                  growth.fineSpread, growth.fineWidening,
                                                  bvh.getExtent());
                bvh.traverse(boxRay, nearest, visitLeaf);
            }
        }
    }

#if defined(__x86_64__)
    /// `traverseGrown` eight at a time, compiled for AVX2 with the visitor inlined.
    template <typename Item, typename VisitLeaf>
    [[gnu::target("avx2"), gnu::flatten]] static void traverseGrownEight(
        const acceleration::Bvh<Item>& bvh, const Ray& ray, const Growth& growth,
        VisitLeaf& visitLeaf) {
        traverseGrown<Width::eight>(bvh, ray, growth, visitLeaf);
    }
#endif

    static bool isFinite(const korvane::graphics::Vector3f& v) noexcept {
        return std::isfinite(v.getX()) && std::isfinite(v.getY()) && std::isfinite(v.getZ());
    }

    MeshBvh() = default;

    /// Builds over the unpacked vertex positions and the mesh's triangles (whose indices have
    /// been checked against the positions).
    void build(std::vector<korvane::graphics::Vector3f> positions,
               const std::vector<TriangleImplicit>& triangles);

    void clear() noexcept;

    bool isEmpty() const noexcept {
        return bvh_.isEmpty() && cone_.isEmpty();
    }

    /// The nearest hit; see the class comment. `originCorners` are the vertex indices of the
    /// triangle the ray leaves when it leaves this placement (`isSamePlacement`), else -1s.
    /// Eight children and eight triangles at a time where the machine has AVX2, else four: the
    /// same answer either way.
    bool intersect(const ObjectRenderableId& id, const Ray& ray, bool isSamePlacement,
                   const std::array<int, 3>& originCorners, Intersection& intersection,
                   float& distance) const noexcept;

    /// `intersect` four at a time on any machine (what `intersect` does without AVX2).
    bool intersectFour(const ObjectRenderableId& id, const Ray& ray, bool isSamePlacement,
                       const std::array<int, 3>& originCorners, Intersection& intersection,
                       float& distance) const noexcept;

    /// The hierarchy of the triangles with a bound for every ray; its items end with
    /// `spareTriangles` that no leaf holds.
    const acceleration::Bvh<Triangle>& getBvh() const noexcept {
        return bvh_;
    }

    /// The hierarchy of the others.
    const MeshConeBvh& getConeBvh() const noexcept {
        return cone_;
    }

    /// The relative growth of the boxes per unit distance along a ray, and the constant one;
    /// and the same for leaves the ray meets at the fine incidence or more.
    float getSpread() const noexcept {
        return growth_.spread;
    }

    float getWidening() const noexcept {
        return growth_.widening;
    }

    float getFineSpread() const noexcept {
        return growth_.fineSpread;
    }

    float getFineWidening() const noexcept {
        return growth_.fineWidening;
    }

    /// Memory the hierarchies add to their mesh: nodes, triangle order and unpacked positions.
    std::size_t getByteSize() const noexcept;

private:
    template <bool isEight>
    bool intersectWith(const ObjectRenderableId& id, const Ray& ray, bool isSamePlacement,
                       const std::array<int, 3>& originCorners, Intersection& intersection,
                       float& distance) const noexcept;

    /// `intersect` eight at a time, compiled for AVX2 with everything it calls inlined.
    [[gnu::target("avx2"), gnu::flatten]] bool intersectEight(
        const ObjectRenderableId& id, const Ray& ray, bool isSamePlacement,
        const std::array<int, 3>& originCorners, Intersection& intersection,
        float& distance) const noexcept;

    /// Numbers the vertices in the order the hierarchy's leaves first use them (then the
    /// rest), so that a leaf's corners lie close together in memory.
    void renumberVertices();

    /// A mesh vertex index in the hierarchies' numbering.
    int vertexIndex(int meshIndex) const noexcept {
        return newIndex_[static_cast<std::size_t>(meshIndex)];
    }

    acceleration::Bvh<Triangle> bvh_;
    /// Unpacked positions in the hierarchies' numbering, and one point more (zero): the leaf
    /// test reads each point as four floats.
    std::vector<korvane::graphics::Vector3f> positions_;
    /// Per mesh vertex, its index in that numbering.
    std::vector<std::uint16_t> newIndex_;
    MeshConeBvh cone_;
    Growth growth_;
};

}  // namespace lumicorder2::modelling
