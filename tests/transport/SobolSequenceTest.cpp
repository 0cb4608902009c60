/*
 * Checks a Sobol sequence's values, movement and stored form, comparing floats exactly. A table of
 * independently computed bits fixes the values; states reached by plain next() calls, often
 * through stepped(), then serve as the reference for setIndex, skip and reading. Several tests
 * concern the end of the cycle, where the index returns to 0 but the point can keep an
 * exclusive-or offset, so two sequences with equal dimension and index may still differ. The last
 * tests write and read the sequence as XML and as bytes, with xmlDocument supplying hand-made
 * input.
 */
#include "transport/SobolSequence.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::transport {
namespace {

// Expected bit patterns come from a separate implementation that builds the direction numbers
// from the primitive polynomials and initial values and forms each point from the Gray code of
// its number; the comparisons are bit-exact.

constexpr std::int32_t lastIndex = SobolSequence::indexCount - 1;  // 2^30 - 2

// Compares the float as an integer, so a difference in the last bit counts and a failed check
// prints the pattern in a form that can be held against the tables.
std::uint32_t bitsOf(const SobolSequence& sobol) {
    return std::bit_cast<std::uint32_t>(sobol.get());
}

// Gets to its state without calling setIndex or skip, which makes it an independent reference for
// both. The cost is linear in the number of steps, so it suits small indices and not those near
// the end of the cycle.
SobolSequence stepped(std::int32_t dimension, std::int32_t steps) {
    SobolSequence sobol;
    sobol.setDimension(dimension);
    for (std::int32_t i = 0; i < steps; ++i) {
        sobol.next();
    }
    return sobol;
}

TEST(SobolSequence, DimensionZeroIsTheVanDerCorputSequenceInGrayCodeOrder) {
    SobolSequence sobol;
    // Element i is the point gray(i + 1). For index 3 that is gray(4) = 6, binary 110, so the
    // second and third direction numbers combine: 0.25 + 0.125 = 0.375. These values are short
    // binary fractions, so they can be compared as floats without tolerance.
    constexpr float expected[] = {0.5f, 0.75f, 0.25f, 0.375f, 0.875f, 0.625f, 0.125f, 0.1875f};
    for (const float value : expected) {
        EXPECT_EQ(value, sobol.get()) << "index " << sobol.getIndex();
        sobol.next();
    }
}

TEST(SobolSequence, SetDimensionClampsAndStartsAtOneHalf) {
    struct Case {
        std::int32_t dimension;
        std::int32_t expected;
    };

    // 39 is the highest dimension; 40 and 45 must come down to it and negative values must go up
    // to 0. The smallest 32-bit value is written as a subtraction because 2147483648 does not fit
    // an int literal.
    constexpr Case cases[] = {{0, 0},   {1, 1},  {39, 39},         {40, 39},
                              {45, 39}, {-3, 0}, {2147483647, 39}, {-2147483647 - 1, 0}};
    for (const Case& c : cases) {
        // Starts away from dimension 0 and index 0, so the checks below fail if setDimension
        // leaves the old index or point in place.
        SobolSequence sobol = stepped(7, 12);
        sobol.setDimension(c.dimension);
        EXPECT_EQ(c.expected, sobol.getDimension()) << "dimension " << c.dimension;
        EXPECT_EQ(0, sobol.getIndex()) << "dimension " << c.dimension;
        EXPECT_EQ(0.5f, sobol.get()) << "dimension " << c.dimension;
        // Compares the whole object as well as the getters: a clamped dimension must give the same
        // state as asking for the clamped value directly.
        EXPECT_TRUE(sobol == stepped(c.expected, 0)) << "dimension " << c.dimension;
    }
}

TEST(SobolSequence, ValuesMatchTheDirectionNumberRecurrenceInEveryDimension) {
    // Every dimension at five indices, from the first bits to the last index. The table was
    // generated once by an independent routine: the direction numbers from the Bratley-Fox
    // polynomials and initial values by the recurrence, element i as point gray(i + 1) (the
    // exclusive or of the direction numbers of the set bits of (i + 1) ^ ((i + 1) >> 1)),
    // times 2^-30 rounded to float.
    constexpr std::int32_t indices[] = {100, 4095, 1048579, 536870912, lastIndex};

    // The entries of bits stand in the order of indices above, one float pattern for each index.
    struct Row {
        std::int32_t dimension;
        std::uint32_t bits[5];
    };

    // Worked entry for dimension 0, index 100: the point number is 101 and gray(101) = 101 ^ 50 =
    // 87, with bits 0, 1, 2, 4 and 6 set. That gives 1/2 + 1/4 + 1/8 + 1/32 + 1/128 = 0.9140625,
    // which is 0x3F6A0000. At lastIndex the Gray code has its top bit alone, so that column shows
    // the 30th direction number of each dimension.
    constexpr Row rows[] = {
        {0, {0x3F6A0000u, 0x39C00000u, 0x3EC00030u, 0x3F000000u, 0x30800000u}},
        {1, {0x3F420000u, 0x3EF0F000u, 0x3DC003C0u, 0x3F444444u, 0x3F4CCCCDu}},
        {2, {0x3F4E0000u, 0x3EFEB000u, 0x3CEB1B00u, 0x3DE002E3u, 0x3F7400B5u}},
        {3, {0x3F7A0000u, 0x3F05B800u, 0x3F6D3C88u, 0x3F400401u, 0x3F400C01u}},
        {4, {0x3F620000u, 0x3F2A7800u, 0x3F57F1D8u, 0x3E801229u, 0x3E80063Au}},
        {5, {0x3DD00000u, 0x3F065800u, 0x3E8300B0u, 0x3F2BA490u, 0x3F19EC76u}},
        {6, {0x3F020000u, 0x3EBE5000u, 0x3ECC7210u, 0x3F33C0D0u, 0x3D8A0186u}},
        {7, {0x3E780000u, 0x3D914000u, 0x3F77E318u, 0x3EFB9E8Eu, 0x3D9BD60Eu}},
        {8, {0x3D200000u, 0x3F5B6800u, 0x3F655ED8u, 0x3E101F02u, 0x3EB82A8Du}},
        {9, {0x3E480000u, 0x3F7CB800u, 0x3EC7AEF0u, 0x3DF88635u, 0x3F4D3A4Eu}},
        {10, {0x3EF40000u, 0x3F007800u, 0x3F2E0B98u, 0x3F1AFC0Eu, 0x3F777407u}},
        {11, {0x3F160000u, 0x3DFA4000u, 0x3F477CB8u, 0x3E750026u, 0x3E938011u}},
        {12, {0x3ECC0000u, 0x3E3A2000u, 0x3F44DA98u, 0x3EA0481Cu, 0x3F301C08u}},
        {13, {0x3F1A0000u, 0x3F745800u, 0x3F352D18u, 0x3E5B0001u, 0x3F3E4001u}},
        {14, {0x3F3E0000u, 0x3CC30000u, 0x3E3642E0u, 0x3F245FE4u, 0x3F09724Cu}},
        {15, {0x3F320000u, 0x3EB07000u, 0x3EDB3550u, 0x3EE79E79u, 0x3EE88E88u}},
        {16, {0x3E9C0000u, 0x3F45D800u, 0x3D209580u, 0x3F084C84u, 0x3F0ECCECu}},
        {17, {0x3DB00000u, 0x3F67B800u, 0x3F488208u, 0x3DF398E3u, 0x3DA2E827u}},
        {18, {0x3F3E0000u, 0x3F1BB800u, 0x3ED36D90u, 0x3F68FE40u, 0x3EEA3582u}},
        {19, {0x3F720000u, 0x3F12E800u, 0x3F268398u, 0x3F340000u, 0x3E700000u}},
        {20, {0x3E280000u, 0x3ED9B000u, 0x3F348458u, 0x3EFDABE3u, 0x3F739F9Fu}},
        {21, {0x3D600000u, 0x3E566000u, 0x3E5E6A20u, 0x3E9C0800u, 0x3C430003u}},
        {22, {0x3DD00000u, 0x3F1BE800u, 0x3EF18F70u, 0x3F5DB240u, 0x3E154F00u}},
        {23, {0x3F660000u, 0x3F110800u, 0x3F152B08u, 0x3EA00800u, 0x3F1BBC00u}},
        {24, {0x3EF40000u, 0x3EE49000u, 0x3ED891F0u, 0x3F0F85E4u, 0x3F0A7D22u}},
        {25, {0x3C000000u, 0x3F21E800u, 0x3F2F9ED8u, 0x3E4D7700u, 0x3E924E80u}},
        {26, {0x3F260000u, 0x3EA0B000u, 0x3F76EF68u, 0x3F04F30Cu, 0x3DB695A0u}},
        {27, {0x3F0E0000u, 0x3E96F000u, 0x3F379A08u, 0x3F23C5CCu, 0x3F74AE14u}},
        {28, {0x3ED40000u, 0x3D158000u, 0x3F533418u, 0x3D801D46u, 0x3EE00471u}},
        {29, {0x3ED40000u, 0x3F04D800u, 0x3EBC00B0u, 0x3EEB7CB8u, 0x3F4B9694u}},
        {30, {0x3E8C0000u, 0x3F168800u, 0x3F5B0AC8u, 0x3F33FC6Eu, 0x3EF18F0Cu}},
        {31, {0x3F3E0000u, 0x3F35B800u, 0x3F403D48u, 0x3F6DC12Cu, 0x3E8E85E8u}},
        {32, {0x3ED40000u, 0x3F132800u, 0x3E0201E0u, 0x3F3811D0u, 0x3E87E440u}},
        {33, {0x3E840000u, 0x3DA0C000u, 0x3F136FF8u, 0x3E7C4765u, 0x3D1306BDu}},
        {34, {0x3E9C0000u, 0x3EBD5000u, 0x3F7C4828u, 0x3E4B0599u, 0x3E8E87F2u}},
        {35, {0x3EF40000u, 0x3EB37000u, 0x3E2A3260u, 0x3EA9E408u, 0x3E184CA1u}},
        {36, {0x3EC40000u, 0x3F7B7800u, 0x3F3199F8u, 0x3F1843C0u, 0x3D1C0CD4u}},
        {37, {0x3F1A0000u, 0x3F4CD800u, 0x3F49B858u, 0x3F7C4037u, 0x3E13036Du}},
        {38, {0x3C000000u, 0x3F2C6800u, 0x3E4DF420u, 0x3EF16BE0u, 0x3F1D3F50u}},
        {39, {0x3F3E0000u, 0x3F0F9800u, 0x3F0722D8u, 0x3CA6B822u, 0x3F3EDBC3u}},
    };
    // A change in the number of dimensions stops the build here until the table has as many rows.
    // The check counts rows; it does not see a dimension listed twice.
    static_assert(std::size(rows) == SobolSequence::dimensionCount);
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < std::size(indices); ++i) {
            // A fresh object for every entry makes setIndex start from index 0, so an error at one
            // index cannot carry over to the next.
            SobolSequence sobol;
            sobol.setDimension(row.dimension);
            sobol.setIndex(indices[i]);
            EXPECT_EQ(indices[i], sobol.getIndex());
            EXPECT_EQ(row.bits[i], bitsOf(sobol))
                << "dimension " << row.dimension << " index " << indices[i];
        }
    }
    // The second element of dimension 1 (the first that differs from dimension 0).
    SobolSequence sobol;
    sobol.setDimension(1);
    sobol.setIndex(1);
    // The pattern is 0.25, where dimension 0 has 0.75 at the same index. A sequence that ignored
    // its dimension would pass the check at index 0, since both start at 0.5, but not here.
    EXPECT_EQ(0x3E800000u, bitsOf(sobol));
}

