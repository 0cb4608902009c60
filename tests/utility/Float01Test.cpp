/*
 * Checks two float types that clamp on construction: Float01 to the range from 0 to
 * Float01::maximum, just below 1, and Float01c to the range from 0 to 1 inclusive. One table
 * drives both, since they differ only near 1 and above. The later tests cover the exact maximum,
 * its use for scaling to an index, and the conversions between the types.
 */
#include "utility/Float01.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane::utility {
namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
// Lies between Float01::maximum, which is 1 - 2^-23, and 1, so Float01 lowers it while Float01c
// keeps it.
constexpr float justBelowOne = 0x1.fffffep-1f;  // 1 - 2^-24, the largest float below 1

struct ClampCase {
    const char* name;
    float value;
    float expected01;
    float expected01c;
};

// NaN fails ordinary comparisons, so it would slip through a clamp that only tests for being too
// small or too large; both types must turn it into 0.
const ClampCase clampCases[] = {
    {"notANumber", std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
    {"minusInfinity", -infinity, 0.0f, 0.0f},
    {"negative", -0.5f, 0.0f, 0.0f},
    {"negativeZero", -0.0f, 0.0f, 0.0f},
    {"smallestNegative", -std::numeric_limits<float>::denorm_min(), 0.0f, 0.0f},
    {"zero", 0.0f, 0.0f, 0.0f},
    {"smallestPositive", std::numeric_limits<float>::denorm_min(),
     std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()},
    {"half", 0.5f, 0.5f, 0.5f},
    {"maximum", Float01::maximum, Float01::maximum, Float01::maximum},
    {"justBelowOne", justBelowOne, Float01::maximum, justBelowOne},
    {"one", 1.0f, Float01::maximum, 1.0f},
    {"aboveOne", 1.5f, Float01::maximum, 1.0f},
    {"infinity", infinity, Float01::maximum, 1.0f},
};

// Bits are compared, not values, so that -0 is told apart from +0.
TEST(Float01, ClampsIntoItsRange) {
    for (const ClampCase& c : clampCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c.expected01),
                  std::bit_cast<std::uint32_t>(static_cast<float>(Float01(c.value))));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c.expected01c),
                  std::bit_cast<std::uint32_t>(static_cast<float>(Float01c(c.value))));
    }
}

TEST(Float01, MaximumIsTwoStepsBelowOne) {
    // The bits of 1.0f are 0x3F800000, and two steps down is 0x3F7FFFFE. The comparison below
    // tolerates a few steps, so only this line pins the exact value.
    EXPECT_EQ(0x3F7FFFFEu, std::bit_cast<std::uint32_t>(Float01::maximum));
    EXPECT_FLOAT_EQ(0.99999988f, Float01::maximum);
    // Evaluated by the compiler, so the constructors and conversions must remain usable in
    // constant expressions.
    static_assert(Float01(7.0f) == Float01::maximum);
    static_assert(Float01c(7.0f) == 1.0f);
}

// What callers rely on: an index made by scaling a Float01 by a count stays below the count.
TEST(Float01, ScaledByACountStaysBelowTheCount) {
    const float counts[] = {1.0f,    2.0f,     3.0f,       7.0f,       10.0f,
                            1000.0f, 65535.0f, 4194303.0f, 8388607.0f, 16777215.0f};
    for (const float count : counts) {
        SCOPED_TRACE(count);
        // Float01(1.0f) is the maximum, the worst case. For 7 the product is about 6.999999, which
        // truncates to index 6. For 16777215, where neighbouring floats are 1 apart, it rounds to
        // 16777213.
        const float scaled = Float01(1.0f) * count;
        EXPECT_LT(scaled, count);
        EXPECT_LT(static_cast<std::int64_t>(scaled), static_cast<std::int64_t>(count));
    }
}

TEST(Float01, ConvertsBetweenTheTwoRanges) {
    const Float01 almostOne(1.0f);
    // Going to the wider range keeps the value; the way back has to clamp, so 1 becomes the
    // maximum.
    const Float01c fromOpen = almostOne;
    EXPECT_EQ(Float01::maximum, fromOpen);
    const Float01c one(1.0f);
    EXPECT_EQ(Float01::maximum, Float01(one));
    EXPECT_EQ(0.0f, Float01());
    EXPECT_EQ(0.0f, Float01c());
}

}  // namespace
}  // namespace korvane::utility
