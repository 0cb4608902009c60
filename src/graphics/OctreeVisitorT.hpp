#pragma once

#include "graphics/OctreeVisitor.hpp"

#include <cstdint>

namespace korvane::graphics {

/// An `OctreeVisitor` for items of type T: it turns the untyped item pointers back into `const
/// T*` and hands them to the typed operations. A null item is never forwarded: it is not visited,
/// overlaps no cell and no subcell, so an octree refuses it on insertion.
template <class T>
class OctreeVisitorT : public OctreeVisitor {
public:
    void visitItem(const void* item, bool isEntire) override {
        if (item != nullptr) {
            visitItemT(static_cast<const T*>(item), isEntire);
        }
    }

    bool isOverlappingCell(const void* item, const Vector3f& position, float size) const override {
        return item != nullptr && isOverlappingCellT(static_cast<const T*>(item), position, size);
    }

    std::uint8_t getSubcellOverlaps(const void* item, const Vector3f& centre) const override {
        return item != nullptr ? getSubcellOverlapsT(static_cast<const T*>(item), centre)
                               : std::uint8_t{0};
    }

    virtual void visitItemT(const T* item, bool isEntire) = 0;

    virtual bool isOverlappingCellT(const T* item, const Vector3f& position, float size) const = 0;

    virtual std::uint8_t getSubcellOverlapsT(const T* item, const Vector3f& centre) const = 0;

protected:
    OctreeVisitorT() = default;
    OctreeVisitorT(const OctreeVisitorT&) = default;
    OctreeVisitorT& operator=(const OctreeVisitorT&) = default;
};

}  // namespace korvane::graphics
