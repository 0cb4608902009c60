/*
 * Checks the defaults of a display's black and white points, chromaticities and gamma, and how
 * they are stored. toXml and fromXml take an object through the XML serializers in memory, and
 * replaceOnce edits the text in between, so that reading meets values the writer did not produce.
 * The byte form is checked the same way and also carries the not-a-number case.
 */
#include "imaging/DisplayMeasures.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace lumicorder2::imaging {
namespace {

using korvane::graphics::Vector3f;
using korvane::utility::XmlSerializerIn;
using korvane::utility::XmlSerializerOut;

std::string toXml(const DisplayMeasures& measures) {
    std::ostringstream stream;
    korvane::utility::writeObject<XmlSerializerOut>(stream, measures);
    return stream.str();
}

// Reads into a default-constructed object, so whatever the document leaves empty shows up as the
// default value.
DisplayMeasures fromXml(const std::string& document) {
    std::istringstream stream(document);
    DisplayMeasures measures;
    korvane::utility::readObject<XmlSerializerIn>(stream, "display.xml", measures);
    return measures;
}

// Changes the first occurrence only, so the pattern has to be specific enough to hit the intended
// item. The ASSERT leaves just this helper when the pattern is missing: the test is marked as
// failed, but the caller goes on with the text unchanged.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t position = text.find(from);
    ASSERT_NE(position, std::string::npos) << from;
    text.replace(position, from.size(), to);
}

TEST(DisplayMeasures, DefaultsDescribeAnOrdinaryMonitor) {
    const DisplayMeasures measures;
    EXPECT_EQ(measures.getBlackPoint(), Vector3f(0.951f, 1.0f, 1.089f) * 2.5f);
    EXPECT_EQ(measures.getWhitePoint(), Vector3f(0.951f, 1.0f, 1.089f) * 85.0f);
    const Chromaticities chromaticities = measures.getChromaticities();
    // The vectors are ordered by coordinate, not by primary: the first holds the x of red, green
    // and blue. Green is therefore (0.29, 0.59, 0.12), one component from each vector, and sums to
    // 1.
    EXPECT_EQ(chromaticities[0], Vector3f(0.61f, 0.29f, 0.15f));
    EXPECT_EQ(chromaticities[1], Vector3f(0.35f, 0.59f, 0.063f));
    EXPECT_EQ(chromaticities[2], Vector3f(0.04f, 0.12f, 0.787f));
    EXPECT_EQ(measures.getGamma(), Vector3f(2.222f, 2.222f, 2.222f));
    EXPECT_STREQ(measures.getClassName(), "lumicorder2::imaging::DisplayMeasures");
}

TEST(DisplayMeasures, WritesItsItemsInOrderWithDescriptions) {
    const std::string document = toXml(DisplayMeasures());
    const char* items[] = {"<blackPoint type='korvane::graphics::CieXyz'>",
                           "<whitePoint type='korvane::graphics::CieXyz'>",
                           "<chromaticitiesXyzX type='korvane::graphics::Vector3f'>",
                           "<chromaticitiesXyzY type='korvane::graphics::Vector3f'>",
                           "<chromaticitiesXyzZ type='korvane::graphics::Vector3f'>",
                           "<gammaXyz type='korvane::graphics::Vector3f'>"};
    std::size_t position = 0;
    for (const char* item : items) {
        // Each search starts where the previous item was found, so an item written too early is
        // not found and the order is checked along with the presence.
        const std::size_t found = document.find(item, position);
        ASSERT_NE(found, std::string::npos) << item;
        position = found;
    }
    // The line break and the tab in the pattern tie the description to the line directly above its
    // item, one level deep.
    EXPECT_NE(document.find("<!-- CIE XYZ -->\n\t<blackPoint"), std::string::npos) << document;
    EXPECT_NE(document.find("<!-- CIE xyz -->\n\t<gammaXyz"), std::string::npos) << document;
}

TEST(DisplayMeasures, RoundTripsThroughBothForms) {
    std::string document = toXml(DisplayMeasures());
    // In the default document an x element with 2.222 occurs in the gamma alone; the x elements of
    // the chromaticities hold 0.61, 0.35 and 0.04.
    replaceOnce(document, "<x type='floatingpointsingle'>2.222</x>",
                "<x type='floatingpointsingle'>1.8</x>");
    const DisplayMeasures changed = fromXml(document);
    EXPECT_EQ(changed.getGamma(), Vector3f(1.8f, 2.222f, 2.222f));
    // One more trip through the text must reproduce it character for character, so saving again
    // and again does not let the values drift.
    EXPECT_EQ(toXml(fromXml(toXml(changed))), toXml(changed));

    std::stringstream bytes;
    korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(bytes, changed);
    DisplayMeasures read;
    korvane::utility::readObject<korvane::utility::ByteSerializerIn>(bytes, "display.lx", read);
    // The gamma of 1.8 differs from the default 2.222, so this shows that the bytes were really
    // taken over.
    EXPECT_EQ(read.getGamma(), changed.getGamma());
    EXPECT_EQ(read.getWhitePoint(), changed.getWhitePoint());
    EXPECT_EQ(read.getChromaticities()[2], changed.getChromaticities()[2]);
}

TEST(DisplayMeasures, NegativeAndNotANumberBecomeZeroWhenRead) {
    std::string document = toXml(DisplayMeasures());
    // The default black point has Y = 1 · 2.5, the white point 1 · 85, so this pattern meets the
    // black point.
    replaceOnce(document, "<Y type='floatingpointsingle'>2.5</Y>",
                "<Y type='floatingpointsingle'>-4</Y>");
    replaceOnce(document, "<z type='floatingpointsingle'>2.222</z>",
                "<z type='floatingpointsingle'>-0.5</z>");
    const DisplayMeasures measures = fromXml(document);
    EXPECT_EQ(measures.getBlackPoint().getY(), 0.0f);
    EXPECT_EQ(measures.getGamma(), Vector3f(2.222f, 2.222f, 0.0f));

    // Not a number cannot be written as XML text; in the byte form the x chromaticity of red
    // (0.61, bits 3F 1C 28 F6) is replaced by a quiet NaN.
    std::stringstream bytes;
    korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(bytes, DisplayMeasures());
    std::string file = bytes.str();
    // The explicit length of 4 is needed because the NaN pattern contains zero bytes, at which a
    // string built from the bare literal would end.
    replaceOnce(file, std::string("\x3F\x1C\x28\xF6", 4), std::string("\x7F\xC0\x00\x00", 4));
    std::istringstream patched(file);
    DisplayMeasures read;
    korvane::utility::readObject<korvane::utility::ByteSerializerIn>(patched, "display.lx", read);
    EXPECT_EQ(read.getChromaticities()[0].getX(), 0.0f);
    // The x of green sits in the same vector, right after the replaced value, and must survive:
    // components are corrected one by one.
    EXPECT_EQ(read.getChromaticities()[0].getY(), 0.29f);
}

TEST(DisplayMeasures, EmptyItemsKeepTheDefaults) {
    std::string document = toXml(DisplayMeasures());
    const std::size_t open = document.find("<gammaXyz");
    // The end lies behind the closing tag, so the replacement removes the whole element with its
    // three components.
    const std::size_t close = document.find("</gammaXyz>") + std::string("</gammaXyz>").size();
    document.replace(open, close - open, "<gammaXyz/>");
    EXPECT_EQ(fromXml(document).getGamma(), Vector3f(2.222f, 2.222f, 2.222f));
}

}  // namespace
}  // namespace lumicorder2::imaging
