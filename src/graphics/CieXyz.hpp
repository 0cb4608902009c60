#pragma once

#include "graphics/Vector3f.hpp"

namespace korvane::graphics {

/// A light measurement in CIE XYZ: the three components are X, Y (luminance) and Z. It has all
/// the operations of `Vector3f` and differs only in its serialized form (items "X", "Y", "Z").
/// A plain value of the same layout as `Vector3f`, copied freely.
class CieXyz : public Vector3f {
public:
    constexpr CieXyz() noexcept = default;

    constexpr CieXyz(float x, float y, float z) noexcept : Vector3f(x, y, z) {}

    /// Implicit, so that the results of the vector operations are measurements again.
    constexpr CieXyz(const Vector3f& v) noexcept
        : Vector3f(v) {}  // NOLINT(google-explicit-constructor)

    const char* getClassName() const noexcept { return "korvane::graphics::CieXyz"; }

    const char* getClassDescription() const noexcept {
        return "a light measurement in CIE XYZ format";
    }

    /// Items "X", "Y", "Z".
    void write(utility::SerializerOut& out) const;
    /// Items "X", "Y", "Z" in that order; an empty item keeps the component.
    void read(utility::SerializerIn& in);
};

}  // namespace korvane::graphics