// One object walks by next() while a new one jumps straight from index 0 to the same place. Index
// 4096 is point 4097, so the range brings in the first 13 direction numbers of each dimension.
TEST(SobolSequence, SetIndexEqualsSteppingInEveryDimension) {
    for (std::int32_t dimension = 0; dimension < SobolSequence::dimensionCount; ++dimension) {
        SobolSequence sobol;
        sobol.setDimension(dimension);
        for (std::int32_t index = 1; index <= 4096; ++index) {
            sobol.next();
            SobolSequence set;
            set.setDimension(dimension);
            set.setIndex(index);
            // An ASSERT ends the test at the first mismatch; with 40 dimensions and 4096 indices,
            // one wrong direction number could otherwise report thousands of failures.
            ASSERT_TRUE(set == sobol) << "dimension " << dimension << " index " << index;
            ASSERT_EQ(bitsOf(sobol), bitsOf(set));
        }
    }
}

TEST(SobolSequence, SetIndexMovesForwardOrRestarts) {
    struct Case {
        std::int32_t from;
        std::int32_t to;
    };

    // The pairs cover staying in place, going forward, going back to a smaller index or to 0, and
    // a negative index, which counts as 0.
    constexpr Case cases[] = {{0, 0}, {10, 10}, {10, 300}, {300, 10}, {1000, 0}, {77, -7}};
    for (const Case& c : cases) {
        SobolSequence sobol;
        sobol.setDimension(21);
        // Puts the sequence at its starting place first, so that the second call has to decide
        // between moving on and starting again.
        sobol.setIndex(c.from);
        sobol.setIndex(c.to);
        const std::int32_t expected = c.to < 0 ? 0 : c.to;
        EXPECT_TRUE(sobol == stepped(21, expected)) << c.from << " to " << c.to;
        EXPECT_EQ(expected, sobol.getIndex());
    }
}

