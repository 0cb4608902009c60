#include "graphics/OctreeRoot.hpp"

#include "graphics/OctreeBranch.hpp"
#include "graphics/OctreeCell.hpp"
#include "graphics/OctreeVisitor.hpp"

#include <array>
#include <locale>
#include <ostream>
#include <vector>

namespace korvane::graphics {

namespace {

/// Gives a stream the classic "C" locale for its lifetime and then restores the caller's.
class ClassicLocale {
public:
    explicit ClassicLocale(std::ostream& stream)
        : stream_(stream), previous_(stream.imbue(std::locale::classic())) {}

    ClassicLocale(const ClassicLocale&) = delete;
    ClassicLocale& operator=(const ClassicLocale&) = delete;

    ~ClassicLocale() { stream_.imbue(previous_); }

private:
    std::ostream& stream_;
    std::locale previous_;
};

}  // namespace

OctreeRoot::OctreeRoot(const OctreeData& data) : data_(data) {}

OctreeRoot::OctreeRoot(const OctreeRoot& other)
    : data_(other.data_), cell_(other.cell_ ? other.cell_->clone() : nullptr) {}

OctreeRoot& OctreeRoot::operator=(const OctreeRoot& other) {
    if (this != &other) {
        // Cloned before anything changes, so a failing copy leaves this tree as it was.
        std::unique_ptr<OctreeCell> cell = other.cell_ ? other.cell_->clone() : nullptr;
        data_ = other.data_;
        cell_ = std::move(cell);
    }
    return *this;
}

OctreeRoot::OctreeRoot(OctreeRoot&& other) noexcept = default;

OctreeRoot& OctreeRoot::operator=(OctreeRoot&& other) noexcept = default;

OctreeRoot::~OctreeRoot() = default;

bool OctreeRoot::insert(const void* item, const OctreeVisitor& agent) {
    const OctreeBound& bound = data_.getBound();
    if (!agent.isOverlappingCell(item, bound.getPosition(), bound.getSize())) {
        return false;
    }
    OctreeCell::insertInto(data_, cell_, agent, item);
    return true;
}

std::size_t OctreeRoot::insertAll(std::size_t count,
                                  const std::function<const void*(std::size_t)>& item,
                                  const OctreeVisitor& agent, const OctreeTaskRunner& run) {
    std::size_t stored = 0;
    std::size_t next = 0;
    auto* branch = dynamic_cast<OctreeBranch*>(cell_.get());
    // While the root is a leaf, items go in one by one: the one that splits it re-inserts the
    // leaf's items in an order that is part of the tree.
    for (; next < count && branch == nullptr; ++next) {
        if (insert(item(next), agent)) {
            ++stored;
        }
        branch = dynamic_cast<OctreeBranch*>(cell_.get());
    }
    if (next == count) {
        return stored;
    }
    // A branch hands each item to the subcells it overlaps, from 7 down to 0; each subtree
    // sees its own items in their order whichever subtree takes them first.
    constexpr int subcellCount = OctreeBranch::subcellCount;
    std::array<std::vector<const void*>, subcellCount> subcellItems;
    const OctreeBound& bound = data_.getBound();
    for (; next < count; ++next) {
        const void* const nextItem = item(next);
        if (!agent.isOverlappingCell(nextItem, bound.getPosition(), bound.getSize())) {
            continue;
        }
        ++stored;
        const unsigned overlaps = agent.getSubcellOverlaps(nextItem, bound.getCentre());
        for (int subcell = subcellCount - 1; subcell >= 0; --subcell) {
            if (((overlaps >> subcell) & 1u) != 0) {
                subcellItems[static_cast<std::size_t>(subcell)].push_back(nextItem);
            }
        }
    }
    run(subcellCount, [&](int subcell) {
        for (const void* subcellItem : subcellItems[static_cast<std::size_t>(subcell)]) {
            branch->insertIntoSubcell(data_, subcell, agent, subcellItem);
        }
    });
    return stored;
}

bool OctreeRoot::remove(const void* item) {
    return cell_ && cell_->remove(cell_, item);
}

void OctreeRoot::visit(OctreeVisitor& visitor) const {
    if (!cell_) {
        return;
    }
    const std::uint32_t code = visitor.visitRoot(data_, false);
    if (code != OctreeVisitor::cellSkipped) {
        cell_->visit(data_, code == OctreeVisitor::cellEntire, visitor);
    }
}

void OctreeRoot::getInfo(std::int32_t& byteSize, std::int32_t& leafCount, std::int32_t& itemCount,
                         std::int32_t& depth) const {
    if (cell_) {
        cell_->getInfo(byteSize, leafCount, depth, itemCount);
    }
}

void OctreeRoot::print(std::ostream& stream) const {
    const ClassicLocale classic(stream);
    const OctreeBound& bound = data_.getBound();
    const Vector3f& position = bound.getPosition();
    stream << "octree  position: " << position << "  size: " << bound.getSize()
           << "  maximum items per cell: " << data_.getMaxItemCount()
           << "  maximum level: " << data_.getMaxLevel() << (cell_ ? "\n" : "  empty\n");
    if (cell_) {
        cell_->print(data_, 2, stream);
    }
}

}  // namespace korvane::graphics
