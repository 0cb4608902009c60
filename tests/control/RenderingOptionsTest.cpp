/*
 * Checks which values the rendering options take when constructed, read from a document, changed
 * through setters or copied. A set of item texts is turned into an XML document and read into
 * options, and the getters are then compared with expected numbers. An item with no value, an item
 * left out and an item out of range are separate situations with their own results. Small or
 * negative numbers are brought into range, whereas sizes above their limits make the read throw.
 * The last tests work on objects in memory, where replacing the immutable part or changing a copy
 * must leave other data alone.
 */
#include "control/OptionsItems.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingOptionsImmutable.hpp"
#include "graphics/CieXyz.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "imaging/DisplayMeasures.hpp"
#include "transport/Projection.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace lumicorder2::control {
namespace {

using korvane::graphics::CieXyz;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using test::item;
using test::optionsDocument;
using test::OptionsItems;
using test::otherItems;
using test::prolog;
using test::readOptions;
using test::vectorItem;

// Shared by the constructor test and the test with empty items, so both must arrive at the same
// values. Frame-indexed sampling and final gather bounces are not compared here; tests further
// down cover them.
void expectDefaults(const RenderingOptions& options) {
    EXPECT_EQ(options.getProjection(), transport::Projection());
    EXPECT_EQ(options.getImageWidth(), 624);
    EXPECT_EQ(options.getImageHeight(), 400);
    EXPECT_EQ(options.getDefaultObjectColor(), CieXyz(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(options.getSecondsBetweenSaves(), 240);
    EXPECT_EQ(options.getTonemapAdaptationLuminance(), 30.0f);
    EXPECT_EQ(options.getEmitterPathNumber(), 1);
    EXPECT_EQ(options.getPhotonMapSize(), 50000);
    EXPECT_EQ(options.getLightsourceEmittanceThreshold(), 10.0f);
    EXPECT_EQ(options.getEmitterPathLengthLimit(), 16);
    EXPECT_EQ(options.getEmitterPathEndThreshold(), 0.0f);
    EXPECT_EQ(options.getEyePathLengthLimit(), 16);
    EXPECT_EQ(options.getEyePathEndThreshold(), 0.0f);
    // The display values are compared with a newly built object rather than with numbers, so this
    // holds whatever the display defaults are, as long as the options start from them.
    const imaging::DisplayMeasures display;
    EXPECT_EQ(options.getDisplayCharacteristics().getBlackPoint(), display.getBlackPoint());
    EXPECT_EQ(options.getDisplayCharacteristics().getWhitePoint(), display.getWhitePoint());
    EXPECT_EQ(options.getDisplayCharacteristics().getChromaticities(), display.getChromaticities());
    EXPECT_EQ(options.getDisplayCharacteristics().getGamma(), display.getGamma());
    EXPECT_FALSE(options.isIlluminationLogging());
    EXPECT_FALSE(options.isRasterizerLogging());
    // The comparison is exact, so the default must be the float nearest to this quotient; a
    // shortened decimal such as 0.6667 would fail.
    EXPECT_EQ(options.getPhotonRadiusAlpha(), 2.0f / 3.0f);
}

TEST(RenderingOptions, ConstructionGivesTheDefaults) {
    expectDefaults(RenderingOptions());
}

// An empty item is not the same as one left out. Here the photon radius alpha comes back as 2/3,
// while a document without that item gives 1.
TEST(RenderingOptions, FileWithEveryItemEmptyGivesTheDefaults) {
    expectDefaults(readOptions(optionsDocument(OptionsItems())));
}

TEST(RenderingOptions, EmptyImmutablePartGivesItsDefaults) {
    // Written out by hand because the immutable part is a single self-closing tag with no items
    // inside. The document also ends after isRasterizerLogging, so it has none of the later items.
    const std::string document =
        std::string(prolog) +
        "<lumicorder2__control__RenderingOptions type='lumicorder2::control::RenderingOptions'>\n"
        "\t<immutableOptions type='lumicorder2::control::RenderingOptionsImmutable'/>\n" +
        item("secondsBetweenSaves", "dwordsigned", "7") +
        item("tonemapAdaptationLuminance", "floatingpointsingle", "") +
        item("emitterPathNumber", "dwordsigned", "") + item("photonMapSize", "dwordsigned", "") +
        item("lightsourceEmittanceThreshold", "floatingpointsingle", "") +
        item("emitterPathLengthLimit", "dwordsigned", "") +
        item("emitterPathEndThreshold", "floatingpointsingle", "") +
        item("eyePathLengthLimit", "dwordsigned", "") +
        item("eyePathEndThreshold", "floatingpointsingle", "") +
        "\t<displayCharacteristics type='lumicorder2::imaging::DisplayMeasures'/>\n" +
        item("isIlluminationLogging", "boolean", "") + item("isRasterizerLogging", "boolean", "") +
        "</lumicorder2__control__RenderingOptions>\n";
    const RenderingOptions options = readOptions(document);
    EXPECT_EQ(options.getImmutableOptions(), RenderingOptionsImmutable());
    // The 7 differs from the default 240, which shows that the reader carried on at the right item
    // after the empty element.
    EXPECT_EQ(options.getSecondsBetweenSaves(), 7);
}

// The values differ from the defaults, for example 320 by 240 against 624 by 400, so an item that
// was skipped or stored in a neighbouring field shows up.
TEST(RenderingOptions, ReadsEveryItem) {
    const RenderingOptions options = readOptions(optionsDocument(otherItems()));
    const transport::Projection& projection = options.getProjection();
    // Many of the fractions here, such as 1.5, 0.25 and 0.125, are exact in binary, so plain
    // equality is enough. For others, such as 0.33, the reader has to arrive at the same float as
    // the literal.
    EXPECT_EQ(projection.getEyePosition(), Vector3f(1.5f, -2.0f, 30.0f));
    EXPECT_EQ(projection.getLookDirection(), UnitVector3f::xAxisNegative);
    EXPECT_EQ(projection.getUpDirection(), UnitVector3f::zAxis);
    EXPECT_EQ(projection.getWidth(), 0.5f);
    EXPECT_EQ(projection.getScreenDistance(), 0.25f);
    EXPECT_EQ(projection.getLensDiameter(), 0.125f);
    EXPECT_EQ(projection.getFocalLength(), 12.0f);
    EXPECT_EQ(options.getImageWidth(), 320);
    EXPECT_EQ(options.getImageHeight(), 240);
    EXPECT_EQ(options.getDefaultObjectColor(), CieXyz(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(options.getSecondsBetweenSaves(), 60);
    EXPECT_EQ(options.getTonemapAdaptationLuminance(), 12.5f);
    EXPECT_EQ(options.getEmitterPathNumber(), 4);
    EXPECT_EQ(options.getPhotonMapSize(), 1000);
    EXPECT_EQ(options.getLightsourceEmittanceThreshold(), 2.5f);
    EXPECT_EQ(options.getEmitterPathLengthLimit(), 8);
    EXPECT_EQ(options.getEmitterPathEndThreshold(), 0.25f);
    EXPECT_EQ(options.getEyePathLengthLimit(), 5);
    EXPECT_EQ(options.getEyePathEndThreshold(), 0.125f);
    const imaging::DisplayMeasures& display = options.getDisplayCharacteristics();
    EXPECT_EQ(display.getBlackPoint(), CieXyz(1.0f, 1.5f, 2.0f));
    EXPECT_EQ(display.getWhitePoint(), CieXyz(90.0f, 100.0f, 110.0f));
    // The middle row is checked, so rows read in reverse order would pass but rows shifted by one
    // would not.
    EXPECT_EQ(display.getChromaticities()[1], Vector3f(0.33f, 0.6f, 0.06f));
    EXPECT_EQ(display.getGamma(), Vector3f(2.4f, 2.2f, 1.8f));
    EXPECT_TRUE(options.isIlluminationLogging());
    EXPECT_TRUE(options.isRasterizerLogging());
    EXPECT_EQ(options.getPhotonRadiusAlpha(), 0.5f);
    EXPECT_TRUE(options.isFrameIndexedSampling());
    EXPECT_EQ(options.getFinalGatherBounces(), 2);
}

// Files written before the item keep the k-nearest radius, so that they render as they did.
TEST(RenderingOptions, FileWithoutThePhotonRadiusAlphaKeepsTheRadius) {
    OptionsItems items = otherItems();
    // Resetting leaves the whole element out of the document, whereas an empty string would write
    // the element without a value.
    items.photonRadiusAlpha.reset();
    const RenderingOptions options = readOptions(optionsDocument(items));
    EXPECT_EQ(options.getPhotonRadiusAlpha(), 1.0f);
    // This is true in the document and false by default, so the item before the gap is still read.
    EXPECT_TRUE(options.isRasterizerLogging());
}

// Files written before the item keep the numbers of each frame following from the frame before,
// so that their renders continue exactly; new options have frame-indexed sampling.
TEST(RenderingOptions, FileWithoutFrameIndexedSamplingHasItOff) {
    OptionsItems items = otherItems();
    items.frameIndexedSampling.reset();
    // The absent item gives false although the constructor gives true, so the reader has to set
    // the value itself and cannot leave the constructed one in place.
    EXPECT_FALSE(readOptions(optionsDocument(items)).isFrameIndexedSampling());
    EXPECT_TRUE(RenderingOptions().isFrameIndexedSampling());
}

// Files written before the item end their eye paths at the first diffuse bounce, as they did,
// and so do new options. The item may follow the alpha without the sampling item.
TEST(RenderingOptions, FileWithoutFinalGatherBouncesHasNone) {
    OptionsItems items = otherItems();
    items.finalGatherBounces.reset();
    EXPECT_EQ(readOptions(optionsDocument(items)).getFinalGatherBounces(), 0);
    // From here the same items are used with a bounce count but without the sampling item, so the
    // bounce element directly follows the alpha.
    items.finalGatherBounces = "3";
    items.frameIndexedSampling.reset();
    const RenderingOptions options = readOptions(optionsDocument(items));
    EXPECT_EQ(options.getFinalGatherBounces(), 3);
    // The 3 must land in the bounces alone; were it taken for the sampling item, this would not be
    // false.
    EXPECT_FALSE(options.isFrameIndexedSampling());
    EXPECT_EQ(RenderingOptions().getFinalGatherBounces(), 0);
}

TEST(RenderingOptions, ReadingBringsValuesIntoRange) {
    // Each case sets one item; the check reads back the field it belongs to.
    enum class Field {
        imageWidth,
        imageHeight,
        secondsBetweenSaves,
        tonemapAdaptationLuminance,
        emitterPathNumber,
        photonMapSize,
        lightsourceEmittanceThreshold,
        emitterPathLengthLimit,
        emitterPathEndThreshold,
        eyePathLengthLimit,
        eyePathEndThreshold,
        photonRadiusAlpha,
        finalGatherBounces,
    };

    // The value is the text put into the document, and the result is a float for whole numbers
    // too, since those expected here are at most 8 and therefore exact. Rows lie below, on or
    // inside a bound: an alpha of "0" becomes 0.1, "0.75" stays and "1.5" becomes 1.
    const struct {
        Field field;
        const char* value;
        float expected;
    } cases[] = {
        {Field::imageWidth, "-5", 1},
        {Field::imageWidth, "0", 1},
        {Field::imageWidth, "1", 1},
        {Field::imageHeight, "0", 1},
        {Field::imageHeight, "-2147483648", 1},
        {Field::secondsBetweenSaves, "-1", 0},
        {Field::secondsBetweenSaves, "0", 0},
        {Field::tonemapAdaptationLuminance, "0", 0.0001f},
        {Field::tonemapAdaptationLuminance, "-3", 0.0001f},
        {Field::tonemapAdaptationLuminance, "0.001", 0.001f},
        {Field::emitterPathNumber, "-4", 0},
        {Field::emitterPathNumber, "0", 0},
        {Field::photonMapSize, "-1", 0},
        {Field::lightsourceEmittanceThreshold, "-0.5", 0},
        {Field::lightsourceEmittanceThreshold, "0", 0},
        {Field::emitterPathLengthLimit, "0", 0},
        {Field::emitterPathLengthLimit, "-7", 0},
        {Field::emitterPathEndThreshold, "-0.2", 0},
        {Field::emitterPathEndThreshold, "1", 1},
        {Field::emitterPathEndThreshold, "1.5", 1},
        {Field::eyePathLengthLimit, "0", 1},
        {Field::eyePathLengthLimit, "-3", 1},
        {Field::eyePathLengthLimit, "1", 1},
        {Field::eyePathEndThreshold, "1.5", 1},
        {Field::eyePathEndThreshold, "-0.2", 0},
        {Field::eyePathEndThreshold, "0.5", 0.5f},
        {Field::photonRadiusAlpha, "0", 0.1f},
        {Field::photonRadiusAlpha, "-1", 0.1f},
        {Field::photonRadiusAlpha, "0.75", 0.75f},
        {Field::photonRadiusAlpha, "1.5", 1},
        {Field::finalGatherBounces, "-1", 0},
        {Field::finalGatherBounces, "8", 8},
        {Field::finalGatherBounces, "1000", 8},
    };

    for (const auto& c : cases) {
        // The trace shows the position of the field, counted from 0, and the text. "11 1.5"
        // therefore means photonRadiusAlpha with the value 1.5.
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.field) << " " << c.value);
        // New items for each row keep a value set for one field from reaching the next row.
        OptionsItems items;
        float actual = 0.0f;
        // A new field needs an enumerator, a row and a case here. Without the case the result
        // stays 0, which a row expecting 0 cannot tell from a value brought into range.
        switch (c.field) {
        case Field::imageWidth:
            items.imageWidth = c.value;
            actual = static_cast<float>(readOptions(optionsDocument(items)).getImageWidth());
            break;
        case Field::imageHeight:
            items.imageHeight = c.value;
            actual = static_cast<float>(readOptions(optionsDocument(items)).getImageHeight());
            break;
        case Field::secondsBetweenSaves:
            items.secondsBetweenSaves = c.value;
            actual =
                static_cast<float>(readOptions(optionsDocument(items)).getSecondsBetweenSaves());
            break;
        // The lower bound is a small positive number instead of 0: both "0" and "-3" give 0.0001,
        // while "0.001" is kept.
        case Field::tonemapAdaptationLuminance:
            items.tonemapAdaptationLuminance = c.value;
            actual = readOptions(optionsDocument(items)).getTonemapAdaptationLuminance();
            break;
        case Field::emitterPathNumber:
            items.emitterPathNumber = c.value;
            actual = static_cast<float>(readOptions(optionsDocument(items)).getEmitterPathNumber());
            break;
        case Field::photonMapSize:
            items.photonMapSize = c.value;
            actual = static_cast<float>(readOptions(optionsDocument(items)).getPhotonMapSize());
            break;
        case Field::lightsourceEmittanceThreshold:
            items.lightsourceEmittanceThreshold = c.value;
            actual = readOptions(optionsDocument(items)).getLightsourceEmittanceThreshold();
            break;
        // A limit of 0 is accepted here, and "-7" is raised to it.
        case Field::emitterPathLengthLimit:
            items.emitterPathLengthLimit = c.value;
            actual =
                static_cast<float>(readOptions(optionsDocument(items)).getEmitterPathLengthLimit());
            break;
        case Field::emitterPathEndThreshold:
            items.emitterPathEndThreshold = c.value;
            actual = readOptions(optionsDocument(items)).getEmitterPathEndThreshold();
            break;
        // The lower bound is 1, unlike the emitter limit above, so "0" comes back as 1.
        case Field::eyePathLengthLimit:
            items.eyePathLengthLimit = c.value;
            actual =
                static_cast<float>(readOptions(optionsDocument(items)).getEyePathLengthLimit());
            break;
        case Field::eyePathEndThreshold:
            items.eyePathEndThreshold = c.value;
            actual = readOptions(optionsDocument(items)).getEyePathEndThreshold();
            break;
        case Field::photonRadiusAlpha:
            items.photonRadiusAlpha = c.value;
            actual = readOptions(optionsDocument(items)).getPhotonRadiusAlpha();
            break;
        // Too many bounces are reduced rather than refused: "1000" gives 8. The sizes tested
        // further down throw instead.
        case Field::finalGatherBounces:
            items.finalGatherBounces = c.value;
            actual =
                static_cast<float>(readOptions(optionsDocument(items)).getFinalGatherBounces());
            break;
        }
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(RenderingOptions, ReadingValidatesTheProjection) {
    OptionsItems items;
    // Replaces the whole projection element, so its items are written here with one more tab than
    // the items around it. Those left empty are not checked.
    items.projection =
        "\t\t<projection type='lumicorder2::transport::Projection'>\n" +
        vectorItem("eyePosition", "korvane::graphics::Vector3f", "", "", "", "\t\t\t") +
        vectorItem("lookDirection", "korvane::graphics::UnitVector3f", "0", "0", "1", "\t\t\t") +
        vectorItem("upDirection", "korvane::graphics::UnitVector3f", "0", "0", "1", "\t\t\t") +
        item("width", "floatingpointsingle", "-1", "\t\t\t") +
        item("screenDistance", "floatingpointsingle", "", "\t\t\t") +
        item("lensDiameter", "floatingpointsingle", "0", "\t\t\t") +
        item("focalLength", "floatingpointsingle", "", "\t\t\t") + "\t\t</projection>\n";
    const RenderingOptions options = readOptions(optionsDocument(items));
    const transport::Projection& projection = options.getProjection();
    // The look and up directions were both (0, 0, 1). Parallel directions leave the turn of the
    // image undefined, and the up direction comes back as the y axis.
    EXPECT_EQ(projection.getUpDirection(), UnitVector3f::yAxis);
    // The width of -1 is replaced by 0.285 and not by the nearest positive number.
    EXPECT_EQ(projection.getWidth(), 0.285f);
    // A lens diameter of 0 is a valid value and has to be kept, unlike the negative width.
    EXPECT_EQ(projection.getLensDiameter(), 0.0f);
}

TEST(RenderingOptions, SizesBeyondTheirLimitsAreErrorsOfTheFile) {
    // 2^27 pixels and photons and 2^20 emitter path nodes are the most; 100000 x 100000
    // pixels also overflow 32 bits.
    struct Case {
        const char* name;
        std::function<void(OptionsItems&)> set;
        const char* message;  // null: accepted
    };

    const Case cases[] = {
        {"largest",
         [](OptionsItems& items) {
             // 16384 x 8192 is 2^14 x 2^13 = 2^27 pixels, exactly the limit, and 134217728 and
             // 1048576 are the other two limits. Being equal to a limit must be accepted.
             items.imageWidth = "16384";
             items.imageHeight = "8192";
             items.photonMapSize = "134217728";
             items.emitterPathLengthLimit = "1048576";
         },
         nullptr},
        {"one row more",
         [](OptionsItems& items) {
             // One more row adds 16384 pixels, giving 134234112, the smallest excess possible at
             // this width.
             items.imageWidth = "16384";
             items.imageHeight = "8193";
         },
         "image size too large"},
        {"beyond 32 bits",
         [](OptionsItems& items) {
             // The product is 10^10. Cut to 32 bits it would be 1410065408, a positive number that
             // hides the true size but is still above the limit.
             items.imageWidth = "100000";
             items.imageHeight = "100000";
         },
         "image size too large"},
        {"widest",
         [](OptionsItems& items) {
             // The product is 4294967294, which in signed 32 bits would wrap to -2 and pass a
             // comparison with the limit. The check therefore has to multiply in a wider type.
             items.imageWidth = "2147483647";
             items.imageHeight = "2";
         },
         "image size too large"},
        {"one photon more", [](OptionsItems& items) { items.photonMapSize = "134217729"; },
         "photon map size too large"},
        {"most photons", [](OptionsItems& items) { items.photonMapSize = "2147483647"; },
         "photon map size too large"},
        {"one node more", [](OptionsItems& items) { items.emitterPathLengthLimit = "1048577"; },
         "emitter path length limit too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsItems items;
        c.set(items);
        try {
            const RenderingOptions options = readOptions(optionsDocument(items));
            // Reached only when the document was read, so a case that should have thrown fails
            // here.
            EXPECT_EQ(nullptr, c.message);
            // These numbers belong to the first case, the only one accepted. Another accepted case
            // would need its own expected values.
            EXPECT_EQ(8192, options.getImageHeight());
            EXPECT_EQ(134217728, options.getPhotonMapSize());
        } catch (const korvane::utility::Exception& exception) {
            // Must stop the test when it fails, because building a std::string from a null pointer
            // below is undefined behaviour.
            ASSERT_NE(nullptr, c.message);
            // The message names the file but no line, unlike the errors about tags, and is
            // compared as a whole.
            EXPECT_EQ(std::string(exception.getMessage()),
                      std::string(c.message) + "\n(file: " + test::fileName + ")");
        }
    }
}

TEST(RenderingOptionsImmutable, SetImageSizeKeepsSidesAtLeastOne) {
    RenderingOptionsImmutable options;
    options.setImageSize(800, 600);
    EXPECT_EQ(options.getImageWidth(), 800);
    EXPECT_EQ(options.getImageHeight(), 600);
    // Each side is raised on its own, so 0 and -4 both become 1, the same lower bound as when
    // reading.
    options.setImageSize(0, -4);
    EXPECT_EQ(options.getImageWidth(), 1);
    EXPECT_EQ(options.getImageHeight(), 1);
}

TEST(RenderingOptions, ImmutablePartCanBeReplaced) {
    RenderingOptions options = readOptions(optionsDocument(otherItems()));
    RenderingOptionsImmutable saved;
    saved.setImageSize(1024, 768);
    // The part is replaced as a whole: the projection and object colour that were read give way to
    // those in saved, not only the image size.
    options.setImmutableOptions(saved);
    EXPECT_EQ(options.getImmutableOptions(), saved);
    // The rest stays.
    EXPECT_EQ(options.getPhotonMapSize(), 1000);
    // True here and false by default, so replacing the part did not reset the remaining options.
    EXPECT_TRUE(options.isRasterizerLogging());
}

TEST(RenderingOptions, CopiesAreEqualAndIndependent) {
    const RenderingOptions original = readOptions(optionsDocument(otherItems()));
    RenderingOptions copy(original);
    EXPECT_EQ(copy, original);
    // Assigning through this reference assigns the object to itself, which must leave its value
    // unchanged.
    RenderingOptions& alias = copy;
    copy = alias;
    EXPECT_EQ(copy, original);
    // Only the copy changes. If both objects shared their data, the width of the original would
    // become 2 as well.
    copy.setImageSize(2, 2);
    EXPECT_FALSE(copy == original);
    EXPECT_EQ(original.getImageWidth(), 320);
}

}  // namespace
}  // namespace lumicorder2::control
