#pragma once

#include "graphics/OctreeData.hpp"

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace korvane::graphics {

class OctreeCell;
class OctreeVisitor;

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
