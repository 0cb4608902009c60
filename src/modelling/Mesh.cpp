/*
 * Turns positions and index triangles into a closed, consistently wound solid with vertex normals,
 * and finds where rays hit it. Data enters through read or set: read parses its lists and hands
 * them to set, which checks and copies them and calls build. The stages of build run in a fixed
 * order (edge check, winding, normals, bounding box, packing, ray hierarchy), because later stages
 * use what earlier ones left in the edge map, the triangles and the box. Ray queries use only the
 * packed result, with extra rejection rules when the ray starts on the same placement. A load that
 * fails throws and leaves the mesh empty.
 */
#include "modelling/Mesh.hpp"

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector2.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

namespace lumicorder2::modelling {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Exception;

namespace {

constexpr const char* className = "lumicorder2::modelling::Mesh";
constexpr const char* readMethod = "Mesh::operator>>SerializerIn";
constexpr const char* setMethod = "Mesh::set";
constexpr const char* invalidStructure = "invalid polyhedron structure";

/// The index checks of reading, also applied to generated lists.
void checkTriangle(const TriangleImplicit& triangle, int vertexCount, const char* methodName) {
    const int i0 = triangle.getVertexIndex(0);
    const int i1 = triangle.getVertexIndex(1);
    const int i2 = triangle.getVertexIndex(2);
    // With no vertices the limit is 0, so a list holding a triangle fails here.
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) {
        throw Exception("triangle index out of range", className, methodName);
    }
    // A repeated corner would fool the edge count: (4, 4, 7) has the edges 4-7 and 7-4 with one
    // key, so a single triangle would fill both slots and the edge would pass as closed.
    if (i0 == i1 || i1 == i2 || i2 == i0) {
        throw Exception("triangle vertexs have same index", className, methodName);
    }
}

}  // namespace

// Gives an edge the same key whichever way it is run: 3 to 5 and 5 to 3 both give 3 · 65536 + 5 =
// 196613. Keys are unique only while both indices fit in 16 bits.
std::uint32_t Mesh::edgeKey(int vertexA, int vertexB) noexcept {
    const int smaller = std::min(vertexA, vertexB);
    const int larger = std::max(vertexA, vertexB);
    return (static_cast<std::uint32_t>(smaller) << 16) |
           (static_cast<std::uint32_t>(larger) & 0xFFFFu);
}

void Mesh::clear() noexcept {
    vertices_.clear();
    // clear() alone keeps the capacity; this asks for the memory back too.
    vertices_.shrink_to_fit();
    triangles_.clear();
    triangles_.shrink_to_fit();
    centre_ = Vector3f::zero;
    size_ = Vector3f::zero;
    bvh_.clear();
}

// The range is checked by assert only, so a build without asserts relies on the caller passing 0
// to count − 1.
const TriangleImplicit& Mesh::getTriangle(int index) const noexcept {
    assert(index >= 0 && index < getTriangleCount());
    return triangles_[static_cast<std::size_t>(index)];
}

const Vertex& Mesh::getVertex(int index) const noexcept {
    assert(index >= 0 && index < getVertexCount());
    return vertices_[static_cast<std::size_t>(index)];
}

// Replaces the contents of the list with decoded positions in vertex order, so triangle vertex
// indices apply to it directly.
void Mesh::getPositions(std::vector<Vector3f>& positions) const {
    positions.clear();
    positions.reserve(vertices_.size());
    for (const Vertex& vertex : vertices_) {
        positions.push_back(vertex.getPosition(centre_, size_));
    }
}

// Decodes on demand from the packed vertices, so centre_ and size_ must still be the ones the
// vertices were packed with.
TriangleExplicit Mesh::getTriangleExplicit(int index) const noexcept {
    const TriangleImplicit& triangle = getTriangle(index);
    return TriangleExplicit(vertices_[static_cast<std::size_t>(triangle.getVertexIndex(0))],
                            vertices_[static_cast<std::size_t>(triangle.getVertexIndex(1))],
                            vertices_[static_cast<std::size_t>(triangle.getVertexIndex(2))],
                            centre_, size_, triangle.isInterpolateNormal());
}

