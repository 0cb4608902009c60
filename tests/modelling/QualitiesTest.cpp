/*
 * Checks how a Qualities record behaves when it is built, set, read and written. The reading tests
 * assemble an XML record as text with qualitiesDocument, pass it through readQualities and compare
 * the getters with what should have been stored, which for several fields is a clamped, normalised
 * or shortened form of the text. The round-trip tests go on from there: they write a record with
 * writeObject, read the result back and compare single fields or whole texts. No record is shared
 * between tests, so they can run in any order.
 */
#include "modelling/Qualities.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::CieXyz;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

// Equal to 1 - 2^-23, which is two float steps below 1, since floats just under 1 are 2^-24 apart.
// The tests compare with it exactly, so the nearer neighbour 0.99999994f would not do.
constexpr float belowOne = 0.99999988f;

/// The record's items with the given texts for the tangent, roughnessX and brdfClassName.
std::string qualitiesDocument(const std::string& tangent, const std::string& roughnessX,
                              const std::string& brdfClassName) {
    // Puts one text into all three components, so "0.25" gives the colour CieXyz(0.25, 0.25,
    // 0.25).
    const auto xyz = [](const char* item, const char* value) {
        return std::string("<") + item + " type='korvane::graphics::CieXyz'>" +
               "<X type='floatingpointsingle'>" + value + "</X><Y type='floatingpointsingle'>" +
               value + "</Y><Z type='floatingpointsingle'>" + value + "</Z></" + item + ">";
    };
    // The prolog is built from the writer's own constants, so the text stays in step with what the
    // serializer writes. The fixed values are chosen to make clamping visible: roughnessY 1,
    // transparency 2 and emittedRoughness -0.5 lie outside the stored range, while refractiveIndex
    // -3 and emitted 4 show fields that pass through unchanged.
    return std::string("<?") + korvane::utility::XmlSerializerOut::prologText + "?>\n<?" +
           korvane::utility::XmlSerializerOut::versionText +
           " 'object serialized to xml' 'exact class match required'?>\n"
           "<lumicorder2__modelling__Qualities type='lumicorder2::modelling::Qualities'>"
           "<tangent type='korvane::graphics::UnitVector3f'>" +
           tangent + "</tangent>" + xyz("reflectivityDiffuse", "0.25") +
           xyz("reflectivitySpecular", "0.75") + "<roughnessX type='floatingpointsingle'>" +
           roughnessX +
           "</roughnessX>"
           "<roughnessY type='floatingpointsingle'>1</roughnessY>"
           "<transparency type='floatingpointsingle'>2</transparency>"
           "<refractiveIndex type='floatingpointsingle'>-3</refractiveIndex>" +
           xyz("emitted", "4") +
           "<emittedRoughness type='floatingpointsingle'>-0.5</emittedRoughness>"
           "<brdfClassName type='std::string'><![CDATA[" +
           brdfClassName +
           "]]></brdfClassName>"
           "</lumicorder2__modelling__Qualities>\n";
}

// Gives the inner items of a vector without the enclosing tag, which qualitiesDocument adds for
// the tangent. The components are texts, so a caller decides exactly what the reader has to parse.
std::string vectorItems(const char* x, const char* y, const char* z) {
    return std::string("<x type='floatingpointsingle'>") + x +
           "</x><y type='floatingpointsingle'>" + y + "</y><z type='floatingpointsingle'>" + z +
           "</z>";
}

// Reads into a default-built record, so a field the document leaves out or leaves empty shows its
// default afterwards. An exception from the reader passes through to the caller, which the
// structure error test relies on.
Qualities readQualities(const std::string& document) {
    Qualities qualities;
    std::istringstream stream(document);
    korvane::utility::readObject<korvane::utility::XmlSerializerIn>(stream, "qualities.xml",
                                                                    qualities);
    return qualities;
}

TEST(Qualities, DefaultsAreTheDocumentedValues) {
    const Qualities qualities;
    EXPECT_TRUE(qualities.getTangent().isZero());
    EXPECT_EQ(Vector3f::xAxis, qualities.getSecondDirection());
    EXPECT_EQ(CieXyz(0.5f, 0.5f, 0.5f), qualities.getReflectivityDiffuse());
    EXPECT_EQ(CieXyz(0.5f, 0.5f, 0.5f), qualities.getReflectivitySpecular());
    // Roughness starts at the top of its range, and that top is belowOne and not 1.
    EXPECT_EQ(belowOne, qualities.getRoughnessX());
    EXPECT_EQ(belowOne, qualities.getRoughnessY());
    EXPECT_EQ(0.0f, qualities.getTransparency());
    EXPECT_EQ(1.0f, qualities.getRefractiveIndex());
    EXPECT_TRUE(qualities.getEmitted().isZero());
    EXPECT_EQ(belowOne, qualities.getEmittedRoughness());
    EXPECT_EQ("", qualities.getBrdfClassName());
}

