/*
 * Checks how a material is read from XML and how its images then override its base qualities at a
 * texture position. A test fills MaterialItems, which is turned into an element text and read into
 * a Material; tests with images first write small PNG files to a folder of their own. Reading
 * stores just the image names, and a file is opened when a value from it is first needed. The
 * outcome of that attempt, good or bad, is remembered until it is cleared, which is why the order
 * of writing files, reading, looking up and capturing the log matters.
 */
#include "modelling/Material.hpp"
#include "modelling/MaterialTestFiles.hpp"
#include "modelling/Scene.hpp"
#include "support/LogCapture.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::CieXyz;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;
using lumicorder2::test::LogCapture;
using test::makePng;
using test::MaterialTestFolder;

// ---- Materials from inline documents. ----

struct MaterialItems {
    // The default name appears in the log lines that some tests expect, as "Material m".
    std::string name = "m";
    std::string qualities;  // the items inside "baseQualities"; empty for the defaults
    // Indexed by the image constants of Material; an empty name means no image.
    std::array<std::string, Material::imageCount> images{};
};

// One number is written to X, Y and Z alike, so reflectivities and emission are neutral.
// Transparency 0.25, refractive index 1.5, emitted roughness 0.5 and the name "ward" are fixed
// here, and tests that expect those values get them from this text.
std::string qualitiesItems(const std::string& diffuse, const std::string& specular,
                           const std::string& roughnessX, const std::string& roughnessY,
                           const std::string& emitted) {
    const auto xyz = [](const char* item, const std::string& value) {
        return std::string("<") + item +
               " type='korvane::graphics::CieXyz'><X type='floatingpointsingle'>" + value +
               "</X><Y type='floatingpointsingle'>" + value + "</Y><Z type='floatingpointsingle'>" +
               value + "</Z></" + item + ">";
    };
    return "<tangent type='korvane::graphics::UnitVector3f'><x type='floatingpointsingle'>0</x>"
           "<y type='floatingpointsingle'>0</y><z type='floatingpointsingle'>0</z></tangent>" +
           xyz("reflectivityDiffuse", diffuse) + xyz("reflectivitySpecular", specular) +
           "<roughnessX type='floatingpointsingle'>" + roughnessX + "</roughnessX>" +
           "<roughnessY type='floatingpointsingle'>" + roughnessY + "</roughnessY>" +
           "<transparency type='floatingpointsingle'>0.25</transparency>"
           "<refractiveIndex type='floatingpointsingle'>1.5</refractiveIndex>" +
           xyz("emitted", emitted) +
           "<emittedRoughness type='floatingpointsingle'>0.5</emittedRoughness>"
           "<brdfClassName type='std::string'><![CDATA[ward]]></brdfClassName>";
}

std::string materialElement(const MaterialItems& items) {
    std::string text =
        "<element type='lumicorder2::modelling::Material'>"
        "<name type='std::string'><![CDATA[" +
        items.name + "]]></name>";
    text += items.qualities.empty() ? "<baseQualities type='lumicorder2::modelling::Qualities'/>"
                                    : "<baseQualities type='lumicorder2::modelling::Qualities'>" +
                                          items.qualities + "</baseQualities>";
    // An item is written for every image, even with an empty name. The item names come from
    // Material's own table, so position i in the array and item i in the text stay in step.
    for (int index = 0; index < Material::imageCount; ++index) {
        const std::string item = Material::imageItemNames[static_cast<std::size_t>(index)];
        text += "<" + item + " type='std::string'><![CDATA[" +
                items.images[static_cast<std::size_t>(index)] + "]]></" + item + ">";
    }
    return text + "</element>";
}

void readMaterial(const MaterialItems& items, Material& material, Scene& scene) {
    std::istringstream stream(materialElement(items));
    korvane::utility::XmlSerializerIn in(stream, "material.xml");
    // The caller consumes the surrounding tags, and the material reads what lies between them.
    in.readTagOpen("element");
    material.read(in, scene);
    in.readTagClose("element");
}

