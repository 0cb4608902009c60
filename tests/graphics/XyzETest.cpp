#include "graphics/XyzE.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane::graphics {
namespace {

TEST(XyzE, PacksAsTheSharedExponentFormat) {
    struct Case {
        const char* name;
        CieXyz input;
        std::array<std::uint8_t, 4> bytes;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{"black", CieXyz(0.0f, 0.0f, 0.0f), {0, 0, 0, 0}},
                          {"negatives count as zero", CieXyz(-1.0f, -2.0f, -3.0f), {0, 0, 0, 0}},
                          {"not a number counts as zero", CieXyz(nan, nan, nan), {0, 0, 0, 0}},
                          // m = 1 = 0.5·2^1, scale 128.
                          {"halving components", CieXyz(1.0f, 0.5f, 0.25f), {128, 64, 32, 129}},
                          // m = 0.75 = 0.75·2^0, scale 256/0.75·0.75 = 256: bytes truncate.
                          {"largest in Z", CieXyz(0.1f, -5.0f, 0.75f), {25, 0, 192, 128}},
                          {"largest in Y", CieXyz(3.0f, 6.0f, 0.0f), {96, 192, 0, 131}},
                          // 2^-10 with the others far below its 8 bits: they truncate to 0.
                          {"dark", CieXyz(0.0009765625f, 1e-6f, 1e-9f), {128, 0, 0, 119}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XyzE packed(c.input);
        EXPECT_EQ(c.bytes, packed.getBytes());
        EXPECT_EQ(packed, XyzE::fromBytes(c.bytes));
    }
    EXPECT_EQ(0x80402081u, XyzE(CieXyz(1.0f, 0.5f, 0.25f)).getWord());
}

TEST(XyzE, UnpacksToTheMiddleOfEachMantissaStep) {
    EXPECT_EQ(CieXyz(1.00390625f, 0.50390625f, 0.25390625f),
              XyzE(CieXyz(1.0f, 0.5f, 0.25f)).getCieXyz());
    EXPECT_EQ(CieXyz(), XyzE(CieXyz()).getCieXyz());
    EXPECT_EQ(CieXyz(), XyzE(CieXyz(-1.0f, -2.0f, -3.0f)).getCieXyz());
    // An exponent byte of 0 is black, whatever the mantissas.
    EXPECT_EQ(CieXyz(), XyzE(0xFFFFFF00u).getCieXyz());
    // The largest exponent: (255 + 0.5)·2^(255 − 136).
    EXPECT_EQ(std::ldexp(255.5f, 119), XyzE(0xFF0000FFu).getCieXyz().getX());
}

TEST(XyzE, UnpackingAPackedValueIsWithinTheMantissaStep) {
    // A fixed-seed sweep over 2^-100 .. 2^100. Packing truncates each component to a step of
    // 2^(e−8) and unpacking returns the step's middle, so the error is at most half a step,
    // 2^(e−9), which is at most the largest component / 256; the three float roundings of
    // the unpacking add a relative 2^-23 at most.
    std::uint32_t state = 12345u;
    const auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    };
    for (int index = 0; index < 20000; ++index) {
        const float scale = std::ldexp(1.0f, static_cast<int>(next() * 200.0f) - 100);
        const CieXyz input(next() * scale, next() * scale, next() * scale);
        const float m = std::max(std::max(input.getX(), input.getY()), input.getZ());
        const CieXyz output = XyzE(input).getCieXyz();
        const float tolerance = m / 256.0f + m * 2e-7f;
        ASSERT_NEAR(input.getX(), output.getX(), tolerance) << index;
        ASSERT_NEAR(input.getY(), output.getY(), tolerance) << index;
        ASSERT_NEAR(input.getZ(), output.getZ(), tolerance) << index;
        ASSERT_LT(output.largest(), m * (1.0f + 1.0f / 128.0f)) << index;
    }
}

TEST(XyzE, ExtremeValuesNeitherOverflowNorCorruptTheOtherBytes) {
    struct Case {
        const char* name;
        CieXyz input;
        std::array<std::uint8_t, 4> bytes;
    };

    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        // Beyond the largest exponent: saturated at exponent byte 255.
        {"infinite", CieXyz(infinity, 0.0f, 1.0f), {255, 0, 0, 255}},
        {"largest float", CieXyz(FLT_MAX, FLT_MAX, 0.0f), {255, 255, 0, 255}},
        {"just below 2^127", CieXyz(std::ldexp(0.75f, 127), 0.0f, 0.0f), {192, 0, 0, 255}},
        // The smallest exponents: the scale 2^(8 − e) is beyond the float range here.
        {"2^-121", CieXyz(std::ldexp(1.0f, -121), 0.0f, 0.0f), {128, 0, 0, 8}},
        {"smallest exponent",
         CieXyz(std::ldexp(0.5f, -127), 0.0f, std::ldexp(0.25f, -127)),
         {128, 0, 64, 1}},
        {"below the smallest exponent", CieXyz(std::ldexp(1.0f, -129), 0.0f, 0.0f), {0, 0, 0, 0}},
        {"smallest subnormal", CieXyz(std::ldexp(1.0f, -149), 0.0f, 0.0f), {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes, XyzE(c.input).getBytes());
    }
    const CieXyz smallest = XyzE(CieXyz(std::ldexp(1.0f, -121), 0.0f, 0.0f)).getCieXyz();
    EXPECT_EQ(std::ldexp(128.5f, 8 - 136), smallest.getX());
}

}  // namespace
}  // namespace korvane::graphics
