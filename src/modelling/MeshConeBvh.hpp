#pragma once

#include "graphics/Vector3f.hpp"
#include "modelling/MeshTriangleRef.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumicorder2::modelling {

class MeshNearestHit;
class TriangleImplicit;

/// A bounding volume hierarchy over those triangles of one mesh whose test error has no bound
/// that holds for every ray (large triangles, non-finite corners; see `MeshBvh`), binned
/// surface-area heuristic, up to four triangles per leaf, built with the mesh and read-only
/// after that. Among its triangles it answers the nearest-hit query of the mesh's linear scan
/// exactly: the triangle test is the same code on
/// the same unpacked positions, hits are ranked by distance and, at equal distance, by the
/// higher triangle index (the scan runs last to first and replaces only on a strictly smaller
/// distance), and the same self-hit rejection applies.
///
/// Skipping a node is safe only if no triangle inside could pass the float triangle test
/// within the current nearest distance, and that test can accept a ray that passes slightly
/// outside the triangle when the ray is nearly edge-on. Each node therefore keeps a cone of its
/// triangles' normal lines, their worst shape factor |E1||E2|/|E1 × E2| and their largest edge
/// product; per ray these bound the conditioning |E1||E2|/|det| of every triangle of the node
/// (|det| is at least 1e-6 for any accepted hit, and equals |E1 × E2||n·d|), and the node's box
/// is widened by a first-order bound of the test's rounding error (with a wide margin) before
/// the slab test. Where the bound is not small (badly conditioned, non-finite input) the node is
/// simply visited. Traversal uses a fixed stack and allocates nothing; const queries may run
/// on any number of threads at once.
class MeshConeBvh {
public:
    /// Traversal stack size; the build keeps the depth well below it.
    static constexpr int stackCapacity = 128;
    static constexpr int leafCapacity = 4;

    /// One node: box, children or triangles, and the data that bounds the test's error.
    struct Node {
        float lower[3];
        float upper[3];
        /// Inner node: index of the second child (the first follows the node). Leaf: first
        /// entry in the triangle order.
        std::uint32_t index;
        /// Triangles in a leaf; 0 for an inner node.
        std::uint16_t count;
        std::uint8_t axis;
        /// Non-zero: always visit (non-finite positions inside).
        std::uint8_t isAlwaysVisited;
        float coneAxis[3];
        float coneCos;
        float coneSin;
        /// Largest |E1||E2|/|E1 × E2| of its triangles (infinite for a degenerate one).
        float shapeFactor;
        /// Largest |E1||E2| / 1e-6, with the rounding of det taken off (infinite when that
        /// cannot bound anything).
        float floorFactor;
        /// Longest triangle edge.
        float maxEdge;
    };

    using Triangle = MeshTriangleRef;

    MeshConeBvh() = default;

    /// Builds over the unpacked vertex positions and the triangles of the mesh named by
    /// `subset` (whose indices have been checked against the positions); an empty subset
    /// builds nothing.
    void build(const std::vector<korvane::graphics::Vector3f>& positions,
               const std::vector<TriangleImplicit>& triangles, const std::vector<int>& subset);

    void clear() noexcept;

    bool isEmpty() const noexcept { return nodes_.empty(); }

    /// Offers to `hit` every triangle of the hierarchy whose test may pass within its nearest
    /// distance; `positions` are those the hierarchy was built over.
    void intersect(const std::vector<korvane::graphics::Vector3f>& positions,
                   MeshNearestHit& hit) const noexcept;

    const std::vector<Node>& getNodes() const noexcept { return nodes_; }

    int getDepth() const noexcept { return depth_; }

    /// Memory the hierarchy adds to its mesh: nodes and triangle order.
    std::size_t getByteSize() const noexcept;

private:
    struct BuildEntry;

    int buildNode(std::vector<BuildEntry>& entries, std::size_t begin, std::size_t end, int depth);
    void fillNodeBounds(Node& node, const std::vector<BuildEntry>& entries, std::size_t begin,
                        std::size_t end) const;
    bool isNodeVisited(const Node& node, const korvane::graphics::Vector3f& origin,
                       const korvane::graphics::Vector3f& direction,
                       const korvane::graphics::Vector3f& inverseDirection,
                       float nearest) const noexcept;

    std::vector<Node> nodes_;
    std::vector<Triangle> order_;
    int depth_ = 0;
};

}  // namespace lumicorder2::modelling
