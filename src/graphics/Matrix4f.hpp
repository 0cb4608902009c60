#pragma once

#include "graphics/Matrix3f.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "graphics/Vector4f.hpp"

#include <array>
#include <cassert>

namespace korvane::graphics {

/// A 4x4 matrix of floats, row-major (element (r, c) at index 4r + c), applied to column
/// vectors: projections and clip transforms. Default the identity. A plain value, copied
/// freely; single precision except the inverse, which works in double.
class Matrix4f {
public:
    static const Matrix4f identity;
    /// An inverse is refused below this |determinant| (2^-23).
    static constexpr double smallestDeterminant = 1.1920929e-7f;

    /// The identity.
    constexpr Matrix4f() noexcept
        : m_{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
             0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}

    /// Sixteen elements in row-major order.
    constexpr explicit Matrix4f(const std::array<float, 16>& elements) noexcept : m_(elements) {}

    /// The rows of the affine matrix with its translation in column 3, row 3 = (0, 0, 0, 1).
    constexpr explicit Matrix4f(const Matrix3f& affine) noexcept
        : m_{affine.getRow0().getX(),
             affine.getRow0().getY(),
             affine.getRow0().getZ(),
             affine.getTranslation().getX(),
             affine.getRow1().getX(),
             affine.getRow1().getY(),
             affine.getRow1().getZ(),
             affine.getTranslation().getY(),
             affine.getRow2().getX(),
             affine.getRow2().getY(),
             affine.getRow2().getZ(),
             affine.getTranslation().getZ(),
             0.0f,
             0.0f,
             0.0f,
             1.0f} {}

    /// The identity with column 3 set to v.
    static constexpr Matrix4f translation(const Vector4f& v) noexcept {
        Matrix4f result;
        result.m_[3] = v.getX();
        result.m_[7] = v.getY();
        result.m_[11] = v.getZ();
        result.m_[15] = v.getW();
        return result;
    }

    /// The identity with the diagonal set to x, y, z, w.
    static constexpr Matrix4f scale(const Vector4f& v) noexcept {
        Matrix4f result;
        result.m_[0] = v.getX();
        result.m_[5] = v.getY();
        result.m_[10] = v.getZ();
        result.m_[15] = v.getW();
        return result;
    }

    /// A perspective projection looking along +z, for a full field-of-view angle in degrees
    /// and near and far distances (a far distance of FLT_MAX or more means no far plane).
    /// After division by w, depth runs from 0 at the near distance to 1 at the far one.
    static Matrix4f perspective(float fieldOfViewDegrees, float nearDistance,
                                float farDistance) noexcept;

    constexpr float get(int row, int column) const noexcept {
        assert(row >= 0 && row < 4 && column >= 0 && column < 4);
        return m_[static_cast<std::size_t>(4 * row + column)];
    }

    constexpr void set(int row, int column, float value) noexcept {
        assert(row >= 0 && row < 4 && column >= 0 && column < 4);
        m_[static_cast<std::size_t>(4 * row + column)] = value;
    }

    constexpr const std::array<float, 16>& getElements() const noexcept { return m_; }

    constexpr Matrix4f& setRows(const Vector4f& r0, const Vector4f& r1, const Vector4f& r2,
                                const Vector4f& r3) noexcept {
        setRow(0, r0);
        setRow(1, r1);
        setRow(2, r2);
        setRow(3, r3);
        return *this;
    }

    constexpr Matrix4f& setColumns(const Vector4f& c0, const Vector4f& c1, const Vector4f& c2,
                                   const Vector4f& c3) noexcept {
        setColumn(0, c0);
        setColumn(1, c1);
        setColumn(2, c2);
        setColumn(3, c3);
        return *this;
    }

    /// This := this × other (the other is applied first).
    constexpr Matrix4f& postMultiply(const Matrix4f& other) noexcept {
        return *this = product(*this, other);
    }

    /// This := other × this (this is applied first).
    constexpr Matrix4f& preMultiply(const Matrix4f& other) noexcept {
        return *this = product(other, *this);
    }

    /// Replaces this by its inverse and returns true; a matrix whose |determinant| is below
    /// smallestDeterminant is left unchanged and false is returned.
    bool invert() noexcept;

    /// All four rows applied to (x, y, z, 1).
    constexpr Vector4f transformHomogeneous(const Vector3f& p) const noexcept {
        return Vector4f(rowPoint(0, p), rowPoint(1, p), rowPoint(2, p), rowPoint(3, p));
    }

    /// Rows 0..2 applied to (x, y, z, 1), without division by w.
    constexpr Vector3f transformPoint(const Vector3f& p) const noexcept {
        return Vector3f(rowPoint(0, p), rowPoint(1, p), rowPoint(2, p));
    }

    /// The upper 3x3 part applied to d, normalised.
    UnitVector3f rotateDirection(const Vector3f& d) const noexcept {
        return UnitVector3f(Vector3f(rowDirection(0, d), rowDirection(1, d), rowDirection(2, d)));
    }

    constexpr bool operator==(const Matrix4f& other) const noexcept { return m_ == other.m_; }

    constexpr bool operator!=(const Matrix4f& other) const noexcept { return !(*this == other); }

    const char* getClassName() const noexcept { return "korvane::graphics::Matrix4f"; }

    const char* getClassDescription() const noexcept { return "a 4x4 matrix of floats"; }

private:
    static constexpr Matrix4f product(const Matrix4f& a, const Matrix4f& b) noexcept {
        Matrix4f result;
        for (std::size_t r = 0; r < 4; ++r) {
            for (std::size_t c = 0; c < 4; ++c) {
                result.m_[4 * r + c] = a.m_[4 * r] * b.m_[c] + a.m_[4 * r + 1] * b.m_[4 + c] +
                                       a.m_[4 * r + 2] * b.m_[8 + c] +
                                       a.m_[4 * r + 3] * b.m_[12 + c];
            }
        }
        return result;
    }

    constexpr void setRow(std::size_t r, const Vector4f& v) noexcept {
        m_[4 * r] = v.getX();
        m_[4 * r + 1] = v.getY();
        m_[4 * r + 2] = v.getZ();
        m_[4 * r + 3] = v.getW();
    }

    constexpr void setColumn(std::size_t c, const Vector4f& v) noexcept {
        m_[c] = v.getX();
        m_[4 + c] = v.getY();
        m_[8 + c] = v.getZ();
        m_[12 + c] = v.getW();
    }

    constexpr float rowPoint(std::size_t r, const Vector3f& p) const noexcept {
        return m_[4 * r] * p.getX() + m_[4 * r + 1] * p.getY() + m_[4 * r + 2] * p.getZ() +
               m_[4 * r + 3];
    }

    constexpr float rowDirection(std::size_t r, const Vector3f& d) const noexcept {
        return m_[4 * r] * d.getX() + m_[4 * r + 1] * d.getY() + m_[4 * r + 2] * d.getZ();
    }

    std::array<float, 16> m_;
};

inline constexpr Matrix4f Matrix4f::identity{};

}  // namespace korvane::graphics
