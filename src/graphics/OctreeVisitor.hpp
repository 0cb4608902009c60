#pragma once

#include "graphics/Vector3f.hpp"

#include <cstdint>

namespace korvane::graphics {

class OctreeData;

/// The caller's side of an octree, which stores only untyped item pointers: during insertion it
/// answers where an item lies (`isOverlappingCell`, `getSubcellOverlaps`), and during a query it
/// decides which cells to enter (`visitRoot`, `visitBranch`) and receives the items of the
/// leaves it entered (`visitItem`). The insertion questions are const so that one agent can
/// serve any number of insertions; the query side may keep state (a list of results).
///
/// Cell codes: 0 skips a cell, 1 enters it as overlapping the query, 3 enters it as lying
/// entirely inside the query (the leaves below then pass is-entire = true to `visitItem`).
class OctreeVisitor {
public:
    static constexpr std::uint32_t cellSkipped = 0;
    static constexpr std::uint32_t cellOverlapping = 1;
    static constexpr std::uint32_t cellEntire = 3;

    virtual ~OctreeVisitor();

    /// Receives one item of a leaf that was entered; `isEntire` is the leaf's flag.
    virtual void visitItem(const void* item, bool isEntire) = 0;

    /// Whether `item` lies (at least partly) in the cube with lower corner `position` and edge
    /// `size`; asked once per insertion, for the root cube.
    virtual bool isOverlappingCell(const void* item, const Vector3f& position,
                                   float size) const = 0;

    /// The subcells of a branch with centre `centre` that `item` lies in: bit i for subcell i.
    /// An item the root accepted must be given at least one subcell, or it is not stored.
    virtual std::uint8_t getSubcellOverlaps(const void* item, const Vector3f& centre) const = 0;

    /// The code for the root cell (is-entire is always false here).
    virtual std::uint32_t visitRoot(const OctreeData& data, bool isEntire) = 0;

    /// The codes for the subcells of a branch: subcell i in bits 2i and 2i + 1.
    virtual std::uint16_t visitBranch(const OctreeData& data, bool isEntire) = 0;

protected:
    OctreeVisitor() = default;
    OctreeVisitor(const OctreeVisitor&) = default;
    OctreeVisitor& operator=(const OctreeVisitor&) = default;
};

}  // namespace korvane::graphics