// Replaces the whole mesh. The old contents go first and are not restored on failure: the caller
// gets the exception and an empty mesh.
void Mesh::set(const std::vector<Vector3f>& positions,
               const std::vector<TriangleImplicit>& triangles) {
    clear();
    try {
        // The vertex limit itself is refused, whereas the triangle limit below is still allowed.
        if (positions.size() >= static_cast<std::size_t>(vertexCountLimit)) {
            throw Exception("invalid number of vertexs", className, setMethod);
        }
        if (triangles.size() > static_cast<std::size_t>(triangleCountLimit)) {
            throw Exception("invalid number of triangles", className, setMethod);
        }
        const int vertexCount = static_cast<int>(positions.size());
        for (const TriangleImplicit& triangle : triangles) {
            checkTriangle(triangle, vertexCount, setMethod);
        }
        // The stages of build work on the member, so it must be filled first. Flips are made in
        // this copy: the caller's list keeps its winding, and stored triangles may be wound
        // differently from those given.
        triangles_ = triangles;
        build(positions);
    } catch (...) {
        clear();
        throw;
    }
}

void Mesh::read(korvane::utility::SerializerIn& in) {
    using korvane::utility::readItem;
    // Dropped before the first item is read, so input that breaks off halfway cannot leave the
    // previous mesh in place.
    clear();
    try {
        int vertexCount = 0;
        readItem(in, "vertexCount", vertexCount);
        if (vertexCount < 0 || vertexCount >= vertexCountLimit) {
            throw Exception("invalid number of vertexs", className, readMethod);
        }
        std::vector<Vector3f> positions;
        positions.reserve(static_cast<std::size_t>(vertexCount));
        for (int i = 0; i < vertexCount; ++i) {
            Vector3f position;
            readItem(in, "vertex", position);
            positions.push_back(position);
        }
        int triangleCount = 0;
        readItem(in, "triangleCount", triangleCount);
        // Identities keep a triangle index to 16 bits, so more triangles are refused too;
        // the bound also caps what is reserved before the triangles have been read.
        if (triangleCount < 0 || triangleCount > triangleCountLimit) {
            throw Exception("invalid number of triangles", className, readMethod);
        }
        std::vector<TriangleImplicit> triangles;
        triangles.reserve(static_cast<std::size_t>(triangleCount));
        for (int i = 0; i < triangleCount; ++i) {
            TriangleImplicit triangle;
            readItem(in, "triangle", triangle);
            // Checked here as well as in set, so that a bad triangle stops the reading at once and
            // the exception names the reading method.
            checkTriangle(triangle, vertexCount, readMethod);
            triangles.push_back(triangle);
        }
        set(positions, triangles);
    } catch (...) {
        clear();
        throw;
    }
}

// Expects triangles_ to be filled and its indices checked against positions. The winding must be
// settled before the normals are computed, since a flat normal follows the corner order.
void Mesh::build(const std::vector<Vector3f>& positions) {
    EdgeMap edges;
    checkValidity(static_cast<int>(positions.size()), edges);
    // The orientation step needs at least one triangle; without one there is no lowest vertex to
    // start from.
    if (!triangles_.empty()) {
        normaliseTriangleOrientations(positions, edges);
    }
    std::vector<Vector3f> normals;
    computeVertexNormals(positions, normals);

    // Each bound starts at the opposite extreme, so the first position replaces both. Positions
    // (1, 0, 0) and (3, 2, 0) give size (2, 2, 0) and centre (2, 1, 0).
    Vector3f lower = Vector3f::maximum;
    Vector3f upper = Vector3f::minimum;
    for (const Vector3f& position : positions) {
        lower.clampMax(position);
        upper.clampMin(position);
    }
    if (positions.empty()) {
        // No box to take: keep centre and size zero rather than infinities.
        lower = Vector3f::zero;
        upper = Vector3f::zero;
    }
    size_ = upper - lower;
    centre_ = lower + size_ * 0.5f;

    // Packing is relative to the box, so centre_ and size_ must be final here; changing them later
    // would move every decoded vertex.
    vertices_.resize(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        vertices_[i].pack(positions[i], normals[i], centre_, size_);
    }
    // The hierarchy is built from positions read back out of the packed vertices, not from the
    // input, so it works on the geometry the mesh actually stores.
    std::vector<Vector3f> unpacked;
    getPositions(unpacked);
    bvh_.build(std::move(unpacked), triangles_);
}