/// Base diffuse 0.6, specular 0.2, roughnesses 0.3 and 0.1, not emitting.
const std::string plainQualities = qualitiesItems("0.6", "0.2", "0.3", "0.1", "0");

constexpr float scalarScale = 0.003921568f;

/// A material with base qualities whose image names are looked up in its own test folder.
struct FolderMaterial {
    // Sets just the qualities. A test then writes its files, fills in the image names and calls
    // read() last.
    explicit FolderMaterial(const std::string& qualities) { items.qualities = qualities; }

    /// Reads the items, looking the images up in the folder.
    void read() {
        material.setImageDirectory(folder.prefix());
        readMaterial(items, material, scene);
    }

    // Declared first and so destroyed last, after the material whose images it holds.
    MaterialTestFolder folder;
    Scene scene;
    Material material;
    MaterialItems items;
};

/// The two reflectivities a material gives at one texture position.
struct Reflectivities {
    CieXyz diffuse;
    CieXyz specular;
};

Reflectivities reflectivitiesAt(const Material& material, const Vector2<float>& position) {
    Reflectivities reflectivities;
    material.getReflectivitiesAt(position, reflectivities.diffuse, reflectivities.specular);
    return reflectivities;
}

/// The two roughnesses a material gives at one texture position.
struct Roughnesses {
    Float01 x;
    Float01 y;
};

Roughnesses roughnessAt(const Material& material, const Vector2<float>& position) {
    Roughnesses roughnesses;
    material.getRoughnessAt(position, roughnesses.x, roughnesses.y);
    return roughnesses;
}

TEST(Material, ReadsItsItemsAndRegistersItsName) {
    Scene scene;
    Material material;
    MaterialItems items;
    items.name = "stone";
    items.qualities = plainQualities;
    items.images[Material::roughnessYImage] = "rough.png";
    readMaterial(items, material, scene);
    EXPECT_EQ("stone", material.getName());
    // The first material registered in a new scene gets index 0.
    EXPECT_EQ(0, scene.getMaterialIndex("stone"));
    const Qualities& base = material.getBaseQualities();
    EXPECT_EQ(CieXyz(0.6f, 0.6f, 0.6f), base.getReflectivityDiffuse());
    EXPECT_EQ(0.3f, base.getRoughnessX());
    EXPECT_EQ(0.25f, material.getTransparency());
    EXPECT_EQ(1.5f, material.getRefractiveIndex());
    EXPECT_EQ("ward", base.getBrdfClassName());
    EXPECT_EQ("rough.png", material.getImageName(Material::roughnessYImage));
    // An image whose item is empty reads back as an empty name, so the one name that was set did
    // not land in another slot.
    EXPECT_EQ("", material.getImageName(Material::colorImage));
}

TEST(Material, EmitterDropsItsImageNamesWithOneLogLine) {
    struct Case {
        const char* name;
        const char* emitted;
        const char* imageName;
        bool keepsImage;
        int logLines;
    };

    // The name is dropped and logged just when both conditions hold: the material emits and an
    // image was named. A lamp without an image has nothing to report, and a material that doesn't
    // emit keeps its image.
    const Case cases[] = {{"lampWithImage", "5", "glow.png", false, 1},
                          {"lampWithoutImage", "5", "", false, 0},
                          {"plainWithImage", "0", "glow.png", true, 0}};
    for (const Case& entry : cases) {
        Scene scene;
        Material material;
        MaterialItems items;
        items.name = entry.name;
        items.qualities = qualitiesItems("0.5", "0.5", "1", "1", entry.emitted);
        items.images[Material::colorImage] = entry.imageName;
        // Has to exist before the reading, because that is when the line is logged.
        const LogCapture log;
        readMaterial(items, material, scene);
        EXPECT_EQ(entry.keepsImage ? entry.imageName : "",
                  material.getImageName(Material::colorImage))
            << entry.name;
        EXPECT_EQ(entry.logLines,
                  log.count(std::string("---  lumicorder2::modelling::Material ") + entry.name +
                            " -  texture mapping on emitters not implemented yet"))
            << entry.name;
    }
}

