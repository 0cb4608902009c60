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
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::transport {
namespace {

// Expected bit patterns come from a separate implementation that builds the direction numbers
// from the primitive polynomials and initial values and forms each point from the Gray code of
// its number; the comparisons are bit-exact.

constexpr std::int32_t lastIndex = SobolSequence::indexCount - 1;  // 2^30 - 2

std::uint32_t bitsOf(const SobolSequence& sobol) {
    return std::bit_cast<std::uint32_t>(sobol.get());
}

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

    constexpr Case cases[] = {{0, 0},   {1, 1},  {39, 39},         {40, 39},
                              {45, 39}, {-3, 0}, {2147483647, 39}, {-2147483647 - 1, 0}};
    for (const Case& c : cases) {
        SobolSequence sobol = stepped(7, 12);
        sobol.setDimension(c.dimension);
        EXPECT_EQ(c.expected, sobol.getDimension()) << "dimension " << c.dimension;
        EXPECT_EQ(0, sobol.getIndex()) << "dimension " << c.dimension;
        EXPECT_EQ(0.5f, sobol.get()) << "dimension " << c.dimension;
        EXPECT_TRUE(sobol == stepped(c.expected, 0)) << "dimension " << c.dimension;
    }
}

TEST(SobolSequence, ValuesMatchTheDirectionNumberRecurrence) {
    struct Case {
        std::int32_t dimension;
        std::int32_t index;
        std::uint32_t bits;
    };

    constexpr Case cases[] = {
        {1, 1, 0x3E800000u},          {1, 100, 0x3F420000u},        {1, 4095, 0x3EF0F000u},
        {1, 1048579, 0x3DC003C0u},    {1, 536870912, 0x3F444444u},  {1, lastIndex, 0x3F4CCCCDu},
        {2, 100, 0x3F4E0000u},        {2, 4095, 0x3EFEB000u},       {2, 1048579, 0x3CEB1B00u},
        {2, 536870912, 0x3DE002E3u},  {2, lastIndex, 0x3F7400B5u},  {13, 100, 0x3F1A0000u},
        {13, 4095, 0x3F745800u},      {13, 1048579, 0x3F352D18u},   {13, 536870912, 0x3E5B0001u},
        {13, lastIndex, 0x3F3E4001u}, {26, 100, 0x3F260000u},       {26, 4095, 0x3EA0B000u},
        {26, 1048579, 0x3F76EF68u},   {26, 536870912, 0x3F04F30Cu}, {26, lastIndex, 0x3DB695A0u},
        {37, 100, 0x3F1A0000u},       {37, 4095, 0x3F4CD800u},      {37, 1048579, 0x3F49B858u},
        {37, 536870912, 0x3F7C4037u}, {37, lastIndex, 0x3E13036Du}, {39, 100, 0x3F3E0000u},
        {39, 4095, 0x3F0F9800u},      {39, 1048579, 0x3F0722D8u},   {39, 536870912, 0x3CA6B822u},
        {39, lastIndex, 0x3F3EDBC3u}, {0, lastIndex, 0x30800000u},
    };
    for (const Case& c : cases) {
        SobolSequence sobol;
        sobol.setDimension(c.dimension);
        sobol.setIndex(c.index);
        EXPECT_EQ(c.index, sobol.getIndex());
        EXPECT_EQ(c.bits, bitsOf(sobol)) << "dimension " << c.dimension << " index " << c.index;
    }
}

TEST(SobolSequence, SetIndexEqualsSteppingInEveryDimension) {
    for (std::int32_t dimension = 0; dimension < SobolSequence::dimensionCount; ++dimension) {
        SobolSequence sobol;
        sobol.setDimension(dimension);
        for (std::int32_t index = 1; index <= 4096; ++index) {
            sobol.next();
            SobolSequence set;
            set.setDimension(dimension);
            set.setIndex(index);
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

    constexpr Case cases[] = {{0, 0}, {10, 10}, {10, 300}, {300, 10}, {1000, 0}, {77, -7}};
    for (const Case& c : cases) {
        SobolSequence sobol;
        sobol.setDimension(21);
        sobol.setIndex(c.from);
        sobol.setIndex(c.to);
        const std::int32_t expected = c.to < 0 ? 0 : c.to;
        EXPECT_TRUE(sobol == stepped(21, expected)) << c.from << " to " << c.to;
        EXPECT_EQ(expected, sobol.getIndex());
    }
}

TEST(SobolSequence, CounterWrapsAfterTheLastIndexKeepingTheLastDirectionNumber) {
    struct Case {
        std::int32_t dimension;
        std::uint32_t bits[4];  // indices 0..3 after the wrap: the fresh points xor v_30
    };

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
        set.setIndex(SobolSequence::indexCount + 3);
        EXPECT_TRUE(set == sobol);
        // Moving forward from the wrapped cycle keeps its offset, as stepping does.
        SobolSequence forward = sobol;
        forward.setIndex(40);
        SobolSequence forwardStepped = sobol;
        for (int i = 3; i < 40; ++i) {
            forwardStepped.next();
        }
        EXPECT_TRUE(forward == forwardStepped);
        // Setting an index below the current one restarts the fresh cycle.
        sobol.setIndex(1);
        EXPECT_TRUE(sobol == stepped(c.dimension, 1));
    }
}

TEST(SobolSequence, SkipEqualsSteppingThroughTheWrap) {
    struct Case {
        std::int32_t from;
        std::int32_t count;
    };

    constexpr Case cases[] = {
        {0, 0},        {0, 1}, {5, 1000}, {lastIndex - 3, 3}, {77, -4}, {lastIndex - 3, 10},
        {lastIndex, 1}};
    for (const std::int32_t dimension : {0, 17, 39}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << dimension << " " << c.from << " " << c.count);
            SobolSequence stepping;
            stepping.setDimension(dimension);
            stepping.setIndex(c.from);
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
            for (std::int32_t index = 0; index <= 2 * cellCount - 2; ++index) {
                const float scaled = sobol.get() * static_cast<float>(cellCount);
                const auto cell = static_cast<std::size_t>(scaled);
                ASSERT_LT(cell, static_cast<std::size_t>(cellCount));
                ++(index < cellCount - 1 ? firstCounts : blockCounts)[cell];
                sobol.next();
            }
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

TEST(SobolSequence, CopiesContinueIndependently) {
    SobolSequence original = stepped(5, 9);
    SobolSequence copy = original;
    copy.next();
    SobolSequence assigned;
    assigned = original;
    original.next();
    assigned.next();
    EXPECT_TRUE(original == copy);
    EXPECT_TRUE(assigned == copy);
    EXPECT_EQ(10, copy.getIndex());
}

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
    ASSERT_GE(bytes.str().size(), 8u);
    EXPECT_EQ(std::string("\0\0\0\x11\0\0\x04\xD2", 8), bytes.str().substr(bytes.str().size() - 8));
}

TEST(SobolSequence, ByteRoundTripRebuildsTheSameState) {
    constexpr std::int32_t cases[][2] = {{0, 0}, {3, 1}, {17, 1234}, {39, lastIndex}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        SobolSequence original;
        original.setDimension(c[0]);
        original.setIndex(c[1]);
        std::stringstream stream;
        korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(stream, original);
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
    EXPECT_TRUE(sobol == stepped(39, 0));
}

TEST(SobolSequence, ReadingRejectsAnItemWithoutValue) {
    struct Case {
        const char* items;
        const char* message;
    };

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
            EXPECT_STREQ(c.message, exception.getMessage());
            EXPECT_STREQ("lumicorder2::transport::SobolSequence", exception.getClassName());
            EXPECT_STREQ("read", exception.getMethodName());
        }
        EXPECT_TRUE(sobol == before);
    }
}

}  // namespace
}  // namespace lumicorder2::transport