// Accepts only surfaces on which each edge belongs to exactly two triangles and the Euler
// characteristic is even and at most 2. Fills edges with the two triangles of each edge for the
// orientation step.
void Mesh::checkValidity(int vertexCount, EdgeMap& edges) const {
    const auto fail = []() { throw Exception(invalidStructure, className, "Mesh::checkValidity"); };
    const int triangleCount = static_cast<int>(triangles_.size());
    // On a closed surface the edges number 3T/2, so V − E + T reduces to V − T/2. A tetrahedron
    // gives 4 − 2 = 2 and a cube of 12 triangles 8 − 6 = 2; two separate tetrahedra give 8 − 4 = 4
    // and are refused. Cheap, so it runs before the edge map is built. Vertices that no triangle
    // uses count too.
    const int k = vertexCount - triangleCount / 2;
    if (triangleCount % 2 != 0 || k % 2 != 0 || k > 2) {
        fail();
    }
    for (int t = triangleCount - 1; t >= 0; --t) {
        const TriangleImplicit& triangle = triangles_[static_cast<std::size_t>(t)];
        for (int corner = 0; corner < 3; ++corner) {
            const std::uint32_t key =
                edgeKey(triangle.getVertexIndex(corner), triangle.getVertexIndex((corner + 1) % 3));
            Edge& edge = edges[key];
            // −1 marks a free slot. A third triangle on the same edge finds none and is refused.
            if (edge.triangles[0] == -1) {
                edge.triangles[0] = t;
            } else if (edge.triangles[1] == -1) {
                edge.triangles[1] = t;
            } else {
                fail();
            }
        }
    }
    // An edge with one triangle is the rim of a hole; inside and outside would then be undefined.
    for (const auto& entry : edges) {
        if (entry.second.triangles[1] == -1) {
            fail();
        }
    }
    // The same characteristic, now from the edges really counted: 4 + 4 − 6 = 2 for a tetrahedron.
    const long long c =
        static_cast<long long>(triangleCount) + vertexCount - static_cast<long long>(edges.size());
    if (c % 2 != 0 || c > 2) {
        fail();
    }
}

