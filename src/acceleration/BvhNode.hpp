#pragma once

#include <cstdint>

namespace lumicorder2::acceleration {

/// One node of a binary bounding volume hierarchy, 32 bytes: its box as six floats (the lower
/// corner, then the upper one, so that a ray picks its near and far planes by index) and its
/// children or items. An inner node's first child follows it in the array; `index` is the
/// second child. A leaf's `index` is its first item in hierarchy order and `count` (never 0 for
/// a leaf) the number of its items.
struct BvhNode {
    float bounds[6];
    std::uint32_t index;
    std::uint32_t count;

    bool isLeaf() const noexcept { return count != 0; }
};

static_assert(sizeof(BvhNode) == 32);

}  // namespace lumicorder2::acceleration
