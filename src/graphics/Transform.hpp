#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"

namespace korvane::graphics {

/// A transform of points and directions between two spaces. The concrete kinds are
/// `Transplace` (rigid placement) and `Transclip` (projection with clipping). Calls are const
/// and may be made from any number of threads at once.
class Transform {
public:
    virtual ~Transform();
    /// Transforms a point in place.
    virtual void transformPoint(Vector3f& point) const = 0;
    /// Transforms a direction in place; the result has unit length.
    virtual void transformDirection(UnitVector3f& direction) const = 0;

protected:
    Transform() = default;
    Transform(const Transform&) = default;
    Transform& operator=(const Transform&) = default;
};

}  // namespace korvane::graphics
