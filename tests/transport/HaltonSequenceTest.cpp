#include "transport/HaltonSequence.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumicorder2::transport {
namespace {

// Expected bit patterns come from exact rational arithmetic that rounds every product and sum
// to the nearest float (ties to even), as the single-precision radical inverse does; the
// comparisons are bit-exact.

TEST(HaltonSequence, DimensionZeroIsTheBaseTwoRadicalInverseOfIndexPlusOne) {
    HaltonSequence halton;
    constexpr float expected[] = {0.5f, 0.25f, 0.75f, 0.125f, 0.625f, 0.375f, 0.875f, 0.0625f};
    for (const float value : expected) {
        EXPECT_EQ(value, halton.get()) << "index " << halton.getIndex();
        halton.next();
    }
}

TEST(HaltonSequence, DimensionPicksAPrimeByItsMagnitudeModulo15) {
    struct Case {
        std::int32_t dimension;
        std::int32_t base;
    };

    constexpr Case cases[] = {
        {0, 2},   {1, 3},   {4, 11},  {14, 47},         {15, 2},
        {-4, 11}, {-15, 2}, {-16, 3}, {2147483647, 19}, {-2147483647 - 1, 23}};
    for (const Case& c : cases) {
        HaltonSequence halton;
        halton.next();
        halton.setDimension(c.dimension);
        EXPECT_EQ(c.base, halton.getBase()) << "dimension " << c.dimension;
        EXPECT_EQ(0, halton.getIndex()) << "dimension " << c.dimension;
        EXPECT_EQ(1.0f / static_cast<float>(c.base), halton.get()) << "dimension " << c.dimension;
    }
}

TEST(HaltonSequence, ValuesAreSinglePrecisionRadicalInverses) {
    struct Case {
        std::int32_t dimension;
        std::int32_t index;
        std::uint32_t bits;
    };

    constexpr Case cases[] = {
        {1, 0, 0x3EAAAAABu},            // 1/3
        {1, 1, 0x3F2AAAABu},            // 2/3
        {1, 4, 0x3F471C72u},            // 7/9
        {4, 0, 0x3DBA2E8Cu},            // 1/11
        {4, 120, 0x3A44F3E3u},          // 1/1331
        {14, 2207, 0x3F7FE254u},        // 47^2 - 1 = 2208: digits 46, 46
        {5, 123456789, 0x3E4A1613u},    // base 13
        {14, 2147483647, 0x3EEEFABFu},  // 2^31 in base 47
        {0, 2147483647, 0x2F800000u},   // 2^31 in base 2 is 2^-32
        // All digits 2 in base 3: the exact value 1 - 3^-19 rounds to 1.0 in single precision.
        {1, 1162261465, 0x3F800000u},
    };
    for (const Case& c : cases) {
        HaltonSequence halton;
        halton.setDimension(c.dimension);
        halton.setIndex(c.index);
        EXPECT_EQ(c.bits, std::bit_cast<std::uint32_t>(halton.get()))
            << "dimension " << c.dimension << " index " << c.index;
    }
}

TEST(HaltonSequence, NegativeIndexActsAsZero) {
    HaltonSequence halton;
    halton.setDimension(2);
    halton.setIndex(40);
    halton.setIndex(-7);
    EXPECT_EQ(0, halton.getIndex());
    EXPECT_EQ(1.0f / 5.0f, halton.get());
    halton.next();
    EXPECT_EQ(1, halton.getIndex());
}

TEST(HaltonSequence, NextEqualsSettingTheFollowingIndex) {
    for (const std::int32_t dimension : {0, 1, 6, 14}) {
        HaltonSequence stepped;
        stepped.setDimension(dimension);
        for (std::int32_t index = 1; index <= 5000; ++index) {
            stepped.next();
            HaltonSequence set;
            set.setDimension(dimension);
            set.setIndex(index);
            ASSERT_TRUE(stepped == set) << "dimension " << dimension << " index " << index;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(set.get()),
                      std::bit_cast<std::uint32_t>(stepped.get()));
        }
    }
}

TEST(HaltonSequence, RestartsAtZeroAfterTheLargestIndex) {
    HaltonSequence halton;
    halton.setDimension(3);
    halton.setIndex(2147483647);
    halton.next();
    EXPECT_EQ(0, halton.getIndex());
    EXPECT_EQ(1.0f / 7.0f, halton.get());
}

TEST(HaltonSequence, FirstBasePowerPointsFillEveryCellOnce) {
    // Indices 0 .. b^k - 2 are the radical inverses of 1 .. b^k - 1: with the origin they are
    // the b^k multiples of b^-k, so every cell [j b^-k, (j + 1) b^-k) but the first holds one.
    // The cell is found with a tolerance of a quarter cell, far above the float error.
    for (const std::int32_t dimension : {0, 1, 2, 3, 4, 14}) {
        HaltonSequence halton;
        halton.setDimension(dimension);
        const int base = halton.getBase();
        int cellCount = 1;
        while (cellCount * base <= 5000) {
            cellCount *= base;
        }
        std::vector<int> counts(static_cast<std::size_t>(cellCount), 0);
        for (int index = 0; index < cellCount - 1; ++index) {
            const double scaled = static_cast<double>(halton.get()) * cellCount;
            const int cell = static_cast<int>(scaled + 0.25);
            ASSERT_NEAR(scaled, cell, 0.25) << "base " << base << " index " << index;
            ++counts[static_cast<std::size_t>(cell)];
            halton.next();
        }
        EXPECT_EQ(0, counts[0]) << "base " << base;
        for (int cell = 1; cell < cellCount; ++cell) {
            EXPECT_EQ(1, counts[static_cast<std::size_t>(cell)])
                << "base " << base << " cell " << cell;
        }
    }
}

}  // namespace
}  // namespace lumicorder2::transport