// The last point of the cycle is v_30 by itself, since gray(2^30 - 1) has one bit set. The next
// step puts the index back to 0 but applies v_1 to that point instead of to the origin, so the
// second cycle is the first one with v_30 combined into each point.
TEST(SobolSequence, CounterWrapsAfterTheLastIndexKeepingTheLastDirectionNumber) {
    struct Case {
        std::int32_t dimension;
        std::uint32_t bits[4];  // indices 0..3 after the wrap: the fresh points xor v_30
    };

    // In dimension 1, v_30 is about 0.8, as the last column of the table above shows. The fresh
    // start 0.5 combined with it by exclusive or gives 0.3, which is 0x3E99999A, and the next
    // point, 0.25, gives 0.55, which is 0x3F0CCCCD.
    constexpr Case cases[] = {
        {0, {0x3F000000u, 0x3F400000u, 0x3E800000u, 0x3EC00000u}},  // v_30 = 1 is lost in rounding
        {1, {0x3E99999Au, 0x3F0CCCCDu, 0x3D4CCCCDu, 0x3F2CCCCDu}},
        {7, {0x3F137AC2u, 0x3EA6F584u, 0x3F537AC2u, 0x3F337AC2u}},
        {39, {0x3E7B6F0Au, 0x3F7EDBC3u, 0x3EFDB785u, 0x3DF6DE14u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dimension);
        SobolSequence sobol;
        sobol.setDimension(c.dimension);
        // Jumps close to the end and steps the rest, so the crossing itself is done by next()
        // without a billion steps before it.
        sobol.setIndex(lastIndex - 3);
        for (int i = 0; i < 3; ++i) {
            sobol.next();
        }
        EXPECT_EQ(lastIndex, sobol.getIndex());
        for (int i = 0; i < 4; ++i) {
            sobol.next();
            EXPECT_EQ(i, sobol.getIndex());
            EXPECT_EQ(c.bits[i], bitsOf(sobol)) << "index " << i;
        }
        // Setting an index beyond the wrap lands where stepping lands.
        SobolSequence set;
        set.setDimension(c.dimension);
        // Elements 0 to indexCount - 1 make up the first cycle, so this is index 3 of the second,
        // where the four steps above ended. The equality also requires the v_30 offset to be
        // there.
        set.setIndex(SobolSequence::indexCount + 3);
        EXPECT_TRUE(set == sobol);
        // Moving forward from the wrapped cycle keeps its offset, as stepping does.
        SobolSequence forward = sobol;
        forward.setIndex(40);
        SobolSequence forwardStepped = sobol;
        // Counting starts at 3 because that is the index after the wrap; 37 steps lead to 40.
        for (int i = 3; i < 40; ++i) {
            forwardStepped.next();
        }
        EXPECT_TRUE(forward == forwardStepped);
        // Setting an index below the current one restarts the fresh cycle.
        sobol.setIndex(1);
        // The sequence stood at index 3, so going to 1 is a move back. The result has to equal a
        // sequence that never wrapped, which means the offset is dropped.
        EXPECT_TRUE(sobol == stepped(c.dimension, 1));
    }
}

TEST(SobolSequence, SkipEqualsSteppingThroughTheWrap) {
    struct Case {
        std::int32_t from;
        std::int32_t count;
    };

    // A count of 0 or below must change nothing. Three steps from lastIndex - 3 end exactly on the
    // last element, ten go through the wrap to index 6, and one step from lastIndex gives index 0
    // with the offset.
    constexpr Case cases[] = {
        {0, 0},        {0, 1}, {5, 1000}, {lastIndex - 3, 3}, {77, -4}, {lastIndex - 3, 10},
        {lastIndex, 1}};
    for (const std::int32_t dimension : {0, 17, 39}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << dimension << " " << c.from << " " << c.count);
            SobolSequence stepping;
            stepping.setDimension(dimension);
            stepping.setIndex(c.from);
            // Copied before the loop, so both objects set out from the same state and differ just
            // in how they move.
            SobolSequence skipping = stepping;
            for (std::int32_t i = 0; i < c.count; ++i) {
                stepping.next();
            }
            skipping.skip(c.count);
            EXPECT_TRUE(skipping == stepping);
            EXPECT_EQ(bitsOf(stepping), bitsOf(skipping));
        }
    }
}

