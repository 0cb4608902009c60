/*
 * Holds four floats that are set together by a constructor or by assigning a whole vector, and
 * read through getters. The fourth comes from the constructor chosen, which matters because
 * nothing here divides by it or normalises it.
 */
#pragma once

#include "graphics/Vector3f.hpp"

namespace korvane::graphics {

/// Four floats: a point in homogeneous coordinates. Default (0, 0, 0, 0); made from a
/// `Vector3f` it gets w = 1. A plain value, copied freely.
class Vector4f {
public:
    // Only declared here, because the class is still incomplete inside its own body; the value is
    // given below it.
    static const Vector4f homogeneousOrigin;

    constexpr Vector4f() noexcept : x_(0.0f), y_(0.0f), z_(0.0f), w_(0.0f) {}

    constexpr Vector4f(float x, float y, float z, float w) noexcept : x_(x), y_(y), z_(z), w_(w) {}

    constexpr explicit Vector4f(const Vector3f& v) noexcept
        : x_(v.getX()), y_(v.getY()), z_(v.getZ()), w_(1.0f) {}

    constexpr Vector4f(const Vector3f& v, float w) noexcept
        : x_(v.getX()), y_(v.getY()), z_(v.getZ()), w_(w) {}

    constexpr float getX() const noexcept { return x_; }

    constexpr float getY() const noexcept { return y_; }

    constexpr float getZ() const noexcept { return z_; }

    constexpr float getW() const noexcept { return w_; }

    // Compares component by component and exactly, so (0, 0, 0, 1) and (0, 0, 0, 2) differ, and a
    // vector holding a not-a-number value is unequal even to itself.
    constexpr bool operator==(const Vector4f& v) const noexcept {
        return x_ == v.x_ && y_ == v.y_ && z_ == v.z_ && w_ == v.w_;
    }

    constexpr bool operator!=(const Vector4f& v) const noexcept { return !(*this == v); }

    const char* getClassName() const noexcept { return "korvane::graphics::Vector4f"; }

    const char* getClassDescription() const noexcept { return "a vector of 4 floats"; }

private:
    float x_;
    float y_;
    float z_;
    float w_;
};

// Marked inline so that many source files can include this header and still share one definition.
inline constexpr Vector4f Vector4f::homogeneousOrigin{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace korvane::graphics
