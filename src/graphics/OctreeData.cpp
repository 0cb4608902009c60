/*
 * Builds the data handed down a walk: the root clamps the limits, and each subcell copies them one
 * level deeper. A `maxLevelCount` of 1 gives maximum level 0, so a root leaf never splits.
 */
#include "graphics/OctreeData.hpp"

namespace korvane::graphics {

OctreeData::OctreeData(const Vector3f& position, float size, std::int32_t maxItemCount,
                       std::int32_t maxLevelCount)
    : bound_(position, size),
      level_(0),
      maxItemCount_(maxItemCount > 1 ? maxItemCount : 1),
      maxLevel_(maxLevelCount > 0 ? maxLevelCount - 1 : 0) {}

OctreeData::OctreeData(const OctreeData& parent, int subcell)
    : bound_(parent.bound_, subcell),
      level_(parent.level_ + 1),
      maxItemCount_(parent.maxItemCount_),
      maxLevel_(parent.maxLevel_) {}

}  // namespace korvane::graphics