// Winds the triangles so that their normals point out of the solid: one seed triangle, whose outer
// side is known from its place at the bottom, is wound first, and the winding then spreads across
// shared edges. Needs the edge map as checkValidity leaves it, with both slots of every edge
// filled.
void Mesh::normaliseTriangleOrientations(const std::vector<Vector3f>& positions,
                                         const EdgeMap& edges) {
    const auto fail = []() {
        throw Exception(invalidStructure, className, "normaliseTriangleOrientations");
    };
    const int triangleCount = static_cast<int>(triangles_.size());
    const auto cornerOf = [&](int t, int corner) {
        return triangles_[static_cast<std::size_t>(t)].getVertexIndex(corner);
    };
    const auto positionOf = [&](int t, int corner) -> const Vector3f& {
        return positions[static_cast<std::size_t>(cornerOf(t, corner))];
    };

    // 1. Neighbour across each edge (0: corner 0 to 1, 1: 1 to 2, 2: 2 to 0), before any flip.
    std::vector<std::array<int, 3>> neighbours(static_cast<std::size_t>(triangleCount),
                                               {-1, -1, -1});
    // Flips later make the edge numbers stale, but a triangle keeps the same three neighbours, and
    // the walk in step 7 compares vertices, not edge numbers.
    for (const auto& [key, edge] : edges) {
        for (int slot = 0; slot < 2; ++slot) {
            const int t = edge.triangles[slot];
            const int other = edge.triangles[1 - slot];
            int found = -1;
            for (int e = 0; e < 3 && found < 0; ++e) {
                if (edgeKey(cornerOf(t, e), cornerOf(t, (e + 1) % 3)) == key) {
                    found = e;
                }
            }
            if (found < 0) {
                fail();
            }
            neighbours[static_cast<std::size_t>(t)][static_cast<std::size_t>(found)] = other;
        }
    }

    // 2. The lowest vertex (of those the triangles use; among equal z the highest index).
    std::vector<char> isUsed(positions.size(), 0);
    // A vertex outside all triangles could be the lowest position yet have no triangle around it
    // to serve as seed.
    for (const TriangleImplicit& triangle : triangles_) {
        for (int corner = 0; corner < 3; ++corner) {
            isUsed[static_cast<std::size_t>(triangle.getVertexIndex(corner))] = 1;
        }
    }
    int lowest = -1;
    for (int i = static_cast<int>(positions.size()) - 1; i >= 0; --i) {
        if (isUsed[static_cast<std::size_t>(i)] != 0 &&
            (lowest < 0 || positions[static_cast<std::size_t>(i)].getZ() <
                               positions[static_cast<std::size_t>(lowest)].getZ())) {
            lowest = i;
        }
    }
    const Vector3f& lowPosition = positions[static_cast<std::size_t>(lowest)];

    // 3. The triangles around it, last to first.
    std::vector<int> collected;
    for (int t = triangleCount - 1; t >= 0; --t) {
        if (triangles_[static_cast<std::size_t>(t)].findCorner(lowest) >= 0) {
            collected.push_back(t);
        }
    }

    // 4. The flattest edge from the lowest vertex.
    int flattest = -1;
    // Slope is the absolute cosine to the Z axis: 0 for a level edge, 0.5 for one rising at 30
    // degrees, 1 for a vertical one. The strict comparison keeps the first of equal slopes.
    float flattestSlope = 1.0f;
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        for (int corner = 2; corner >= 0; --corner) {
            const int h = cornerOf(*it, corner);
            if (h == lowest) {
                continue;
            }
            Vector3f toH = positions[static_cast<std::size_t>(h)] - lowPosition;
            const float slope = std::fabs(toH.normalise().dot(Vector3f::zAxis));
            if (flattest < 0) {
                flattest = h;  // defined even when no slope is below 1
            }
            if (slope < flattestSlope) {
                flattestSlope = slope;
                flattest = h;
            }
        }
    }

    // 5. Of the triangles on that edge, the one facing most nearly along Z.
    int seed = -1;
    float seedFacing = 0.0f;
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        if (triangles_[static_cast<std::size_t>(*it)].findCorner(flattest) < 0) {
            continue;
        }
        const Vector3f& a = positionOf(*it, 0);
        const Vector3f& b = positionOf(*it, 1);
        const Vector3f& c = positionOf(*it, 2);
        const float facing = std::fabs(TriangleExplicit::flatNormal(a, b, c).dot(Vector3f::zAxis));
        // Taken even when its facing is 0, so that upright triangles still yield a seed.
        if (seed < 0) {
            seed = *it;
        }
        if (facing > seedFacing) {
            seedFacing = facing;
            seed = *it;
        }
    }
    if (seed < 0) {
        fail();
    }

    // 6. Wind the seed clockwise seen from +Z, so that its normal points down, out of the solid.
    {
        // d becomes the corner with the smallest Y, so that seen from it the other two lie at
        // angles between 0 and 180 degrees from +X, where a larger cosine means a smaller angle.
        int d = positionOf(seed, 1).getY() >= positionOf(seed, 0).getY() ? 0 : 1;
        if (!(positionOf(seed, d).getY() <= positionOf(seed, 2).getY())) {
            d = 2;
        }
        const int e = (d + 1) % 3;
        const int f = (d + 2) % 3;
        const Vector3f& pd = positionOf(seed, d);
        const Vector3f& pe = positionOf(seed, e);
        const Vector3f& pf = positionOf(seed, f);
        Vector2<float> toE(pe.getX() - pd.getX(), pe.getY() - pd.getY());
        Vector2<float> toF(pf.getX() - pd.getX(), pf.getY() - pd.getY());
        const float a = toE.normalise().getX();
        const float b = toF.normalise().getX();
        // Clockwise means that f has the smaller angle, hence the larger cosine. With d (0, 0), e
        // (1, 0) and f (0, 1), a is 1 and b is 0: the corners run counter-clockwise and the seed
        // is flipped.
        if (!(b >= a)) {
            triangles_[static_cast<std::size_t>(seed)].flip();
        }
    }

    // 7. Depth-first propagation; the explicit stack visits in the order of the recursion
    // visit(previous, current) that checks neighbours across edges 2, 1, 0.
    std::vector<char> isVisited(static_cast<std::size_t>(triangleCount), 0);
    // Gives current the winding of previous, which must already be final. Neighbours agree when
    // they run their shared edge in opposite directions.
    const auto visit = [&](int previous, int current) {
        int matchPrevious = -1;
        int matchCurrent = -1;
        for (int j = 2; j >= 0 && matchPrevious < 0; --j) {
            for (int i = 2; i >= 0; --i) {
                if (cornerOf(current, i) == cornerOf(previous, j)) {
                    matchPrevious = j;
                    matchCurrent = i;
                    break;
                }
            }
        }
        if (matchPrevious < 0) {
            fail();
        }
        const int i = matchCurrent;
        const int j = matchPrevious;
        // An equal next or equal preceding vertex means both run the edge the same way. After (0,
        // 1, 2), the triangle (1, 2, 3) also runs 1 to 2 and is flipped, while (2, 1, 3) runs 2 to
        // 1 and stays.
        if (cornerOf(current, (i + 1) % 3) == cornerOf(previous, (j + 1) % 3) ||
            cornerOf(current, (i + 2) % 3) == cornerOf(previous, (j + 2) % 3)) {
            triangles_[static_cast<std::size_t>(current)].flip();
        }
        isVisited[static_cast<std::size_t>(current)] = 1;
    };

    // A triangle on the current path; nextEdge counts the edges already tried, so 0, 1, 2 stand
    // for edges 2, 1, 0 and 3 means done.
    struct Frame {
        int triangle;
        int nextEdge;
    };

    std::vector<Frame> stack;
    stack.reserve(static_cast<std::size_t>(triangleCount));
    isVisited[static_cast<std::size_t>(seed)] = 1;
    // One neighbour is enough to start: as every edge has two triangles, going round a corner of
    // the seed from this neighbour leads to the seed's other neighbours as well.
    const int start = neighbours[static_cast<std::size_t>(seed)][0];
    if (start < 0) {
        fail();
    }
    visit(seed, start);
    stack.push_back({start, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.nextEdge >= 3) {
            stack.pop_back();
            continue;
        }
        const int current = frame.triangle;
        const int edge = 2 - frame.nextEdge;
        // Advanced before the push below, because growing the stack may invalidate the frame
        // reference.
        ++frame.nextEdge;
        const int neighbour =
            neighbours[static_cast<std::size_t>(current)][static_cast<std::size_t>(edge)];
        if (neighbour >= 0 && isVisited[static_cast<std::size_t>(neighbour)] == 0) {
            visit(current, neighbour);
            stack.push_back({neighbour, 0});
        }
    }
}

