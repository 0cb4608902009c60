/*
 * Builds a sphere mesh by starting from a regular solid, scaling it to the radius and splitting
 * its triangles repeatedly. Reading a scene item leads to set, which normalises the input, has
 * generate fill local vertex and triangle lists, and hands those to the base mesh object. The
 * parity of the resolution picks the solid and half of it gives the number of splitting passes.
 * Both read and set empty the object on an exception, so no half-built sphere remains.
 */
#include "modelling/ObjectMeshSphere.hpp"

#include "graphics/UnitVector3f.hpp"
#include "utility/SerializerItems.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace lumicorder2::modelling {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

namespace {

// The golden ratio. With it, the rectangles (±phi, ±1, 0) and their two axis rotations give the
// twelve corners of an icosahedron with edge length 2.
constexpr float phi = 1.618034f;

constexpr std::array<Vector3f, 6> octahedronVertices = {
    Vector3f(1.0f, 0.0f, 0.0f),  Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f),
    Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f),  Vector3f(0.0f, 0.0f, -1.0f)};

// Each row takes one vertex from each of the pairs 0/1, 2/3 and 4/5, so the eight rows cover the
// eight octants.
constexpr int octahedronTriangles[8][3] = {{0, 2, 4}, {0, 2, 5}, {0, 3, 4}, {0, 3, 5},
                                           {1, 2, 4}, {1, 2, 5}, {1, 3, 4}, {1, 3, 5}};

constexpr std::array<Vector3f, 12> icosahedronVertices = {
    Vector3f(phi, 1.0f, 0.0f),   Vector3f(-phi, 1.0f, 0.0f),  Vector3f(phi, -1.0f, 0.0f),
    Vector3f(-phi, -1.0f, 0.0f), Vector3f(1.0f, 0.0f, phi),   Vector3f(1.0f, 0.0f, -phi),
    Vector3f(-1.0f, 0.0f, phi),  Vector3f(-1.0f, 0.0f, -phi), Vector3f(0.0f, phi, 1.0f),
    Vector3f(0.0f, -phi, 1.0f),  Vector3f(0.0f, phi, -1.0f),  Vector3f(0.0f, -phi, -1.0f)};

// Rows index icosahedronVertices, so reordering either table alone breaks the solid.
constexpr int icosahedronTriangles[20][3] = {
    {0, 2, 4},  {0, 2, 5},  {0, 4, 8},  {0, 5, 10}, {0, 8, 10}, {1, 3, 6},  {1, 3, 7},
    {1, 6, 8},  {1, 7, 10}, {1, 8, 10}, {2, 4, 9},  {2, 5, 11}, {2, 9, 11}, {3, 6, 9},
    {3, 7, 11}, {3, 9, 11}, {4, 6, 8},  {4, 6, 9},  {5, 7, 10}, {5, 11, 7}};

// Gives both directions of an edge the same key, so neighbouring triangles share one midpoint: (5,
// 2) and (2, 5) both yield 2 × 65536 + 5 = 131077. Indices must stay below 65536; the finest
// sphere, resolution 7, has 642 vertices.
std::uint32_t edgeKey(int a, int b) noexcept {
    const int smaller = std::min(a, b);
    const int larger = std::max(a, b);
    return (static_cast<std::uint32_t>(smaller) << 16) | static_cast<std::uint32_t>(larger);
}

/// Splits every triangle into four: new vertices at the edge midpoints pushed out to the
/// radius, appended in the order the edges are met from the last triangle to the first; the
/// three corner triangles are appended and the middle one replaces the original.
void subdivide(float radius, std::vector<Vector3f>& positions,
               std::vector<TriangleImplicit>& triangles) {
    std::unordered_map<std::uint32_t, int> midpoints;
    // In a closed mesh each edge belongs to two triangles, so there are 3/2 edges per triangle: 20
    // triangles have 30 edges and gain 30 midpoints.
    midpoints.reserve(triangles.size() * 3 / 2);
    const auto midpoint = [&](int p, int q) {
        const std::uint32_t key = edgeKey(p, q);
        const auto found = midpoints.find(key);
        if (found != midpoints.end()) {
            return found->second;
        }
        const int index = static_cast<int>(positions.size());
        // The sum is not halved because only its direction counts: it is normalised and then
        // scaled to the radius.
        const Vector3f sum =
            positions[static_cast<std::size_t>(p)] + positions[static_cast<std::size_t>(q)];
        positions.push_back(UnitVector3f(sum) * radius);
        midpoints.emplace(key, index);
        return index;
    };

    const int count = static_cast<int>(triangles.size());
    // The first pass only creates midpoints, hence the ignored return values. Its direction and
    // the order of the three calls fix the numbering of the new vertices.
    for (int index = count - 1; index >= 0; --index) {
        const TriangleImplicit& triangle = triangles[static_cast<std::size_t>(index)];
        const int c0 = triangle.getVertexIndex(0);
        const int c1 = triangle.getVertexIndex(1);
        const int c2 = triangle.getVertexIndex(2);
        midpoint(c2, c0);
        midpoint(c1, c2);
        midpoint(c0, c1);
    }

    triangles.reserve(static_cast<std::size_t>(count) * 4);
    // The count was taken before the appends, so triangles added here are not split again in the
    // same pass. The corner indices are copied out before the list grows.
    for (int index = 0; index < count; ++index) {
        TriangleImplicit& triangle = triangles[static_cast<std::size_t>(index)];
        const int c0 = triangle.getVertexIndex(0);
        const int c1 = triangle.getVertexIndex(1);
        const int c2 = triangle.getVertexIndex(2);
        // Each key was entered by the first pass; at would throw if one were absent.
        const int m01 = midpoints.at(edgeKey(c0, c1));
        const int m12 = midpoints.at(edgeKey(c1, c2));
        const int m20 = midpoints.at(edgeKey(c2, c0));
        // The new triangles go after all existing ones; the reference is re-taken after the
        // appends, which may move the list.
        triangles.emplace_back(m12, c2, m20, true);
        triangles.emplace_back(m01, c1, m12, true);
        triangles.emplace_back(m20, c0, m01, true);
        TriangleImplicit& middle = triangles[static_cast<std::size_t>(index)];
        middle.setVertexIndex(0, m20);
        middle.setVertexIndex(1, m01);
        middle.setVertexIndex(2, m12);
    }
}

}  // namespace

