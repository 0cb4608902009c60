#pragma once

#include "graphics/OctreeCell.hpp"

#include <array>
#include <memory>

namespace korvane::graphics {

/// An inner octree cell: eight owned subcell slots, subcell i covering the half of the cube
/// selected by the bits of i (bit 0 x, bit 1 y, bit 2 z); empty subcells are null. A branch
/// never holds items itself; an item that overlaps several subcells is stored in each of them.
class OctreeBranch final : public OctreeCell {
public:
    static constexpr int subcellCount = 8;

    /// A branch with eight empty subcells.
    OctreeBranch();

    /// A deep copy of `other`'s subcells.
    OctreeBranch(const OctreeBranch& other);

    ~OctreeBranch() override;

    void insert(const OctreeData& data, std::unique_ptr<OctreeCell>& owner,
                const OctreeVisitor& agent, const void* item) override;
    bool remove(std::unique_ptr<OctreeCell>& owner, const void* item) override;
    void visit(const OctreeData& data, bool isEntire, OctreeVisitor& visitor) const override;
    std::unique_ptr<OctreeCell> clone() const override;
    void getInfo(std::int32_t& byteSize, std::int32_t& leafCount, std::int32_t& depth,
                 std::int32_t& itemCount) const override;
    void print(const OctreeData& data, int indent, std::ostream& stream) const override;

    /// Subcell `index` (0..7), or null when it is empty or the index is out of range.
    const OctreeCell* getSubcell(int index) const;

    /// Inserts `item` into subcell `index` (0..7) alone, as `insert` does for each subcell the
    /// agent places it in; `data` is this branch's. Changes that subcell's subtree only, so
    /// calls for different subcells may run on different threads at once.
    void insertIntoSubcell(const OctreeData& data, int index, const OctreeVisitor& agent,
                           const void* item);

private:
    std::array<std::unique_ptr<OctreeCell>, subcellCount> subcells_;
};

}  // namespace korvane::graphics