TEST(SobolSequence, IndicesBeyondTheWrapLandOnTheirPositionInTheCycle) {
    struct Case {
        std::int32_t index;
        std::int32_t expectedIndex;
        bool isShifted;  // an odd number of wraps leaves the point xor v_30
    };

    // One wrap leaves the offset; the second combines v_30 again and cancels it. 2 * indexCount is
    // 2^31 - 2, which still fits 32 bits, and the largest index, 2^31 - 1, lies one further on, at
    // position 1 of an unshifted cycle.
    constexpr Case cases[] = {{SobolSequence::indexCount, 0, true},
                              {SobolSequence::indexCount + 5, 5, true},
                              {2 * SobolSequence::indexCount, 0, false},
                              {2147483647, 1, false}};
    for (const Case& c : cases) {
        SobolSequence sobol;
        sobol.setDimension(39);
        sobol.setIndex(c.index);
        EXPECT_EQ(c.expectedIndex, sobol.getIndex()) << "index " << c.index;
        const SobolSequence fresh = stepped(39, c.expectedIndex);
        // Checked in both directions: after an odd number of wraps the states must differ although
        // dimension and index agree, after an even number they must be equal.
        EXPECT_EQ(!c.isShifted, sobol == fresh) << "index " << c.index;
    }
}

