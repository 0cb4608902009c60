/*
 * Checks that the CIE XYZ light type works as a vector of three floats and serializes its
 * components as items named X, Y and Z. One test writes into an ItemRecorder to see the exact
 * calls, another sends an object through XML text and back. The remaining ones read hand-written
 * XML into an object, to pin what the reader does with an item that has no text and with items of
 * the wrong name.
 */
#include "graphics/CieXyz.hpp"
#include "graphics/ItemRecorder.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace korvane::graphics {
namespace {

TEST(CieXyz, HasTheVectorOperations) {
    const CieXyz a(1.0f, 2.0f, 3.0f);
    const CieXyz sum = a + CieXyz(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(CieXyz(1.5f, 2.5f, 3.5f), sum);
    CieXyz scaled = a;
    scaled *= 2.0f;
    EXPECT_EQ(Vector3f(2.0f, 4.0f, 6.0f), scaled);
    EXPECT_EQ(2.0f, a.getY());
    // Fails as soon as CieXyz takes more room than a Vector3f, for example through an added field.
    EXPECT_EQ(sizeof(Vector3f), sizeof(CieXyz));
}

TEST(CieXyz, WritesItemsCapitalXYZ) {
    testing::ItemRecorder recorder;
    utility::writeItem(recorder, "emission", CieXyz(1.0f, 0.5f, 0.25f), "watts");
    // The comparison covers order as well as content. The recorder keeps just the names and type
    // names of items, so "watts" appears nowhere.
    const std::vector<std::string> expected = {"open emission korvane::graphics::CieXyz",
                                               "open X floatingpointsingle",
                                               "float 1",
                                               "close X",
                                               "open Y floatingpointsingle",
                                               "float 0.5",
                                               "close Y",
                                               "open Z floatingpointsingle",
                                               "float 0.25",
                                               "close Z",
                                               "close emission"};
    EXPECT_EQ(expected, recorder.calls);
    EXPECT_STREQ("korvane::graphics::CieXyz", CieXyz().getClassName());
    EXPECT_STREQ("a light measurement in CIE XYZ format", CieXyz().getClassDescription());
}

TEST(CieXyz, XmlRoundTripKeepsTheComponents) {
    // 1e-07f has no exact binary form, so the equality at the end holds only if the text carries
    // enough digits to restore the same float.
    const CieXyz written(1.5f, -2.25f, 1e-07f);
    std::stringstream stream;
    utility::writeObject<utility::XmlSerializerOut>(stream, written);
    // Looks at the text itself, because a round trip alone would also pass if writer and reader
    // shared a wrong spelling.
    EXPECT_NE(std::string::npos, stream.str().find("<Y type='floatingpointsingle'>-2.25</Y>"));
    CieXyz read;
    utility::readObject<utility::XmlSerializerIn>(stream, "light.xml", read);
    EXPECT_EQ(written, read);
}

TEST(CieXyz, EmptyXmlItemKeepsTheComponent) {
    std::istringstream stream(
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
        "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' 'exact class match "
        "required'?>\n"
        "<korvane__graphics__CieXyz type='korvane::graphics::CieXyz'>\n"
        "\t<X type='floatingpointsingle'/>\n"
        "\t<Y type='floatingpointsingle'>7</Y>\n"
        "\t<Z type='floatingpointsingle'/>\n"
        "</korvane__graphics__CieXyz>\n");
    // The starting values are distinct and not zero, so a kept component can be told from a
    // cleared one: X and Z stay 1 and 3 while Y goes from 2 to 7.
    CieXyz light(1.0f, 2.0f, 3.0f);
    utility::readObject<utility::XmlSerializerIn>(stream, "light.xml", light);
    EXPECT_EQ(CieXyz(1.0f, 7.0f, 3.0f), light);
}

TEST(CieXyz, LowerCaseItemsAreAStructureMismatch) {
    // The reader expects "X": a Vector3f's "x" does not match.
    std::istringstream stream(
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
        "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' 'exact class match "
        "required'?>\n"
        "<korvane__graphics__CieXyz type='korvane::graphics::CieXyz'>\n"
        "\t<x type='floatingpointsingle'>1</x>\n"
        "\t<y type='floatingpointsingle'>2</y>\n"
        "\t<z type='floatingpointsingle'>3</z>\n"
        "</korvane__graphics__CieXyz>\n");
    CieXyz light;
    EXPECT_THROW(utility::readObject<utility::XmlSerializerIn>(stream, "light.xml", light),
                 utility::Exception);
}

}  // namespace
}  // namespace korvane::graphics
