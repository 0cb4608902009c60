#pragma once

#include "graphics/Vector3f.hpp"

#include <array>

namespace lumicorder2::modelling {

class Ray;

/// An axis-aligned box, held as its lower corner and its extent (upper − lower). Every object
/// keeps one in its own space to let rays and the view volume skip it cheaply. A plain value.
class Bound {
public:
    /// Lower corner and extent zero.
    Bound() noexcept = default;

    Bound(const korvane::graphics::Vector3f& lower,
          const korvane::graphics::Vector3f& upper) noexcept
        : lower_(lower), extent_(upper - lower) {}

    void set(const korvane::graphics::Vector3f& lower,
             const korvane::graphics::Vector3f& upper) noexcept {
        lower_ = lower;
        extent_ = upper - lower;
    }

    const korvane::graphics::Vector3f& getLower() const noexcept { return lower_; }

    const korvane::graphics::Vector3f& getExtent() const noexcept { return extent_; }

    korvane::graphics::Vector3f getUpper() const noexcept { return lower_ + extent_; }

    /// The eight corners lower + (i·e.x, j·e.y, k·e.z), in the index order of the bits kji =
    /// 000 … 111 (corner 1 is lower + (e.x, 0, 0), corner 7 the upper corner).
    std::array<korvane::graphics::Vector3f, 8> getCorners() const noexcept;

    /// Slab test: whether the ray (unbounded forward from its origin) meets the box. A box
    /// wholly behind the origin is missed; an origin inside the box always meets it.
    bool isIntersected(const Ray& ray) const noexcept;

    bool isIntersected(const korvane::graphics::Vector3f& origin,
                       const korvane::graphics::Vector3f& direction) const noexcept;

private:
    korvane::graphics::Vector3f lower_;
    korvane::graphics::Vector3f extent_;
};

}  // namespace lumicorder2::modelling