TEST(Qualities, ReadClampsRoughnessAsFloat01) {
    struct Case {
        const char* text;
        float stored;
    };

    // The range excludes 1, so "1" is lowered to belowOne just as "1.5" is. "-0.2" is raised to 0
    // and "0.25" passes unchanged.
    const Case cases[] = {{"1.5", belowOne}, {"1", belowOne}, {"-0.2", 0.0f}, {"0.25", 0.25f}};
    for (const Case& entry : cases) {
        const Qualities qualities =
            readQualities(qualitiesDocument(vectorItems("1", "0", "0"), entry.text, "ward"));
        EXPECT_EQ(entry.stored, qualities.getRoughnessX()) << entry.text;
    }
}

TEST(Qualities, ReadNormalisesTheTangentAndKeepsZero) {
    struct Case {
        const char* name;
        std::string items;
        Vector3f stored;
    };

    // (3, 0, -4) has length 5 and becomes (0.6, 0, -0.8); (0, 0, 2) becomes (0, 0, 1). The zero
    // vector has no length to divide by and must stay zero instead of turning into NaN.
    const Case cases[] = {
        {"long", vectorItems("0", "0", "2"), Vector3f(0.0f, 0.0f, 1.0f)},
        {"zero", vectorItems("0", "0", "0"), Vector3f::zero},
        {"diagonal", vectorItems("3", "0", "-4"), Vector3f(0.6f, 0.0f, -0.8f)},
        // An empty component keeps the zero the tangent starts from.
        {"partial", "<x type='floatingpointsingle'>-5</x><y/><z/>", Vector3f(-1.0f, 0.0f, 0.0f)}};
    for (const Case& entry : cases) {
        const Qualities qualities = readQualities(qualitiesDocument(entry.items, "0.5", "ward"));
        // Normalising multiplies by a rounded reciprocal: within a float step of the result.
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(entry.stored[axis], qualities.getTangent()[axis], 1e-7f) << entry.name;
        }
    }
}

TEST(Qualities, ReadKeepsTheOtherFieldsAndClampsTheRest) {
    // Only the tangent, roughnessX and the class name are passed in here; the values checked below
    // come from the fixed part of qualitiesDocument.
    const Qualities qualities =
        readQualities(qualitiesDocument(vectorItems("0", "1", "0"), "0.5", "ward"));
    EXPECT_EQ(CieXyz(0.25f, 0.25f, 0.25f), qualities.getReflectivityDiffuse());
    EXPECT_EQ(CieXyz(0.75f, 0.75f, 0.75f), qualities.getReflectivitySpecular());
    // The document says 1 for roughnessY and 2 for the transparency, and both end at the same
    // upper bound.
    EXPECT_EQ(belowOne, qualities.getRoughnessY());
    EXPECT_EQ(belowOne, qualities.getTransparency());
    // The refractive index is not clamped.
    EXPECT_EQ(-3.0f, qualities.getRefractiveIndex());
    // Emitted light may exceed 1, so the 4 from the document is kept.
    EXPECT_EQ(CieXyz(4.0f, 4.0f, 4.0f), qualities.getEmitted());
    // The document says -0.5, which is raised to the lower bound 0.
    EXPECT_EQ(0.0f, qualities.getEmittedRoughness());
    // Not persistent: the default stays.
    EXPECT_EQ(Vector3f::xAxis, qualities.getSecondDirection());
}

TEST(Qualities, BrdfClassNameKeepsAtMostSixteenCharacters) {
    struct Case {
        const char* text;
        const char* stored;
    };

    // The third text has exactly 16 letters and is kept whole. The fourth has 20, so its last
    // four, "qrst", are dropped.
    const Case cases[] = {{"ward", "ward"},
                          {"", ""},
                          {"abcdefghijklmnop", "abcdefghijklmnop"},
                          {"abcdefghijklmnopqrst", "abcdefghijklmnop"}};
    for (const Case& entry : cases) {
        const Qualities qualities =
            readQualities(qualitiesDocument(vectorItems("1", "0", "0"), "0.5", entry.text));
        EXPECT_EQ(entry.stored, qualities.getBrdfClassName()) << entry.text;
    }
}

TEST(Qualities, WrittenRecordReadsBackTheSame) {
    Qualities original;
    // Stored as the unit vector (0, 0.6, 0.8). Reading normalises again, and the exact comparison
    // below requires that this second pass leaves the components as they were.
    original.setTangent(UnitVector3f(0.0f, 3.0f, 4.0f));
    // Values such as 0.1 and 1.33 have no exact binary form, so the written text needs enough
    // digits to give back the very same float.
    original.setReflectivityDiffuse(CieXyz(0.1f, 0.2f, 0.3f));
    original.setRoughnessX(0.125f);
    original.setRefractiveIndex(1.33f);
    original.setBrdfClassName("lambert");
    std::ostringstream out;
    korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(out, original);
    const Qualities copy = readQualities(out.str());
    EXPECT_EQ(original.getTangent(), copy.getTangent());
    EXPECT_EQ(original.getReflectivityDiffuse(), copy.getReflectivityDiffuse());
    EXPECT_EQ(original.getRoughnessX(), copy.getRoughnessX());
    // Never set above, so this checks that a default value survives the round trip too.
    EXPECT_EQ(original.getRoughnessY(), copy.getRoughnessY());
    EXPECT_EQ(original.getRefractiveIndex(), copy.getRefractiveIndex());
    EXPECT_EQ("lambert", copy.getBrdfClassName());
}

