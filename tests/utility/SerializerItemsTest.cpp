/*
 * Checks how serializers treat the stream they are given and what text they write and read. While
 * a serializer exists it replaces the stream's exception mask, locale and format settings, and its
 * end puts them back; several tests therefore hold it in an inner block and look at the stream
 * afterwards. Stream failures must arrive as Exception with fixed message, class and method texts.
 * The remaining tests compare exact output for sequences and C strings, and read strings back into
 * buffers of limited size.
 */
#include "utility/ByteSerializerIn.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerOut.hpp"
#include "utility/SerializerTestObjects.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <ios>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace korvane::utility {
namespace {

using test::SerializerCounter;
using test::SerializerInner;

// Doubles as the mask expected on a stream while a serializer holds it and as a state with every
// failure bit set.
constexpr std::ios::iostate allFailures = std::ios::badbit | std::ios::eofbit | std::ios::failbit;

TEST(SerializerItems, StreamFailureTextFollowsTheStreamState) {
    struct Case {
        std::ios::iostate state;
        const char* message;
    };

    // When several bits are set, badbit is named before failbit and failbit before eofbit, so
    // eofbit is reported only when it stands alone.
    const Case cases[] = {
        {std::ios::badbit, "serialization stream failure - iostream object has badbit set"},
        {std::ios::failbit, "serialization stream failure - iostream object has failbit set"},
        {std::ios::eofbit, "serialization stream failure - iostream object has eofbit set"},
        {std::ios::eofbit | std::ios::failbit,
         "serialization stream failure - iostream object has failbit set"},
        {allFailures, "serialization stream failure - iostream object has badbit set"},
    };
    for (const Case& entry : cases) {
        std::stringstream stream;
        stream.setstate(entry.state);
        try {
            throwStreamFailure(stream, "korvane::utility::SerializerIn");
        } catch (const Exception& exception) {
            EXPECT_STREQ(entry.message, exception.getMessage());
            EXPECT_STREQ("korvane::utility::SerializerIn", exception.getClassName());
            EXPECT_STREQ("unknown-method", exception.getMethodName());
        }
    }
}

TEST(SerializerItems, SerializersRefuseAFailedStream) {
    for (const std::ios::iostate state : {std::ios::badbit, std::ios::failbit, std::ios::eofbit}) {
        std::stringstream stream;
        stream.setstate(state);
        try {
            XmlSerializerOut out(stream);
            ADD_FAILURE() << "no error for the writer";
        } catch (const Exception& exception) {
            EXPECT_STREQ("serialization stream failure", exception.getMessage());
            EXPECT_STREQ("korvane::utility::SerializerOut", exception.getClassName());
            EXPECT_STREQ("constructor", exception.getMethodName());
        }
        try {
            XmlSerializerIn in(stream, "file.xml");
            ADD_FAILURE() << "no error for the reader";
        } catch (const Exception& exception) {
            EXPECT_STREQ("serialization stream failure", exception.getMessage());
            EXPECT_STREQ("korvane::utility::SerializerIn", exception.getClassName());
            EXPECT_STREQ("constructor", exception.getMethodName());
        }
        // Both constructors were refused, and the stream must still have the default mask it
        // started with.
        EXPECT_EQ(std::ios::goodbit, stream.exceptions());
    }
}

TEST(SerializerItems, StreamSettingsAreRestoredAfterTheSerializer) {
    const std::locale comma(std::locale::classic(), new test::CommaNumberPunctuation);
    // Writing starts at position 0, so the output replaces these two characters.
    std::stringstream stream("<?");
    stream.exceptions(std::ios::badbit);
    stream.imbue(comma);
    stream.flags(std::ios::hex | std::ios::showpos);
    stream.precision(3);
    stream.fill('*');
    {
        XmlSerializerOut out(stream);
        EXPECT_EQ(allFailures, stream.exceptions());
        EXPECT_EQ('.', std::use_facet<std::numpunct<char>>(stream.getloc()).decimal_point());
        // Each caller setting would show if it leaked in: the locale would turn 1.5 into 1,5 and
        // the hex flag would turn 255 into ff.
        out << 1.5f << 255;
    }
    EXPECT_EQ(std::ios::badbit, stream.exceptions());
    EXPECT_EQ(',', std::use_facet<std::numpunct<char>>(stream.getloc()).decimal_point());
    EXPECT_EQ(std::ios::hex | std::ios::showpos, stream.flags());
    EXPECT_EQ(3, stream.precision());
    EXPECT_EQ('*', stream.fill());
    {
        XmlSerializerIn in(stream, "file.xml");
        EXPECT_EQ(allFailures, stream.exceptions());
        // Hex left over from the caller would make the reader take the text 10 as 16.
        EXPECT_EQ(std::ios::dec | std::ios::skipws, stream.flags());
    }
    EXPECT_EQ(std::ios::badbit, stream.exceptions());
    EXPECT_EQ(std::ios::hex | std::ios::showpos, stream.flags());
    // The values follow each other without a separator: "1.5" and then "255".
    EXPECT_EQ("1.5255", stream.str());
}

TEST(SerializerItems, MaskIsRestoredAfterAFailedRead) {
    // The earlier masks include ones that ask for an exception on the state the failed read
    // leaves: restoring them must not throw out of the destructor.
    for (const std::ios::iostate mask :
         {std::ios::goodbit, std::ios::failbit, std::ios::eofbit | std::ios::badbit}) {
        std::istringstream stream("<?xml");
        stream.exceptions(mask);
        SerializerCounter counter;
        // The text ends too early, which leaves eofbit set. Setting a mask on a stream checks its
        // current state at once and throws on a match, which inside a destructor would end the
        // program.
        EXPECT_THROW(readObject<XmlSerializerIn>(stream, "short.xml", counter), Exception);
        EXPECT_EQ(mask, stream.exceptions());
        EXPECT_TRUE(stream.eof());
    }
}

/// A stream buffer that fails in the chosen way.
class FailingBuffer : public std::streambuf {
public:
    enum class Failure { overflowFails, overflowThrows, syncFails };

