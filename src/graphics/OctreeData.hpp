#pragma once

#include "graphics/OctreeBound.hpp"

#include <cstdint>

namespace korvane::graphics {

/// What a cell of an octree needs to know about itself while the tree is walked: its bound, its
/// level (0 at the root) and the two subdivision limits of the tree. Cells do not store it; it
/// is built on the stack on the way down, so a walk allocates nothing. A plain value.
class OctreeData {
public:
    /// The data of a root cell. The maximum item count per cell is at least 1; the maximum
    /// level is `maxLevelCount` - 1, or 0 when `maxLevelCount` is not positive.
    OctreeData(const Vector3f& position, float size, std::int32_t maxItemCount,
               std::int32_t maxLevelCount);

    /// The data of subcell `subcell` (0..7) of the cell described by `parent`: one level
    /// deeper, with the same limits.
    OctreeData(const OctreeData& parent, int subcell);

    const OctreeBound& getBound() const { return bound_; }

    std::int32_t getLevel() const { return level_; }

    std::int32_t getMaxItemCount() const { return maxItemCount_; }

    std::int32_t getMaxLevel() const { return maxLevel_; }

private:
    OctreeBound bound_;
    std::int32_t level_;
    std::int32_t maxItemCount_;
    std::int32_t maxLevel_;
};

}  // namespace korvane::graphics
