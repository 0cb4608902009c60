#pragma once

#include "graphics/CieXyz.hpp"

#include <iosfwd>

namespace lumicorder2::interaction {

/// One light measurement as a CIE XYZ triple: emission, path weights, photon powers and pixel
/// samples all travel as this type. A plain value of three floats, copied freely. The arithmetic
/// is single precision and evaluated exactly in the order written, because renders must be
/// reproducible bit for bit.
class Light {
public:
    static const Light zero;
    static const Light one;

    /// The float nearest 1/3; the mean multiplies by it instead of dividing by 3.
    static constexpr float oneThird = 0.33333334f;

    constexpr Light() noexcept = default;

    constexpr Light(float x, float y, float z) noexcept : x_(x), y_(y), z_(z) {}

    /// Component by component.
    explicit constexpr Light(const korvane::graphics::CieXyz& xyz) noexcept
        : x_(xyz.getX()), y_(xyz.getY()), z_(xyz.getZ()) {}

    constexpr float getX() const noexcept { return x_; }

    constexpr float getY() const noexcept { return y_; }

    constexpr float getZ() const noexcept { return z_; }

    /// Component by component.
    constexpr korvane::graphics::CieXyz toCieXyz() const noexcept {
        return korvane::graphics::CieXyz(x_, y_, z_);
    }

    constexpr Light operator+(const Light& other) const noexcept {
        return Light(x_ + other.x_, y_ + other.y_, z_ + other.z_);
    }

    constexpr Light& operator+=(const Light& other) noexcept {
        x_ += other.x_;
        y_ += other.y_;
        z_ += other.z_;
        return *this;
    }

    /// Componentwise product.
    constexpr Light operator*(const Light& other) const noexcept {
        return Light(x_ * other.x_, y_ * other.y_, z_ * other.z_);
    }

    constexpr Light& operator*=(const Light& other) noexcept {
        x_ *= other.x_;
        y_ *= other.y_;
        z_ *= other.z_;
        return *this;
    }

    constexpr Light operator*(float scale) const noexcept {
        return Light(x_ * scale, y_ * scale, z_ * scale);
    }

    constexpr Light& operator*=(float scale) noexcept {
        x_ *= scale;
        y_ *= scale;
        z_ *= scale;
        return *this;
    }

    /// Multiplies by the float reciprocal of the divisor (one division instead of three).
    constexpr Light operator/(float divisor) const noexcept {
        const float reciprocal = 1.0f / divisor;
        return Light(x_ * reciprocal, y_ * reciprocal, z_ * reciprocal);
    }

    constexpr Light& operator/=(float divisor) noexcept { return *this = *this / divisor; }

    /// Raises negative components to 0. A component that is not a number also becomes 0, so
    /// that one bad material value cannot spread not-a-numbers through an image.
    constexpr Light& clampNegative() noexcept {
        x_ = clampComponent(x_);
        y_ = clampComponent(y_);
        z_ = clampComponent(z_);
        return *this;
    }

    /// (X + Y + Z) × 0.33333334.
    constexpr float mean() const noexcept { return (x_ + y_ + z_) * oneThird; }

    /// All three components exactly 0.
    constexpr bool isZero() const noexcept { return x_ == 0.0f && y_ == 0.0f && z_ == 0.0f; }

    /// A copy with negatives clamped, divided by its mean m, which is returned in `mean`; where
    /// m is 0 the result is one (1, 1, 1). Splits a reflectance into a scalar and a colour of
    /// mean 1.
    constexpr Light normalisedToMean(float& mean) const noexcept {
        Light copy = *this;
        copy.clampNegative();
        mean = copy.mean();
        if (mean != 0.0f) {
            return copy / mean;
        }
        return one;
    }

    constexpr bool operator==(const Light& other) const noexcept {
        return x_ == other.x_ && y_ == other.y_ && z_ == other.z_;
    }

    constexpr bool operator!=(const Light& other) const noexcept { return !(*this == other); }

private:
    static constexpr float clampComponent(float value) noexcept {
        return value >= 0.0f ? value : 0.0f;
    }

    float x_ = 0.0f;
    float y_ = 0.0f;
    float z_ = 0.0f;
};

inline constexpr Light Light::zero{0.0f, 0.0f, 0.0f};
inline constexpr Light Light::one{1.0f, 1.0f, 1.0f};

/// Prints "(X, Y, Z)" with the stream's float format, for logs and test messages.
std::ostream& operator<<(std::ostream& stream, const Light& light);

}  // namespace lumicorder2::interaction
