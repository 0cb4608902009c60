#pragma once

#include "utility/Float01.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumicorder2::transport {

/// A shift of the eye path's node numbers that is fixed for each pixel (a Cranley-Patterson
/// rotation): every number moves by its own offset and wraps around within [0, 1). The eye
/// path control hands every path of a frame the same numbers; where paths bounce diffusely
/// (final gathers) that would send every pixel's bounce the same way in a frame, a pattern
/// that only the frames together even out. Rotated, each pixel's numbers still run through
/// the same well-spread sequence over the frames, from a starting point of its own, and
/// neighbouring pixels no longer agree. The offsets depend on the pixel, the node and the
/// dimension only, so the images do not depend on threads or on how a render was split.
class PixelRotation {
public:
    PixelRotation() noexcept = default;

    PixelRotation(int x, int y) noexcept
        : seed_(mix(static_cast<std::uint32_t>(x) * 0x9E3779B9u ^
                    mix(static_cast<std::uint32_t>(y) + 0x7F4A7C15u))) {}

    /// Rotates the numbers of node `node`.
    template <std::size_t count>
    void apply(std::int32_t node,
               std::array<korvane::utility::Float01, count>& numbers) const noexcept {
        const std::uint32_t nodeSeed =
            mix(seed_ ^ (static_cast<std::uint32_t>(node) * 0x85EBCA6Bu));
        for (std::size_t i = 0; i < count; ++i) {
            // The top 24 bits: every offset is a float in [0, 1) exactly.
            const float offset =
                static_cast<float>(mix(nodeSeed + static_cast<std::uint32_t>(i) * 0xC2B2AE35u) >>
                                   8) *
                0x1p-24f;
            float shifted = numbers[i] + offset;
            if (shifted >= 1.0f) {
                shifted -= 1.0f;
            }
            numbers[i] = korvane::utility::Float01(shifted);
        }
    }

private:
    /// A 32-bit finaliser (Murmur3's): every input bit changes about half the output bits.
    static constexpr std::uint32_t mix(std::uint32_t h) noexcept {
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
        return h;
    }

    std::uint32_t seed_ = 0;
};

}  // namespace lumicorder2::transport
