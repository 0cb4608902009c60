#pragma once

#include "graphics/Vector3f.hpp"

#include <cmath>

namespace korvane::graphics {

/// A direction or a normal: a `Vector3f` held at length 1, or (0, 0, 0) where no direction
/// exists (callers test that with isZero). Every way of setting it from arbitrary values
/// normalises; the operations of `Vector3f` that would break the length are not available on
/// it (work on a `Vector3f` copy instead). A plain value, copied freely.
class UnitVector3f : public Vector3f {
public:
    static const UnitVector3f xAxis;
    static const UnitVector3f yAxis;
    static const UnitVector3f zAxis;
    static const UnitVector3f xAxisNegative;
    static const UnitVector3f yAxisNegative;
    static const UnitVector3f zAxisNegative;

    /// (0, 0, 0).
    constexpr UnitVector3f() noexcept = default;

    /// Normalises: see setNormalised.
    explicit UnitVector3f(const Vector3f& v) noexcept : Vector3f(v) { setNormalised(); }

    UnitVector3f(float x, float y, float z) noexcept : Vector3f(x, y, z) { setNormalised(); }

    /// Takes a vector the caller knows to be of unit length (or zero) as it is.
    static constexpr UnitVector3f fromUnit(const Vector3f& v) noexcept {
        return UnitVector3f(v, AlreadyUnit{});
    }

    UnitVector3f& set(float x, float y, float z) noexcept {
        x_ = x;
        y_ = y;
        z_ = z;
        return setNormalised();
    }

    /// Normalising assignment.
    UnitVector3f& operator=(const Vector3f& v) noexcept {
        Vector3f::operator=(v);
        return setNormalised();
    }

    /// This := normalise(a × b).
    UnitVector3f& setCross(const Vector3f& a, const Vector3f& b) noexcept {
        Vector3f::operator=(a.cross(b));
        return setNormalised();
    }

    using Vector3f::operator-;

    constexpr UnitVector3f operator-() const noexcept { return fromUnit(Vector3f(-x_, -y_, -z_)); }

    constexpr UnitVector3f& negateInPlace() noexcept {
        Vector3f::negateInPlace();
        return *this;
    }

    UnitVector3f& absInPlace() noexcept {
        Vector3f::absInPlace();
        return *this;
    }

    /// Makes this vector perpendicular to the unit normal n and unit again (for tangent
    /// frames). A vector parallel to n is first replaced by the Y axis, or by the X axis when
    /// n lies along Y.
    UnitVector3f& orthogonalise(const UnitVector3f& normal) noexcept;

    /// This := 2(v·n)n − v: the reflection about the normal.
    UnitVector3f& reflect(const UnitVector3f& normal) noexcept {
        const float twiceDot = 2.0f * dot(normal);
        return *this = fromUnit(normal * twiceDot - *this);
    }

    /// This := v − 2(v·n)n: the mirror image in the plane of the normal.
    UnitVector3f& mirror(const UnitVector3f& normal) noexcept {
        const float twiceDot = 2.0f * dot(normal);
        return *this = fromUnit(*this - normal * twiceDot);
    }

    /// Refracts this direction, which points away from the surface on the incoming side,
    /// through a surface with the given normal and refractive-index ratio. Where no direction
    /// is transmitted (total internal reflection) or an input is zero, reflects instead.
    UnitVector3f& refract(const UnitVector3f& normal, float indexRatio) noexcept {
        const float b = dot(normal);
        const float c = b >= 0.0f ? indexRatio : 1.0f / indexRatio;
        const float e = 1.0f - (1.0f - b * b) * (c * c);
        if (e >= 0.0f && !isZero() && !normal.isZero()) {
            float g = std::sqrt(e);
            if (b < 0.0f) {
                g = -g;
            }
            return *this = fromUnit(*this * -c + normal * (c * b - g));
        }
        return *this = fromUnit(normal * (2.0f * b) - *this);
    }

    /// True where refract finds no transmitted direction.
    bool isTotalInternalReflection(const UnitVector3f& normal, float indexRatio) const noexcept {
        const float b = dot(normal);
        const float c = b >= 0.0f ? indexRatio : 1.0f / indexRatio;
        const float e = 1.0f - (1.0f - b * b) * (c * c);
        return e < 0.0f;
    }

    // Operations of Vector3f that would change the length.
    Vector3f& crossInPlace(const Vector3f&) = delete;
    Vector3f& normalise() = delete;
    Vector3f& operator+=(const Vector3f&) = delete;
    Vector3f& operator-=(const Vector3f&) = delete;
    Vector3f& operator*=(const Vector3f&) = delete;
    Vector3f& operator*=(float) = delete;
    Vector3f& operator/=(float) = delete;
    Vector3f& clampMin(const Vector3f&) = delete;
    Vector3f& clampMax(const Vector3f&) = delete;
    Vector3f& clamp01() = delete;

    const char* getClassName() const noexcept { return "korvane::graphics::UnitVector3f"; }

    const char* getClassDescription() const noexcept { return "a unitized vector of 3 floats"; }

    /// Items "x", "y", "z" in that order (an empty item keeps the component), then normalised.
    void read(utility::SerializerIn& in);

private:
    struct AlreadyUnit {};

    constexpr UnitVector3f(const Vector3f& v, AlreadyUnit) noexcept : Vector3f(v) {}

    /// A squared length of exactly 1 leaves the bits as they are; otherwise as
    /// `Vector3f::normalise` (huge and tiny vectors keep their direction; a length of 0 or a
    /// not-a-number gives (0, 0, 0), never not-a-numbers).
    UnitVector3f& setNormalised() noexcept {
        if (x_ * x_ + y_ * y_ + z_ * z_ != 1.0f) {
            normaliseComponents(x_, y_, z_);
        }
        return *this;
    }
};

inline constexpr UnitVector3f UnitVector3f::xAxis = UnitVector3f::fromUnit(Vector3f::xAxis);
inline constexpr UnitVector3f UnitVector3f::yAxis = UnitVector3f::fromUnit(Vector3f::yAxis);
inline constexpr UnitVector3f UnitVector3f::zAxis = UnitVector3f::fromUnit(Vector3f::zAxis);
inline constexpr UnitVector3f UnitVector3f::xAxisNegative =
    UnitVector3f::fromUnit(Vector3f::xAxisNegative);
inline constexpr UnitVector3f UnitVector3f::yAxisNegative =
    UnitVector3f::fromUnit(Vector3f::yAxisNegative);
inline constexpr UnitVector3f UnitVector3f::zAxisNegative =
    UnitVector3f::fromUnit(Vector3f::zAxisNegative);

}  // namespace korvane::graphics
