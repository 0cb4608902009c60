#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/ObjectRenderableId.hpp"

namespace lumicorder2::modelling {

/// A ray: origin and direction, and what it leaves: the identity and normal of the surface it
/// starts on (empty and zero for camera rays), the direction it had before, whether it heads
/// into that surface (direction · normal < 0) and whether it continues through that surface
/// rather than back from it. The intersection code uses the last four to reject hits on the
/// surface the ray has just left. A plain value, copied freely.
class Ray {
public:
    /// Origin and direction zero, everything else empty.
    Ray() noexcept = default;

    /// A fresh ray: see set.
    Ray(const korvane::graphics::Vector3f& origin,
        const korvane::graphics::UnitVector3f& direction) noexcept;

    /// A fresh ray: zero normal and previous direction, empty identity, both flags false.
    void set(const korvane::graphics::Vector3f& origin,
             const korvane::graphics::UnitVector3f& direction) noexcept;

    /// Continues from a surface: the current direction becomes the previous direction, inward
    /// := direction · normal < 0, and crossed := (previous direction · normal < 0) == inward,
    /// or false when there is no previous direction.
    void setContinuation(const korvane::graphics::Vector3f& origin,
                         const korvane::graphics::UnitVector3f& direction,
                         const ObjectRenderableId& originId,
                         const korvane::graphics::UnitVector3f& originNormal) noexcept;

    /// Continues from a surface with a crossing decided by the caller (a sampled transmission):
    /// as the form above, then crossed := isCrossed, and inward is flipped wherever the given
    /// crossing differs from the one the geometry gave. So with a previous direction, inward
    /// := (isCrossed == (previous direction · normal < 0)): a crossing ray keeps heading the
    /// way it arrived, a turned-back ray heads the other way, even where a shading normal has
    /// put the new direction on the other side of the geometric normal.
    void setContinuation(const korvane::graphics::Vector3f& origin,
                         const korvane::graphics::UnitVector3f& direction,
                         const ObjectRenderableId& originId,
                         const korvane::graphics::UnitVector3f& originNormal,
                         bool isCrossed) noexcept;

    const korvane::graphics::Vector3f& getOrigin() const noexcept { return origin_; }

    const korvane::graphics::UnitVector3f& getDirection() const noexcept { return direction_; }

    const ObjectRenderableId& getOriginId() const noexcept { return originId_; }

    const korvane::graphics::UnitVector3f& getOriginNormal() const noexcept {
        return originNormal_;
    }

    const korvane::graphics::UnitVector3f& getPreviousDirection() const noexcept {
        return previousDirection_;
    }

    bool isInward() const noexcept { return isInward_; }

    bool isCrossed() const noexcept { return isCrossed_; }

    // Single-field setters, for moving a ray between spaces (instances transform origin,
    // direction, normal and previous direction) without touching the flags.
    void setOrigin(const korvane::graphics::Vector3f& origin) noexcept { origin_ = origin; }

    void setDirection(const korvane::graphics::UnitVector3f& direction) noexcept {
        direction_ = direction;
    }

    void setOriginId(const ObjectRenderableId& originId) noexcept { originId_ = originId; }

    void setOriginNormal(const korvane::graphics::UnitVector3f& normal) noexcept {
        originNormal_ = normal;
    }

    void setPreviousDirection(const korvane::graphics::UnitVector3f& direction) noexcept {
        previousDirection_ = direction;
    }

private:
    korvane::graphics::Vector3f origin_;
    korvane::graphics::UnitVector3f direction_;
    ObjectRenderableId originId_;
    korvane::graphics::UnitVector3f originNormal_;
    korvane::graphics::UnitVector3f previousDirection_;
    bool isInward_ = false;
    bool isCrossed_ = false;
};

}  // namespace lumicorder2::modelling
