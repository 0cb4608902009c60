#pragma once

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <iosfwd>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace korvane::graphics {

/// Three floats: a point, a direction or a size. A plain value (no virtual functions, standard
/// layout), copied freely and never shared between threads. All arithmetic is single precision
/// and is evaluated in the order the formulas are written, because renders must come out
/// identical bit for bit; do not reorder the expressions.
class Vector3f {
public:
    static const Vector3f zero;
    static const Vector3f half;
    static const Vector3f one;
    /// Starting values of bounding boxes: every point is above minimum and below maximum.
    static const Vector3f minimum;
    static const Vector3f maximum;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f xAxisNegative;
    static const Vector3f yAxisNegative;
    static const Vector3f zAxisNegative;

    /// The float nearest 1/3; the average multiplies by it instead of dividing by 3.
    static constexpr float oneThird = 0.33333334f;
    /// 1 - 2^-23 (bits 0x3F7FFFFE): what a component of 1 or more becomes when clamped to [0, 1).
    static constexpr float belowOne = 0.99999988f;

    constexpr Vector3f() noexcept : x_(0.0f), y_(0.0f), z_(0.0f) {}

    constexpr Vector3f(float x, float y, float z) noexcept : x_(x), y_(y), z_(z) {}

    constexpr float getX() const noexcept { return x_; }

    constexpr float getY() const noexcept { return y_; }

    constexpr float getZ() const noexcept { return z_; }

    constexpr void get(float& x, float& y, float& z) const noexcept {
        x = x_;
        y = y_;
        z = z_;
    }

    /// Component by axis index: 0 is x, 1 is y, 2 is z.
    constexpr float operator[](int axis) const noexcept {
        assert(axis >= 0 && axis <= 2);
        return axis == 0 ? x_ : (axis == 1 ? y_ : z_);
    }

    constexpr float dot(const Vector3f& v) const noexcept {
        return x_ * v.x_ + y_ * v.y_ + z_ * v.z_;
    }

    constexpr Vector3f cross(const Vector3f& v) const noexcept {
        return Vector3f(y_ * v.z_ - z_ * v.y_, z_ * v.x_ - x_ * v.z_, x_ * v.y_ - y_ * v.x_);
    }

    constexpr Vector3f& crossInPlace(const Vector3f& v) noexcept { return *this = cross(v); }

    float length() const noexcept { return std::sqrt(x_ * x_ + y_ * y_ + z_ * z_); }

    /// Distance between two points: the length of their difference.
    float distance(const Vector3f& point) const noexcept { return (*this - point).length(); }

    constexpr float sum() const noexcept { return x_ + y_ + z_; }

    constexpr float average() const noexcept { return (x_ + y_ + z_) * oneThird; }

    constexpr float largest() const noexcept { return std::max(std::max(x_, y_), z_); }

    /// Multiplies by 1/length. A vector whose squared length overflows or underflows single
    /// precision keeps its direction (see normaliseComponents); a vector of length 0, or with a
    /// not-a-number, becomes (0, 0, 0) instead of not-a-numbers.
    Vector3f& normalise() noexcept {
        normaliseComponents(x_, y_, z_);
        return *this;
    }

    constexpr Vector3f operator-() const noexcept { return Vector3f(-x_, -y_, -z_); }

    constexpr Vector3f& negateInPlace() noexcept {
        x_ = -x_;
        y_ = -y_;
        z_ = -z_;
        return *this;
    }

    Vector3f abs() const noexcept { return Vector3f(std::fabs(x_), std::fabs(y_), std::fabs(z_)); }

    Vector3f& absInPlace() noexcept { return *this = abs(); }

    constexpr Vector3f operator+(const Vector3f& v) const noexcept {
        return Vector3f(x_ + v.x_, y_ + v.y_, z_ + v.z_);
    }

    constexpr Vector3f operator-(const Vector3f& v) const noexcept {
        return Vector3f(x_ - v.x_, y_ - v.y_, z_ - v.z_);
    }

    constexpr Vector3f& operator+=(const Vector3f& v) noexcept {
        x_ += v.x_;
        y_ += v.y_;
        z_ += v.z_;
        return *this;
    }

    constexpr Vector3f& operator-=(const Vector3f& v) noexcept {
        x_ -= v.x_;
        y_ -= v.y_;
        z_ -= v.z_;
        return *this;
    }

    /// Componentwise product.
    constexpr Vector3f operator*(const Vector3f& v) const noexcept {
        return Vector3f(x_ * v.x_, y_ * v.y_, z_ * v.z_);
    }

    constexpr Vector3f& operator*=(const Vector3f& v) noexcept {
        x_ *= v.x_;
        y_ *= v.y_;
        z_ *= v.z_;
        return *this;
    }

    /// Componentwise quotient.
    constexpr Vector3f operator/(const Vector3f& v) const noexcept {
        return Vector3f(x_ / v.x_, y_ / v.y_, z_ / v.z_);
    }

    constexpr Vector3f operator*(float scale) const noexcept {
        return Vector3f(x_ * scale, y_ * scale, z_ * scale);
    }

    constexpr Vector3f& operator*=(float scale) noexcept {
        x_ *= scale;
        y_ *= scale;
        z_ *= scale;
        return *this;
    }

    /// Multiplies by the reciprocal: one division instead of three.
    constexpr Vector3f& operator/=(float divisor) noexcept {
        const float reciprocal = 1.0f / divisor;
        x_ *= reciprocal;
        y_ *= reciprocal;
        z_ *= reciprocal;
        return *this;
    }

    constexpr bool operator==(const Vector3f& v) const noexcept {
        return x_ == v.x_ && y_ == v.y_ && z_ == v.z_;
    }

    constexpr bool operator!=(const Vector3f& v) const noexcept {
        return x_ != v.x_ || y_ != v.y_ || z_ != v.z_;
    }

    constexpr bool isZero() const noexcept { return x_ == 0.0f && y_ == 0.0f && z_ == 0.0f; }

    /// Raises each component to the other's where it is smaller.
    constexpr Vector3f& clampMin(const Vector3f& lower) noexcept {
        if (x_ < lower.x_) {
            x_ = lower.x_;
        }
        if (y_ < lower.y_) {
            y_ = lower.y_;
        }
        if (z_ < lower.z_) {
            z_ = lower.z_;
        }
        return *this;
    }

    /// Lowers each component to the other's where it is larger.
    constexpr Vector3f& clampMax(const Vector3f& upper) noexcept {
        if (x_ > upper.x_) {
            x_ = upper.x_;
        }
        if (y_ > upper.y_) {
            y_ = upper.y_;
        }
        if (z_ > upper.z_) {
            z_ = upper.z_;
        }
        return *this;
    }

    /// Clamps each component to [0, 1): 1 or more becomes belowOne, below 0 or not a number
    /// becomes 0. Callers index tables with the result, so it must stay strictly below 1.
    constexpr Vector3f& clamp01() noexcept {
        x_ = clampComponent01(x_);
        y_ = clampComponent01(y_);
        z_ = clampComponent01(z_);
        return *this;
    }

    const char* getClassName() const noexcept { return "korvane::graphics::Vector3f"; }

    const char* getClassDescription() const noexcept { return "a vector of 3 floats"; }

    /// Items "x", "y", "z".
    void write(utility::SerializerOut& out) const;
    /// Items "x", "y", "z" in that order; an empty item keeps the component.
    void read(utility::SerializerIn& in);

protected:
    /// x, y, z multiplied by 1/length. Where the squared length is a normal float this is the
    /// plain product; otherwise (a huge vector whose square overflows, a tiny one whose square
    /// underflows, infinite components) see normaliseOutOfRange.
    static void normaliseComponents(float& x, float& y, float& z) noexcept {
        const float squared = x * x + y * y + z * z;
        if (squared >= FLT_MIN && squared <= FLT_MAX) {
            const float reciprocal = 1.0f / std::sqrt(squared);
            x *= reciprocal;
            y *= reciprocal;
            z *= reciprocal;
        } else {
            normaliseOutOfRange(x, y, z);
        }
    }

    /// The rare cases of normaliseComponents: a not-a-number gives (0, 0, 0); infinite
    /// components give the direction of the infinities (the finite ones count as 0); any other
    /// vector is first divided by its largest magnitude, so that its square neither overflows
    /// nor underflows; (0, 0, 0) stays.
    static void normaliseOutOfRange(float& x, float& y, float& z) noexcept;

    static constexpr float clampComponent01(float value) noexcept {
        if (value >= 1.0f) {
            return belowOne;
        }
        return value >= 0.0f ? value : 0.0f;
    }

    float x_;
    float y_;
    float z_;
};

inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::half{0.5f, 0.5f, 0.5f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::minimum{-FLT_MAX, -FLT_MAX, -FLT_MAX};
inline constexpr Vector3f Vector3f::maximum{FLT_MAX, FLT_MAX, FLT_MAX};
inline constexpr Vector3f Vector3f::xAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxis{0.0f, 0.0f, 1.0f};
inline constexpr Vector3f Vector3f::xAxisNegative{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxisNegative{0.0f, -1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxisNegative{0.0f, 0.0f, -1.0f};

constexpr Vector3f operator*(float scale, const Vector3f& v) noexcept {
    return v * scale;
}

/// (s / x, s / y, s / z).
constexpr Vector3f operator/(float s, const Vector3f& v) noexcept {
    return Vector3f(s / v.getX(), s / v.getY(), s / v.getZ());
}

/// Prints "(x, y, z)" with the stream's float format.
std::ostream& operator<<(std::ostream& stream, const Vector3f& v);

}  // namespace korvane::graphics
