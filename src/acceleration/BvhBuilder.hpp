#pragma once

#include "acceleration/BvhNode.hpp"
#include "acceleration/BvhNode8.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumicorder2::acceleration {

/// The box of one item to be placed in a hierarchy, its normal line (a unit vector, or zero
/// for an item without one) and the least incidence |line · d| at which a direction d counts
/// as fine for it (see `BvhBuilder::collapse`; below the hierarchy's fine incidence, that one).
struct BvhItemBox {
    float lower[3];
    float upper[3];
    float line[3];
    float incidence;
};

/// Builds the node array of a binary hierarchy over item boxes by the binned surface-area
/// heuristic (Wald 2007, "On fast construction of SAH-based bounding volume hierarchies"):
/// at each node the items' centroids are binned along the widest centroid axis and the split of
/// least estimated cost taken; a node becomes a leaf when splitting would not pay or it holds
/// few items. Nodes are laid out depth first, the first child right after its parent. Past a
/// fixed depth the split is a plain halving, so the depth stays below `depthLimit` for any
/// input. Non-finite boxes are allowed: their centroids count as the origin. A plain function
/// object; each call is independent.
class BvhBuilder {
public:
    /// No leaf holds more items than this.
    static constexpr int maxLeafSize = 8;
    /// Nodes of at most this many items are always leaves.
    static constexpr int minLeafSize = 6;
    /// Strictly greater than the depth of any hierarchy built (root depth 1).
    static constexpr int depthLimit = 64;

    /// Fills `nodes` and `order` (order[i] = the item placed at position i); returns the depth.
    /// An empty input gives no nodes.
    int build(const std::vector<BvhItemBox>& boxes, std::vector<BvhNode>& nodes,
              std::vector<std::uint32_t>& order) const;

    /// Turns a binary hierarchy into an eight-wide one of the same leaves: each wide node takes
    /// the children of a binary node and keeps opening its inner child of largest area until
    /// it has eight (Wald et al. 2008, "Getting rid of packets"). The root is node 0; a binary
    /// root that is a leaf becomes a wide root with one child. Each child gets the cone of
    /// directions that meet all its items' normal lines at an incidence of at least
    /// `fineIncidence` (in (0, 1)) or the item's own if larger, from the boxes and the build's
    /// order.
    static void collapse(const std::vector<BvhNode>& binary, const std::vector<BvhItemBox>& boxes,
                         const std::vector<std::uint32_t>& order, double fineIncidence,
                         std::vector<BvhNode8>& wide);

    /// Most items a hierarchy can hold (leaf references keep 24 bits).
    static constexpr std::size_t itemLimit = BvhNode8::firstMask;
};

}  // namespace lumicorder2::acceleration
