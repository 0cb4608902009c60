/*
 * Checks the binary format that ByteSerializerOut writes and ByteSerializerIn reads. A file is a
 * header of three text lines (format version, class name, description), zero bytes up to a
 * multiple of four, then the values in big-endian order without names or type marks. Since nothing
 * in the values tells them apart, reading must ask for the same types in the same order as writing
 * did. The writing tests compare exact bytes; the reading tests cover round trips, hand-made
 * bytes, foreign headers and files that end too early.
 */
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerTestObjects.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::utility {
namespace {

using test::SerializerCounter;
using test::SerializerInner;
using test::SerializerOuter;

using Bytes = std::vector<std::uint8_t>;

// Turns text into numbers so that a failed comparison prints byte values and zero bytes stay
// visible.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Collects what the callback writes through a bare serializer. No object is involved, so there is
// no header and the result is just the encoded values.
template <typename Write>
Bytes writtenBy(Write write) {
    std::ostringstream stream;
    {
        // The inner scope ends the serializer's life before the stream is read, so output made on
        // its destruction would be included.
        ByteSerializerOut out(stream);
        write(out);
    }
    return bytesOf(stream.str());
}

// Gives the complete file of an object: header, padding and values.
template <typename Object>
std::string writeBytes(const Object& object) {
    std::ostringstream stream;
    writeObject<ByteSerializerOut>(stream, object);
    return stream.str();
}

template <typename Object>
void readBytes(const std::string& file, Object& object) {
    std::istringstream stream(file);
    // The name "object.lx" opens no file; it only labels the stream, and the error tests expect it
    // in their messages.
    readObject<ByteSerializerIn>(stream, "object.lx", object);
}

/// A counter whose class name and description are chosen by the test.
class NamedCounter {
public:
    std::string className;
    std::string description;
    int frames = 0;

    // The pointer stays valid only until className is changed or the counter is destroyed.
    const char* getClassName() const { return className.c_str(); }

    const char* getClassDescription() const { return description.c_str(); }

    void write(SerializerOut& out) const { writeItem(out, "frames", frames); }

    void read(SerializerIn& in) { readItem(in, "frames", frames); }
};

/// A sequence of counters.
class CounterList {
public:
    std::vector<SerializerCounter> counters;

    const char* getClassName() const { return "korvane::test::CounterList"; }

    const char* getClassDescription() const { return "counters"; }

    void write(SerializerOut& out) const {
        // Writes the number of counters first and then calls the function once per counter. The
        // elements go through write() directly, not writeObject, so they carry no header of their
        // own.
        writeSequence(out, "counters", counters,
                      [](SerializerOut& elementOut, const SerializerCounter& counter) {
                          counter.write(elementOut);
                      });
    }

    void read(SerializerIn& in) {
        // Drops the old counters first; readSequence only reports elements that are in the file,
        // so old ones would otherwise stay in front of them.
        counters.clear();
        // The function is called once per element, so a new counter is added each time and then
        // filled in place. The unnamed bool is not needed here.
        readSequence(in, "counters", [this](SerializerIn& elementIn, bool) {
            counters.emplace_back();
            counters.back().read(elementIn);
        });
    }
};

// The header of CounterList: 40 + 27 + 9 = 76 bytes, a multiple of 4.
const std::string counterListHeader =
    "korvane:utility:ByteSerializer version1\nkorvane::test::CounterList\ncounters\n";

TEST(ByteSerializerOut, ValuesAreBigEndian) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*write)(SerializerOut& out);
        Bytes bytes;
    };

    // Sizes in the file are fixed, whatever the platform uses: long takes 4 bytes, short 2, bool
    // and char 1, and double is narrowed to a 4-byte float. So 1.0 gives the same 3F 80 00 00 as
    // 1.0f. Strings are a 4-byte length followed by the characters without a closing zero: "ab"
    // becomes 00 00 00 02 61 62. A null C string is written as length 0.
    const Case cases[] = {
        {"intOne", [](SerializerOut& out) { out << 1; }, {0x00, 0x00, 0x00, 0x01}},
        {"intMinusOne", [](SerializerOut& out) { out << -1; }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"floatOne", [](SerializerOut& out) { out << 1.0f; }, {0x3F, 0x80, 0x00, 0x00}},
        {"floatNegativeZero", [](SerializerOut& out) { out << -0.0f; }, {0x80, 0x00, 0x00, 0x00}},
        {"doubleAsFloat", [](SerializerOut& out) { out << 1.0; }, {0x3F, 0x80, 0x00, 0x00}},
        {"shortMinusTwo", [](SerializerOut& out) { out << static_cast<short>(-2); }, {0xFF, 0xFE}},
        {"unsignedShort",
         [](SerializerOut& out) { out << static_cast<unsigned short>(0x1234); },
         {0x12, 0x34}},
        {"longMinusTwo", [](SerializerOut& out) { out << -2L; }, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"unsignedLong", [](SerializerOut& out) { out << 0x01020304UL; }, {0x01, 0x02, 0x03, 0x04}},
        {"boolTrue", [](SerializerOut& out) { out << true; }, {0x01}},
        {"boolFalse", [](SerializerOut& out) { out << false; }, {0x00}},
        {"byteMinusOne", [](SerializerOut& out) { out << static_cast<signed char>(-1); }, {0xFF}},
        {"char", [](SerializerOut& out) { out << 'A'; }, {0x41}},
        {"string",
         [](SerializerOut& out) { out << std::string("ab"); },
         {0x00, 0x00, 0x00, 0x02, 0x61, 0x62}},
        {"cString",
         [](SerializerOut& out) { out << "xyz"; },
         {0x00, 0x00, 0x00, 0x03, 0x78, 0x79, 0x7A}},
        {"nullCStringIsEmpty",
         [](SerializerOut& out) { out << static_cast<const char*>(nullptr); },
         {0x00, 0x00, 0x00, 0x00}},
        {"nullPointer",
         [](SerializerOut& out) { out << static_cast<const void*>(nullptr); },
         {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(entry.bytes, writtenBy([&](ByteSerializerOut& out) { entry.write(out); }))
            << entry.name;
    }
}

TEST(ByteSerializerOut, HeaderIsPaddedToAMultipleOfFour) {
    // Header line 1 is 40 bytes; the class name takes 37 with its line feed.
    struct Case {
        std::size_t descriptionLength;
        std::size_t valuesStart;
    };

    // The header takes 78 bytes plus the description. With 95 that is 173, so 3 zeros lead to 176;
    // with 98 it is exactly 176 and nothing is added; with 99 it is 177 and the values move on to
    // 180.
    const Case cases[] = {{95, 176}, {96, 176}, {97, 176}, {98, 176}, {99, 180}};
    for (const Case& entry : cases) {
        NamedCounter counter;
        counter.className = "lumicorder2::control::RenderingState";
        counter.description = std::string(entry.descriptionLength, 'd');
        counter.frames = 5;
        const std::string file = writeBytes(counter);
        // The last 1 is the line feed after the description.
        const std::size_t headerLength = 40 + 37 + entry.descriptionLength + 1;
        // The 4 bytes after the padding are the only value of the object, the int frames.
        ASSERT_EQ(entry.valuesStart + 4, file.size()) << entry.descriptionLength;
        EXPECT_EQ(std::string(entry.valuesStart - headerLength, '\0'),
                  file.substr(headerLength, entry.valuesStart - headerLength));
        // The length is given explicitly because the literal contains zero bytes, at which a
        // string built from the bare literal would end.
        EXPECT_EQ(bytesOf(std::string("\0\0\0\x05", 4)), bytesOf(file.substr(entry.valuesStart)));
    }
}

TEST(ByteSerializerOut, PaddingCountsFromTheStartOfTheHeader) {
    NamedCounter counter;
    counter.className = "k";
    counter.description = "two\nlines";
    counter.frames = 1;
    std::ostringstream stream;
    // Puts the header at offset 3, so it ends at offset 55. Padding counted from the start of the
    // stream would add one zero here; counted from the start of the header it adds none.
    stream << "abc";
    writeObject<ByteSerializerOut>(stream, counter);
    // 40 + 2 + 10 = 52 header bytes: no padding after the prefix, and the line feed of the
    // description is written as a space.
    EXPECT_EQ(
        "abckorvane:utility:ByteSerializer version1\nk\ntwo lines\n" + std::string("\0\0\0\x01", 4),
        stream.str());
}

TEST(ByteSerializerOut, SequenceStartsWithItsElementCount) {
    CounterList list;
    list.counters.resize(2);
    list.counters[0].frames = 5;
    list.counters[1].frames = 6;
    // The 12 bytes are the count 2 and the frames 5 and 6, each as a 4-byte int. The header is
    // already a multiple of 4 long, so no padding stands between.
    EXPECT_EQ(counterListHeader + std::string("\0\0\0\x02\0\0\0\x05\0\0\0\x06", 12),
              writeBytes(list));
}

TEST(ByteSerializerIn, ReadsBackWhatWasWritten) {
    SerializerOuter full;
    // The explicit length of 16 keeps the zero inside the title: strings are stored by length, so
    // a zero must not end them. The last two bytes are one UTF-8 character.
    full.title = std::string("with\0zero and \xC3\xA4", 16);
    // The smallest int has to be computed, because 2147483648 without its sign does not fit in an
    // int. The values of code and small are the smallest of their types too.
    full.inner.frames = -2147483647 - 1;
    full.inner.scale = 3.14159274f;
    full.inner.isOn = true;
    full.inner.label = "]]>";
    full.inner.code = -32768;
    full.inner.small = -128;
    full.list.resize(3);
    full.list[1].scale = -1.0e-30f;
    // Longer than 65535, so a length cut to two bytes would not survive the round trip.
    full.list[2].label = std::string(70000, 'x');
    const SerializerOuter empty;
    const SerializerOuter* const cases[] = {&empty, &full};
    for (const SerializerOuter* original : cases) {
        SerializerOuter read;
        // Starts with one element in the target, which reading must replace: for the empty
        // original the list has to end up empty again.
        read.list.resize(1);
        readBytes(writeBytes(*original), read);
        EXPECT_TRUE(*original == read);
    }
}

TEST(ByteSerializerIn, DecodesBigEndianValues) {
    // In reading order: 02 for the bool, FF FF FF FE for the long and again for the unsigned long,
    // 3D CC CC CD for the double, FF FE for the short and again for the unsigned short, and 80 for
    // the byte. Equal bytes give -2 or 4294967294, and -2 or 65534, depending only on the type
    // asked for.
    std::istringstream stream(textOf({0x02, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0x3D,
                                      0xCC, 0xCC, 0xCD, 0xFF, 0xFE, 0xFF, 0xFE, 0x80}));
    ByteSerializerIn in(stream, "values.lx");
    bool isOn = false;
    long signedLong = 0;
    unsigned long unsignedLong = 0;
    double widened = 0.0;
    short signedShort = 0;
    unsigned short unsignedShort = 0;
    signed char byte = 0;
    in >> isOn >> signedLong >> unsignedLong >> widened >> signedShort >> unsignedShort >> byte;
    // The byte was 2: other values than 1 count as true as well.
    EXPECT_TRUE(isOn);
    EXPECT_EQ(-2L, signedLong);
    EXPECT_EQ(4294967294UL, unsignedLong);
    // The file holds only a float, so the result is 0.1f widened, which differs from the double
    // 0.1.
    EXPECT_EQ(static_cast<double>(0.1f), widened);
    EXPECT_EQ(-2, signedShort);
    EXPECT_EQ(65534, unsignedShort);
    EXPECT_EQ(-128, byte);
}

TEST(ByteSerializerIn, CStringLongerThanTheBufferIsSkipped) {
    std::istringstream stream(textOf({0x00, 0x00, 0x00, 0x05, 'a', 'b', 'c', 'd', 'e', 0x00, 0x00,
                                      0x00, 0x02, 'f', 'g', 0x00, 0x00, 0x00, 0x07}));
    ByteSerializerIn in(stream, "strings.lx");
    // The casts below drop the array sizes, so the text already in a buffer, up to its zero, marks
    // the room it has: two dots leave room for two characters. The buffers must therefore be
    // filled before reading.
    char small[3] = {'.', '.', '\0'};
    char large[6] = {'.', '.', '.', '.', '.', '\0'};
    int next = 0;
    in >> static_cast<char*>(small) >> static_cast<char*>(large) >> next;
    // Of "abcde" only "ab" fits. The other three characters must still be consumed, or the next
    // length would be read from the middle of the text; next being 7 confirms the position.
    EXPECT_STREQ("ab", small);
    EXPECT_STREQ("fg", large);
    EXPECT_EQ(7, next);
}

TEST(ByteSerializerIn, NegativeElementCountReadsNoElements) {
    CounterList list;
    list.counters.resize(1);
    // FF FF FF FF is a count of -1, which is treated like 0. The counter added above is gone
    // because CounterList clears itself before reading.
    readBytes(counterListHeader + std::string("\xFF\xFF\xFF\xFF", 4), list);
    EXPECT_TRUE(list.counters.empty());
}

TEST(ByteSerializerIn, RejectsAForeignHeader) {
    struct Case {
        const char* name;
        std::string header;
        const char* message;
    };

    const std::string version = "korvane:utility:ByteSerializer version1\n";
    // Both lines must match as a whole: "version10", "SerializerCount" and "SerializerCounters"
    // each share a long prefix with the right text and are still refused. The version is checked
    // before the class name, so a wrong first line gives the version error whatever follows.
    const Case cases[] = {
        {"emptyFirstLine", "\nkorvane::test::SerializerCounter\na counter\n\0\0\0\0",
         "byte serialization version not supported"},
        {"otherVersion", "korvane:utility:ByteSerializer version2\n",
         "byte serialization version not supported"},
        {"longerFirstLine", "korvane:utility:ByteSerializer version10\n",
         "byte serialization version not supported"},
        {"shorterFirstLine", "korvane:utility:ByteSerializer\n",
         "byte serialization version not supported"},
        {"otherClass", version + "korvane::test::SerializerOuter\n",
         "byte file doesnt match object type"},
        {"classPrefix", version + "korvane::test::SerializerCount\n",
         "byte file doesnt match object type"},
        {"longerClass", version + "korvane::test::SerializerCounters\n",
         "byte file doesnt match object type"},
        {"emptyClass", version + "\n", "byte file doesnt match object type"},
    };
    for (const Case& entry : cases) {
        SerializerCounter counter;
        try {
            // The 64 zero bytes give the reader something to go on with, so that the error comes
            // from the comparison and not from a stream that ended.
            readBytes(entry.header + std::string(64, '\0'), counter);
            ADD_FAILURE() << entry.name << ": no error";
        } catch (const Exception& exception) {
            EXPECT_EQ(std::string(entry.message) + "\n(file: object.lx)", exception.getMessage())
                << entry.name;
            EXPECT_STREQ("korvane::utility::ByteSerializerIn", exception.getClassName())
                << entry.name;
            EXPECT_STREQ("readHeader", exception.getMethodName()) << entry.name;
        }
    }
}

TEST(ByteSerializerIn, TruncatedFileIsAStreamFailure) {
    SerializerOuter outer;
    outer.title = "title";
    outer.list.resize(2);
    const std::string file = writeBytes(outer);
    // Cuts the file at each possible length, in the header, the padding and the values. Length 0
    // is an empty file; the full length is left out because it reads without error.
    for (std::size_t length = 0; length < file.size(); ++length) {
        SerializerOuter read;
        try {
            readBytes(file.substr(0, length), read);
            ADD_FAILURE() << length << ": no error";
        } catch (const Exception& exception) {
            // Searching backwards from position 0 can match only at the start, so this checks a
            // prefix. The rest of the message names the stream bits that are set and is left open.
            EXPECT_EQ(0, std::string(exception.getMessage())
                             .rfind("serialization stream failure - iostream object has ", 0))
                << length << ": " << exception.getMessage();
            // The failure is reported under the base class, unlike the header errors, which name
            // ByteSerializerIn.
            EXPECT_STREQ("korvane::utility::SerializerIn", exception.getClassName()) << length;
        }
    }
}

TEST(ByteSerializerIn, HostileStringLengthEndsAtTheEndOfTheFile) {
    // A claimed length of 4 GiB with 10 characters present: the read fails at the end of the
    // file instead of reserving the claimed length.
    SerializerOuter read;
    const std::string header =
        "korvane:utility:ByteSerializer version1\nkorvane::test::SerializerOuter\n"
        "an outer -- test object\n";
    // The outer remainder turns a padding of 4 into 0. This header has 95 bytes, so 95 mod 4 = 3
    // and one zero is added. The four bytes after it are the claimed length, 4294967280.
    const std::string file = header + std::string((4 - header.size() % 4) % 4, '\0') +
                             std::string("\xFF\xFF\xFF\xF0", 4) + "0123456789";
    try {
        readBytes(file, read);
        ADD_FAILURE() << "no error";
    } catch (const Exception& exception) {
        EXPECT_STREQ(
            "serialization stream failure - iostream object has failbit set\n(file: object.lx)",
            exception.getMessage());
    }
}

}  // namespace
}  // namespace korvane::utility
