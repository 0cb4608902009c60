/*
 * Starts a ray afresh or carries it on from a surface, keeping the record of what it left in step
 * with its new direction. The flag-taking continuation runs the geometric one first, then lets the
 * caller's crossing override the result.
 */
#include "modelling/Ray.hpp"

namespace lumicorder2::modelling {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

Ray::Ray(const Vector3f& origin, const UnitVector3f& direction) noexcept {
    set(origin, direction);
}

void Ray::set(const Vector3f& origin, const UnitVector3f& direction) noexcept {
    origin_ = origin;
    direction_ = direction;
    originId_ = ObjectRenderableId();
    originNormal_ = UnitVector3f();
    previousDirection_ = UnitVector3f();
    isInward_ = false;
    isCrossed_ = false;
}

void Ray::setContinuation(const Vector3f& origin, const UnitVector3f& direction,
                          const ObjectRenderableId& originId,
                          const UnitVector3f& originNormal) noexcept {
    // Saved before direction_ is overwritten, or the crossing test below would compare the new
    // direction with itself.
    previousDirection_ = direction_;
    origin_ = origin;
    direction_ = direction;
    originId_ = originId;
    originNormal_ = originNormal;
    isInward_ = direction_.dot(originNormal_) < 0.0f;
    // With normal (0,0,1) and arrival (0,0,-1), leaving along (0,0,-1) gives true == true,
    // crossed; leaving along (0,0,1) gives true == false, not crossed.
    isCrossed_ = previousDirection_.isZero()
                     ? false
                     : ((previousDirection_.dot(originNormal_) < 0.0f) == isInward_);
}

void Ray::setContinuation(const Vector3f& origin, const UnitVector3f& direction,
                          const ObjectRenderableId& originId, const UnitVector3f& originNormal,
                          bool isCrossed) noexcept {
    setContinuation(origin, direction, originId, originNormal);
    // Where the caller's crossing differs from the geometric one (a shading normal bent the
    // direction across the geometric normal), the side the ray heads to follows the caller.
    isInward_ = (isCrossed != isCrossed_) != isInward_;
    isCrossed_ = isCrossed;
}

}  // namespace lumicorder2::modelling
