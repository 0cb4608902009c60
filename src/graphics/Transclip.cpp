/*
 * Tests a box against the clip volume by combining the outside flags of its transformed corners.
 */
#include "graphics/Transclip.hpp"

namespace korvane::graphics {

Transclip::~Transclip() = default;

bool Transclip::isBoxVisible(const ClipFlags& parentFlags, std::span<const Vector3f, 8> corners,
                             ClipFlags& sideFlags) const noexcept {
    if (parentFlags.isInside()) {
        return true;
    }
    std::uint32_t anyOutside = 0;
    // Starts with every side set, so the AND keeps only sides shared by all corners: flags 1 and 3
    // keep 1, flags 1 and 2 leave 0.
    std::uint32_t allOutside = ClipFlags::allSides;
    for (std::size_t index = corners.size(); index-- > 0;) {
        const ClipFlags flags(matrix_.transformHomogeneous(corners[index]));
        anyOutside |= flags.getFlags();
        allOutside &= flags.getFlags();
    }
    sideFlags = ClipFlags(anyOutside);
    return allOutside == 0;
}

}  // namespace korvane::graphics
