/*
 * Checks an object without a surface of its own: how it is tied to a scene, how it stores a medium
 * and derives extinction from it, and how it clears weak emission. Each test but the first makes
 * its Scene before the object and passes its address in; the object hands the same address back,
 * so the scene must outlive it. Intersection, sampling and mesh queries are expected to come back
 * empty.
 */
#include "modelling/ObjectDefault.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Scene.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::CieXyz;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

TEST(ObjectRenderable, NullSceneIsRefused) {
    try {
        ObjectDefault object(nullptr);
        ADD_FAILURE() << "constructed without a scene";
    } catch (const korvane::utility::Exception& exception) {
        EXPECT_STREQ("null scene pointer given", exception.getMessage());
        // The refusal comes from the base class constructor, so its name is reported although an
        // ObjectDefault was being made.
        EXPECT_STREQ("lumicorder2::modelling::ObjectRenderable", exception.getClassName());
        EXPECT_STREQ("constructor", exception.getMethodName());
    }
}

TEST(ObjectRenderable, ExtinctionOfAPart) {
    Scene scene;
    ObjectDefault object(&scene);

    struct Case {
        float transparency;
        float extinction;
    };

    // Extinction is −ln of the transparency: 1 gives 0 and 0.5 gives ln 2 = 0.6931472. At 0 the
    // logarithm has no finite value, so FLT_MAX takes its place.
    const Case cases[] = {{0.0f, FLT_MAX}, {1.0f, 0.0f}, {0.5f, 0.6931472f}};
    for (const Case& entry : cases) {
        object.setMedium(entry.transparency, 1.0f);
        // −ln in single precision: within one float step of the value.
        EXPECT_FLOAT_EQ(entry.extinction, object.getExtinction(ObjectRenderableId(&object)))
            << entry.transparency;
    }
}

TEST(ObjectRenderable, EmissionBelowTheThresholdBecomesZero) {
    Scene scene;
    scene.setEmittanceThreshold(0.5f);
    ObjectDefault object(&scene);

    struct Case {
        CieXyz power;
        CieXyz kept;
    };

    // The rows fit a comparison of the mean of the components with 0.5: 1.4 / 3 = 0.467 is
    // cleared, 1.5 / 3 = 0.5 just stays. Y alone would clear the second row, and the largest
    // component would keep the first.
    const Case cases[] = {{{0.2f, 0.5f, 0.7f}, {0, 0, 0}},
                          {{0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, 1.5f}},
                          {{0.6f, 0.6f, 0.6f}, {0.6f, 0.6f, 0.6f}}};
    for (const Case& entry : cases) {
        object.setEmittedPower(entry.power);
        EXPECT_EQ(entry.kept, object.getEmittedPower()) << entry.power;
    }
}

TEST(ObjectRenderable, SharedFieldsStartAsForAMesh) {
    Scene scene;
    const ObjectDefault object(&scene);
    EXPECT_EQ(0, object.getDepth());
    EXPECT_EQ(1, object.getPartCount());
    EXPECT_EQ(0.0f, object.getMeanSpecularity());
    EXPECT_EQ(&scene, object.getScene());
    EXPECT_TRUE(object.getEmittedPower().isZero());
    // setTime cannot be called on the const object above, so a temporary is asked.
    EXPECT_FALSE(ObjectDefault(&scene).setTime(1.0f));
}

TEST(ObjectDefault, IsEmptySpaceWithTheMedium) {
    Scene scene;
    ObjectDefault object(&scene);
    EXPECT_EQ(0.0f, object.getTransparency(ObjectRenderableId(&object)));
    EXPECT_EQ(0.0f, object.getRefractiveIndex(ObjectRenderableId(&object)));
    object.setMedium(0.25f, 1.33f);
    EXPECT_EQ(0.25f, object.getTransparency(ObjectRenderableId(&object)));
    EXPECT_EQ(1.33f, object.getRefractiveIndex(ObjectRenderableId(&object)));
    EXPECT_STREQ("lumicorder2::modelling::ObjectDefault", object.getClassName());

    Intersection intersection;
    float distance = 7.0f;
    EXPECT_FALSE(object.intersect(ObjectRenderableId(&object),
                                  Ray(Vector3f::zero, UnitVector3f::xAxis), intersection,
                                  distance));
    Qualities qualities;
    std::vector<float> scratch;
    EXPECT_FALSE(object.sampleEmittingPoint({0.5f, 0.5f, 0.5f}, scratch,
                                            ObjectRenderableId(&object), intersection, qualities));
    EXPECT_EQ(nullptr, object.getMesh(ObjectRenderableId(&object)));
    EXPECT_TRUE(object.getEmittedPowerValue().isZero());

    object.getQualities(intersection, qualities);
    const Qualities defaults;
    EXPECT_TRUE(qualities.getReflectivityDiffuse().isZero());
    EXPECT_TRUE(qualities.getReflectivitySpecular().isZero());
    EXPECT_EQ(defaults.getRefractiveIndex(), qualities.getRefractiveIndex());
    EXPECT_EQ(defaults.getTransparency(), qualities.getTransparency());

    ObjectDefault copy(&scene);
    // Assignment carries the medium along, though the target was built with its own scene
    // argument.
    copy = object;
    EXPECT_EQ(0.25f, copy.getMediumTransparency());
    EXPECT_EQ(1.33f, copy.getMediumRefractiveIndex());
}

}  // namespace
}  // namespace lumicorder2::modelling
