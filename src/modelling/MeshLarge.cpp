/*
 * Holds a triangle mesh with 32-bit indices and finds the nearest hit of a ray on it. Setting a
 * mesh checks the input, makes the winding of connected triangles consistent, decides whether the
 * surface is closed, derives corner normals and then builds the hierarchy, in that order. A query
 * carries the ray and the best hit so far; triangles are offered to it either through the
 * hierarchy plus a separate list kept outside it, or by a plain scan, and the winner is turned
 * into an intersection at the end.
 */
#include "modelling/MeshLarge.hpp"

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector2.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/Mesh.hpp"
#include "modelling/MeshBvh.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"
#include "modelling/TriangleExplicit.hpp"
#include "utility/Exception.hpp"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <utility>

namespace lumicorder2::modelling {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Exception;

namespace {

constexpr const char* className = "lumicorder2::modelling::MeshLarge";
// Stands for no neighbour across an edge and for a triangle the flood has not reached, so triangle
// and piece numbers must stay below it.
constexpr std::uint32_t none = 0xFFFFFFFFu;
/// cos 45°: the widest angle between a corner's normal and the flat normal that still shades
/// smoothly.
constexpr float creaseCosine = 0.70710678f;

/// One side of an edge: the edge's key, the triangle and the corner it starts at.
struct HalfEdge {
    std::uint64_t key;
    std::uint32_t triangle;
    std::uint32_t corner;
};

}  // namespace

// State of one ray's search; it refers to the ray, which must outlive it. The indices best and
// originIndex are 64-bit so that -1 can mean none beside every 32-bit index.
struct MeshLarge::Query {
    const Ray& ray;
    bool isSamePlacement;
    std::array<int, 3> origin;
    std::int64_t originIndex;
    float distance = FLT_MAX;
    std::int64_t best = -1;
    float u = 0.0f;
    float v = 0.0f;
};

void MeshLarge::clear() noexcept {
    positions_.clear();
    positions_.shrink_to_fit();
    normals_.clear();
    normals_.shrink_to_fit();
    triangles_.clear();
    triangles_.shrink_to_fit();
    isInterpolated_.clear();
    isInterpolated_.shrink_to_fit();
    lower_ = Vector3f::zero;
    upper_ = Vector3f::zero;
    isClosed_ = false;
    bvh_.clear();
    unbounded_.clear();
    growth_ = MeshBvh::Growth();
}

// Takes its arguments by value and moves them in once they pass the checks. The old mesh is
// dropped first, so a rejected input leaves the object empty rather than as it was.
void MeshLarge::set(std::vector<Vector3f> positions, std::vector<Corners> triangles) {
    clear();
    try {
        // Vertex indices are later cast to int for the self-hit tests, so each must fit.
        if (positions.size() > static_cast<std::size_t>(INT_MAX)) {
            throw Exception("invalid number of vertexs", className, "set");
        }
        if (triangles.size() > triangleCountLimit) {
            throw Exception("invalid number of triangles", className, "set");
        }
        for (const Vector3f& position : positions) {
            if (!MeshBvh::isFinite(position)) {
                throw Exception("vertex coordinate not a finite number", className, "set");
            }
        }
        for (const Corners& corners : triangles) {
            for (const std::uint32_t vertex : corners) {
                if (vertex >= positions.size()) {
                    throw Exception("triangle index out of range", className, "set");
                }
            }
            // With corners 4, 4, 7 the edge 4-7 would appear twice in one triangle, and orient
            // would make it its own neighbour.
            if (corners[0] == corners[1] || corners[1] == corners[2] || corners[2] == corners[0]) {
                throw Exception("triangle vertexs have same index", className, "set");
            }
        }
        positions_ = std::move(positions);
        triangles_ = std::move(triangles);
        lower_ = Vector3f::maximum;
        upper_ = Vector3f::minimum;
        for (const Vector3f& position : positions_) {
            lower_.clampMax(position);
            upper_.clampMin(position);
        }
        if (positions_.empty()) {
            lower_ = Vector3f::zero;
            upper_ = Vector3f::zero;
        }
        // The order matters: normals follow the winding that orient settles, and the hierarchy is
        // given copies of the corners, which a later swap would leave outdated.
        orient();
        computeNormals();
        buildHierarchy();
    } catch (...) {
        clear();
        throw;
    }
}

// Pairs triangles across shared edges by sorting, floods flips through those pairs and sets
// isClosed_ from the outcome. Only the corner order within a triangle changes; triangle indices
// stay.
void MeshLarge::orient() {
    const std::size_t count = triangles_.size();
    std::vector<HalfEdge> halves;
    halves.reserve(count * 3);
    for (std::uint32_t t = 0; t < count; ++t) {
        for (std::uint32_t corner = 0; corner < 3; ++corner) {
            const std::uint64_t a = triangles_[t][corner];
            const std::uint64_t b = triangles_[t][(corner + 1) % 3];
            // The smaller vertex goes in the high half, so 7→3 and 3→7 share one key and sort
            // together. The operands are 64-bit, which the shift by 32 requires.
            halves.push_back({(std::min(a, b) << 32) | std::max(a, b), t, corner});
        }
    }
    std::sort(halves.begin(), halves.end(), [](const HalfEdge& x, const HalfEdge& y) {
        return x.key < y.key || (x.key == y.key && x.triangle < y.triangle);
    });

    // Across each edge of exactly two triangles: the neighbour, and whether the two run along
    // it the same way (one of them must then be flipped for a consistent winding).
    std::vector<std::array<std::uint32_t, 3>> neighbours(count, {none, none, none});
    std::vector<std::array<char, 3>> isSameWay(count, {0, 0, 0});
    bool isManifold = true;
    for (std::size_t first = 0; first < halves.size();) {
        std::size_t end = first + 1;
        while (end < halves.size() && halves[end].key == halves[first].key) {
            ++end;
        }
        // One triangle means a border and three or more a branching edge; neither gets a
        // neighbour, so the flood does not cross it and the mesh counts as open.
        if (end - first == 2) {
            const HalfEdge& x = halves[first];
            const HalfEdge& y = halves[first + 1];
            // Triangles (0,1,2) and (1,0,3) run along edge 0-1 in opposite ways and agree. With
            // (0,1,3) both start at 0, so one must turn.
            const bool same = triangles_[x.triangle][x.corner] == triangles_[y.triangle][y.corner];
            neighbours[x.triangle][x.corner] = y.triangle;
            neighbours[y.triangle][y.corner] = x.triangle;
            isSameWay[x.triangle][x.corner] = same ? 1 : 0;
            isSameWay[y.triangle][y.corner] = same ? 1 : 0;
        } else {
            isManifold = false;
        }
        first = end;
    }

    // Flood each connected piece from its first triangle, flipping where the winding turns.
    std::vector<char> isFlipped(count, 0);
    std::vector<std::uint32_t> piece(count, none);
    std::vector<std::uint32_t> pending;
    bool isOrientable = true;
    std::uint32_t pieceCount = 0;
    for (std::uint32_t seed = 0; seed < count; ++seed) {
        if (piece[seed] != none) {
            continue;
        }
        piece[seed] = pieceCount;
        pending.push_back(seed);
        while (!pending.empty()) {
            const std::uint32_t t = pending.back();
            pending.pop_back();
            for (int corner = 0; corner < 3; ++corner) {
                const std::uint32_t n = neighbours[t][static_cast<std::size_t>(corner)];
                if (n == none) {
                    continue;
                }
                // If t was flipped and the two ran the same way, that flip already settled the
                // edge and the neighbour stays as it is: 1 ^ 1 = 0.
                const char flip = static_cast<char>(isFlipped[t] ^
                                                    isSameWay[t][static_cast<std::size_t>(corner)]);
                if (piece[n] == none) {
                    piece[n] = pieceCount;
                    isFlipped[n] = flip;
                    pending.push_back(n);
                } else if (isFlipped[n] != flip) {
                    // Two paths demand opposite windings, as on a Klein bottle, so no consistent
                    // choice exists; the flips already chosen stay and the mesh counts as open.
                    isOrientable = false;
                }
            }
        }
        ++pieceCount;
    }
    isClosed_ = isManifold && isOrientable && count > 0;

    // A closed piece is turned outward: its enclosed volume, as wound, must be positive.
    if (isClosed_) {
        // Each piece is judged alone, so a shell nested in another is turned outward too. Doubles
        // limit the loss when many signed terms cancel.
        std::vector<double> volumes(pieceCount, 0.0);
        for (std::uint32_t t = 0; t < count; ++t) {
            const Vector3f& a = positions_[triangles_[t][0]];
            const Vector3f& b = positions_[triangles_[t][1]];
            const Vector3f& c = positions_[triangles_[t][2]];
            const double cross[3] = {double(b.getY()) * c.getZ() - double(b.getZ()) * c.getY(),
                                     double(b.getZ()) * c.getX() - double(b.getX()) * c.getZ(),
                                     double(b.getX()) * c.getY() - double(b.getY()) * c.getX()};
            // Six times the signed volume of the tetrahedron from the origin; only the sign is
            // used, so the 6 stays. Corners (1,0,0), (0,1,0), (0,0,1) give 1 for a volume of 1/6.
            const double volume = a.getX() * cross[0] + a.getY() * cross[1] + a.getZ() * cross[2];
            // Swapping two corners negates the product, so the chosen flips count here before any
            // triangle is changed.
            volumes[piece[t]] += isFlipped[t] != 0 ? -volume : volume;
        }
        for (std::uint32_t t = 0; t < count; ++t) {
            if (volumes[piece[t]] < 0.0) {
                isFlipped[t] = static_cast<char>(isFlipped[t] ^ 1);
            }
        }
    }
    for (std::uint32_t t = 0; t < count; ++t) {
        if (isFlipped[t] != 0) {
            // Done last, because neighbours and isSameWay are indexed by corner and would no
            // longer match after a swap.
            std::swap(triangles_[t][1], triangles_[t][2]);
        }
    }
}

void MeshLarge::computeNormals() {
    normals_.assign(positions_.size(), Vector3f::zero);
    for (const Corners& corners : triangles_) {
        const Vector3f& a = positions_[corners[0]];
        const Vector3f& b = positions_[corners[1]];
        const Vector3f& c = positions_[corners[2]];
        // Twice the area along the flat normal: area weighting for free.
        const Vector3f weighted = (b - a).cross(c - b);
        for (const std::uint32_t vertex : corners) {
            normals_[vertex] += weighted;
        }
    }
    for (Vector3f& normal : normals_) {
        // Unused vertices and normals that cancel out stay zero; their dot product of 0 fails the
        // crease test below, so triangles touching them are not interpolated.
        if (!normal.isZero()) {
            normal.normalise();
        }
    }
    isInterpolated_.assign(triangles_.size(), 0);
    for (std::size_t t = 0; t < triangles_.size(); ++t) {
        const Corners& corners = triangles_[t];
        const UnitVector3f flat = TriangleExplicit::flatNormal(
            positions_[corners[0]], positions_[corners[1]], positions_[corners[2]]);
        bool isSmooth = true;
        for (const std::uint32_t vertex : corners) {
            // All three corners must pass. Where three faces at right angles weigh equally in a
            // corner, the dot product is about 0.577, under 0.707, and the triangle stays flat.
            isSmooth = isSmooth && normals_[vertex].dot(flat) >= creaseCosine;
        }
        isInterpolated_[t] = isSmooth ? 1 : 0;
    }
}

// Triangles whose test error has no bound are listed for intersect to test one by one. A single
// growth serves the rest, so their largest figures are gathered before it is computed.
void MeshLarge::buildHierarchy() {
    std::vector<TriangleRef> bounded;
    bounded.reserve(triangles_.size());
    // Indexed by mesh triangle, not by position in bounded, because the box callback finds its
    // line by triangle.index.
    std::vector<std::array<float, 3>> lines(triangles_.size(), {0.0f, 0.0f, 0.0f});
    float largestConditioning = 0.0f;
    float largestFineConditioning = 0.0f;
    float longestEdge = 0.0f;
    for (std::uint32_t t = 0; t < triangles_.size(); ++t) {
        const Corners& corners = triangles_[t];
        const MeshBvh::TriangleMeasure measured = MeshBvh::measure(
            positions_[corners[0]], positions_[corners[1]], positions_[corners[2]]);
        if (!measured.isBounded) {
            unbounded_.push_back(t);
            continue;
        }
        largestConditioning = std::max(largestConditioning, measured.conditioning);
        longestEdge = std::max(longestEdge, measured.edge);
        largestFineConditioning = std::max(largestFineConditioning, measured.fineConditioning);
        lines[t] = measured.line;
        bounded.push_back({t, corners});
    }
    growth_ = MeshBvh::growthFor(largestConditioning, largestFineConditioning, longestEdge);
    bvh_.build(
        std::move(bounded),
        [this, &lines](const TriangleRef& triangle) {
            return MeshBvh::triangleBox(positions_[triangle.vertices[0]],
                                        positions_[triangle.vertices[1]],
                                        positions_[triangle.vertices[2]], lines[triangle.index]);
        },
        MeshBvh::fineIncidence);
}

// Replaces the query's best hit if this triangle wins. The outcome does not depend on the order of
// offers, so the hierarchy and the linear scan settle ties alike.
void MeshLarge::offer(std::uint32_t index, const Corners& corners, Query& query) const noexcept {
    const Vector3f& a = positions_[corners[0]];
    const Vector3f& b = positions_[corners[1]];
    const Vector3f& c = positions_[corners[2]];
    float t = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    if (!TriangleExplicit::intersect(a, b, c, query.ray.getOrigin(), query.ray.getDirection(), t, u,
                                     v)) {
        return;
    }
    // Nearer wins; at equal distance the higher index, as in the last-to-first scan.
    if (!(t < query.distance || (query.best >= 0 && t == query.distance && index > query.best))) {
        return;
    }
    if (query.isSamePlacement) {
        const std::array<int, 3> hit = {static_cast<int>(corners[0]), static_cast<int>(corners[1]),
                                        static_cast<int>(corners[2])};
        const bool isRejected =
            isClosed_ ? Mesh::isSelfHitRejected(query.ray, hit, query.origin, a, b, c)
                      : (index == query.originIndex ||
                         Mesh::isNeighbourHitRejected(query.ray, hit, query.origin, a, b, c));
        // Returning before the query is touched keeps a rejected hit from hiding triangles behind
        // it or shortening the search.
        if (isRejected) {
            return;
        }
    }
    query.distance = t;
    query.best = index;
    query.u = u;
    query.v = v;
}

bool MeshLarge::finish(const ObjectRenderableId& id, const Query& query, Intersection& intersection,
                       float& distance) const noexcept {
    if (query.best < 0) {
        return false;
    }
    const Corners& corners = triangles_[static_cast<std::size_t>(query.best)];
    ObjectRenderableId hitId = id;
    hitId.setPartIndex(static_cast<int>(query.best));
    const Ray& ray = query.ray;
    intersection.setPosition(ray.getOrigin() + ray.getDirection() * query.distance);
    UnitVector3f normal = TriangleExplicit::flatNormal(
        positions_[corners[0]], positions_[corners[1]], positions_[corners[2]]);
    // An open surface has no outside its winding could name: each side is a front, and the
    // side a ray arrives on is the one it sees.
    if (!isClosed_ && normal.dot(ray.getDirection()) > 0.0f) {
        normal = -normal;
    }
    intersection.setNormal(normal);
    intersection.setBarycentrics(Vector2<float>(query.u, query.v));
    intersection.setId(hitId);
    distance = query.distance;
    return true;
}

namespace {

/// The query's start: whether the ray leaves this placement and, if so, from which triangle.
template <typename Query, typename Triangles>
Query startQuery(const ObjectRenderableId& id, const Ray& ray, const Triangles& triangles) {
    const bool isSamePlacement = ray.getOriginId().isSamePlacement(id);
    const int part = ray.getOriginId().getPartIndex();
    // Corner indices of -1 match no vertex, for rays that start elsewhere or name no valid part
    // here.
    std::array<int, 3> origin{-1, -1, -1};
    std::int64_t originIndex = -1;
    if (isSamePlacement && part >= 0 && static_cast<std::size_t>(part) < triangles.size()) {
        const auto& corners = triangles[static_cast<std::size_t>(part)];
        origin = {static_cast<int>(corners[0]), static_cast<int>(corners[1]),
                  static_cast<int>(corners[2])};
        originIndex = part;
    }
    return Query{ray, isSamePlacement, origin, originIndex};
}

}  // namespace

bool MeshLarge::intersect(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                          float& distance) const noexcept {
    Query query = startQuery<Query>(id, ray, triangles_);
    const std::vector<TriangleRef>& items = bvh_.getItems();
    // The callback offers a range of items and hands back through limit the nearest distance
    // accepted so far; rejected hits do not lower it.
    MeshBvh::traverseGrown(bvh_, ray, growth_,
                           [&](std::uint32_t first, std::uint32_t end, float& limit) {
                               for (std::uint32_t i = first; i < end; ++i) {
                                   offer(items[i].index, items[i].vertices, query);
                               }
                               limit = query.distance;
                               return false;
                           });
    // These are missing from the hierarchy, so leaving them out would lose hits; testing them last
    // changes nothing, given offer's tie rule.
    for (const std::uint32_t index : unbounded_) {
        offer(index, triangles_[index], query);
    }
    return finish(id, query, intersection, distance);
}

bool MeshLarge::intersectLinear(const ObjectRenderableId& id, const Ray& ray,
                                Intersection& intersection, float& distance) const noexcept {
    Query query = startQuery<Query>(id, ray, triangles_);
    // Decrementing inside the test visits 2, 1, 0 for three triangles and never enters the body
    // for an empty mesh.
    for (std::size_t index = triangles_.size(); index-- > 0;) {
        offer(static_cast<std::uint32_t>(index), triangles_[index], query);
    }
    return finish(id, query, intersection, distance);
}

}  // namespace lumicorder2::modelling
