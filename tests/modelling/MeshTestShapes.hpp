/*
 * Builds vertex and triangle lists for test solids, either from fixed tables or from formulas with
 * a chosen resolution. Each function returns a Shape by value, which a test may alter, join with
 * another through combined and then hand to a mesh. Some solids are wound consistently and others
 * are mixed on purpose, so look at the winding before relying on a face's direction. Sizes and
 * indices are not checked here.
 */
#pragma once

#include "graphics/Vector3f.hpp"
#include "modelling/TriangleImplicit.hpp"

#include <cmath>
#include <vector>

namespace lumicorder2::modelling::test {

/// Vertex and triangle lists of small closed solids, generated in code for the mesh tests.
struct Shape {
    std::vector<korvane::graphics::Vector3f> positions;
    // Corners are zero-based indices into positions, so adding or removing positions anywhere but
    // at the end invalidates them.
    std::vector<TriangleImplicit> triangles;
};

// The winding is mixed: (0, 1, 2) and (0, 2, 3) have normals pointing into the solid, the other
// two point out. A mesh has to orient the faces itself.
inline Shape tetrahedron() {
    return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
            {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}}};
}

/// Faces wound so that (B − A) × (C − B) points into the solid.
inline Shape octahedronInward() {
    // For face (0, 4, 2), B − A = (−1, 0, 1) and C − B = (0, 1, −1), giving (−1, −1, −1), toward
    // the centre.
    return {
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
        {{0, 4, 2}, {0, 2, 5}, {0, 3, 4}, {0, 5, 3}, {1, 2, 4}, {1, 5, 2}, {1, 4, 3}, {1, 3, 5}}};
}

/// An octahedron whose top vertex is pushed below the equator: the four upper faces form a
/// cup, with concave edges between neighbouring cup faces. Triangles 0..3 are the cup.
inline Shape cupOctahedron() {
    // Cup and lower faces run along their common edge in the same direction, as (0, 2, 4) and (0,
    // 2, 5) both do from 0 to 2. One of the two sets must be flipped before the windings agree.
    return {
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, -0.5f}, {0, 0, -1}},
        {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {0, 2, 5}, {2, 1, 5}, {1, 3, 5}, {3, 0, 5}}};
}

inline Shape cube() {
    Shape shape;
    for (int i = 0; i < 8; ++i) {
        // The bits of i are the coordinates: bit 0 is x, bit 1 is y, bit 2 is z. Vertex 6 is
        // binary 110 and lands at (0, 1, 1).
        shape.positions.emplace_back(static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1),
                                     static_cast<float>((i >> 2) & 1));
    }
    // Corners go round the face, so the split along the first and third corner gives two triangles
    // that do not overlap. Opposite faces are listed in the same direction, so one of each pair is
    // wound inward. The face x = 1 comes last, and openCube relies on that.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& face : faces) {
        shape.triangles.emplace_back(face[0], face[1], face[2]);
        shape.triangles.emplace_back(face[0], face[2], face[3]);
    }
    return shape;
}

/// A sphere of rings × segments vertices plus two poles, its radius varied by
/// 1 + bump·sin(5θ)·cos(7φ) (bump 0: a plain sphere), scaled and moved.
inline Shape uvSphere(int rings, int segments, float bump = 0.0f, float scale = 1.0f,
                      korvane::graphics::Vector3f offset = {}) {
    Shape shape;
    const double pi = 3.14159265358979323846;
    const auto point = [&](double theta, double phi) {
        const double r = scale * (1.0 + bump * std::sin(5.0 * theta) * std::cos(7.0 * phi));
        return korvane::graphics::Vector3f(static_cast<float>(r * std::sin(theta) * std::cos(phi)),
                                           static_cast<float>(r * std::sin(theta) * std::sin(phi)),
                                           static_cast<float>(r * std::cos(theta))) +
               offset;
    };
    shape.positions.push_back(point(0.0, 0.0));
    for (int i = 1; i <= rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            // Dividing by rings + 1 keeps the rings off the poles: 3 rings lie at 45, 90 and 135
            // degrees.
            shape.positions.push_back(point(pi * i / (rings + 1), 2.0 * pi * j / segments));
        }
    }
    shape.positions.push_back(point(pi, 0.0));
    // The last vertex, index 19 of 20 for 3 rings of 6 segments.
    const int south = 1 + rings * segments;
    const auto at = [&](int ring, int segment) {
        // Rings count from 1 because index 0 is the north pole. The modulo closes the seam:
        // segment j + 1 = segments leads back to the ring's first vertex.
        return 1 + (ring - 1) * segments + segment % segments;
    };
    for (int j = 0; j < segments; ++j) {
        shape.triangles.emplace_back(0, at(1, j), at(1, j + 1), true);
    }
    for (int i = 1; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            shape.triangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1), true);
            shape.triangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1), true);
        }
    }
    for (int j = 0; j < segments; ++j) {
        // The ring vertices are taken in reverse compared with the north cap, which keeps the
        // normals outward at the bottom.
        shape.triangles.emplace_back(south, at(rings, j + 1), at(rings, j), true);
    }
    return shape;
}

/// A torus around Z with major radius 1 and minor radius 0.35.
inline Shape torus(int around, int tube, korvane::graphics::Vector3f offset = {}) {
    Shape shape;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            const double a = 2.0 * pi * i / around;
            const double b = 2.0 * pi * j / tube;
            const double r = 1.0 + 0.35 * std::cos(b);
            shape.positions.push_back(
                korvane::graphics::Vector3f(static_cast<float>(r * std::cos(a)),
                                            static_cast<float>(r * std::sin(a)),
                                            static_cast<float>(0.35 * std::sin(b))) +
                offset);
        }
    }
    // Both directions wrap, so there is no border: 8 by 6 gives 48 vertices and 96 triangles, and
    // at(8, 6) is vertex 0 again.
    const auto at = [&](int i, int j) { return (i % around) * tube + j % tube; };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            shape.triangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            shape.triangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    return shape;
}

/// Both solids in one vertex pool.
inline Shape combined(const Shape& first, const Shape& second) {
    Shape shape = first;
    // Indices of the second solid move up by the first one's vertex count; after a tetrahedron,
    // (0, 1, 2) becomes (4, 5, 6). Equal positions are not merged, so the parts stay unconnected.
    const int base = static_cast<int>(first.positions.size());
    shape.positions.insert(shape.positions.end(), second.positions.begin(), second.positions.end());
    for (const TriangleImplicit& triangle : second.triangles) {
        // Just the three indices are passed on; other settings of the second solid's triangles are
        // not copied.
        shape.triangles.emplace_back(triangle.getVertexIndex(0) + base,
                                     triangle.getVertexIndex(1) + base,
                                     triangle.getVertexIndex(2) + base);
    }
    return shape;
}

}  // namespace lumicorder2::modelling::test
