/*
 * Splits a mesh's triangles between two hierarchies, according to whether the rounding error of
 * the hit test has a bound that holds for every ray, and finds the nearest hit over both. Building
 * measures each triangle, takes one box growth from the largest measures, builds the main
 * hierarchy, renumbers the vertices in its leaf order and then builds the cone hierarchy over the
 * rest. Both hierarchies share the positions and the new numbering, so a query translates the
 * origin triangle's corners before testing. One hit record passes through both traversals and
 * keeps the nearest result.
 */
#include "modelling/MeshBvh.hpp"

#include "modelling/Intersection.hpp"
#include "modelling/MeshNearestHit.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"
#include "modelling/TriangleExplicit.hpp"
#include "modelling/TriangleImplicit.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace lumicorder2::modelling {

using korvane::graphics::Vector3f;

namespace {

// The largest relative error of one float operation rounded to nearest, 2^-24 or about 6e-8; the
// error bounds below count in this unit.
constexpr float roundoff = 0x1p-24f;

}  // namespace

MeshBvh::TriangleMeasure MeshBvh::measure(const Vector3f& a, const Vector3f& b, const Vector3f& c,
                                          double shapeLimit) noexcept {
    TriangleMeasure measured;
    // The test's edges, with 1 % for the rounding of these lengths.
    const float edge1 = (b - a).length();
    const float edge2 = (c - a).length();
    // Two edges of 0.05 and 0.06 give 0.003 / 1e-6 × 1.01 = 3030, within the limit of 1e4; two
    // edges of 0.1 give 10100, so that triangle counts as unbounded.
    const float conditioning = edge1 * edge2 / TriangleExplicit::determinantEpsilon * 1.01f;
    const float edge = std::max(std::max(edge1, edge2), (c - b).length()) * 1.01f;
    // Written as a negated conjunction so that a not-a-number, which fails each comparison, ends
    // in the unbounded branch.
    if (!(isFinite(a) && isFinite(b) && isFinite(c) && conditioning <= conditioningLimit &&
          std::isfinite(edge))) {
        return measured;
    }
    // The triangle is bounded from here on, even if it gets no normal line below; its line,
    // incidence and fine K then stay 0.
    measured.isBounded = true;
    measured.conditioning = conditioning;
    measured.edge = edge;
    // The normal line, in double so that its own error is negligible, and the bound
    // |E1||E2|/|det| for rays meeting it at an incidence of at least the fine one:
    // |det| = |E1 × E2||n·d|, less its rounding (a few roundoffs of |E1||E2|).
    const double e1[3] = {double(b.getX()) - a.getX(), double(b.getY()) - a.getY(),
                          double(b.getZ()) - a.getZ()};
    const double e2[3] = {double(c.getX()) - a.getX(), double(c.getY()) - a.getY(),
                          double(c.getZ()) - a.getZ()};
    const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
    // The length of the cross product, which is twice the triangle's area.
    const double area2 = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    const double edgeProduct = double(edge1) * edge2 * 1.01;
    // A thinner triangle needs a steeper ray for the same bound: S/c stays at most
    // fineShapeLimit/fineIncidence.
    const double incidence =
        std::max(fineIncidence, edgeProduct / area2 * (fineIncidence / fineShapeLimit));
    // The least |det| left at that incidence. With a shape factor of 4 the incidence is 0.05 and
    // the fine K about 4 / 0.05 = 80; with 32 it is 0.4 and again about 80. A zero area makes the
    // division above infinite or not a number, which does no harm because the area test below
    // refuses the triangle.
    const double floor = area2 * incidence - 16.0 * double(roundoff) * edgeProduct;
    // Slivers keep no line: their bound would set the fine growth of every leaf.
    if (area2 > 0.0 && edgeProduct <= std::max(shapeLimit, fineShapeLimit) * area2 &&
        incidence < 1.0 && floor > 0.5 * area2 * incidence) {
        for (int axis = 0; axis < 3; ++axis) {
            measured.line[static_cast<std::size_t>(axis)] = static_cast<float>(cross[axis] / area2);
        }
        // Rounded up, so that the incidence the cones are built for is never below it.
        measured.incidence = std::nextafter(static_cast<float>(incidence), 1.0f);
        // Only the leaves whose triangles all have a line use the fine growth.
        measured.fineConditioning =
            std::min(conditioning, static_cast<float>(edgeProduct / floor * 1.01));
    }
    return measured;
}