// Each vertex normal is the sum of the flat normals around it, weighted by the triangle's angle at
// that vertex, then normalised. The weights make the result independent of how a flat face is cut:
// a square's corner adds 90 degrees in one triangle or 45 + 45 in two.
void Mesh::computeVertexNormals(const std::vector<Vector3f>& positions,
                                std::vector<Vector3f>& normals) const {
    normals.assign(positions.size(), Vector3f::zero);
    // acos of a cosine that rounding pushed past ±1 would be not-a-number.
    const auto angle = [](float cosine) { return std::acos(std::clamp(cosine, -1.0f, 1.0f)); };
    for (auto it = triangles_.rbegin(); it != triangles_.rend(); ++it) {
        const int i0 = it->getVertexIndex(0);
        const int i1 = it->getVertexIndex(1);
        const int i2 = it->getVertexIndex(2);
        const Vector3f& a = positions[static_cast<std::size_t>(i0)];
        const Vector3f& b = positions[static_cast<std::size_t>(i1)];
        const Vector3f& c = positions[static_cast<std::size_t>(i2)];
        const UnitVector3f normal = TriangleExplicit::flatNormal(a, b, c);
        Vector3f u = b - a;
        Vector3f v = c - b;
        Vector3f w = a - c;
        u.normalise();
        v.normalise();
        w.normalise();
        // u leaves corner a while w arrives at it, so the negated dot product is the cosine of the
        // inner angle; the same holds at the other two corners.
        normals[static_cast<std::size_t>(i0)] += normal * angle(-(u.dot(w)));
        normals[static_cast<std::size_t>(i1)] += normal * angle(-(v.dot(u)));
        normals[static_cast<std::size_t>(i2)] += normal * angle(-(w.dot(v)));
    }
    for (Vector3f& normal : normals) {
        normal.normalise();
    }
}

