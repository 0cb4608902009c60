#pragma once

#include "graphics/Vector3f.hpp"
#include "modelling/MeshBvh.hpp"
#include "modelling/TriangleExplicit.hpp"
#include "modelling/TriangleImplicit.hpp"
#include "modelling/Vertex.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace korvane::utility {
class SerializerIn;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

class Intersection;
class ObjectRenderableId;
class Ray;

/// A triangle mesh with shared vertex pool: the geometry of every surface object. Only closed,
/// consistently orientable polyhedra are accepted (every edge joins exactly two triangles);
/// on building, the triangles of the surface holding the lowest vertex are wound so that
/// (B − A) × (C − B) points outward, angle-weighted vertex normals are computed, each vertex is
/// packed into 8 bytes relative to the bounding box, and a bounding volume hierarchy is built
/// for ray queries. A mesh whose building fails is left empty. After building it is read-only:
/// the const queries may run on any number of threads at once.
class Mesh {
public:
    /// Vertex indices are signed 16-bit.
    static constexpr int vertexCountLimit = 32768;
    /// Triangle identities keep the index to 16 bits, so larger meshes could not be told apart.
    static constexpr int triangleCountLimit = 65536;

    Mesh() = default;
    Mesh(const Mesh& other) = default;
    Mesh& operator=(const Mesh& other) = default;
    Mesh(Mesh&& other) noexcept = default;
    Mesh& operator=(Mesh&& other) noexcept = default;
    ~Mesh() = default;

    /// Builds the mesh from positions and triangles (checks, orientation, normals, packing,
    /// hierarchy). On any exception the mesh is left empty and the exception propagates.
    void set(const std::vector<korvane::graphics::Vector3f>& positions,
             const std::vector<TriangleImplicit>& triangles);

    /// Reads "vertexCount", the "vertex" items, "triangleCount" and the "triangle" items, then
    /// builds the mesh as set does. Failures leave the mesh empty.
    void read(korvane::utility::SerializerIn& in);

    /// No vertices, no triangles, centre and size zero.
    void clear() noexcept;

    const char* getClassName() const noexcept { return "lumicorder2::modelling::Mesh"; }

    const char* getClassDescription() const noexcept {
        return "a triangle mesh with shared vertex pool";
    }

    int getTriangleCount() const noexcept { return static_cast<int>(triangles_.size()); }

    int getVertexCount() const noexcept { return static_cast<int>(vertices_.size()); }

    /// The stored triangle (index not checked beyond an assertion).
    const TriangleImplicit& getTriangle(int index) const noexcept;

    const Vertex& getVertex(int index) const noexcept;

    /// All vertex positions, unpacked, in pool order (the vector is replaced).
    void getPositions(std::vector<korvane::graphics::Vector3f>& positions) const;

    /// The triangle's three packed corners with what it takes to unpack them.
    TriangleExplicit getTriangleExplicit(int index) const noexcept;

    const korvane::graphics::Vector3f& getCentre() const noexcept { return centre_; }

    const korvane::graphics::Vector3f& getSize() const noexcept { return size_; }

    const MeshBvh& getBvh() const noexcept { return bvh_; }

    /// The nearest triangle the ray hits, through the hierarchy. The answer is the linear
    /// scan's to the bit: same triangle (of equal distances the highest index), distance,
    /// barycentrics and identity (the given identity with the triangle index as part index),
    /// with the same rejection of hits on the surface the ray leaves. Allocates nothing.
    bool intersect(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                   float& distance) const noexcept;

    /// The reference: every triangle from the last to the first, each unpacked into a
    /// `TriangleExplicit` and tested, replacing the nearest only on a strictly smaller
    /// distance.
    bool intersectLinear(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                         float& distance) const noexcept;

    /// Whether a hit on the placed object the ray leaves is to be dropped: a hit seen from
    /// the wrong side of the surface, or one on a neighbour of the origin triangle lying behind
    /// the plane the ray leaves. `hit` holds the hit triangle's vertex indices, `origin` those
    /// of the triangle the ray leaves (or -1s when the ray's part index names none); a, b, c
    /// are the hit triangle's corner positions.
    static bool isSelfHitRejected(const Ray& ray, const std::array<int, 3>& hit,
                                  const std::array<int, 3>& origin,
                                  const korvane::graphics::Vector3f& a,
                                  const korvane::graphics::Vector3f& b,
                                  const korvane::graphics::Vector3f& c) noexcept;

    /// The second half of isSelfHitRejected, which needs no orientation: a hit on a neighbour
    /// of the origin triangle (sharing one or two corners) lying behind the plane the ray
    /// leaves.
    static bool isNeighbourHitRejected(const Ray& ray, const std::array<int, 3>& hit,
                                       const std::array<int, 3>& origin,
                                       const korvane::graphics::Vector3f& a,
                                       const korvane::graphics::Vector3f& b,
                                       const korvane::graphics::Vector3f& c) noexcept;

    /// The vertex indices of the triangle a ray leaving this mesh's placement starts on, from
    /// the ray's part index; -1s when that index names no triangle.
    std::array<int, 3> getOriginCorners(const Ray& ray) const noexcept;

    /// Fills the record of a hit: position o + d·t, flat normal, (u, v) and the identity with
    /// the triangle index (kept to 16 bits) as part index.
    static void recordHit(const ObjectRenderableId& id, const Ray& ray, int triangleIndex,
                          const korvane::graphics::Vector3f& a,
                          const korvane::graphics::Vector3f& b,
                          const korvane::graphics::Vector3f& c, float t, float u, float v,
                          Intersection& intersection) noexcept;

private:
    /// The two triangles on one edge, -1 while not yet known. Used only while building.
    struct Edge {
        int triangles[2] = {-1, -1};
    };

    using EdgeMap = std::map<std::uint32_t, Edge>;

    static std::uint32_t edgeKey(int vertexA, int vertexB) noexcept;

    void build(const std::vector<korvane::graphics::Vector3f>& positions);
    void checkValidity(int vertexCount, EdgeMap& edges) const;
    void normaliseTriangleOrientations(const std::vector<korvane::graphics::Vector3f>& positions,
                                       const EdgeMap& edges);
    void computeVertexNormals(const std::vector<korvane::graphics::Vector3f>& positions,
                              std::vector<korvane::graphics::Vector3f>& normals) const;

    std::vector<Vertex> vertices_;
    std::vector<TriangleImplicit> triangles_;
    korvane::graphics::Vector3f centre_;
    korvane::graphics::Vector3f size_;
    MeshBvh bvh_;
};

}  // namespace lumicorder2::modelling