TEST(SobolSequence, AlignedBlocksOfTwoToTheKPointsFillEveryIntervalOnce) {
    // Points 2^k .. 2^(k+1) - 1 (indices 2^k - 1 .. 2^(k+1) - 2) hold one point per interval of
    // width 2^-k; the first 2^k - 1 elements miss only the interval at 0, which the origin
    // (point 0, never produced) fills. Points below 2^13 are multiples of 2^-30 with at most 13
    // significant bits, so the floats are exact and the intervals are found without tolerance.
    for (std::int32_t dimension = 0; dimension < SobolSequence::dimensionCount; ++dimension) {
        for (int k = 0; k <= 12; ++k) {
            const std::int32_t cellCount = std::int32_t{1} << k;
            std::vector<int> firstCounts(static_cast<std::size_t>(cellCount), 0);
            std::vector<int> blockCounts(static_cast<std::size_t>(cellCount), 0);
            SobolSequence sobol;
            sobol.setDimension(dimension);
            // For k = 2 the loop covers indices 0 to 6. In dimension 0 the first three values,
            // 0.5, 0.75 and 0.25, fall in cells 2, 3 and 1; the next four, 0.375, 0.875, 0.625 and
            // 0.125, fall in cells 1, 3, 2 and 0.
            for (std::int32_t index = 0; index <= 2 * cellCount - 2; ++index) {
                // Multiplying by a power of two changes just the exponent, so no rounding can push
                // a point over a cell border before the cast cuts off the fraction.
                const float scaled = sobol.get() * static_cast<float>(cellCount);
                const auto cell = static_cast<std::size_t>(scaled);
                // Stops the test before the counters are indexed out of range, as a value of 1.0
                // would do.
                ASSERT_LT(cell, static_cast<std::size_t>(cellCount));
                ++(index < cellCount - 1 ? firstCounts : blockCounts)[cell];
                sobol.next();
            }
            // Counts the origin, which the sequence leaves out. For k = 0 the first group has no
            // elements at all, and this is its single entry.
            ++firstCounts[0];
            for (std::int32_t cell = 0; cell < cellCount; ++cell) {
                ASSERT_EQ(1, firstCounts[static_cast<std::size_t>(cell)])
                    << "dimension " << dimension << " k " << k << " first, cell " << cell;
                ASSERT_EQ(1, blockCounts[static_cast<std::size_t>(cell)])
                    << "dimension " << dimension << " k " << k << " block, cell " << cell;
            }
        }
    }
}