TEST(Material, ScalarImageIsSampledBilinearlyBetweenTexelCentres) {
    // 2 × 2 texels: row 0 = (0, 255), row 1 = (51, 102); centres at 0.5 and 1.5.
    FolderMaterial subject(plainQualities);
    // The third argument of makePng is the PNG colour type: 0 for grey with one value per texel, 2
    // for RGB with three. The last is true where the values are to be taken as linear.
    subject.folder.write("r.png", makePng(2, 2, 0, {0, 255, 51, 102}, true));
    subject.items.images[Material::roughnessXImage] = "r.png";
    subject.scene.setImageDirectory(subject.folder.prefix());
    subject.read();

    struct Case {
        float x;
        float y;
        float bytes;  // the expected interpolated 8-bit value
    };

    // Positions beyond the image clamp to the nearest edge texel: (−7, −7) reads 0 and (9, 9)
    // reads 102. A NaN position has to give a defined value too, that of the first texel, instead
    // of an arbitrary index.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case
        cases[] = {{0.5f, 0.5f, 0.0f},      {1.5f, 0.5f, 255.0f}, {0.5f, 1.5f, 51.0f},
                   {1.5f, 1.5f, 102.0f},    {1.0f, 0.5f, 127.5f}, {1.0f, 1.0f, 102.0f},
                   {1.25f, 0.75f, 165.75f},  // top 191.25, bottom 89.25, a quarter of the way down
                   {-7.0f, -7.0f, 0.0f},    {9.0f, 9.0f, 102.0f}, {nan, nan, 0.0f}};
    for (const Case& entry : cases) {
        const Roughnesses roughness =
            roughnessAt(subject.material, Vector2<float>(entry.x, entry.y));
        // Float arithmetic on values below 256: a few units in the last place.
        EXPECT_NEAR(Float01::clamp(entry.bytes * scalarScale), roughness.x, 1e-6f)
            << entry.x << ", " << entry.y;
        // Images work one by one: roughness Y has none and keeps its base value while X is
        // sampled.
        EXPECT_EQ(0.1f, roughness.y);
    }
}

// With one column there is no right-hand neighbour, so both sides of the interpolation have to use
// column 0, and x makes no difference, even at 3.
TEST(Material, ScalarImageOfWidthOneUsesTheSameColumnForBothNeighbours) {
    FolderMaterial subject(plainQualities);
    subject.folder.write("t.png", makePng(1, 2, 0, {10, 30}, true));
    subject.items.images[Material::transparencyImage] = "t.png";
    subject.read();
    // Halfway between the rows, anywhere across: (10 + 30) / 2.
    for (const float x : {0.0f, 0.5f, 0.9f, 3.0f}) {
        EXPECT_NEAR(20.0f * scalarScale,
                    subject.material.getTransparencyAt(Vector2<float>(x, 1.0f)), 1e-6f)
            << x;
    }
}

// The split is the diffuse share of the base reflectivities, 0.6 ÷ (0.6 + 0.2) = 0.75. The colour
// is multiplied by it for the diffuse part and by the remaining 0.25 for the specular part.
TEST(Material, ColourImageAloneServesBothReflectivitiesSplitByTheBaseProportion) {
    FolderMaterial subject(plainQualities);  // means 0.6 and 0.2: split 0.75
    // Linear grey 204 = 0.8 of white.
    subject.folder.write("c.png", makePng(1, 1, 2, {204, 204, 204}, true));
    subject.items.images[Material::colorImage] = "c.png";
    subject.read();
    const Reflectivities at = reflectivitiesAt(subject.material, Vector2<float>(0.5f, 0.5f));
    // A grey texel is a neutral reflectivity; colour matrix round-off stays below 1e-5.
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(0.8f * 0.75f, at.diffuse[axis], 1e-5f) << axis;
        EXPECT_NEAR(0.8f * 0.25f, at.specular[axis], 1e-5f) << axis;
    }
}