// The vertices of the triangle the ray starts on. A part index outside the mesh gives −1 for each,
// which stands for no vertex, so no corner counts as shared.
std::array<int, 3> Mesh::getOriginCorners(const Ray& ray) const noexcept {
    const int index = ray.getOriginId().getPartIndex();
    if (index < 0 || index >= getTriangleCount()) {
        return {-1, -1, -1};
    }
    const TriangleImplicit& triangle = triangles_[static_cast<std::size_t>(index)];
    return {triangle.getVertexIndex(0), triangle.getVertexIndex(1), triangle.getVertexIndex(2)};
}

bool Mesh::isSelfHitRejected(const Ray& ray, const std::array<int, 3>& hit,
                             const std::array<int, 3>& origin, const Vector3f& a, const Vector3f& b,
                             const Vector3f& c) noexcept {
    const bool isInward = ray.isInward();
    // An outward ray may not meet a back face of the object it leaves first, nor an inward
    // ray a front face.
    if ((TriangleExplicit::flatNormal(a, b, c).dot(ray.getDirection()) < 0.0f) == isInward) {
        return true;
    }
    return isNeighbourHitRejected(ray, hit, origin, a, b, c);
}

// Rejects hits on triangles that touch the origin triangle but bend away from the side the ray
// leaves on; such hits come from rounding near the shared corner or edge.
bool Mesh::isNeighbourHitRejected(const Ray& ray, const std::array<int, 3>& hit,
                                  const std::array<int, 3>& origin, const Vector3f& a,
                                  const Vector3f& b, const Vector3f& c) noexcept {
    const bool isInward = ray.isInward();
    const UnitVector3f& originNormal = ray.getOriginNormal();
    int sharedCount = 0;
    std::array<bool, 3> isShared{};
    for (int corner = 0; corner < 3; ++corner) {
        const int vertex = hit[static_cast<std::size_t>(corner)];
        isShared[static_cast<std::size_t>(corner)] =
            vertex == origin[0] || vertex == origin[1] || vertex == origin[2];
        sharedCount += isShared[static_cast<std::size_t>(corner)] ? 1 : 0;
    }
    const Vector3f corners[3] = {a, b, c};
    // The ray's side is along the origin normal for an outward ray and against it for an inward
    // one; an edge lying in the origin plane counts as outward.
    const auto isOnRaySide = [&](const Vector3f& edge) {
        return (edge.dot(originNormal) < 0.0f) == isInward;
    };
    // One shared corner: the hit stands if either of the other two corners reaches the ray's side,
    // and is rejected when neither does.
    if (sharedCount == 1) {
        const int k = isShared[0] ? 0 : (isShared[1] ? 1 : 2);
        if (isOnRaySide(corners[(k + 1) % 3] - corners[k])) {
            return false;
        }
        return !isOnRaySide(corners[(k + 2) % 3] - corners[k]);
    }
    // A shared edge: only the third corner decides. For an outward ray and origin normal (0, 0,
    // 1), a third corner 0.2 below the edge gives −0.2 and is rejected; 0.2 above, as in a hollow,
    // is kept.
    if (sharedCount == 2) {
        const int k = !isShared[0] ? 0 : (!isShared[1] ? 1 : 2);
        return !isOnRaySide(corners[k] - corners[(k + 1) % 3]);
    }
    // No shared corner means no neighbour. All three shared, as with the origin triangle itself,
    // is left to the facing test in isSelfHitRejected.
    return false;
}

