#pragma once

#include "graphics/Vector4f.hpp"

#include <cstdint>

namespace korvane::graphics {

/// The sides of the clip volume 0 ≤ x ≤ w, 0 ≤ y ≤ w, 0 ≤ z ≤ w that a homogeneous point lies
/// outside, one bit per side; 0 means entirely inside. A comparison with a not-a-number sets
/// the bit, so such a point counts as outside. A plain value.
class ClipFlags {
public:
    static constexpr std::uint32_t xBelow = 32;  ///< x < 0
    static constexpr std::uint32_t xAbove = 16;  ///< w − x < 0
    static constexpr std::uint32_t yBelow = 8;   ///< y < 0
    static constexpr std::uint32_t yAbove = 4;   ///< w − y < 0
    static constexpr std::uint32_t zBelow = 2;   ///< z < 0
    static constexpr std::uint32_t zAbove = 1;   ///< w − z < 0
    static constexpr std::uint32_t allSides = 63;

    constexpr ClipFlags() noexcept : flags_(0) {}

    constexpr explicit ClipFlags(std::uint32_t flags) noexcept : flags_(flags) {}

    /// The flags of a homogeneous point.
    constexpr explicit ClipFlags(const Vector4f& point) noexcept : flags_(0) { set(point); }

    /// Recomputes all six bits from the point.
    constexpr ClipFlags& set(const Vector4f& point) noexcept {
        const float x = point.getX();
        const float y = point.getY();
        const float z = point.getZ();
        const float w = point.getW();
        flags_ = (x >= 0.0f ? 0u : xBelow) | (w - x >= 0.0f ? 0u : xAbove) |
                 (y >= 0.0f ? 0u : yBelow) | (w - y >= 0.0f ? 0u : yAbove) |
                 (z >= 0.0f ? 0u : zBelow) | (w - z >= 0.0f ? 0u : zAbove);
        return *this;
    }

    constexpr std::uint32_t getFlags() const noexcept { return flags_; }

    constexpr bool isInside() const noexcept { return flags_ == 0; }

    constexpr bool operator==(const ClipFlags& other) const noexcept {
        return flags_ == other.flags_;
    }

    constexpr bool operator!=(const ClipFlags& other) const noexcept {
        return flags_ != other.flags_;
    }

private:
    std::uint32_t flags_;
};

}  // namespace korvane::graphics