TEST(Material, SpecDiffImageSetsTheSplit) {
    FolderMaterial subject(plainQualities);
    subject.folder.write("c.png", makePng(1, 1, 2, {255, 255, 255}, true));
    subject.folder.write("k.png", makePng(1, 1, 0, {51}, true));
    subject.items.images[Material::colorSpecImage] = "c.png";
    subject.items.images[Material::specDiffImage] = "k.png";
    subject.read();
    const Reflectivities at = reflectivitiesAt(subject.material, Vector2<float>(0.5f, 0.5f));
    // The texel of the split image replaces the base proportion: 51 gives 0.2, plus one float
    // epsilon. White is therefore shared out as about 0.2 diffuse and 0.8 specular, and the two
    // parts still add up to the colour.
    const float split = 51.0f * scalarScale + 1.1920929e-7f;
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(split, at.diffuse[axis], 1e-5f) << axis;
        EXPECT_NEAR(1.0f - split, at.specular[axis], 1e-5f) << axis;
    }
}

TEST(Material, UntaggedColourImageIsDecodedAsSrgb) {
    FolderMaterial subject(qualitiesItems("0.5", "0", "1", "1", "0"));  // split 1: all diffuse
    subject.folder.write("c.png", makePng(1, 1, 2, {128, 128, 128}, false));
    subject.items.images[Material::colorImage] = "c.png";
    subject.read();
    // With a base specular of 0, the diffuse share is 0.5 ÷ 0.5 = 1, so the decoded colour appears
    // undivided in the diffuse part. Taken as linear, the texel would give 0.502 instead of 0.216.
    const Reflectivities at = reflectivitiesAt(subject.material, Vector2<float>(0.5f, 0.5f));
    // The sRGB curve at 128/255: ((0.50196 + 0.055) / 1.055)^2.4 = 0.2158605.
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(0.2158605f, at.diffuse[axis], 1e-5f) << axis;
        EXPECT_EQ(0.0f, at.specular[axis]) << axis;
    }
}

// A split image has nothing to divide without a colour image, so it is ignored and the base values
// come back exactly.
TEST(Material, WithoutColourImagesTheBaseReflectivitiesStand) {
    FolderMaterial subject(plainQualities);
    subject.folder.write("k.png", makePng(1, 1, 0, {51}, true));
    subject.items.images[Material::specDiffImage] = "k.png";
    subject.read();
    const Reflectivities at = reflectivitiesAt(subject.material, Vector2<float>(0.5f, 0.5f));
    EXPECT_EQ(CieXyz(0.6f, 0.6f, 0.6f), at.diffuse);
    EXPECT_EQ(CieXyz(0.2f, 0.2f, 0.2f), at.specular);
}

TEST(Material, TangentAndNormalImagesHoldSignedComponents) {
    FolderMaterial subject(plainQualities);
    // (255, 128, 0) → (1, 1/255, −1).
    subject.folder.write("v.png", makePng(1, 1, 2, {255, 128, 0}, true));
    // Both images hold the same texel, so both getters start from the same vector v. One returns v
    // as a unit vector, the other (z, 0, −x), which is perpendicular to it because x·z − z·x = 0.
    // A byte b maps to 2b ÷ 255 − 1, so 128 gives 1/255 and not zero.
    subject.items.images[Material::tangentImage] = "v.png";
    subject.items.images[Material::normalImage] = "v.png";
    subject.read();
    const Vector2<float> position(0.5f, 0.5f);
    const UnitVector3f second = subject.material.getSecondDirectionAt(position);
    const UnitVector3f expectedSecond(-1.0f, 0.0f, -1.0f);  // unit(z, 0, −x)
    const UnitVector3f tangent = subject.material.getTangentAt(position);
    const UnitVector3f expectedTangent(1.0f, 1.0f / 255.0f, -1.0f);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(expectedSecond[axis], second[axis], 1e-6f) << axis;
        EXPECT_NEAR(expectedTangent[axis], tangent[axis], 1e-6f) << axis;
    }
}

