#include "graphics/XyzE.hpp"

#include <algorithm>
#include <cmath>

namespace korvane::graphics {

namespace {

// The exponent byte holds e + 128 in 1..255; 0 marks black.
constexpr int largestExponent = 127;
constexpr int smallestExponent = -127;
// Below this exponent f·256/m = 2^(8 − e) is larger than the largest float.
constexpr int smallestScaledExponent = -119;

float nonNegative(float value) noexcept {
    return value >= 0.0f ? value : 0.0f;
}

// Truncation toward zero; the values lie in 0..255 by construction.
std::uint32_t toByte(float scaled) noexcept {
    return static_cast<std::uint32_t>(scaled);
}

}  // namespace

XyzE::XyzE(const CieXyz& xyz) noexcept : word_(0) {
    const float x = nonNegative(xyz.getX());
    const float y = nonNegative(xyz.getY());
    const float z = nonNegative(xyz.getZ());
    const float m = std::max(std::max(x, y), z);
    if (m == 0.0f) {
        return;
    }
    int e = 0;
    float f = std::frexp(m, &e);
    if (f == 1.0f) {
        f = 0.5f;
        e += 1;
    }
    std::uint32_t bytes[3];
    if (e > largestExponent || std::isinf(m)) {
        // Too bright for the exponent byte (m ≥ 2^127, or infinite): saturate at the largest
        // exponent instead of letting the exponent overflow into the Z byte.
        e = largestExponent;
        const float scale = std::ldexp(1.0f, 8 - e);
        bytes[0] = toByte(std::min(x * scale, 255.0f));
        bytes[1] = toByte(std::min(y * scale, 255.0f));
        bytes[2] = toByte(std::min(z * scale, 255.0f));
    } else if (e < smallestExponent) {
        // Too dark for the exponent byte: black.
        return;
    } else if (e < smallestScaledExponent) {
        // Since m = f·2^e exactly, f·256/m is exactly 2^(8 − e); scaling each component by
        // that power directly gives the same bytes without the overflowing intermediate.
        bytes[0] = toByte(std::ldexp(x, 8 - e));
        bytes[1] = toByte(std::ldexp(y, 8 - e));
        bytes[2] = toByte(std::ldexp(z, 8 - e));
    } else {
        const float scale = f * 256.0f / m;
        bytes[0] = toByte(x * scale);
        bytes[1] = toByte(y * scale);
        bytes[2] = toByte(z * scale);
    }
    word_ = bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | static_cast<std::uint32_t>(e + 128);
}

CieXyz XyzE::getCieXyz() const noexcept {
    const int exponentByte = static_cast<int>(word_ & 0xFFu);
    if (exponentByte == 0) {
        return CieXyz();
    }
    const float s = std::ldexp(1.0f / 256.0f, exponentByte - 128);
    return CieXyz((static_cast<float>(word_ >> 24) + 0.5f) * s,
                  (static_cast<float>((word_ >> 16) & 0xFFu) + 0.5f) * s,
                  (static_cast<float>((word_ >> 8) & 0xFFu) + 0.5f) * s);
}

}  // namespace korvane::graphics
