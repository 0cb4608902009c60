#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace korvane::graphics {

class OctreeData;
class OctreeVisitor;

/// One cell of an octree: a branch with up to eight subcells or a leaf with items. A cell knows
/// nothing of its own cube or level; the walk hands it an `OctreeData`. Every cell is owned by
/// exactly one `std::unique_ptr` (its parent's slot or the root's), which the cell may replace
/// (a leaf turning into a branch) or clear (a cell left empty) during insertion and removal;
/// after doing so the cell no longer exists and returns at once.
class OctreeCell {
public:
    virtual ~OctreeCell();

    /// Inserts `item` into this cell, which `owner` holds.
    virtual void insert(const OctreeData& data, std::unique_ptr<OctreeCell>& owner,
                        const OctreeVisitor& agent, const void* item) = 0;

    /// Removes every occurrence of `item` below this cell, which `owner` holds; a cell left
    /// empty deletes itself by clearing `owner`. Returns whether the item was found.
    virtual bool remove(std::unique_ptr<OctreeCell>& owner, const void* item) = 0;

    virtual void visit(const OctreeData& data, bool isEntire, OctreeVisitor& visitor) const = 0;

    /// A deep copy of this cell and its subcells; the items themselves are shared.
    virtual std::unique_ptr<OctreeCell> clone() const = 0;

    /// Adds this cell's figures to the running totals. `depth` comes in as the depth of the
    /// cell's parent and goes out as the deepest level reached below it, counting leaves as one.
    virtual void getInfo(std::int32_t& byteSize, std::int32_t& leafCount, std::int32_t& depth,
                         std::int32_t& itemCount) const = 0;

    /// Writes a diagnostic dump of this cell and its subcells, one line per cell, indented by
    /// `indent` spaces.
    virtual void print(const OctreeData& data, int indent, std::ostream& stream) const = 0;

    /// Inserts `item` into the cell held by `cell`, making a new leaf for it when the slot is
    /// empty.
    static void insertInto(const OctreeData& data, std::unique_ptr<OctreeCell>& cell,
                           const OctreeVisitor& agent, const void* item);

protected:
    OctreeCell() = default;
    OctreeCell(const OctreeCell&) = default;
    OctreeCell& operator=(const OctreeCell&) = delete;

    /// Adds `amount` to a 32-bit figure of `getInfo`, stopping at the largest 32-bit value.
    static void addToTotal(std::int32_t& total, std::int64_t amount);

    /// Writes the common start of a dump line: indentation, kind, level and cube.
    static void printCell(const OctreeData& data, int indent, const char* kind,
                          std::ostream& stream);
};

}  // namespace korvane::graphics
