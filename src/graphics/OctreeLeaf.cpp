/*
 * Keeps the items of an outer cell and decides when that cell must split. An insertion appends
 * until the limit is passed, then moves everything into a new branch that takes over the owner's
 * slot; a removal that takes the last item clears the slot. Both destroy the leaf while its own
 * method is still running, so they return without touching members again.
 */
#include "graphics/OctreeLeaf.hpp"

#include "graphics/OctreeBranch.hpp"
#include "graphics/OctreeData.hpp"
#include "graphics/OctreeVisitor.hpp"

#include <algorithm>
#include <ostream>

namespace korvane::graphics {

OctreeLeaf::OctreeLeaf(const void* item) {
    items_.append(item);
}

OctreeLeaf::OctreeLeaf(const OctreeLeaf& other) = default;

OctreeLeaf::~OctreeLeaf() = default;

void OctreeLeaf::insert(const OctreeData& data, std::unique_ptr<OctreeCell>& owner,
                        const OctreeVisitor& agent, const void* item) {
    // Checked before the limit, so a repeated item cannot split a full leaf.
    if (std::find(items_.begin(), items_.end(), item) != items_.end()) {
        return;
    }
    // With a limit of 4, the fourth item still fits and the fifth makes the leaf overfull. At the
    // maximum level the leaf grows past the limit instead.
    const bool isOverfull =
        static_cast<std::int64_t>(items_.getLength()) + 1 > data.getMaxItemCount();
    if (isOverfull && data.getLevel() < data.getMaxLevel()) {
        // The branch is built aside and only then takes this leaf's place, so a failure while
        // building it (memory) deletes the partial branch and leaves this leaf as it was.
        std::unique_ptr<OctreeCell> branch = std::make_unique<OctreeBranch>();
        // Going from last to first shapes the stored order, which visitors see: if a, b, c and a
        // new d all land in one subcell at the maximum level, its leaf holds c, b, a, d.
        for (std::int32_t i = items_.getLength() - 1; i >= 0; --i) {
            branch->insert(data, branch, agent, items_[i]);
        }
        branch->insert(data, branch, agent, item);
        owner = std::move(branch);  // deletes this leaf
        return;
    }
    items_.append(item);
}

bool OctreeLeaf::remove(std::unique_ptr<OctreeCell>& owner, const void* item) {
    bool isFound = false;
    // Running from the end means a removal does not disturb the indexes still to be checked.
    for (std::int32_t i = items_.getLength() - 1; i >= 0; --i) {
        if (items_[i] == item) {
            items_.remove(i);
            isFound = true;
        }
    }
    if (!isFound) {
        return false;
    }
    if (items_.isEmpty()) {
        owner.reset();  // deletes this leaf
    }
    return true;
}

void OctreeLeaf::visit(const OctreeData& /*data*/, bool isEntire, OctreeVisitor& visitor) const {
    for (const void* item : items_) {
        visitor.visitItem(item, isEntire);
    }
}

std::unique_ptr<OctreeCell> OctreeLeaf::clone() const {
    return std::make_unique<OctreeLeaf>(*this);
}

void OctreeLeaf::getInfo(std::int32_t& byteSize, std::int32_t& leafCount, std::int32_t& depth,
                         std::int32_t& itemCount) const {
    const std::int64_t count = items_.getLength();
    // Counts the pointers in use, not any spare capacity of the array: with 8-byte pointers, three
    // items add 24 bytes to the leaf's own size.
    addToTotal(byteSize, static_cast<std::int64_t>(sizeof(OctreeLeaf)) +
                             count * static_cast<std::int64_t>(sizeof(const void*)));
    addToTotal(leafCount, 1);
    addToTotal(itemCount, count);
    addToTotal(depth, 1);
}

void OctreeLeaf::print(const OctreeData& data, int indent, std::ostream& stream) const {
    printCell(data, indent, "leaf", stream);
    stream << "  items: " << items_.getLength() << '\n';
}

const void* OctreeLeaf::getItem(std::int32_t index) const {
    if (index < 0 || index >= getItemCount()) {
        return nullptr;
    }
    return items_[index];
}

}  // namespace korvane::graphics
