/*
 * Packs a mesh vertex into two 32-bit words and unpacks it again. Packing turns each position axis
 * into a signed 14-bit code and each normal component into a 7-bit code; the getters pull the
 * codes back out, and getPosition and getNormal scale them to floats. The centre and size given to
 * getPosition must be those given to pack, because the words do not hold them.
 */
#include "modelling/Vertex.hpp"

#include <cmath>

namespace lumicorder2::modelling {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

namespace {

/// Rounds to the nearest integer, ties to even (the default rounding mode), and keeps the
/// result in [lowest, highest]; not-a-number gives 0. The clamp comes before the conversion so
/// that no out-of-range float is ever converted to an integer.
int roundCode(float value, int lowest, int highest) noexcept {
    // Only a NaN differs from itself. It has to leave here, since both range tests below are false
    // for it and it would reach the integer cast.
    if (!(value == value)) {
        return 0;
    }
    const float rounded = std::nearbyint(value);
    if (rounded <= static_cast<float>(lowest)) {
        return lowest;
    }
    if (rounded >= static_cast<float>(highest)) {
        return highest;
    }
    return static_cast<int>(rounded);
}

int positionCode(float position, float centre, float size) noexcept {
    // Code 0 decodes to the centre, the right place on an axis without extent, and the division
    // below never sees zero.
    if (size == 0.0f) {
        return 0;
    }
    const float reciprocal = 1.0f / size;
    // With centre 10, size 4 and position 11 this is 0.25 × 16382 = 4095.5, a tie that rounds to
    // the even 4096. A position half the size from the centre gives 8191, the limit.
    return roundCode((position - centre) * reciprocal * 16382.0f, -8191, 8191);
}

int normalCode(float component) noexcept {
    // A component of 0 gives 63.5, which rounds to 64 and decodes to about 0.008, so zero does not
    // survive the round trip exactly.
    return roundCode((component + 1.0f) * 63.5f, 0, 127);
}

/// Sign extension of a 14-bit field whose top bit is bit 31 of the word.
int signedField(std::uint32_t bitsAtTop) noexcept {
    // The signed shift copies the top bit downwards and drops the 18 bits below the field:
    // 0xFFFC0000 becomes -1.
    return static_cast<std::int32_t>(bitsAtTop) >> 18;
}

}  // namespace

void Vertex::pack(const Vector3f& position, const Vector3f& normal, const Vector3f& centre,
                  const Vector3f& size) noexcept {
    const auto x =
        static_cast<std::uint32_t>(positionCode(position.getX(), centre.getX(), size.getX())) &
        0x3FFFu;
    const auto y =
        static_cast<std::uint32_t>(positionCode(position.getY(), centre.getY(), size.getY())) &
        0x3FFFu;
    const auto z =
        static_cast<std::uint32_t>(positionCode(position.getZ(), centre.getZ(), size.getZ())) &
        0x3FFFu;
    const auto nx = static_cast<std::uint32_t>(normalCode(normal.getX()));
    const auto ny = static_cast<std::uint32_t>(normalCode(normal.getY()));
    const auto nz = static_cast<std::uint32_t>(normalCode(normal.getZ()));
    // The z code of the normal is split over both words: 64 leaves 0 here and 8 in the low bits of
    // word 1.
    word0_ = (x << 18) | (y << 4) | (nz & 0x7u);
    word1_ = (z << 18) | (nx << 11) | (ny << 4) | (nz >> 3);
}

int Vertex::getPositionCode(int axis) const noexcept {
    switch (axis) {
    case 0:
        return signedField(word0_);
    case 1:
        // Moves the y field's top bit from 17 to 31 and pushes the x code out of the word.
        return signedField(word0_ << 14);
    default:
        return signedField(word1_);
    }
}

int Vertex::getNormalCode(int axis) const noexcept {
    switch (axis) {
    case 0:
        return static_cast<int>((word1_ >> 11) & 0x7Fu);
    case 1:
        return static_cast<int>((word1_ >> 4) & 0x7Fu);
    default:
        return static_cast<int>(((word1_ & 0xFu) << 3) | (word0_ & 0x7u));
    }
}

Vector3f Vertex::getPosition(const Vector3f& centre, const Vector3f& size) const noexcept {
    return Vector3f(
        static_cast<float>(getPositionCode(0)) * positionStep * size.getX() + centre.getX(),
        static_cast<float>(getPositionCode(1)) * positionStep * size.getY() + centre.getY(),
        static_cast<float>(getPositionCode(2)) * positionStep * size.getZ() + centre.getZ());
}

UnitVector3f Vertex::getNormal() const noexcept {
    return UnitVector3f(static_cast<float>(getNormalCode(0)) * normalStep - 1.0f,
                        static_cast<float>(getNormalCode(1)) * normalStep - 1.0f,
                        static_cast<float>(getNormalCode(2)) * normalStep - 1.0f);
}

}  // namespace lumicorder2::modelling
