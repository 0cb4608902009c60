#pragma once

#include "graphics/OctreeRoot.hpp"
#include "graphics/OctreeVisitorT.hpp"
#include "graphics/Vector3f.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>

namespace korvane::graphics {

/// A spatial index over items of type T that it does not own: it stores pointers to them in the
/// cells of an octree over a cube, and learns their geometry from an `OctreeVisitorT<T>` agent
/// at insertion. A leaf splits into a branch when it would hold more than the maximum item count
/// and is above the maximum level; an item overlapping several subcells is stored in each. The
/// items must outlive the tree. Copying clones the cells and shares the items. Queries are
/// deterministic (subcells from 7 down to 0, leaf items in stored order), allocate nothing and
/// may run on several threads at once while no thread changes the tree.
template <class T>
class Octree {
public:
    /// An empty tree over the cube with lower corner `position` and edge `size` (negative
    /// counts as 0), at most `maxItemCount` items per cell (at least 1) unless the cell is at the
    /// deepest of `maxLevelCount` levels (at least 1).
    Octree(const Vector3f& position, float size, std::int32_t maxItemCount,
           std::int32_t maxLevelCount)
        : root_(OctreeData(position, size, maxItemCount, maxLevelCount)) {}

    Octree(const Octree&) = default;
    Octree& operator=(const Octree&) = default;
    Octree(Octree&&) noexcept = default;
    Octree& operator=(Octree&&) noexcept = default;
    virtual ~Octree() = default;

    /// Stores `item` in every leaf the agent places it in; false (nothing stored) when the
    /// agent puts it outside the root cube, or when it is null. Inserting an item twice keeps
    /// one copy per leaf.
    virtual bool insert(const T* item, const OctreeVisitorT<T>& agent) {
        return root_.insert(item, agent);
    }

    /// Inserts item(0) to item(count - 1) in that order, the subtrees of the root's subcells as
    /// tasks of `run` (see OctreeRoot::insertAll): the same tree as `insert` for each in turn.
    /// Returns how many it stored.
    std::size_t insertAll(std::size_t count, const std::function<const T*(std::size_t)>& item,
                          const OctreeVisitorT<T>& agent, const OctreeTaskRunner& run) {
        return root_.insertAll(
            count, [&item](std::size_t i) -> const void* { return item(i); }, agent, run);
    }

    /// Removes the item from every leaf; true when it was found. Cells left empty are deleted.
    virtual bool remove(const T* item) { return root_.remove(item); }

    /// Walks the cells the visitor chooses and hands it the items of the leaves reached.
    virtual void visit(OctreeVisitorT<T>& visitor) const { root_.visit(visitor); }

    virtual bool isEmpty() const { return root_.isEmpty(); }

    /// The size of the tree in bytes (this object and its cells), the number of leaves, the
    /// number of stored item pointers (an item held by several leaves counts in each) and the
    /// number of levels.
    virtual void getInfo(std::int32_t& byteSize, std::int32_t& leafCount, std::int32_t& itemCount,
                         std::int32_t& depth) const {
        byteSize = static_cast<std::int32_t>(sizeof(*this));
        leafCount = 0;
        itemCount = 0;
        depth = 0;
        root_.getInfo(byteSize, leafCount, itemCount, depth);
    }

    virtual void print(std::ostream& stream) const { root_.print(stream); }

    virtual const OctreeRoot& getRoot() const { return root_; }

    virtual float getSize() const { return root_.getData().getBound().getSize(); }

    virtual std::int32_t getMaxItemCount() const { return root_.getData().getMaxItemCount(); }

private:
    OctreeRoot root_;
};

}  // namespace korvane::graphics