TEST(Material, WithoutImagesTheQualitiesAreTheBase) {
    Scene scene;
    Material material;
    MaterialItems items;
    items.qualities = plainQualities;
    readMaterial(items, material, scene);
    Qualities qualities;
    // The old content of the result has to be overwritten, not merged with the new values.
    qualities.setBrdfClassName("stale");
    // With no images the position makes no difference, so any will do.
    material.getQualitiesAt(Vector2<float>(3.0f, 4.0f), qualities);
    EXPECT_EQ(CieXyz(0.6f, 0.6f, 0.6f), qualities.getReflectivityDiffuse());
    EXPECT_EQ(CieXyz(0.2f, 0.2f, 0.2f), qualities.getReflectivitySpecular());
    EXPECT_EQ(0.3f, qualities.getRoughnessX());
    EXPECT_EQ(0.1f, qualities.getRoughnessY());
    EXPECT_EQ(0.25f, qualities.getTransparency());
    EXPECT_EQ(1.5f, qualities.getRefractiveIndex());
    EXPECT_EQ(0.5f, qualities.getEmittedRoughness());
    EXPECT_TRUE(qualities.getEmitted().isZero());
    // The second direction is not in the document and the tangent is written there as zero; both
    // arrive as zero vectors.
    EXPECT_TRUE(qualities.getSecondDirection().isZero());
    EXPECT_TRUE(qualities.getTangent().isZero());
    EXPECT_EQ("ward", qualities.getBrdfClassName());
}

TEST(Material, FresnelItemReachesTheQualitiesAtEveryPoint) {
    // Left out it reads as false; a record copied at a hit never keeps a stale value.
    for (const bool isFresnel : {false, true}) {
        SCOPED_TRACE(isFresnel);
        Scene scene;
        Material material;
        MaterialItems items;
        items.qualities = plainQualities;
        if (isFresnel) {
            items.qualities += "<fresnel type='boolean'>1</fresnel>";
        }
        readMaterial(items, material, scene);
        EXPECT_EQ(isFresnel, material.getBaseQualities().isFresnel());
        Qualities qualities;
        // Preset to the opposite, so that a lookup which leaves the flag untouched fails in both
        // rounds.
        qualities.setFresnel(!isFresnel);
        material.getQualitiesAt(Vector2<float>(0.5f, 0.5f), qualities);
        EXPECT_EQ(isFresnel, qualities.isFresnel());
        // The image items follow the base qualities in the document, so a correct name here shows
        // that reading went on properly after the flag, present or not.
        EXPECT_EQ("", material.getImageName(Material::colorImage));
    }
}

TEST(Material, QualitiesAtAHitUseTheInterpolatedTexturePosition) {
    FolderMaterial subject(plainQualities);
    std::vector<int> ramp;
    for (int x = 0; x < 8; ++x) {
        // Texels 0, 30, 60 and so on up to 210 rise evenly, so a value tells where it was sampled:
        // 45 lies midway between texel 1 (30) and texel 2 (60).
        ramp.push_back(x * 30);
    }
    subject.folder.write("r.png", makePng(8, 1, 0, ramp, true));
    subject.items.images[Material::roughnessXImage] = "r.png";
    subject.read();
    const Vector2<short> t0(0, 0);
    const Vector2<short> t1(8, 0);
    const Vector2<short> t2(0, 1);
    // t0 + (t1 − t0)·0.25 + (t2 − t0)·0.5 = (2, 0.5): halfway between texels 1 and 2.
    Qualities atHit;
    subject.material.getQualities(t0, t1, t2, Vector2<float>(0.25f, 0.5f), atHit);
    Qualities atPosition;
    subject.material.getQualitiesAt(Vector2<float>(2.0f, 0.5f), atPosition);
    // Exactly equal, since a hit should reduce to a lookup at the interpolated position.
    EXPECT_EQ(atPosition.getRoughnessX(), atHit.getRoughnessX());
    EXPECT_NEAR(45.0f * scalarScale, atHit.getRoughnessX(), 1e-6f);
}

