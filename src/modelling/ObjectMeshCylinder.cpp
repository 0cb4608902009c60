/*
 * Builds a closed cylinder mesh from a diameter, a height, a shading flag and a segment count.
 * read() collects the items and passes them to set(), which replaces unusable values, stores the
 * results and has generate() fill the lists for ObjectMesh::set(). The triangles refer to vertices
 * by position in the list, so the order in which generate() appends rings and centres must match
 * its index arithmetic.
 */
#include "modelling/ObjectMeshCylinder.hpp"

#include "utility/SerializerItems.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumicorder2::modelling {

using korvane::graphics::Vector3f;

namespace {

/// −2π as the float the ring angles are computed with.
constexpr float minusTwoPi = -6.2831855f;

/// Not-a-number and infinity fail the finite test as well as the sign test.
float positiveOrOne(float value) noexcept {
    return (value > 0.0f && std::isfinite(value)) ? value : 1.0f;
}

}  // namespace

ObjectMeshCylinder::ObjectMeshCylinder(Scene* scene) : ObjectMesh(scene) {}

ObjectMeshCylinder::~ObjectMeshCylinder() = default;

void ObjectMeshCylinder::generate(float radius, float height, bool isCurved, int segments,
                                  std::vector<Vector3f>& positions,
                                  std::vector<TriangleImplicit>& triangles) {
    // generate() is public and static, so it limits the count itself; fewer than three segments
    // would enclose no volume.
    const int n = std::clamp(segments, resolutionMinimum, resolutionMaximum);
    const std::array<float, 4> levels = {0.0f, rimDistance, height - rimDistance, height};
    positions.clear();
    triangles.clear();
    positions.reserve(static_cast<std::size_t>(4 * n + 2));
    triangles.reserve(static_cast<std::size_t>(8 * n));
    for (int k = 0; k < n; ++k) {
        // The negative angle sends the rings from +z towards -x: with n = 4, ring 0 is at (0, r)
        // in x and z, and ring 1 at about (-r, 0). The winding below relies on this direction.
        const float angle = minusTwoPi * static_cast<float>(k) / static_cast<float>(n);
        const float x = radius * std::sin(angle);
        const float z = radius * std::cos(angle);
        for (const float level : levels) {
            positions.emplace_back(x, level, z);
        }
    }
    const int bottomCentre = 4 * n;
    const int topCentre = 4 * n + 1;
    positions.emplace_back(0.0f, 0.0f, 0.0f);
    positions.emplace_back(0.0f, height, 0.0f);

    const auto vertex = [](int ring, int level) { return 4 * ring + level; };
    for (int k = 1; k <= n; ++k) {
        const int a = k - 1;
        // The modulo closes the tube: with n = 8 the last step joins ring 7 to ring 0.
        const int b = k % n;
        for (int s = 0; s < 3; ++s) {
            // Both triangles of a strip are wound so that their right-hand normal points outwards.
            triangles.emplace_back(vertex(a, s + 1), vertex(b, s + 1), vertex(b, s), isCurved);
            triangles.emplace_back(vertex(b, s), vertex(a, s), vertex(a, s + 1), isCurved);
        }
        // The ring corners are swapped between the two caps, so that the top normal points up and
        // the bottom one down.
        triangles.emplace_back(topCentre, vertex(b, 3), vertex(a, 3), false);
        triangles.emplace_back(bottomCentre, vertex(a, 0), vertex(b, 0), false);
    }
}

void ObjectMeshCylinder::set(float diameter, float height, float isCurved, int resolution,
                             int materialIndex) {
    try {
        // The replacement comes before the halving, so a diameter of -3 counts as 1 and gives a
        // radius of 0.5.
        radius_ = positiveOrOne(diameter) * 0.5f;
        height_ = positiveOrOne(height);
        isCurved_ = isCurved;
        resolution_ = std::clamp(resolution, resolutionMinimum, resolutionMaximum);
        std::vector<Vector3f> positions;
        std::vector<TriangleImplicit> triangles;
        generate(radius_, height_, isCurved_ != 0.0f, resolution_, positions, triangles);
        // Qualified because this class's own set() hides the base one.
        ObjectMesh::set(positions, triangles, materialIndex);
    } catch (...) {
        clear();
        throw;
    }
}

void ObjectMeshCylinder::clear() {
    radius_ = 0.0f;
    height_ = 0.0f;
    isCurved_ = 0.0f;
    // set() stores at least 3, so 0 occurs only while no cylinder is set.
    resolution_ = 0;
    ObjectMesh::clear();
}

void ObjectMeshCylinder::read(korvane::utility::SerializerIn& in) {
    try {
        // Values that stay 0 still give a mesh: set() makes them radius 0.5, height 1, flat sides
        // and 3 segments.
        float diameter = 0.0f;
        float height = 0.0f;
        float isCurved = 0.0f;
        int resolution = 0;
        korvane::utility::readItem(in, "diameter", diameter);
        korvane::utility::readItem(in, "height", height);
        korvane::utility::readItem(in, "isCurved", isCurved);
        korvane::utility::readItem(in, "resolution", resolution);
        readMaterialRef(in);
        set(diameter, height, isCurved, resolution, getMaterialIndex());
    } catch (...) {
        clear();
        throw;
    }
}

}  // namespace lumicorder2::modelling