void Mesh::recordHit(const ObjectRenderableId& id, const Ray& ray, int triangleIndex,
                     const Vector3f& a, const Vector3f& b, const Vector3f& c, float t, float u,
                     float v, Intersection& intersection) noexcept {
    ObjectRenderableId hitId = id;
    // The identity keeps 16 bits of triangle index; getOriginCorners uses this part index when a
    // ray later starts from the hit.
    hitId.setPartIndex(triangleIndex & 0xFFFF);
    intersection.setPosition(ray.getOrigin() + ray.getDirection() * t);
    intersection.setNormal(TriangleExplicit::flatNormal(a, b, c));
    intersection.setBarycentrics(Vector2<float>(u, v));
    intersection.setId(hitId);
}

bool Mesh::intersect(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                     float& distance) const noexcept {
    // Vertex indices can be compared only within one placement of the mesh, so for a ray from
    // elsewhere the origin corners stay −1.
    const bool isSamePlacement = ray.getOriginId().isSamePlacement(id);
    const std::array<int, 3> originCorners =
        isSamePlacement ? getOriginCorners(ray) : std::array<int, 3>{-1, -1, -1};
    return bvh_.intersect(id, ray, isSamePlacement, originCorners, intersection, distance);
}

// Finds the nearest hit by testing every triangle without the hierarchy, so its cost grows with
// the triangle count. On a miss, intersection and distance are left untouched.
bool Mesh::intersectLinear(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                           float& distance) const noexcept {
    const bool isSamePlacement = ray.getOriginId().isSamePlacement(id);
    const std::array<int, 3> originCorners =
        isSamePlacement ? getOriginCorners(ray) : std::array<int, 3>{-1, -1, -1};
    float nearest = FLT_MAX;
    bool isHit = false;
    for (int index = getTriangleCount() - 1; index >= 0; --index) {
        const TriangleExplicit triangle = getTriangleExplicit(index);
        const Vector3f a = triangle.getPosition(0);
        const Vector3f b = triangle.getPosition(1);
        const Vector3f c = triangle.getPosition(2);
        float t = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        if (!TriangleExplicit::intersect(a, b, c, ray.getOrigin(), ray.getDirection(), t, u, v)) {
            continue;
        }
        if (isSamePlacement) {
            const TriangleImplicit& implicit = triangles_[static_cast<std::size_t>(index)];
            const std::array<int, 3> corners = {
                implicit.getVertexIndex(0), implicit.getVertexIndex(1), implicit.getVertexIndex(2)};
            // Tested before the distance comparison, so that a rejected hit close to the origin
            // cannot hide a valid one farther away.
            if (isSelfHitRejected(ray, corners, originCorners, a, b, c)) {
                continue;
            }
        }
        // The strict comparison keeps the first of equally distant hits, which is the one with the
        // highest index since the loop runs downwards.
        if (t < nearest) {
            nearest = t;
            recordHit(id, ray, index, a, b, c, t, u, v, intersection);
            isHit = true;
        }
    }
    if (isHit) {
        distance = nearest;
    }
    return isHit;
}

}  // namespace lumicorder2::modelling
