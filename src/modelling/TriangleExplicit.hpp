#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/Vertex.hpp"

#include <array>

namespace lumicorder2::modelling {

/// One triangle copied out of a mesh for intersection and shading: its three packed corner
/// vertices, the mesh's centre and size to unpack them, and the interpolateNormal flag. Corner
/// positions and normals are unpacked on demand. Also holds the triangle test every mesh
/// query uses, so that the linear scan and the hierarchy give the same bits. A plain value.
class TriangleExplicit {
public:
    /// The smallest |determinant| the triangle test accepts; rays closer to edge-on miss.
    static constexpr float determinantEpsilon = 1e-6f;

    TriangleExplicit() noexcept = default;

    TriangleExplicit(const Vertex& vertex0, const Vertex& vertex1, const Vertex& vertex2,
                     const korvane::graphics::Vector3f& centre,
                     const korvane::graphics::Vector3f& size, bool isInterpolateNormal) noexcept
        : vertices_{vertex0, vertex1, vertex2},
          centre_(centre),
          size_(size),
          isInterpolateNormal_(isInterpolateNormal) {}

    korvane::graphics::Vector3f getPosition(int corner) const noexcept {
        return vertices_[slot(corner)].getPosition(centre_, size_);
    }

    /// The unpacked vertex normal of a corner.
    korvane::graphics::UnitVector3f getNormal(int corner) const noexcept {
        return vertices_[slot(corner)].getNormal();
    }

    /// unit((B − A) × (C − B)).
    korvane::graphics::UnitVector3f getFlatNormal() const noexcept {
        return flatNormal(getPosition(0), getPosition(1), getPosition(2));
    }

    bool isInterpolateNormal() const noexcept { return isInterpolateNormal_; }

    const Vertex& getVertex(int corner) const noexcept { return vertices_[slot(corner)]; }

    static korvane::graphics::UnitVector3f flatNormal(
        const korvane::graphics::Vector3f& a, const korvane::graphics::Vector3f& b,
        const korvane::graphics::Vector3f& c) noexcept {
        korvane::graphics::UnitVector3f normal;
        normal.setCross(b - a, c - b);
        return normal;
    }

    /// Two-sided Möller–Trumbore test of the ray o + t·d against the triangle a, b, c. A zero
    /// direction misses; so does a ray whose determinant lies within ±1e-6 (edge-on). Hits for
    /// 0 ≤ u ≤ 1, v ≥ 0, u + v ≤ 1 and t ≥ 0, with u the weight of b and v the weight of c. The
    /// operations run in exactly this order wherever the test is used.
    static bool intersect(const korvane::graphics::Vector3f& a,
                          const korvane::graphics::Vector3f& b,
                          const korvane::graphics::Vector3f& c,
                          const korvane::graphics::Vector3f& origin,
                          const korvane::graphics::Vector3f& direction, float& t, float& u,
                          float& v) noexcept {
        if (direction.isZero()) {
            return false;
        }
        const korvane::graphics::Vector3f edge1 = b - a;
        const korvane::graphics::Vector3f edge2 = c - a;
        const korvane::graphics::Vector3f p = direction.cross(edge2);
        const float determinant = edge1.dot(p);
        if (determinant > -determinantEpsilon && determinant < determinantEpsilon) {
            return false;
        }
        const float inverse = 1.0f / determinant;
        const korvane::graphics::Vector3f toOrigin = origin - a;
        u = toOrigin.dot(p) * inverse;
        if (!(u >= 0.0f && u <= 1.0f)) {
            return false;
        }
        const korvane::graphics::Vector3f q = toOrigin.cross(edge1);
        v = direction.dot(q) * inverse;
        if (!(v >= 0.0f && u + v <= 1.0f)) {
            return false;
        }
        t = edge2.dot(q) * inverse;
        return t >= 0.0f;
    }

private:
    static constexpr std::size_t slot(int corner) noexcept {
        return static_cast<std::size_t>(corner < 0 ? 0 : (corner > 2 ? 2 : corner));
    }

    std::array<Vertex, 3> vertices_{};
    korvane::graphics::Vector3f centre_;
    korvane::graphics::Vector3f size_;
    bool isInterpolateNormal_ = false;
};

}  // namespace lumicorder2::modelling
