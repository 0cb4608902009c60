#pragma once

#include "graphics/Matrix3f.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"

namespace korvane::graphics {

/// A rotation as a unit quaternion w + (x, y, z) (Hamilton, 1843; Shoemake, "Animating
/// rotation with quaternion curves", SIGGRAPH 1985), used to interpolate the rotation of moving
/// instances. Default (1, 0, 0, 0), the identity. A plain value, copied freely.
class Quaternion {
public:
    constexpr Quaternion() noexcept : w_(1.0f), v_() {}

    /// Rotation by an angle in radians about a unit axis: w = cos(θ/2), (x, y, z) = a·sin(θ/2).
    Quaternion(const UnitVector3f& axis, float angle) noexcept;

    /// Rotation by angles in radians about X, Y and Z: Q(Z, rz) ⊗ Q(Y, ry) ⊗ Q(X, rx).
    Quaternion(float rx, float ry, float rz) noexcept;

    /// The components as they are, for quaternions built elsewhere.
    static constexpr Quaternion fromComponents(float w, const Vector3f& v) noexcept {
        Quaternion q;
        q.w_ = w;
        q.v_ = v;
        return q;
    }

    constexpr float getW() const noexcept { return w_; }

    /// The vector part (x, y, z).
    constexpr const Vector3f& getV() const noexcept { return v_; }

    /// Negates the vector part: the inverse rotation of a unit quaternion.
    constexpr Quaternion& conjugate() noexcept {
        v_.negateInPlace();
        return *this;
    }

    /// This := this ⊗ q (Hamilton product): the result rotates by q first, then by this.
    constexpr Quaternion& operator*=(const Quaternion& q) noexcept {
        const float w = w_ * q.w_ - v_.dot(q.v_);
        v_ = q.v_ * w_ + v_ * q.w_ + v_.cross(q.v_);
        w_ = w;
        return *this;
    }

    constexpr Quaternion operator*(const Quaternion& q) const noexcept {
        Quaternion result(*this);
        return result *= q;
    }

    /// The rotation's angle in radians (0..2π) and unit axis; a rotation by 0 gives the zero
    /// axis.
    void toAxisAngle(UnitVector3f& axis, float& angle) const noexcept;

    /// The rotation matrix, in the transposed convention of Matrix3f::rotation(rx, ry, rz).
    /// For more than one non-zero angle, angles → quaternion → matrix composes the three axis
    /// rotations in the opposite order to Matrix3f::rotation, and gives a different matrix.
    Matrix3f toMatrix3f() const noexcept;

    constexpr bool operator==(const Quaternion& q) const noexcept {
        return w_ == q.w_ && v_ == q.v_;
    }

    constexpr bool operator!=(const Quaternion& q) const noexcept { return !(*this == q); }

private:
    float w_;
    Vector3f v_;
};

}  // namespace korvane::graphics