acceleration::BvhItemBox MeshBvh::triangleBox(const Vector3f& a, const Vector3f& b,
                                              const Vector3f& c, const std::array<float, 3>& line,
                                              float incidence) noexcept {
    acceleration::BvhItemBox box{};
    for (int axis = 0; axis < 3; ++axis) {
        // The box is tight around the corners: the growth is applied when a ray is tested, not
        // stored here.
        box.lower[axis] = std::min(std::min(a[axis], b[axis]), c[axis]);
        box.upper[axis] = std::max(std::max(a[axis], b[axis]), c[axis]);
        box.line[axis] = line[static_cast<std::size_t>(axis)];
    }
    box.incidence = incidence;
    return box;
}

MeshBvh::Growth MeshBvh::growthFor(float largestConditioning, float largestFineConditioning,
                                   float longestEdge) noexcept {
    Growth growth;
    // With K = 1000 the spread is 32008 × 2^-24, about 0.0019; a longest edge of 0.05 then makes
    // the widening about 0.00019. A box at distance t grows by spread × t + widening.
    growth.spread = (32.0f * largestConditioning + 8.0f) * roundoff;
    growth.widening = 2.0f * growth.spread * longestEdge;
    growth.fineSpread = (32.0f * largestFineConditioning + 8.0f) * roundoff;
    growth.fineWidening = 2.0f * growth.fineSpread * longestEdge;
    return growth;
}

void MeshBvh::clear() noexcept {
    bvh_.clear();
    positions_.clear();
    positions_.shrink_to_fit();
    newIndex_.clear();
    newIndex_.shrink_to_fit();
    cone_.clear();
    growth_ = Growth();
}

std::size_t MeshBvh::getByteSize() const noexcept {
    return bvh_.getByteSize() + positions_.size() * sizeof(Vector3f) +
           newIndex_.size() * sizeof(std::uint16_t) + cone_.getByteSize();
}

void MeshBvh::build(std::vector<Vector3f> positions,
                    const std::vector<TriangleImplicit>& triangles) {
    clear();
    std::vector<Triangle> bounded;
    std::vector<int> unbounded;
    // Normal lines by triangle index, for the build.
    std::vector<std::array<float, 3>> lines(triangles.size(), {0.0f, 0.0f, 0.0f});
    std::vector<float> incidences(triangles.size(), 0.0f);
    float largestConditioning = 0.0f;
    float largestFineConditioning = 0.0f;
    float longestEdge = 0.0f;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        Triangle triangle{};
        // Sixteen bits are enough because a mesh holds at most 65536 triangles, numbered 0 to
        // 65535.
        triangle.index = static_cast<std::uint16_t>(i);
        for (int corner = 0; corner < 3; ++corner) {
            triangle.vertices[corner] =
                static_cast<std::uint16_t>(triangles[i].getVertexIndex(corner));
        }
        const TriangleMeasure measured =
            measure(positions[triangle.vertices[0]], positions[triangle.vertices[1]],
                    positions[triangle.vertices[2]], steepShapeLimit);
        if (!measured.isBounded) {
            // Skipping the maxima below keeps one large triangle from inflating the growth of all
            // the boxes.
            unbounded.push_back(static_cast<int>(i));
            continue;
        }
        largestConditioning = std::max(largestConditioning, measured.conditioning);
        longestEdge = std::max(longestEdge, measured.edge);
        largestFineConditioning = std::max(largestFineConditioning, measured.fineConditioning);
        lines[i] = measured.line;
        incidences[i] = measured.incidence;
        bounded.push_back(triangle);
    }
    growth_ = growthFor(largestConditioning, largestFineConditioning, longestEdge);
    // Moved into place before the hierarchy is built, because the box callback reads the corners
    // from the member.
    positions_ = std::move(positions);
    bvh_.build(
        std::move(bounded),
        [this, &lines, &incidences](const Triangle& triangle) {
            return triangleBox(positions_[triangle.vertices[0]], positions_[triangle.vertices[1]],
                               positions_[triangle.vertices[2]], lines[triangle.index],
                               incidences[triangle.index]);
        },
        fineIncidence);
    // The eight-wide leaf test reads eight triangles from a leaf's first: spare copies of the
    // last keep that within the array for the last leaves.
    std::vector<Triangle>& items = bvh_.getItems();
    // A leaf starting at the very last triangle reads that one and the seven copies, eight in all.
    if (!items.empty()) {
        items.insert(items.end(), spareTriangles, items.back());
    }
    // Has to follow the hierarchy's build, which settles the leaf order, and precede the cone
    // hierarchy's, which needs the new indices. The boxes stay valid since no point moves.
    renumberVertices();
    if (unbounded.empty()) {
        return;
    }
    // The cone hierarchy's triangles, in the new numbering.
    std::vector<TriangleImplicit> renumbered = triangles;
    // Corners change but the triangle order does not, so the indices in the unbounded list still
    // name the same triangles.
    for (TriangleImplicit& triangle : renumbered) {
        triangle = TriangleImplicit(vertexIndex(triangle.getVertexIndex(0)),
                                    vertexIndex(triangle.getVertexIndex(1)),
                                    vertexIndex(triangle.getVertexIndex(2)));
    }
    cone_.build(positions_, renumbered, unbounded);
}