ObjectMeshSphere::ObjectMeshSphere(Scene* scene) : ObjectMesh(scene) {}

ObjectMeshSphere::~ObjectMeshSphere() = default;

// Replaces the contents of both lists. For resolution 5, the odd value selects the icosahedron and
// 5 / 2 = 2 passes turn 20 triangles into 80 and then 320, with 162 vertices. Resolutions 0 and 1
// return the plain solids.
void ObjectMeshSphere::generate(float radius, int resolution, std::vector<Vector3f>& positions,
                                std::vector<TriangleImplicit>& triangles) {
    resolution = std::clamp(resolution, resolutionMinimum, resolutionMaximum);
    positions.clear();
    triangles.clear();
    const bool isIcosahedron = (resolution & 1) != 0;
    if (isIcosahedron) {
        positions.assign(icosahedronVertices.begin(), icosahedronVertices.end());
        for (const auto& corners : icosahedronTriangles) {
            triangles.emplace_back(corners[0], corners[1], corners[2], true);
        }
    } else {
        positions.assign(octahedronVertices.begin(), octahedronVertices.end());
        for (const auto& corners : octahedronTriangles) {
            triangles.emplace_back(corners[0], corners[1], corners[2], true);
        }
    }
    // All vertices of a starting solid are equally far from the origin, so the first one gives the
    // scale for all. The length is 1 for the octahedron and about 1.902 for the icosahedron, so
    // radius 1 scales the latter by about 0.526.
    const float scale = radius / positions.front().length();
    for (Vector3f& position : positions) {
        position *= scale;
    }
    for (int step = 0; step < resolution / 2; ++step) {
        subdivide(radius, positions, triangles);
    }
}

// Out-of-range input is replaced, not rejected: a diameter of -2 becomes 1 and so radius 0.5, and
// resolution 9 becomes 7.
void ObjectMeshSphere::set(float diameter, int resolution, int materialIndex) {
    try {
        // Not-a-number and infinity fail the finite test as well as the sign test.
        if (!(diameter > 0.0f) || !std::isfinite(diameter)) {
            diameter = 1.0f;
        }
        // Radius and resolution are stored before the mesh exists, so a failure further down must
        // reset them through clear.
        radius_ = diameter * 0.5f;
        resolution_ = std::clamp(resolution, resolutionMinimum, resolutionMaximum);
        std::vector<Vector3f> positions;
        std::vector<TriangleImplicit> triangles;
        generate(radius_, resolution_, positions, triangles);
        ObjectMesh::set(positions, triangles, materialIndex);
    } catch (...) {
        clear();
        throw;
    }
}

// May run twice for one failure, once in set and again in read as the exception passes through, so
// it must stay repeatable.
void ObjectMeshSphere::clear() {
    radius_ = 0.0f;
    resolution_ = 0;
    ObjectMesh::clear();
}

void ObjectMeshSphere::read(korvane::utility::SerializerIn& in) {
    try {
        float diameter = 0.0f;
        int resolution = 0;
        korvane::utility::readItem(in, "diameter", diameter);
        korvane::utility::readItem(in, "resolution", resolution);
        // The material has to be read before set is called, because set receives the index that
        // this step provides.
        readMaterialRef(in);
        set(diameter, resolution, getMaterialIndex());
    } catch (...) {
        clear();
        throw;
    }
}

}  // namespace lumicorder2::modelling