TEST(Material, TriangleSpecularityAveragesTheTexelsItCovers) {
    // Specularity is the specular reflectivity times one minus the mean of the two roughnesses.
    // With Y at 0, a smooth texel gives 0.5 and a rough one 0.5 × (1 − 0.5), about 0.25. The base
    // roughness 0.3 plays no part, as the image replaces it.
    FolderMaterial subject(qualitiesItems("0.5", "0.5", "0.3", "0", "0"));
    // Smooth left half, rough right half.
    subject.folder.write("r.png", makePng(4, 1, 0, {0, 0, 255, 255}, true));
    subject.items.images[Material::roughnessXImage] = "r.png";
    subject.read();
    const float roughRight = 255.0f * scalarScale;

    struct Case {
        const char* name;
        Vector2<short> t0;
        Vector2<short> t1;
        Vector2<short> t2;
        float expected;
    };

    // For "both", one smooth and three rough samples give (0.5 + 3 × 0.25) ÷ 4, about 0.3125; the
    // centre at y = 1.5 lies below the single row and clamps to it. The sliver has no area and so
    // covers no centre, but it still gets a value: at x = 3 the texels on both sides are rough.
    const Case cases[] = {
        {"leftHalf", {0, 0}, {2, 0}, {0, 2}, 0.5f},
        {"rightHalf", {2, 0}, {4, 0}, {2, 2}, 0.5f * (1.0f - roughRight * 0.5f)},
        // Covered centres (1.5, 0.5) smooth; (2.5, 0.5), (3.5, 0.5), (3.5, 1.5) rough.
        {"both", {0, 0}, {4, 0}, {4, 2}, (0.5f + 3.0f * 0.5f * (1.0f - roughRight * 0.5f)) / 4.0f},
        {"sliver", {3, 0}, {3, 0}, {3, 5}, 0.5f * (1.0f - roughRight * 0.5f)},
        // The centroid (2, 0) lies between texels 1 and 2.
        {"oneCoordinate", {2, 0}, {2, 0}, {2, 0}, 0.5f * (1.0f - 127.5f * scalarScale * 0.5f)}};
    for (const Case& entry : cases) {
        EXPECT_NEAR(entry.expected, subject.material.getSpecularity(entry.t0, entry.t1, entry.t2),
                    1e-6f)
            << entry.name;
    }
}

TEST(Material, TriangleSpecularityWithoutImagesIsTheBaseSpecularity) {
    Scene scene;
    Material material;
    MaterialItems items;
    items.qualities = qualitiesItems("0.5", "0.8", "0.2", "0.4", "0");
    readMaterial(items, material, scene);
    // 0.8 × (1 − (0.2 + 0.4) ÷ 2) = 0.56, whatever the size of the triangle.
    EXPECT_FLOAT_EQ(0.8f * (1.0f - 0.3f),
                    material.getSpecularity(Vector2<short>(0, 0), Vector2<short>(900, 0),
                                            Vector2<short>(0, 900)));
}

TEST(Material, LargeFootprintIsSampledOnABoundedGrid) {
    FolderMaterial subject(qualitiesItems("0.5", "0.5", "0.3", "0", "0"));
    // With a single texel each sample has the same value, so the expected average, about 0.25,
    // doesn't depend on where the grid samples.
    subject.folder.write("r.png", makePng(1, 1, 0, {255}, true));
    subject.items.images[Material::roughnessXImage] = "r.png";
    subject.read();
    // A billion texels' bounding box: answered from at most 16 × 16 samples.
    const float specularity = subject.material.getSpecularity(
        Vector2<short>(0, 0), Vector2<short>(32767, 0), Vector2<short>(0, 32767));
    EXPECT_NEAR(0.5f * (1.0f - 255.0f * scalarScale * 0.5f), specularity, 1e-6f);
}

TEST(Material, FoldsASquareSampleIntoTheTriangle) {
    struct Case {
        float s;
        float t;
        float u;
        float v;
    };

    // A sample with s + t above 1 lies in the other half of the square and is mirrored to (1 − s,
    // 1 − t): (0.75, 0.5) becomes (0.25, 0.5). A sum of exactly 1 is on the edge and stays. The
    // last expected values are written as subtractions to match the float rounding exactly.
    const Case cases[] = {{0.25f, 0.5f, 0.25f, 0.5f},
                          {0.5f, 0.5f, 0.5f, 0.5f},
                          {0.75f, 0.5f, 0.25f, 0.5f},
                          {0.0f, 0.0f, 0.0f, 0.0f},
                          {0.9f, 0.8f, 1.0f - 0.9f, 1.0f - 0.8f}};
    const Material material;
    for (const Case& entry : cases) {
        const Vector2<float> folded = material.foldSample(entry.s, entry.t);
        EXPECT_EQ(entry.u, folded.getX()) << entry.s << ", " << entry.t;
        EXPECT_EQ(entry.v, folded.getY()) << entry.s << ", " << entry.t;
    }
}