void MeshBvh::renumberVertices() {
    const std::size_t count = positions_.size();
    constexpr std::uint16_t unset = 0xFFFF;
    // The marker cannot clash with a real index, as a mesh's vertex indices end at 32767.
    std::vector<std::uint16_t> newIndex(count, unset);
    std::vector<Vector3f> reordered;
    reordered.reserve(count + 1);
    const auto assign = [&](std::size_t old) {
        if (newIndex[old] == unset) {
            newIndex[old] = static_cast<std::uint16_t>(reordered.size());
            reordered.push_back(positions_[old]);
        }
        return newIndex[old];
    };
    // Leaf triangles (7, 2, 9) and (2, 9, 4) become (0, 1, 2) and (1, 2, 3).
    for (Triangle& triangle : bvh_.getItems()) {
        for (std::uint16_t& vertex : triangle.vertices) {
            vertex = assign(vertex);
        }
    }
    // Gives numbers to the vertices that no bounded triangle uses; the cone hierarchy's triangles
    // may need them.
    for (std::size_t old = 0; old < count; ++old) {
        assign(old);
    }
    // The leaf test reads each point as four floats.
    reordered.push_back(Vector3f::zero);
    positions_ = std::move(reordered);
    newIndex_ = std::move(newIndex);
}

bool MeshBvh::intersect(const ObjectRenderableId& id, const Ray& ray, bool isSamePlacement,
                        const std::array<int, 3>& originCorners, Intersection& intersection,
                        float& distance) const noexcept {
#if defined(__x86_64__)
    // Checked at run time because AVX2 instructions would fault on a processor without them.
    if (acceleration::BvhRay::isAvx2Available()) {
        return intersectEight(id, ray, isSamePlacement, originCorners, intersection, distance);
    }
#endif
    return intersectFour(id, ray, isSamePlacement, originCorners, intersection, distance);
}

bool MeshBvh::intersectFour(const ObjectRenderableId& id, const Ray& ray, bool isSamePlacement,
                            const std::array<int, 3>& originCorners, Intersection& intersection,
                            float& distance) const noexcept {
    return intersectWith<false>(id, ray, isSamePlacement, originCorners, intersection, distance);
}

bool MeshBvh::intersectEight(const ObjectRenderableId& id, const Ray& ray, bool isSamePlacement,
                             const std::array<int, 3>& originCorners, Intersection& intersection,
                             float& distance) const noexcept {
    return intersectWith<true>(id, ray, isSamePlacement, originCorners, intersection, distance);
}

template <bool isEight>
bool MeshBvh::intersectWith(const ObjectRenderableId& id, const Ray& ray, bool isSamePlacement,
                            const std::array<int, 3>& originCorners, Intersection& intersection,
                            float& distance) const noexcept {
    std::array<int, 3> corners = originCorners;
    // The stored triangles hold renumbered vertices, so the origin corners must use the same
    // numbering to be comparable. A -1 stays as it is and matches no vertex.
    if (isSamePlacement) {
        for (int& corner : corners) {
            corner = corner >= 0 ? vertexIndex(corner) : corner;
        }
    }
    MeshNearestHit hit(ray, isSamePlacement, corners);
    const std::vector<Triangle>& items = bvh_.getItems();
    traverseGrown<isEight ? Width::eight : Width::four>(
        bvh_, ray, growth_, [&](std::uint32_t first, std::uint32_t end, float& limit) {
            if constexpr (isEight) {
                hit.offerEight(items.data() + first, items.data() + end, positions_);
            } else {
                hit.offer(items.data() + first, items.data() + end, positions_);
            }
            // Passes the nearest distance so far back to the traversal, so that boxes entered
            // beyond it can be skipped.
            limit = hit.getDistance();
            return false;
        });
    // Continues with the same hit record, so these triangles compete with the nearest hit already
    // found.
    if (!cone_.isEmpty()) {
        cone_.intersect(positions_, hit);
    }
    // On a miss the caller's intersection and distance are left untouched.
    if (!hit.isHit()) {
        return false;
    }
    hit.record(id, positions_, intersection);
    distance = hit.getDistance();
    return true;
}

}  // namespace lumicorder2::modelling
