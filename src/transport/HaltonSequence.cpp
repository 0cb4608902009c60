#include "transport/HaltonSequence.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace lumicorder2::transport {

namespace {

constexpr std::array<std::int32_t, HaltonSequence::baseCount> primes = {
    2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47};

// Radical inverse of n in the base, every product and sum rounded to float in turn (the
// product gets its own statement so that no compiler fuses it into the sum).
float radicalInverse(std::uint32_t n, std::uint32_t base) noexcept {
    const float inverse = 1.0f / static_cast<float>(base);
    float factor = inverse;
    float sum = 0.0f;
    while (n > 0) {
        const float term = factor * static_cast<float>(n % base);
        sum = sum + term;
        n /= base;
        factor = factor * inverse;
    }
    return sum;
}

}  // namespace

HaltonSequence::HaltonSequence() {
    setDimension(0);
}

HaltonSequence::~HaltonSequence() = default;

void HaltonSequence::setDimension(std::int32_t dimension) {
    // |dimension % 15| rather than |dimension| % 15: the latter overflows for -2147483648.
    const std::int32_t remainder = dimension % baseCount;
    base_ = primes[static_cast<std::size_t>(remainder < 0 ? -remainder : remainder)];
    setIndex(0);
}

void HaltonSequence::setIndex(std::int32_t index) {
    index_ = index < 0 ? 0 : index;
    // index + 1 is at most 2^31, which fits the unsigned type.
    value_ =
        radicalInverse(static_cast<std::uint32_t>(index_) + 1u, static_cast<std::uint32_t>(base_));
}

void HaltonSequence::next() {
    setIndex(index_ == std::numeric_limits<std::int32_t>::max() ? 0 : index_ + 1);
}

}  // namespace lumicorder2::transport
