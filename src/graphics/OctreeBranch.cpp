/*
 * Spreads each octree operation over the eight subcell slots of an inner cell. Insertion, visiting
 * and printing derive a subcell's cube and level from the branch's own data at each step down,
 * while removal, cloning and counting need neither. A slot gets its leaf on the first insertion
 * into it, and the subcell held there may replace itself or clear the slot.
 */
#include "graphics/OctreeBranch.hpp"

#include "graphics/OctreeData.hpp"
#include "graphics/OctreeVisitor.hpp"

#include <algorithm>
#include <ostream>

namespace korvane::graphics {

OctreeBranch::OctreeBranch() = default;

OctreeBranch::OctreeBranch(const OctreeBranch& other) : OctreeCell(other) {
    for (int i = 0; i < subcellCount; ++i) {
        if (other.subcells_[i]) {
            subcells_[i] = other.subcells_[i]->clone();
        }
    }
}

OctreeBranch::~OctreeBranch() = default;

void OctreeBranch::insert(const OctreeData& data, std::unique_ptr<OctreeCell>& /*owner*/,
                          const OctreeVisitor& agent, const void* item) {
    const unsigned overlaps = agent.getSubcellOverlaps(item, data.getBound().getCentre());
    for (int i = subcellCount - 1; i >= 0; --i) {
        // Bit i of the mask stands for subcell i: a mask of 5 (binary 101) stores the item in
        // subcell 2 and then in subcell 0. A mask of 0 stores it nowhere.
        if (((overlaps >> i) & 1u) != 0) {
            insertInto(OctreeData(data, i), subcells_[i], agent, item);
        }
    }
}

bool OctreeBranch::remove(std::unique_ptr<OctreeCell>& owner, const void* item) {
    bool isFound = false;
    for (auto& subcell : subcells_) {
        if (subcell) {
            // The call stands left of the `||` so that it still runs after a find, since the item
            // may sit in several subcells. The slot is passed as the owner and may be null
            // afterwards.
            isFound = subcell->remove(subcell, item) || isFound;
        }
    }
    if (std::none_of(subcells_.begin(), subcells_.end(),
                     [](const std::unique_ptr<OctreeCell>& subcell) { return bool(subcell); })) {
        // From here on only locals may be used. A branch with even one subcell left stays a
        // branch; it is not merged back into a leaf.
        owner.reset();  // deletes this branch
    }
    return isFound;
}

void OctreeBranch::visit(const OctreeData& data, bool isEntire, OctreeVisitor& visitor) const {
    const unsigned codes = visitor.visitBranch(data, isEntire);
    for (int i = subcellCount - 1; i >= 0; --i) {
        // Each subcell has two bits, subcell 0 the lowest: codes of 0x8000 give subcell 7 the code
        // 2 and the others 0.
        const unsigned code = (codes >> (2 * i)) & 3u;
        if (subcells_[i] && code != OctreeVisitor::cellSkipped) {
            subcells_[i]->visit(OctreeData(data, i), code == OctreeVisitor::cellEntire, visitor);
        }
    }
}

std::unique_ptr<OctreeCell> OctreeBranch::clone() const {
    return std::make_unique<OctreeBranch>(*this);
}

void OctreeBranch::getInfo(std::int32_t& byteSize, std::int32_t& leafCount, std::int32_t& depth,
                           std::int32_t& itemCount) const {
    addToTotal(byteSize, static_cast<std::int64_t>(sizeof(OctreeBranch)));
    std::int32_t deepest = depth;
    for (const auto& subcell : subcells_) {
        if (subcell) {
            // Every subcell starts from the same depth, so siblings compete for the maximum
            // instead of adding up: with 0 coming in, a leaf subcell gets 1 and returns 2.
            std::int32_t subcellDepth = depth;
            addToTotal(subcellDepth, 1);
            subcell->getInfo(byteSize, leafCount, subcellDepth, itemCount);
            deepest = std::max(deepest, subcellDepth);
        }
    }
    depth = deepest;
}

void OctreeBranch::print(const OctreeData& data, int indent, std::ostream& stream) const {
    printCell(data, indent, "branch", stream);
    stream << '\n';
    for (int i = 0; i < subcellCount; ++i) {
        if (subcells_[i]) {
            subcells_[i]->print(OctreeData(data, i), indent + 2, stream);
        }
    }
}

void OctreeBranch::insertIntoSubcell(const OctreeData& data, int index, const OctreeVisitor& agent,
                                     const void* item) {
    insertInto(OctreeData(data, index), subcells_[static_cast<std::size_t>(index)], agent, item);
}

const OctreeCell* OctreeBranch::getSubcell(int index) const {
    if (index < 0 || index >= subcellCount) {
        return nullptr;
    }
    return subcells_[static_cast<std::size_t>(index)].get();
}

}  // namespace korvane::graphics
