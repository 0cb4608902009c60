#pragma once

#include "graphics/CieXyz.hpp"

#include <array>
#include <cstdint>

namespace korvane::graphics {

/// A CIE XYZ triple packed into one 32-bit word with a shared exponent: X, Y and Z as 8-bit
/// mantissas in the three high bytes and the exponent, biased by 128, in the low byte (the
/// "RGBE" format of Ward, "Real Pixels", Graphics Gems II, 1991, applied to XYZ). A word of 0
/// is black. Written big-endian, the bytes are X, Y, Z, E. A plain value.
class XyzE {
public:
    constexpr XyzE() noexcept : word_(0) {}

    constexpr explicit XyzE(std::uint32_t word) noexcept : word_(word) {}

    /// Packs: components below 0 (or not a number) count as 0; the largest component sets
    /// the exponent and every component keeps 8 bits, truncated, at that exponent.
    explicit XyzE(const CieXyz& xyz) noexcept;

    constexpr std::uint32_t getWord() const noexcept { return word_; }

    /// Unpacks to the middle of each mantissa's interval; an exponent byte of 0 gives black.
    CieXyz getCieXyz() const noexcept;

    /// The bytes X, Y, Z, E (the word in big-endian order), as image files store them.
    constexpr std::array<std::uint8_t, 4> getBytes() const noexcept {
        return {static_cast<std::uint8_t>(word_ >> 24), static_cast<std::uint8_t>(word_ >> 16),
                static_cast<std::uint8_t>(word_ >> 8), static_cast<std::uint8_t>(word_)};
    }

    static constexpr XyzE fromBytes(const std::array<std::uint8_t, 4>& bytes) noexcept {
        return XyzE(static_cast<std::uint32_t>(bytes[0]) << 24 |
                    static_cast<std::uint32_t>(bytes[1]) << 16 |
                    static_cast<std::uint32_t>(bytes[2]) << 8 |
                    static_cast<std::uint32_t>(bytes[3]));
    }

    constexpr bool operator==(const XyzE& other) const noexcept { return word_ == other.word_; }

    constexpr bool operator!=(const XyzE& other) const noexcept { return word_ != other.word_; }

private:
    std::uint32_t word_;
};

}  // namespace korvane::graphics
