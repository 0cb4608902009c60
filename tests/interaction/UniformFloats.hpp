#pragma once

#include <cstdint>
#include <random>

namespace lumicorder2::interaction::test {

/// Uniform floats in [0, 1) with 24 random bits, from a fixed seed, for the statistical tests.
class UniformFloats {
public:
    explicit UniformFloats(std::uint32_t seed) : engine_(seed) {}

    float next() { return static_cast<float>(engine_() >> 8) * 0x1p-24f; }

private:
    std::mt19937 engine_;
};

}  // namespace lumicorder2::interaction::test