// Comparing whole texts covers every written field at once, where a list of getters could miss
// one.
std::string xmlOf(const Qualities& qualities) {
    std::ostringstream out;
    korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(out, qualities);
    return out.str();
}

TEST(Qualities, FresnelItemIsOptionalAndRoundTripsExactly) {
    // A record without the item (every file written before it existed) reads as false and is
    // written back byte for byte as read; a record with it keeps it, also through the byte form.
    const std::string withoutItem = qualitiesDocument(vectorItems("1", "0", "0"), "0.5", "ward");
    const Qualities plain = readQualities(withoutItem);
    EXPECT_FALSE(plain.isFresnel());
    EXPECT_EQ(std::string::npos, xmlOf(plain).find("fresnel"));
    // Both sides are written texts. The input text itself would differ, because its out-of-range
    // values, such as transparency 2, are stored clamped.
    EXPECT_EQ(xmlOf(plain), xmlOf(readQualities(xmlOf(plain))));

    for (const bool isFresnel : {false, true}) {
        SCOPED_TRACE(isFresnel);
        // Starts from the record read above, so the flag is the only thing the two passes of the
        // loop change.
        Qualities original = plain;
        original.setFresnel(isFresnel);
        const std::string xml = xmlOf(original);
        const Qualities copy = readQualities(xml);
        EXPECT_EQ(isFresnel, copy.isFresnel());
        EXPECT_EQ(xml, xmlOf(copy));

        std::stringstream bytes;
        korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(bytes, original);
        Qualities fromBytes;
        // Starts from the opposite value, so a reader that skipped the flag would leave the wrong
        // one and be noticed.
        fromBytes.setFresnel(!isFresnel);
        korvane::utility::readObject<korvane::utility::ByteSerializerIn>(bytes, "qualities.bin",
                                                                         fromBytes);
        EXPECT_EQ(isFresnel, fromBytes.isFresnel());
        // Comparing through XML shows that the byte form carried the other written fields as well
        // as the flag.
        EXPECT_EQ(xml, xmlOf(fromBytes));
    }
}

TEST(Qualities, FresnelItemIsReadWhereverTheRecordEnds) {
    struct Case {
        const char* name;
        const char* item;
        bool isFresnel;
    };

    const Case cases[] = {{"true", "<fresnel type='boolean'>1</fresnel>", true},
                          {"false", "<fresnel type='boolean'>0</fresnel>", false},
                          {"empty keeps the default", "<fresnel/>", false}};
    const std::string closing = "</lumicorder2__modelling__Qualities>";
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::string document = qualitiesDocument(vectorItems("1", "0", "0"), "0.5", "ward");
        // Searching for the closing tag from the end places the item after brdfClassName, as the
        // last one in the record.
        document.insert(document.rfind(closing), entry.item);
        const Qualities qualities = readQualities(document);
        EXPECT_EQ(entry.isFresnel, qualities.isFresnel());
        // The item just before the optional one must not be disturbed by the look-ahead for it.
        EXPECT_EQ("ward", qualities.getBrdfClassName());
    }
    // Any other item where "fresnel" or the end may stand is a structure error.
    std::string document = qualitiesDocument(vectorItems("1", "0", "0"), "0.5", "ward");
    document.insert(document.rfind(closing), "<glossy type='boolean'>1</glossy>");
    EXPECT_THROW(readQualities(document), korvane::utility::Exception);
}

TEST(Qualities, SpecularityFallsWithRoughness) {
    struct Case {
        float specular;
        float roughnessX;
        float roughnessY;
        float expected;
    };

    // The expected value is the specular reflectivity times one minus the mean of both
    // roughnesses: 0.8 * (1 - (0.2 + 0.4) / 2) = 0.56, and 0.8 * (1 - 0.25) = 0.6 for the second
    // case.
    const Case cases[] = {{0.8f, 0.0f, 0.0f, 0.8f},
                          {0.8f, 0.5f, 0.0f, 0.6f},
                          {0.8f, 0.2f, 0.4f, 0.56f},
                          {2.0f, 0.0f, 0.0f, belowOne},  // clamped into [0, 1)
                          {-1.0f, 0.0f, 0.0f, 0.0f}};
    for (const Case& entry : cases) {
        Qualities qualities;
        qualities.setReflectivitySpecular(CieXyz(entry.specular, entry.specular, entry.specular));
        // Both roughnesses have to be set even when they are 0, since their default belowOne would
        // bring the result close to zero.
        qualities.setRoughnessX(entry.roughnessX);
        qualities.setRoughnessY(entry.roughnessY);
        // One rounding per operation on values near 1: a few float steps.
        EXPECT_NEAR(entry.expected, qualities.getSpecularity(), 1e-6f) << entry.specular;
    }
}

}  // namespace
}  // namespace lumicorder2::modelling
