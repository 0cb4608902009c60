#pragma once

#include "graphics/OctreeCell.hpp"
#include "utility/Array.hpp"

#include <cstdint>
#include <memory>

namespace korvane::graphics {

/// An outer octree cell: the item pointers stored in it, each at most once, in the order they
/// were inserted. A leaf is never empty: it is made with its first item and deletes itself
/// when its last item is removed. When an insertion would take it past the tree's item limit
/// and its level is below the tree's level limit, it replaces itself by a branch.
class OctreeLeaf final : public OctreeCell {
public:
    explicit OctreeLeaf(const void* item);
    OctreeLeaf(const OctreeLeaf& other);
    ~OctreeLeaf() override;

    void insert(const OctreeData& data, std::unique_ptr<OctreeCell>& owner,
                const OctreeVisitor& agent, const void* item) override;
    bool remove(std::unique_ptr<OctreeCell>& owner, const void* item) override;
    void visit(const OctreeData& data, bool isEntire, OctreeVisitor& visitor) const override;
    std::unique_ptr<OctreeCell> clone() const override;
    void getInfo(std::int32_t& byteSize, std::int32_t& leafCount, std::int32_t& depth,
                 std::int32_t& itemCount) const override;
    void print(const OctreeData& data, int indent, std::ostream& stream) const override;

    std::int32_t getItemCount() const { return items_.getLength(); }

    /// Item `index` (0 .. item count - 1), in insertion order; null when out of range.
    const void* getItem(std::int32_t index) const;

private:
    utility::Array<const void*> items_;
};

}  // namespace korvane::graphics
