/*
 * Tests a generator whose state is idum, iy and a 32-entry table. Constructing or seeding already
 * makes the first draw; getInteger, getFloat and get then read the current one as often as wanted,
 * and next moves on. The tests compare streams with reference integers, check how an integer
 * becomes a float, and save and restore the state in byte and XML form. Reading is all or nothing:
 * a refused or cut-off document must leave the generator as it was.
 */
#include "transport/RandomGood.hpp"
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

namespace lumicorder2::transport {
namespace {

// Expected integers come from a separate implementation of ran1 (Numerical Recipes in C, 2nd
// edition, section 7.1) seeded with idum = -(seed + 1); comparisons are exact.

TEST(RandomGood, SeedZeroStartsTheRan1StreamOfMinusOne) {
    RandomGood random(0);
    EXPECT_EQ(893351816, random.getInteger());
    // 893351816 * 2^-31 = 0.4159993566..., which rounds to the float printed 0.41599935.
    EXPECT_EQ(0.41599935f, random.getFloat());
    EXPECT_EQ(0.41599935f, random.get());
    random.next();
    EXPECT_EQ(197493099, random.getInteger());
    random.next();
    EXPECT_EQ(1624379149, random.getInteger());
    random.next();
    EXPECT_EQ(1137522503, random.getInteger());
}

TEST(RandomGood, StreamsMatchRan1AfterTenThousandDraws) {
    struct Case {
        std::int32_t seed;
        std::int32_t first;
        std::int32_t tenThousandth;
    };

    constexpr Case cases[] = {{0, 893351816, 1491066076},
                              {1, 735081007, 1086120474},
                              {12345, 1667371198, 1184948256},
                              {-5, 948652799, 1932001783}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        RandomGood random(c.seed);
        EXPECT_EQ(c.first, random.getInteger());
        // Counts from 1 because construction made the first draw, so 9999 steps lead to the
        // ten-thousandth.
        for (int i = 1; i < 10000; ++i) {
            random.next();
        }
        EXPECT_EQ(c.tenThousandth, random.getInteger());
    }
}

TEST(RandomGood, SeedsThatStartTheStateAtOneGiveOneStream) {
    // (seed + 1) modulo 2^31 is 1 for 0 and -2147483648 and 0 for -1 and 2147483647; -2 and
    // 2147483646 give 2^31 - 1, which is 0 modulo the generator's modulus.
    constexpr std::int32_t seeds[] = {-1, 2147483647, -2147483647 - 1, -2, 2147483646};
    RandomGood reference(0);
    for (const std::int32_t seed : seeds) {
        SCOPED_TRACE(seed);
        RandomGood random(seed);
        RandomGood expected = reference;
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(expected.getInteger(), random.getInteger()) << "draw " << i;
            expected.next();
            random.next();
        }
        EXPECT_TRUE(random == expected);
    }
}

TEST(RandomGood, IntegersStayInsideTheStateRangeAndFloatsInsideTheUnitInterval) {
    RandomGood random(-5);
    for (int i = 0; i < 100000; ++i) {
        ASSERT_GE(random.getInteger(), 1);
        ASSERT_LE(random.getInteger(), 2147483646);
        ASSERT_GT(random.getFloat(), 0.0f);
        // 1 is allowed: the largest integers lie so close to 2^31 that the nearest float to their
        // quotient is 1. The smallest integer, 1, gives 2^-31, so 0 is out of reach.
        ASSERT_LE(random.getFloat(), 1.0f);
        random.next();
    }
}

TEST(RandomGood, FloatIsTheIntegerTimesTwoToTheMinus31RoundedOnce) {
    RandomGood random(77);
    for (int i = 0; i < 1000; ++i) {
        // The scale is 2^-31 exactly, not 1 / (2^31 - 1): the float is the correctly rounded
        // quotient by 2^31.
        const double exact = static_cast<double>(random.getInteger()) / 2147483648.0;
        ASSERT_EQ(static_cast<float>(exact), random.getFloat());
        random.next();
    }
}

TEST(RandomGood, SeedRestartsTheStreamWhateverCameBefore) {
    RandomGood random(12345);
    for (int i = 0; i < 57; ++i) {
        random.next();
    }
    random.seed(1);
    EXPECT_TRUE(random == RandomGood(1));
    // Shows that the comparison can tell streams apart; without it, the line above could hold for
    // an operator that answers true to anything.
    EXPECT_FALSE(random == RandomGood(2));
}

TEST(RandomGood, CopiesContinueIndependently) {
    RandomGood original(29);
    original.next();
    // One copy is constructed and the other assigned over a different seed. The copy runs ahead
    // while the original rests, so shared state would put the three out of step at the end.
    RandomGood copy = original;
    for (int i = 0; i < 100; ++i) {
        copy.next();
    }
    RandomGood assigned(3);
    assigned = original;
    for (int i = 0; i < 100; ++i) {
        original.next();
        assigned.next();
    }
    EXPECT_TRUE(original == copy);
    EXPECT_TRUE(assigned == copy);
}

TEST(RandomGood, DrawsThroughTheSequenceInterface) {
    RandomGood random(41);
    const RandomGood expected = random;
    // The calls go through the base class reference, so they reach RandomGood only if get and next
    // are overridden; the object behind it must move just as one stepped directly.
    Sequence& sequence = random;
    EXPECT_EQ(expected.getFloat(), sequence.get());
    sequence.next();
    RandomGood stepped = expected;
    stepped.next();
    EXPECT_TRUE(random == stepped);
}

// A state document with the given values of idum, iy and the 32 table entries; a value of
// nullptr writes that item as an empty element.
std::string xmlDocument(const char* const (&values)[34]) {
    // The root carries the name korvane::utility::RandomGood, as the writer's output does,
    // although the class tested here lives in lumicorder2::transport and its exceptions name it
    // so.
    std::string text =
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
        "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' 'exact class match "
        "required'?>\n\n"
        "<korvane__utility__RandomGood type='korvane::utility::RandomGood'>";
    for (int i = 0; i < 34; ++i) {
        // The table entries share one name, so position alone tells them apart: index 2 is the
        // first iv and 33 the last.
        const char* name = i == 0 ? "idum" : (i == 1 ? "iy" : "iv");
        text.append("\n\t<").append(name).append(" type='dwordsigned'");
        if (values[i] == nullptr) {
            text.append("/>");
        } else {
            text.append(">").append(values[i]).append("</").append(name).append(">");
        }
    }
    return text + "\n</korvane__utility__RandomGood>\n";
}

void readXml(const std::string& document, RandomGood& random) {
    // The name random.xml turns up again at the end of the messages that the rejection test
    // expects.
    std::istringstream stream(document);
    korvane::utility::readObject<korvane::utility::XmlSerializerIn>(stream, "random.xml", random);
}

TEST(RandomGood, WritesIdumIyAndTheTableInOrder) {
    RandomGood random(0);
    std::ostringstream xml;
    korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(xml, random);
    std::string expected = "<korvane__utility__RandomGood type='korvane::utility::RandomGood'>";
    // The state after seeding with 0 and one draw, from the reference implementation.
    expected += "\n\t<idum type='dwordsigned'>530511967</idum>";
    expected += "\n\t<iy type='dwordsigned'>893351816</iy>";
    EXPECT_NE(std::string::npos, xml.str().find(expected)) << xml.str();
    std::size_t tableEntries = 0;
    for (std::size_t at = xml.str().find("<iv type='dwordsigned'>"); at != std::string::npos;
         at = xml.str().find("<iv type='dwordsigned'>", at + 1)) {
        ++tableEntries;
    }
    EXPECT_EQ(32u, tableEntries);

    // Byte form: the 34 values follow the header as big-endian 32-bit integers.
    std::ostringstream bytes;
    korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(bytes, random);
    const std::string data = bytes.str();
    ASSERT_GE(data.size(), 34u * 4u);
    // Counting back from the end finds the values without knowing how long the header is: 34 × 4 =
    // 136 bytes.
    const std::string values = data.substr(data.size() - 34u * 4u);
    EXPECT_EQ(std::string("\x1F\x9E\xF8\x5F", 4), values.substr(0, 4));  // 530511967
    EXPECT_EQ(std::string("\x35\x3F\x77\x88", 4), values.substr(4, 4));  // 893351816
    // The header itself fills a multiple of four bytes, so the integers start on a four-byte
    // boundary.
    EXPECT_EQ(0u, (data.size() - 34u * 4u) % 4u);
}

TEST(RandomGood, ByteRoundTripResumesBitExactly) {
    for (const std::int32_t seed : {0, 29, 7347207, 470221248}) {
        SCOPED_TRACE(seed);
        RandomGood original(seed);
        // The remainder varies where the state is saved: 0, 29, 63 and 93 draws after seeding for
        // the four seeds.
        for (int i = 0; i < seed % 101; ++i) {
            original.next();
        }
        std::stringstream stream;
        korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(stream, original);
        // Another seed gives different contents to start from, so an item that reading passed over
        // would show.
        RandomGood restored(12345);
        korvane::utility::readObject<korvane::utility::ByteSerializerIn>(stream, "random.lx",
                                                                         restored);
        EXPECT_TRUE(restored == original);
        for (int i = 0; i < 1000; ++i) {
            original.next();
            restored.next();
            ASSERT_EQ(original.getInteger(), restored.getInteger()) << "draw " << i;
        }
    }
}

TEST(RandomGood, XmlRoundTripResumesBitExactly) {
    RandomGood original(58777656);
    original.next();
    std::stringstream stream;
    korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(stream, original);
    RandomGood restored(3);
    korvane::utility::readObject<korvane::utility::XmlSerializerIn>(stream, "random.xml", restored);
    EXPECT_TRUE(restored == original);
}

TEST(RandomGood, FloatReachesOneFromTheLargestIntegers) {
    // Floats next to 2^31 are 128 apart: 2147483584 is the midpoint between 2^31 - 128 and
    // 2^31 and rounds to even, which is 2^31.
    struct Case {
        const char* iy;
        std::uint32_t bits;
    };

    // 2147483583 is just below that midpoint, so it rounds down to 2^31 − 128, and the quotient 1
    // − 2^-24 is the largest float below 1, 0x3F7FFFFF. The integer 1 gives 2^-31, which is
    // 0x30000000.
    constexpr Case cases[] = {{"2147483646", 0x3F800000u},
                              {"2147483584", 0x3F800000u},
                              {"2147483583", 0x3F7FFFFFu},
                              {"1", 0x30000000u}};
    for (const Case& c : cases) {
        const char* values[34];
        for (const char*& value : values) {
            // 1 is the smallest value the reader accepts; the table does not matter here, since
            // the float is made from iy.
            value = "1";
        }
        values[1] = c.iy;
        RandomGood random(0);
        readXml(xmlDocument(values), random);
        EXPECT_EQ(c.bits, std::bit_cast<std::uint32_t>(random.getFloat())) << "iy " << c.iy;
    }
}

TEST(RandomGood, ReadingRejectsValuesNoStateHolds) {
    struct Case {
        int item;
        const char* value;  // nullptr: the item is present but empty
        const char* message;
    };

    // The values 0 and 2147483647 lie one step outside the range on either side. Item 33 is the
    // last in the document, so its case shows that the 33 good values before it have not been
    // taken over.
    constexpr Case cases[] = {
        {0, "0", "random generator item not within 1..2147483646: idum\n(file: random.xml)"},
        {0, "2147483647",
         "random generator item not within 1..2147483646: idum\n(file: random.xml)"},
        {1, "-1", "random generator item not within 1..2147483646: iy\n(file: random.xml)"},
        {1, "-2147483648",
         "random generator item not within 1..2147483646: iy\n(file: random.xml)"},
        {33, "0", "random generator item not within 1..2147483646: iv\n(file: random.xml)"},
        {0, nullptr, "random generator item without value: idum\n(file: random.xml)"},
        {1, nullptr, "random generator item without value: iy\n(file: random.xml)"},
        {20, nullptr, "random generator item without value: iv\n(file: random.xml)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const char* values[34];
        for (const char*& value : values) {
            value = "1000";
        }
        values[c.item] = c.value;
        RandomGood random(5);
        // One step past seeding, so that a failed read that reseeded the generator would not go
        // unnoticed.
        random.next();
        const RandomGood before = random;
        try {
            readXml(xmlDocument(values), random);
            ADD_FAILURE() << "no exception";
        } catch (const korvane::utility::Exception& exception) {
            EXPECT_STREQ(c.message, exception.getMessage());
            EXPECT_STREQ("lumicorder2::transport::RandomGood", exception.getClassName());
            EXPECT_STREQ("read", exception.getMethodName());
        }
        EXPECT_TRUE(random == before);
    }
}

TEST(RandomGood, TruncatedStateFileLeavesTheGeneratorAsItWas) {
    RandomGood original(11);
    std::ostringstream out;
    korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(out, original);
    // The values end the stream, so dropping 6 bytes loses the last table entry and half of the
    // one before.
    std::istringstream in(out.str().substr(0, out.str().size() - 6));
    RandomGood random(19);
    const RandomGood before = random;
    EXPECT_THROW(
        korvane::utility::readObject<korvane::utility::ByteSerializerIn>(in, "random.lx", random),
        korvane::utility::Exception);
    EXPECT_TRUE(random == before);
}

}  // namespace
}  // namespace lumicorder2::transport