// The copy moves before the original is assigned from. If the objects shared state, that step
// would show in the others and the indices would run past 10.
TEST(SobolSequence, CopiesContinueIndependently) {
    SobolSequence original = stepped(5, 9);
    SobolSequence copy = original;
    copy.next();
    // Declared first and assigned on its own line, so that the assignment operator is used and not
    // the copy constructor.
    SobolSequence assigned;
    assigned = original;
    original.next();
    assigned.next();
    EXPECT_TRUE(original == copy);
    EXPECT_TRUE(assigned == copy);
    EXPECT_EQ(10, copy.getIndex());
}

// The caller's items bring their own leading line breaks and tabs. The element and its type name
// korvane::utility::SobolSequence, the same as the writer produces in the test below, while
// exceptions thrown on reading name the class by its C++ namespace.
std::string xmlDocument(const std::string& items) {
    return "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
           "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' 'exact class match "
           "required'?>\n\n"
           "<korvane__utility__SobolSequence type='korvane::utility::SobolSequence'>" +
           items + "\n</korvane__utility__SobolSequence>\n";
}

TEST(SobolSequence, WritesDimensionThenIndex) {
    SobolSequence sobol = stepped(17, 1234);
    std::ostringstream stream;
    korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(stream, sobol);
    // Searching for both items as one string fixes their order, their indentation and that nothing
    // stands between or after them before the line break.
    EXPECT_NE(std::string::npos,
              stream.str().find("\n\t<dimension type='dwordsigned'>17</dimension>"
                                "\n\t<index type='dwordsigned'>1234</index>\n"))
        << stream.str();
    EXPECT_NE(std::string::npos,
              stream.str().find(
                  "<korvane__utility__SobolSequence type='korvane::utility::SobolSequence'>"))
        << stream.str();
    // Byte form: the two values close the file as big-endian 32-bit integers.
    std::ostringstream bytes;
    korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(bytes, sobol);
    // Guards the substr calls below, where size() - 8 would wrap round to a huge position for a
    // shorter text.
    ASSERT_GE(bytes.str().size(), 8u);
    // The length is passed because the text contains zero bytes, which would otherwise end it at
    // once. 17 is 0x11 and 1234 is 0x04D2.
    EXPECT_EQ(std::string("\0\0\0\x11\0\0\x04\xD2", 8), bytes.str().substr(bytes.str().size() - 8));
}

