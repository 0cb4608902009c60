#pragma once

#include "graphics/Vector3f.hpp"

namespace korvane::graphics {

/// The cube of one octree cell: its lower corner, its edge length, its centre and the radius of
/// its circumscribed sphere (half the cube's diagonal). Centre and radius are kept beside the
/// corner so that visitors can test a cell against a sphere without recomputing them. Subcell
/// bounds are derived from the parent's by halving, never from the root, so every level is
/// reproduced exactly. A plain value.
class OctreeBound {
public:
    /// The empty cube at the origin.
    OctreeBound() = default;

    /// The cube with lower corner `position` and edge `size`; a negative (or not-a-number) size
    /// counts as 0.
    OctreeBound(const Vector3f& position, float size);

    /// The bound of subcell `subcell` (0..7) of `parent`: bit 0 of the index selects the upper
    /// half along x, bit 1 along y, bit 2 along z.
    OctreeBound(const OctreeBound& parent, int subcell);

    const Vector3f& getPosition() const { return position_; }

    float getSize() const { return size_; }

    const Vector3f& getCentre() const { return centre_; }

    float getCircumRadius() const { return circumRadius_; }

private:
    Vector3f position_;
    float size_ = 0.0f;
    Vector3f centre_;
    float circumRadius_ = 0.0f;
};

}  // namespace korvane::graphics
