#pragma once

#include <cstdint>

namespace lumicorder2::acceleration {

/// One node of an eight-wide bounding volume hierarchy, 256 bytes (four cache lines): the boxes
/// of up to eight children as six rows of eight floats (lower x, y, z, then upper x, y, z; so
/// that a ray picks its near and far rows by index and tests all eight children at once, or
/// four at a time); per child a reference: an inner child's node index, or for a leaf
/// `leafBit`, its item count shifted by `countShift` and its first item in hierarchy order; and
/// per child a cone of directions, quantised to bytes: the axis (x, y, z each as a signed byte
/// over 127) and a threshold (an unsigned byte over 250) such that every direction d with
/// |axis · d| ≥ threshold meets the normal lines of all the child's items at an incidence
/// |n · d| of at least the hierarchy's fine incidence. A threshold of 255 (above any |axis·d|)
/// never holds: children whose items have no common cone, or hold an item without a normal
/// line. Unused slots have an empty box (lower +∞, upper −∞), which no ray meets, and
/// threshold 0.
struct alignas(64) BvhNode8 {
    static constexpr int width = 8;
    static constexpr std::uint32_t leafBit = 0x80000000u;
    static constexpr int countShift = 24;
    static constexpr std::uint32_t firstMask = (1u << countShift) - 1u;
    static constexpr std::uint8_t neverFine = 255;
    static constexpr float axisScale = 127.0f;
    static constexpr float thresholdScale = 250.0f;

    float bounds[6][width];
    std::uint32_t children[width];
    /// Rows of the children's cone axes (x, y, z) and thresholds.
    std::int8_t coneAxis[3][width];
    std::uint8_t coneThreshold[width];

    static bool isLeaf(std::uint32_t child) noexcept { return (child & leafBit) != 0; }

    static std::uint32_t firstOf(std::uint32_t child) noexcept { return child & firstMask; }

    static std::uint32_t countOf(std::uint32_t child) noexcept {
        return (child & ~leafBit) >> countShift;
    }
};

static_assert(sizeof(BvhNode8) == 256);

}  // namespace lumicorder2::acceleration
