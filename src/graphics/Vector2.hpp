#pragma once

#include <cmath>
#include <concepts>

namespace korvane::graphics {

/// Two values of one element type: texture coordinates (short), pixel sizes (int), points in
/// the unit square (`korvane::utility::Float01`) and barycentric coordinates (float). Default
/// (0, 0). A plain value, copied freely.
template <typename T>
class Vector2 {
public:
    constexpr Vector2() noexcept(noexcept(T())) : x_(), y_() {}

    constexpr Vector2(T x, T y) noexcept(noexcept(T(x))) : x_(x), y_(y) {}

    constexpr T getX() const noexcept(noexcept(T(x_))) { return x_; }

    constexpr T getY() const noexcept(noexcept(T(y_))) { return y_; }

    /// Multiplies by 1/length; a vector of length 0 (or not a number) becomes (0, 0).
    Vector2& normalise() noexcept requires std::same_as<T, float> {
        const float length = std::sqrt(x_ * x_ + y_ * y_);
        if (length > 0.0f) {
            const float reciprocal = 1.0f / length;
            x_ *= reciprocal;
            y_ *= reciprocal;
        } else {
            x_ = 0.0f;
            y_ = 0.0f;
        }
        return *this;
    }

    constexpr bool operator==(const Vector2& other) const {
        return x_ == other.x_ && y_ == other.y_;
    }

    constexpr bool operator!=(const Vector2& other) const { return !(*this == other); }

private:
    T x_;
    T y_;
};

}  // namespace korvane::graphics
