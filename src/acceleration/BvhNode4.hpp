#pragma once

#include <cstdint>

namespace lumicorder2::acceleration {

/// One node of a four-wide bounding volume hierarchy, 128 bytes (one pair of cache lines):
/// the boxes of up to four children as six rows of four floats (lower x, y, z, then upper x,
/// y, z; so that a ray picks its near and far rows by index and tests all four children at
/// once), and per child a reference: an inner child's node index, or for a leaf its first
/// item in hierarchy order with `leafBit` set and its item count in `counts`. Unused slots have
/// an empty box (lower +∞, upper −∞), which no ray meets, and count 0.
struct alignas(64) BvhNode4 {
    static constexpr std::uint32_t leafBit = 0x80000000u;

    float bounds[6][4];
    std::uint32_t children[4];
    std::uint8_t counts[4];
    std::uint8_t unused[12];

    static bool isLeaf(std::uint32_t child) noexcept { return (child & leafBit) != 0; }
};

static_assert(sizeof(BvhNode4) == 128);

}  // namespace lumicorder2::acceleration
