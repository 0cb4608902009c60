#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"

namespace korvane::graphics {

class Quaternion;

/// An affine transform as a 3x4 matrix: a 3x3 linear part held by rows r0, r1, r2 and a
/// translation column t, applied to column vectors (p' = rows·p + t). Default all zero. A plain
/// value, copied freely; all arithmetic in single precision in the order written.
class Matrix3f {
public:
    static const Matrix3f identity;
    /// The factor of the inverse when the determinant is 0: 1e12 as a float.
    static constexpr float singularScale = 999999995904.0f;
    /// Degrees to radians, as a float.
    static constexpr float radiansPerDegree = 0.017453292f;

    constexpr Matrix3f() noexcept = default;

    /// Row-major 3x4 order: each row of the linear part followed by its translation element.
    constexpr Matrix3f(float m00, float m01, float m02, float tx, float m10, float m11, float m12,
                       float ty, float m20, float m21, float m22, float tz) noexcept
        : r0_(m00, m01, m02), r1_(m10, m11, m12), r2_(m20, m21, m22), t_(tx, ty, tz) {}

    constexpr Matrix3f(const Vector3f& r0, const Vector3f& r1, const Vector3f& r2,
                       const Vector3f& t) noexcept
        : r0_(r0), r1_(r1), r2_(r2), t_(t) {}

    /// Identity rows with translation p.
    static constexpr Matrix3f translation(const Vector3f& p) noexcept {
        return Matrix3f(Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis, p);
    }

    /// Rotation by angles in radians about X, Y and Z: the transpose of Rx(rx)·Ry(ry)·Rz(rz)
    /// of the usual right-handed rotation matrices. No translation.
    static Matrix3f rotation(float rx, float ry, float rz) noexcept;
    /// Rotation of a quaternion (see Quaternion::toMatrix3f). No translation.
    static Matrix3f rotation(const Quaternion& q) noexcept;

    constexpr const Vector3f& getRow0() const noexcept { return r0_; }

    constexpr const Vector3f& getRow1() const noexcept { return r1_; }

    constexpr const Vector3f& getRow2() const noexcept { return r2_; }

    constexpr const Vector3f& getTranslation() const noexcept { return t_; }

    constexpr Vector3f& getTranslation() noexcept { return t_; }

    constexpr Vector3f getColumn0() const noexcept {
        return Vector3f(r0_.getX(), r1_.getX(), r2_.getX());
    }

    constexpr Vector3f getColumn1() const noexcept {
        return Vector3f(r0_.getY(), r1_.getY(), r2_.getY());
    }

    constexpr Vector3f getColumn2() const noexcept {
        return Vector3f(r0_.getZ(), r1_.getZ(), r2_.getZ());
    }

    /// (r0·p + t.x, r1·p + t.y, r2·p + t.z).
    constexpr Vector3f transformPoint(const Vector3f& p) const noexcept {
        return Vector3f(r0_.dot(p) + t_.getX(), r1_.dot(p) + t_.getY(), r2_.dot(p) + t_.getZ());
    }

    constexpr void transformPointInPlace(Vector3f& p) const noexcept { p = transformPoint(p); }

    /// (r0·d, r1·d, r2·d) normalised; the translation is ignored.
    UnitVector3f rotateDirection(const Vector3f& d) const noexcept {
        return UnitVector3f(Vector3f(r0_.dot(d), r1_.dot(d), r2_.dot(d)));
    }

    /// This := other ∘ this: the result applies this transform, then the other.
    constexpr Matrix3f& precede(const Matrix3f& other) noexcept {
        const Vector3f column0 = getColumn0();
        const Vector3f column1 = getColumn1();
        const Vector3f column2 = getColumn2();
        const Vector3f r0(other.r0_.dot(column0), other.r0_.dot(column1), other.r0_.dot(column2));
        const Vector3f r1(other.r1_.dot(column0), other.r1_.dot(column1), other.r1_.dot(column2));
        const Vector3f r2(other.r2_.dot(column0), other.r2_.dot(column1), other.r2_.dot(column2));
        t_ = other.transformPoint(t_);
        r0_ = r0;
        r1_ = r1;
        r2_ = r2;
        return *this;
    }

    /// This 3x3 part times diag(v): each row multiplied componentwise by v. The translation
    /// is unchanged.
    constexpr Matrix3f& scaleColumns(const Vector3f& v) noexcept {
        r0_ *= v;
        r1_ *= v;
        r2_ *= v;
        return *this;
    }

    /// Replaces this by its inverse and returns whether the determinant was non-zero. A
    /// singular matrix still gets the adjugate, scaled by singularScale, so the result stays
    /// usable (and large); the caller decides what to do with it.
    bool invert() noexcept;

    constexpr bool operator==(const Matrix3f& m) const noexcept {
        return r0_ == m.r0_ && r1_ == m.r1_ && r2_ == m.r2_ && t_ == m.t_;
    }

    constexpr bool operator!=(const Matrix3f& m) const noexcept { return !(*this == m); }

private:
    Vector3f r0_;
    Vector3f r1_;
    Vector3f r2_;
    Vector3f t_;
};

inline constexpr Matrix3f Matrix3f::identity =
    Matrix3f(Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis, Vector3f::zero);

}  // namespace korvane::graphics
