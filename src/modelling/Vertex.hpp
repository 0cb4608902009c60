#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"

#include <cstdint>

namespace lumicorder2::modelling {

/// One vertex of a mesh's pool in 8 bytes: the position quantised to 1/16382 of the mesh's
/// extent on each axis, relative to the mesh's centre, and the normal quantised to 7 bits per
/// component. Word 0: x code (bits 31..18, signed 14-bit), y code (17..4), zero (3), low three
/// bits of the normal's z code (2..0). Word 1: z code (31..18), normal x code (17..11), normal
/// y code (10..4), high four bits of the normal's z code (3..0). A plain value.
class Vertex {
public:
    /// The float of 1/16382: one position code step as a fraction of the extent.
    static constexpr float positionStep = 6.1042607e-05f;
    /// The float of 1/63.5: one normal code step.
    static constexpr float normalStep = 0.015748031f;

    constexpr Vertex() noexcept = default;

    constexpr Vertex(std::uint32_t word0, std::uint32_t word1) noexcept
        : word0_(word0), word1_(word1) {}

    /// Packs a position and a unit (or zero) normal relative to the mesh's centre and size.
    /// Position codes are round((p − c) / s × 16382), ties to even, kept to −8191..8191; an axis
    /// of zero size (or a value that is not a number) gives code 0. Normal codes are
    /// round((n + 1) × 63.5), kept to 0..127.
    void pack(const korvane::graphics::Vector3f& position,
              const korvane::graphics::Vector3f& normal, const korvane::graphics::Vector3f& centre,
              const korvane::graphics::Vector3f& size) noexcept;

    /// code × (1/16382) × size + centre, per axis.
    korvane::graphics::Vector3f getPosition(const korvane::graphics::Vector3f& centre,
                                            const korvane::graphics::Vector3f& size) const noexcept;

    /// unit(code × (1/63.5) − 1).
    korvane::graphics::UnitVector3f getNormal() const noexcept;

    /// The signed 14-bit position code of an axis (0 x, 1 y, 2 z).
    int getPositionCode(int axis) const noexcept;

    /// The 7-bit normal code of a component (0 x, 1 y, 2 z).
    int getNormalCode(int axis) const noexcept;

    constexpr std::uint32_t getWord0() const noexcept { return word0_; }

    constexpr std::uint32_t getWord1() const noexcept { return word1_; }

    constexpr bool operator==(const Vertex& other) const noexcept {
        return word0_ == other.word0_ && word1_ == other.word1_;
    }

private:
    std::uint32_t word0_ = 0;
    std::uint32_t word1_ = 0;
};

}  // namespace lumicorder2::modelling