    // With a put area the characters are accepted and the failure appears only on flushing.
    // Without one, the very first character already goes to overflow.
    explicit FailingBuffer(Failure failure) : failure_(failure) {
        if (failure_ == Failure::syncFails) {
            setp(storage_, storage_ + sizeof storage_);
        }
    }

protected:
    int_type overflow(int_type) override {
        // The stream catches this, sets badbit and, if its mask includes badbit, rethrows this
        // same exception rather than an ios failure. The test expects the usual Exception even so.
        if (failure_ == Failure::overflowThrows) {
            throw std::runtime_error("device gone");
        }
        // Returning eof tells the stream that the character was not taken, which makes it set
        // badbit.
        return traits_type::eof();
    }

    // A result of -1 makes a flush of the stream set badbit.
    int sync() override { return -1; }

private:
    Failure failure_;
    char storage_[4096];
};

TEST(SerializerItems, FailedWriteGivesTheBadbitText) {
    for (const FailingBuffer::Failure failure :
         {FailingBuffer::Failure::overflowFails, FailingBuffer::Failure::overflowThrows,
          FailingBuffer::Failure::syncFails}) {
        FailingBuffer buffer(failure);
        std::ostream stream(&buffer);
        SerializerInner inner;
        try {
            writeObject<XmlSerializerOut>(stream, inner);
            ADD_FAILURE() << "no error for failure " << static_cast<int>(failure);
        } catch (const Exception& exception) {
            EXPECT_STREQ("serialization stream failure - iostream object has badbit set",
                         exception.getMessage());
            EXPECT_STREQ("korvane::utility::SerializerOut", exception.getClassName());
            EXPECT_STREQ("unknown-method", exception.getMethodName());
        }
        // The mask has to be back to its default after the failed write too.
        EXPECT_EQ(std::ios::goodbit, stream.exceptions());
    }
}

TEST(SerializerItems, SequenceElementTypeNames) {
    std::vector<std::unique_ptr<SerializerCounter>> counters;
    counters.push_back(std::make_unique<SerializerCounter>());
    const std::vector<int> numbers = {4};
    std::ostringstream stream;
    {
        XmlSerializerOut out(stream);
        // The callback writes only the content of an element; the element tag and its type come
        // from writeSequence. The pointer is dereferenced here, so the sequence must not hold
        // null.
        writeSequence(out, "counters", counters,
                      [](SerializerOut& elementOut, const std::unique_ptr<SerializerCounter>& c) {
                          c->write(elementOut);
                      });
        writeSequence(out, "numbers", numbers,
                      [](SerializerOut& elementOut, int number) { elementOut << number; });
    }
    // The type attribute reads std::deque although both containers are vectors. An element carries
    // the class name of its object, or dwordsigned for an int.
    EXPECT_EQ(
        "\n<counters type='std::deque'>"
        "\n\t<element type='korvane::test::SerializerCounter'>"
        "\n\t\t<frames type='dwordsigned'>0</frames>"
        "\n\t</element>"
        "\n</counters>"
        "\n<numbers type='std::deque'>"
        "\n\t<element type='dwordsigned'>4</element>"
        "\n</numbers>",
        stream.str());
}

TEST(SerializerItems, CStringItems) {
    std::ostringstream output;
    {
        XmlSerializerOut out(output);
        writeItem(out, "literal", "abc", "a literal");
        const char* pointer = "defgh";
        writeItem(out, "pointer", pointer);
    }
    EXPECT_EQ(
        "\n<!-- a literal -->\n<literal type='characters'><![CDATA[abc]]></literal>"
        "\n<pointer type='characters'><![CDATA[defgh]]></pointer>",
        output.str());
    std::istringstream input(output.str());
    XmlSerializerIn in(input, "strings.xml");
    // The dots make a missing terminator visible: after "abc" a zero has to be written at index 3.
    char literal[8] = {'.', '.', '.', '.', '.', '.', '.', '\0'};
    // There is room for two characters and the zero, so "defgh" is cut to "de" and the read still
    // counts as successful.
    char pointer[3] = {'.', '.', '\0'};
    EXPECT_TRUE(readItem(in, "literal", literal));
    EXPECT_TRUE(readItem(in, "pointer", pointer));
    EXPECT_STREQ("abc", literal);
    EXPECT_STREQ("de", pointer);
}

TEST(SerializerOut, BaseWritesTextAndZeroTerminatedStrings) {
    std::ostringstream stream;
    {
        SerializerOut out(stream);
        out << "ab" << std::string("cd") << 5 << ' ' << 2.5f << static_cast<const char*>(nullptr);
    }
    // Strings end with a zero, while numbers and single characters do not; the null pointer adds
    // only the last zero. The literal is split because "\05" would be read as one octal escape.
    // The length is 3 + 3 + 5 + 1 = 12.
    EXPECT_EQ(std::string("ab\0cd\0"
                          "5 2.5\0",
                          12),
              stream.str());
}

TEST(SerializerIn, BaseReadsZeroTerminatedStrings) {
    // The explicit length keeps the embedded zeros: 6 + 6 + 5 = 17. Without it the string would
    // stop after "hello".
    std::istringstream stream(std::string("hello\0world\0 42 x", 17));
    SerializerIn in(stream, "base");
    // The cast below drops the array size, so the zero after the three dots is the only mark of
    // the room available. "hello" is cut to "hel", and its remainder must be skipped for the next
    // read to give "world".
    char buffer[4] = {'.', '.', '.', '\0'};
    std::string word;
    int number = 0;
    in >> static_cast<char*>(buffer) >> word >> number;
    EXPECT_STREQ("hel", buffer);
    EXPECT_EQ("world", word);
    EXPECT_EQ(42, number);
}

}  // namespace
}  // namespace korvane::utility
