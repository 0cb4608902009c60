/*
 * Checks the plain text form of serialized objects by writing them to a string stream and
 * comparing the result. Flat, nested and sequence items are covered, and then numbers under a
 * locale with a decimal comma. The objects come from shared test types, and writeText is the one
 * path from an object to its text.
 */
#include "utility/SerializerItems.hpp"
#include "utility/SerializerTestObjects.hpp"
#include "utility/TextSerializerOut.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace korvane::utility {
namespace {

using test::SerializerCounter;
using test::SerializerInner;
using test::SerializerOuter;

// The output class is fixed here, and the object type is deduced from the argument.
template <typename Object>
std::string writeText(const Object& object) {
    std::ostringstream stream;
    writeObject<TextSerializerOut>(stream, object);
    return stream.str();
}

TEST(TextSerializerOut, WritesOneItemUnderTheClassName) {
    SerializerCounter counter;
    counter.frames = 5;
    EXPECT_EQ("\n\nkorvane::test::SerializerCounter:  \n\tframes:  5\n\n", writeText(counter));
}

TEST(TextSerializerOut, NestedObjectsAndSequencesAreIndented) {
    SerializerOuter outer;
    // This form has no markup to protect, so "]]>" and "<&>" are expected unchanged.
    outer.title = "t]]>x <&>";
    outer.inner.frames = 5;
    outer.inner.scale = 0.1f;
    outer.inner.isOn = true;
    outer.inner.code = -2;
    outer.inner.small = -3;
    outer.list.emplace_back();
    outer.list.back().label = "plain";
    // An item starts with a line feed and one tab per level. Closing a nested object or sequence
    // adds a line holding just the tabs of its own level, hence the bare "\n\t" and "\n\t\t"
    // pieces.
    EXPECT_EQ(
        "\n"
        "\nkorvane::test::SerializerOuter:  "
        "\n\ttitle:  t]]>x <&>"
        "\n\tinner:  "
        "\n\t\tframes:  5"
        "\n\t\tscale:  0.1"
        "\n\t\tisOn:  1"
        "\n\t\tlabel:  "
        "\n\t\tcode:  -2"
        "\n\t\tsmall:  -3"
        "\n\t"
        "\n\tlist:  "
        "\n\t\telement:  "
        "\n\t\t\tframes:  0"
        "\n\t\t\tscale:  0"
        "\n\t\t\tisOn:  0"
        "\n\t\t\tlabel:  plain"
        "\n\t\t\tcode:  0"
        "\n\t\t\tsmall:  0"
        "\n\t\t"
        "\n\t"
        "\n"
        "\n",
        writeText(outer));
}

TEST(TextSerializerOut, NumbersIgnoreTheProcessLocale) {
    const test::CommaLocaleScope commaLocale;
    SerializerInner inner;
    inner.frames = 1234567;
    inner.scale = 1234.5f;
    const std::string text = writeText(inner);
    // The line feed in the searched text fixes the end of the number, so neither digit grouping
    // nor a decimal comma could match.
    EXPECT_NE(std::string::npos, text.find("frames:  1234567\n")) << text;
    EXPECT_NE(std::string::npos, text.find("scale:  1234.5\n")) << text;
}

}  // namespace
}  // namespace korvane::utility
