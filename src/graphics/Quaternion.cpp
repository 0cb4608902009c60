#include "graphics/Quaternion.hpp"

#include <algorithm>
#include <cmath>

namespace korvane::graphics {

namespace {

// Below this sine of the half angle the axis is numerically meaningless.
constexpr float smallestSine = 0.0005f;

}  // namespace

Quaternion::Quaternion(const UnitVector3f& axis, float angle) noexcept
    : w_(std::cos(angle * 0.5f)), v_(axis * std::sin(angle * 0.5f)) {}

Quaternion::Quaternion(float rx, float ry, float rz) noexcept
    : Quaternion(UnitVector3f::zAxis, rz) {
    *this *= Quaternion(UnitVector3f::yAxis, ry);
    *this *= Quaternion(UnitVector3f::xAxis, rx);
}

void Quaternion::toAxisAngle(UnitVector3f& axis, float& angle) const noexcept {
    // Products of unit quaternions can leave |w| a rounding step above 1; clamp it so that the
    // angle and the sine stay numbers.
    const float w = std::clamp(w_, -1.0f, 1.0f);
    angle = 2.0f * std::acos(w);
    float s = std::sqrt(1.0f - w * w);
    if (std::fabs(s) < smallestSine) {
        s = 1.0f;
    }
    axis = Vector3f(v_.getX() / s, v_.getY() / s, v_.getZ() / s);
}

Matrix3f Quaternion::toMatrix3f() const noexcept {
    const float w = w_;
    const float x = v_.getX();
    const float y = v_.getY();
    const float z = v_.getZ();
    return Matrix3f(
        Vector3f(w * w + x * x - y * y - z * z, 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)),
        Vector3f(2.0f * (x * y - w * z), w * w - x * x + y * y - z * z, 2.0f * (y * z + w * x)),
        Vector3f(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), w * w - x * x - y * y + z * z),
        Vector3f::zero);
}

}  // namespace korvane::graphics
