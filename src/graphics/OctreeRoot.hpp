#pragma once

#include "graphics/OctreeData.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>

namespace korvane::graphics {

class OctreeCell;
class OctreeVisitor;

/// Runs body(index) for every index in [0, count) and returns when all have run; the bodies may
/// run on several threads at once.
using OctreeTaskRunner = std::function<void(int count, const std::function<void(int index)>& body)>;

/// The untyped core of an octree: the data of the root cube and the owned root cell (null while
/// the tree is empty). Insertion, removal and queries start here; `Octree<T>` puts a typed face
/// on it. Copying clones every cell but shares the items. Not safe to change from one thread
/// while another uses it; concurrent queries (`visit`, `getInfo`, `print`) are safe.
class OctreeRoot {
public:
    explicit OctreeRoot(const OctreeData& data);
    OctreeRoot(const OctreeRoot& other);
    OctreeRoot& operator=(const OctreeRoot& other);
    OctreeRoot(OctreeRoot&& other) noexcept;
    OctreeRoot& operator=(OctreeRoot&& other) noexcept;
    ~OctreeRoot();

    const OctreeData& getData() const { return data_; }

    /// The root cell, or null while the tree is empty.
    const OctreeCell* getCell() const { return cell_.get(); }

    bool isEmpty() const { return !cell_; }

    /// Stores `item` if the agent places it in the root cube; returns whether it did.
    bool insert(const void* item, const OctreeVisitor& agent);

    /// Inserts item(0) to item(count - 1) in that order and returns how many it stored: the
    /// same tree as
    /// `insert` for each in turn. Once the root is a branch, the subtrees of its subcells,
    /// which do not depend on each other, each take their items in order as tasks of `run`,
    /// with the agent called on several threads at once. A failure in a task (memory) leaves
    /// the tree with part of the items, as a failing `insert` would.
    std::size_t insertAll(std::size_t count, const std::function<const void*(std::size_t)>& item,
                          const OctreeVisitor& agent, const OctreeTaskRunner& run);

    /// Removes every occurrence of `item`; returns whether there was any.
    bool remove(const void* item);

    /// Walks the cells the visitor chooses, from the root down, subcells from 7 to 0, and hands
    /// it the items of every leaf reached, in their stored order.
    void visit(OctreeVisitor& visitor) const;

    /// Adds the figures of all cells to the totals; `depth` is raised to the number of levels
    /// (1 for a root that is a leaf, 0 for an empty tree).
    void getInfo(std::int32_t& byteSize, std::int32_t& leafCount, std::int32_t& itemCount,
                 std::int32_t& depth) const;

    /// Writes a diagnostic dump: one line for the tree, then one per cell, numbers in the
    /// classic "C" form whatever the stream's locale.
    void print(std::ostream& stream) const;

private:
    OctreeData data_;
    std::unique_ptr<OctreeCell> cell_;
};

}  // namespace korvane::graphics
