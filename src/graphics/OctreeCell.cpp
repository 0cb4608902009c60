/*
 * Holds what branches and leaves share: filling a slot, saturating the totals and starting a dump
 * line. Slots come to life here, as a leaf made around its first item.
 */
#include "graphics/OctreeCell.hpp"

#include "graphics/OctreeData.hpp"
#include "graphics/OctreeLeaf.hpp"

#include <algorithm>
#include <limits>
#include <ostream>

namespace korvane::graphics {

OctreeCell::~OctreeCell() = default;

void OctreeCell::insertInto(const OctreeData& data, std::unique_ptr<OctreeCell>& cell,
                            const OctreeVisitor& agent, const void* item) {
    if (!cell) {
        cell = std::make_unique<OctreeLeaf>(item);
    } else {
        // The slot goes along as the owner because the cell may replace itself in it, so a pointer
        // to the old cell must not be kept across this call.
        cell->insert(data, cell, agent, item);
    }
}

void OctreeCell::addToTotal(std::int32_t& total, std::int64_t amount) {
    // The figures are 32-bit; a huge tree reports the largest value rather than overflowing.
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    // The sum is formed in 64 bits before the cut: 2147483000 + 1000 becomes 2147483647.
    total = static_cast<std::int32_t>(std::min(largest, total + amount));
}

void OctreeCell::printCell(const OctreeData& data, int indent, const char* kind,
                           std::ostream& stream) {
    const OctreeBound& bound = data.getBound();
    const Vector3f& position = bound.getPosition();
    for (int i = 0; i < indent; ++i) {
        stream << ' ';
    }
    stream << kind << "  level: " << data.getLevel() << "  position: " << position
           << "  size: " << bound.getSize();
}

}  // namespace korvane::graphics