TEST(SobolSequence, ByteRoundTripRebuildsTheSameState) {
    // These states lie in the first cycle, where dimension and index determine the point. The last
    // one sits on the final element, so the step after reading also takes both objects through the
    // wrap.
    constexpr std::int32_t cases[][2] = {{0, 0}, {3, 1}, {17, 1234}, {39, lastIndex}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        SobolSequence original;
        original.setDimension(c[0]);
        original.setIndex(c[1]);
        std::stringstream stream;
        korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(stream, original);
        // Starts in an unrelated state, so a part that reading fails to replace shows up in the
        // comparison.
        SobolSequence restored = stepped(5, 77);
        korvane::utility::readObject<korvane::utility::ByteSerializerIn>(stream, "sobol.lx",
                                                                         restored);
        EXPECT_TRUE(restored == original);
        EXPECT_EQ(bitsOf(original), bitsOf(restored));
        original.next();
        restored.next();
        EXPECT_TRUE(restored == original);
    }
}

TEST(SobolSequence, ReadingClampsLikeSetDimensionAndSetIndex) {
    std::istringstream stream(
        xmlDocument("\n\t<dimension type='dwordsigned'>77</dimension>"
                    "\n\t<index type='dwordsigned'>-5</index>"));
    SobolSequence sobol = stepped(2, 9);
    korvane::utility::readObject<korvane::utility::XmlSerializerIn>(stream, "sobol.xml", sobol);
    // 77 comes down to dimension 39 and -5 goes up to index 0, the same limits as for the setters.
    EXPECT_TRUE(sobol == stepped(39, 0));
}

TEST(SobolSequence, ReadingRejectsAnItemWithoutValue) {
    struct Case {
        const char* items;
        const char* message;
    };

    // The two documents spell the empty element differently, without and with a space before the
    // slash. In the second one the dimension is valid and is read before the index fails.
    const Case cases[] = {
        {"\n\t<dimension type='dwordsigned'/>\n\t<index type='dwordsigned'>5</index>",
         "sobol sequence item without value: dimension\n(file: sobol.xml)"},
        {"\n\t<dimension type='dwordsigned'>4</dimension>\n\t<index type='dwordsigned' />",
         "sobol sequence item without value: index\n(file: sobol.xml)"},
    };
    for (const Case& c : cases) {
        std::istringstream stream(xmlDocument(c.items));
        SobolSequence sobol = stepped(2, 9);
        const SobolSequence before = sobol;
        try {
            korvane::utility::readObject<korvane::utility::XmlSerializerIn>(stream, "sobol.xml",
                                                                            sobol);
            ADD_FAILURE() << "no exception for " << c.items;
        } catch (const korvane::utility::Exception& exception) {
            // The second line of the message repeats the name passed to readObject, so changing
            // that name above changes the expected text.
            EXPECT_STREQ(c.message, exception.getMessage());
            EXPECT_STREQ("lumicorder2::transport::SobolSequence", exception.getClassName());
            EXPECT_STREQ("read", exception.getMethodName());
        }
        // A failed read must leave the object as it was. This matters most for the second
        // document: its dimension 4 must not be taken over when the index is missing.
        EXPECT_TRUE(sobol == before);
    }
}

}  // namespace
}  // namespace lumicorder2::transport
