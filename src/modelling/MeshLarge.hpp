#pragma once

#include "acceleration/Bvh.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/MeshBvh.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace lumicorder2::modelling {

class Intersection;
class ObjectRenderableId;
class Ray;

/// A triangle mesh too large for `Mesh` or not closed: 32-bit vertex and triangle indices,
/// positions kept unpacked. On building, the triangles are wound consistently across their
/// shared edges where the surface allows it, and the mesh is found closed when every edge
/// joins exactly two triangles and the winding is consistent everywhere; each connected piece
/// of a closed mesh is then wound so that (B − A) × (C − B) points outward (positive enclosed
/// volume). A closed mesh bounds a solid, like `Mesh`; an open one is a thin surface with no
/// inside, whose either side is a front. Vertex normals are area-weighted; a triangle interpolates
/// them only where each corner's normal stays within 45° of its flat normal, so creases stay sharp.
/// Ray queries go through an `acceleration::Bvh` whose boxes grow as `MeshBvh` grows its own, and
/// answer exactly as the last-to-first scan `intersectLinear`. Read-only after building.
class MeshLarge {
public:
    using Corners = std::array<std::uint32_t, 3>;

    /// One triangle as the hierarchy keeps it.
    struct TriangleRef {
        std::uint32_t index;
        Corners vertices;
    };

    /// Triangles beyond this could not be told apart by the hierarchy's leaves.
    static constexpr std::uint32_t triangleCountLimit =
        static_cast<std::uint32_t>(acceleration::BvhBuilder::itemLimit);

    /// Positions must be finite, indices in range and distinct within a triangle; otherwise
    /// `Exception` ("lumicorder2::modelling::MeshLarge", "set"), and the mesh is left empty.
    void set(std::vector<korvane::graphics::Vector3f> positions, std::vector<Corners> triangles);

    void clear() noexcept;

    int getTriangleCount() const noexcept { return static_cast<int>(triangles_.size()); }

    int getVertexCount() const noexcept { return static_cast<int>(positions_.size()); }

    bool isClosed() const noexcept { return isClosed_; }

    /// Corners as wound on building.
    const Corners& getTriangle(int index) const noexcept {
        return triangles_[static_cast<std::size_t>(index)];
    }

    const korvane::graphics::Vector3f& getPosition(std::uint32_t vertex) const noexcept {
        return positions_[vertex];
    }

    const korvane::graphics::Vector3f& getNormal(std::uint32_t vertex) const noexcept {
        return normals_[vertex];
    }

    bool isInterpolateNormal(int index) const noexcept {
        return isInterpolated_[static_cast<std::size_t>(index)] != 0;
    }

    const korvane::graphics::Vector3f& getLower() const noexcept { return lower_; }

    const korvane::graphics::Vector3f& getUpper() const noexcept { return upper_; }

    /// The nearest triangle the ray hits: the answer of intersectLinear, to the bit. The hit's
    /// normal is the flat normal, on an open mesh turned toward the side the ray comes from.
    bool intersect(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                   float& distance) const noexcept;

    /// The reference: every triangle from the last to the first, replacing the nearest only on
    /// a strictly smaller distance. Hits on the placement the ray leaves are dropped as `Mesh`
    /// drops them; an open mesh, having no consistent outside, drops only the triangle the ray
    /// leaves and its neighbours behind the plane it leaves.
    bool intersectLinear(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                         float& distance) const noexcept;

private:
    /// The state of one query: the ray, the origin triangle's corners and the nearest so far.
    struct Query;

    void orient();
    void computeNormals();
    void buildHierarchy();
    /// Tests one triangle and keeps it in the query when it ranks first.
    void offer(std::uint32_t index, const Corners& corners, Query& query) const noexcept;
    bool finish(const ObjectRenderableId& id, const Query& query, Intersection& intersection,
                float& distance) const noexcept;

    std::vector<korvane::graphics::Vector3f> positions_;
    std::vector<korvane::graphics::Vector3f> normals_;
    std::vector<Corners> triangles_;
    std::vector<char> isInterpolated_;
    korvane::graphics::Vector3f lower_;
    korvane::graphics::Vector3f upper_;
    bool isClosed_ = false;
    acceleration::Bvh<TriangleRef> bvh_;
    /// Triangles no box growth bounds (huge or ill-conditioned ones): scanned on every query.
    std::vector<std::uint32_t> unbounded_;
    MeshBvh::Growth growth_;
};

}  // namespace lumicorder2::modelling