TEST(Material, MissingImageIsLoggedOnceAndTheBaseValueStands) {
    FolderMaterial subject(plainQualities);
    subject.items.name = "rock";
    subject.items.images[Material::roughnessXImage] = "missing.png";
    subject.read();
    Material& material = subject.material;
    const std::string line = "---  lumicorder2::modelling::Material rock -  " +
                             subject.folder.prefix() + "missing.png -  couldnt load texture image";
    // Captured only after reading, and the line is still caught: the file is looked for at the
    // first lookup, not while the items are read.
    const LogCapture log;
    for (int lookup = 0; lookup < 3; ++lookup) {
        EXPECT_EQ(0.3f, roughnessAt(material, Vector2<float>(0.5f, 0.5f)).x);
    }
    EXPECT_FALSE(material.isImageLoaded(Material::roughnessXImage));
    EXPECT_EQ(1, log.count(line));
    // The file appearing later changes nothing until the tried flags are cleared.
    subject.folder.write("missing.png", makePng(1, 1, 0, {0}, true));
    // The failed attempt is remembered, so a later lookup does not go back to the disk.
    EXPECT_FALSE(material.isImageLoaded(Material::roughnessXImage));
    // Lets the next query try the file again. It now succeeds, and a successful load adds no
    // further log line.
    material.clearTriedFlags();
    EXPECT_TRUE(material.isImageLoaded(Material::roughnessXImage));
    EXPECT_EQ(1, log.count(line));
}

TEST(Material, BrokenImageFilesAreLoggedOnceAndIgnored) {
    struct Case {
        const char* name;
        std::string bytes;
    };

    const std::string valid = makePng(2, 2, 0, {1, 2, 3, 4}, true);
    // A damaged file is rejected as a whole, so the truncated one doesn't supply the texels it
    // still has. The last case changes byte 30: after the 8-byte signature, 8 bytes of length and
    // type and 13 of header data, the header's checksum takes up bytes 29 to 32.
    const Case cases[] = {{"empty", ""},
                          {"notPng", "GIF89a........"},
                          {"truncated", valid.substr(0, valid.size() / 2)},
                          {"badChecksum", valid.substr(0, 30) + "\x7F" + valid.substr(31)}};
    for (const Case& entry : cases) {
        FolderMaterial subject(plainQualities);
        subject.folder.write("bad.png", entry.bytes);
        subject.items.images[Material::transparencyImage] = "bad.png";
        subject.read();
        const LogCapture log;
        const Material& material = subject.material;
        EXPECT_EQ(0.25f, material.getTransparencyAt(Vector2<float>(0.5f, 0.5f))) << entry.name;
        // A second lookup at another texel must neither try the file again nor log again.
        EXPECT_EQ(0.25f, material.getTransparencyAt(Vector2<float>(1.5f, 0.5f))) << entry.name;
        EXPECT_EQ(1, log.count("---  lumicorder2::modelling::Material m -  " +
                               subject.folder.prefix() + "bad.png -  couldnt load texture image"))
            << entry.name;
    }
}

TEST(Material, ImageIsLoadedOnceWhenManyThreadsAskAtOnce) {
    FolderMaterial subject(plainQualities);
    // The full path is kept so that the file can be deleted at the end.
    const std::string path = subject.folder.write("r.png", makePng(1, 1, 0, {102}, true));
    subject.items.images[Material::roughnessXImage] = "r.png";
    // One image that exists and one that doesn't, so the threads meet on a successful load and a
    // failed one at once.
    subject.items.images[Material::roughnessYImage] = "missing.png";
    subject.read();
    const Material& material = subject.material;
    const LogCapture log;
    constexpr int threadCount = 8;
    std::array<float, threadCount> roughnessesX{};
    std::array<float, threadCount> roughnessesY{};
    {
        std::vector<std::thread> threads;
        for (int index = 0; index < threadCount; ++index) {
            // The threads themselves trigger the loading, as nothing has been looked up before.
            // The index is captured by value because the loop variable goes on changing, and each
            // thread writes to its own array slots, so the results need no lock.
            threads.emplace_back([&material, &roughnessesX, &roughnessesY, index] {
                const Roughnesses roughness = roughnessAt(material, Vector2<float>(0.5f, 0.5f));
                roughnessesX[static_cast<std::size_t>(index)] = roughness.x;
                roughnessesY[static_cast<std::size_t>(index)] = roughness.y;
            });
        }
        for (std::thread& thread : threads) {
            // Joined before the vector goes out of scope, since destroying a thread that is still
            // joinable ends the program. The arrays are read after this point.
            thread.join();
        }
    }
    for (int index = 0; index < threadCount; ++index) {
        EXPECT_NEAR(102.0f * scalarScale, roughnessesX[static_cast<std::size_t>(index)], 1e-6f);
        EXPECT_EQ(0.1f, roughnessesY[static_cast<std::size_t>(index)]);
    }
    // Eight threads needed the missing file, yet one attempt and one log line have to serve them
    // all.
    EXPECT_EQ(1, log.count("---  lumicorder2::modelling::Material m -  " + subject.folder.prefix() +
                           "missing.png -  couldnt load texture image"));
    // Loaded once: the file is not read again, even when it has gone.
    std::filesystem::remove(path);
    EXPECT_NEAR(102.0f * scalarScale, roughnessAt(material, Vector2<float>(0.5f, 0.5f)).x, 1e-6f);
}

TEST(Material, ImageNamesAreFoundUnderTheImageDirectoryWhateverTheCurrentFolder) {
    MaterialTestFolder folder;
    const std::string absolute = folder.write("r.png", makePng(1, 1, 0, {51}, true));

    struct Case {
        const char* name;
        std::string directory;
        std::string imageName;
    };

    // A relative name is joined to the directory. An absolute name is used as it stands: with
    // "/nonexistent/" put in front of it, the file would not be found and the base roughness 0.3
    // would come back instead of 0.2.
    const Case cases[] = {{"relativeName", folder.prefix(), "r.png"},
                          {"absoluteName", "/nonexistent/", absolute},
                          {"noDirectory", "", absolute}};
    for (const Case& entry : cases) {
        Scene scene;
        Material material;
        MaterialItems items;
        items.qualities = plainQualities;
        items.images[Material::roughnessXImage] = entry.imageName;
        material.setImageDirectory(entry.directory);
        readMaterial(items, material, scene);
        EXPECT_NEAR(51.0f * scalarScale, roughnessAt(material, Vector2<float>(0.5f, 0.5f)).x, 1e-6f)
            << entry.name;
    }
}

TEST(Material, ForgettingImagesLoadsThemAgainOnNextUse) {
    FolderMaterial subject(plainQualities);
    subject.folder.write("r.png", makePng(1, 1, 0, {51}, true));
    subject.items.images[Material::roughnessXImage] = "r.png";
    subject.read();
    // This query makes the first load happen. Without it, the file would first be read after it
    // had been replaced, and forgetting would have nothing to undo.
    EXPECT_TRUE(subject.material.isImageLoaded(Material::roughnessXImage));
    subject.folder.write("r.png", makePng(1, 1, 0, {204}, true));
    // Drops the loaded texel 51, so the next lookup reads the new file and gives 204, about 0.8,
    // instead of 0.2.
    subject.material.forgetImages();
    EXPECT_NEAR(204.0f * scalarScale, roughnessAt(subject.material, Vector2<float>(0.5f, 0.5f)).x,
                1e-6f);
}

}  // namespace
}  // namespace lumicorder2::modelling
