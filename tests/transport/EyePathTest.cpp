#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/EyePathNode.hpp"
#include "interaction/Light.hpp"
#include "interaction/MediaStack.hpp"
#include "interaction/SurfacePoint.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"
#include "transport/EyePath.hpp"
#include "transport/EyePathTestScenes.hpp"
#include "transport/Illumination.hpp"
#include "transport/IlluminationBuffers.hpp"
#include "transport/SamplingControl.hpp"
#include "transport/SpacetimeIndex.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace lumicorder2::transport {
namespace {

using interaction::Light;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using test::EyePathTestScenes;

/// An illumination without emitters or photons whose two estimates answer fixed values and
/// record how they were asked.
class FixedIllumination : public Illumination {
public:
    FixedIllumination(const Light& radiance, const Light& direct)
        : Illumination(0, 0, false, 0.0f, 0, 0.0f), radiance_(radiance), direct_(direct) {}

    Light estimateRadiance(const SamplingControlDiffuse&, const SpacetimeIndex&,
                           korvane::utility::Float01c specularityLimit,
                           const UnitVector3f& towardEye, const interaction::MediaStack&,
                           const interaction::EyePathNode& node,
                           IlluminationBuffers&) const override {
        ++radianceCount;
        radianceTowardEye = towardEye;
        radianceLimit = specularityLimit;
        radiancePosition = node.getPosition();
        return radiance_;
    }

    Light estimateDirect(const SamplingControlDiffuse&, const SpacetimeIndex&,
                         korvane::utility::Float01c, const UnitVector3f&,
                         const interaction::MediaStack&, const interaction::EyePathNode&,
                         IlluminationBuffers&) const override {
        ++directCount;
        return direct_;
    }

    mutable int radianceCount = 0;
    mutable int directCount = 0;
    mutable UnitVector3f radianceTowardEye;
    mutable float radianceLimit = 0.0f;
    mutable Vector3f radiancePosition;

private:
    Light radiance_;
    Light direct_;
};

const Light radiance(1.0f, 2.0f, 3.0f);

/// One scene, its index, a fresh sampling control and the illumination, for tracing single
/// paths.
struct Fixture {
    explicit Fixture(const std::string& document, const Light& direct = Light::zero)
        : index(readScene(scene, document)), illumination(radiance, direct) {}

    static modelling::Scene& readScene(modelling::Scene& scene, const std::string& document) {
        test::LightingTestScenes::read(scene, document);
        return scene;
    }

    EyePath::Result trace(EyePath& path, const Vector3f& origin, const Vector3f& direction) {
        modelling::Ray ray(origin, UnitVector3f(direction));
        path.trace(sampling.getEyePathControl(), sampling.getDiffuseControl(), index, illumination,
                   ray, buffers);
        return path.getResult();
    }

    modelling::Scene scene;
    SpacetimeIndex index;
    SamplingControl sampling;
    FixedIllumination illumination;
    IlluminationBuffers buffers;
};

const Vector3f eye(0.0f, 1.0f, 0.0f);
const Vector3f down(0.0f, -1.0f, 0.0f);

/// The radiance an emitter of exitance `emitted` shows in front of it: emitted ÷ π.
Light emissionSeen(float emitted) {
    const float value = emitted * interaction::SurfacePoint::inversePi;
    return Light(value, value, value);
}

// Tolerance for results that add an emission computed elsewhere: a few float roundings of
// values near 1.
constexpr float tolerance = 1e-6f;

void expectLightNear(const Light& expected, const Light& actual) {
    EXPECT_NEAR(expected.getX(), actual.getX(), tolerance) << actual;
    EXPECT_NEAR(expected.getY(), actual.getY(), tolerance) << actual;
    EXPECT_NEAR(expected.getZ(), actual.getZ(), tolerance) << actual;
}

TEST(EyePath, RayThatHitsNothingGivesNoLightAndLengthZero) {
    Fixture fixture(EyePathTestScenes::floorUnderCeiling(false, Vector3f()));
    EyePath path(16, 0.0f);
    // Level between the floor and the ceiling: nothing to hit.
    const EyePath::Result result = fixture.trace(path, eye, Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(result.hasHit);
    EXPECT_EQ(Light::zero, result.light);
    EXPECT_EQ(Light::zero, path.getLight());
    EXPECT_EQ(0, path.getLength());
    EXPECT_EQ(0, fixture.illumination.radianceCount);
    EXPECT_EQ(0, fixture.illumination.directCount);
}

TEST(EyePath, LengthLimitOneOnAMirrorKeepsItsEmissionAndFollowsNoFurther) {
    Fixture fixture(EyePathTestScenes::floorUnderCeiling(true, Vector3f(5.0f, 5.0f, 5.0f)));
    EyePath path(1, 0.0f);
    const EyePath::Result result = fixture.trace(path, eye, down);
    EXPECT_TRUE(result.hasHit);
    // Light a path has collected stays whatever ends it.
    expectLightNear(emissionSeen(5.0f), result.light);
    EXPECT_EQ(1, path.getLength());
    EXPECT_EQ(0, fixture.illumination.radianceCount);
}

TEST(EyePath, FirstHitOnADiffuseSurfaceGivesEmissionPlusTheEstimate) {
    Fixture fixture(EyePathTestScenes::floorUnderCeiling(false, Vector3f(5.0f, 5.0f, 5.0f)));
    EyePath path(1, 0.0f);
    const EyePath::Result result = fixture.trace(path, eye, down);
    EXPECT_TRUE(result.hasHit);
    EXPECT_EQ(1, path.getLength());
    expectLightNear(radiance + emissionSeen(5.0f), result.light);
    ASSERT_EQ(1, fixture.illumination.radianceCount);
    // Asked for the light toward the eye, with every component below specularity 1.
    EXPECT_EQ(UnitVector3f(0.0f, 1.0f, 0.0f), fixture.illumination.radianceTowardEye);
    EXPECT_EQ(1.0f, fixture.illumination.radianceLimit);
    EXPECT_NEAR(0.0f, fixture.illumination.radiancePosition.getY(), tolerance);
}

TEST(EyePath, LengthLimitAtOrBelowZeroBecomesOne) {
    for (const int limit : {0, -3}) {
        EXPECT_EQ(1, EyePath(limit, 0.0f).getLengthLimit()) << limit;
    }
    EXPECT_EQ(7, EyePath(7, 0.0f).getLengthLimit());
}

TEST(EyePath, MirrorShowsTheCeilingWeightedByItsReflectivityPlusItsOwnEmission) {
    Fixture fixture(EyePathTestScenes::floorUnderCeiling(true, Vector3f(5.0f, 5.0f, 5.0f)));
    EyePath path(16, 0.0f);
    const EyePath::Result result = fixture.trace(path, eye, down);
    EXPECT_EQ(2, path.getLength());
    // The mirror's bounce weight is its reflectivity 0.5 (colour one, cosine factor 1). Its
    // own emission is seen directly; a glossy classification of the bounce would add the
    // direct estimate, which is zero here.
    expectLightNear(radiance * 0.5f + emissionSeen(5.0f), result.light);
    ASSERT_EQ(1, fixture.illumination.radianceCount);
    EXPECT_NEAR(2.0f, fixture.illumination.radiancePosition.getY(), tolerance);
    // The ceiling is asked for the light back down toward the mirror.
    EXPECT_NEAR(-1.0f, fixture.illumination.radianceTowardEye.getY(), 1e-3f);
}

TEST(EyePath, EndThresholdEndsThePathAfterABounceWhoseWeightMeanIsBelowIt) {
    struct Case {
        float threshold;
        int length;
        bool isLit;
    };

    // After the mirror the weight is its reflectivity 0.5 times the cosine factor 1, which is
    // carried as 1 − 2^−23: its mean is just below 0.5.
    constexpr Case cases[] = {
        {0.0f, 2, true}, {0.4999999f, 2, true}, {0.5f, 1, false}, {1.0f, 1, false}};
    for (const Case& c : cases) {
        Fixture fixture(EyePathTestScenes::floorUnderCeiling(true, Vector3f()));
        EyePath path(16, c.threshold);
        const EyePath::Result result = fixture.trace(path, eye, down);
        EXPECT_EQ(c.length, path.getLength()) << c.threshold;
        EXPECT_EQ(c.isLit, !result.light.isZero()) << c.threshold;
        EXPECT_EQ(c.isLit ? 1 : 0, fixture.illumination.radianceCount) << c.threshold;
    }
}

TEST(EyePath, GlossyBounceWithoutEmitterPointsCountsTheEmissionItMeetsWhole) {
    // Roughness 0.05 gives the specular component specularity 0.95: never a diffuse bounce.
    const std::string glossyFloor = EyePathTestScenes::material(
        "floor", Vector3f(), Vector3f(0.5f, 0.5f, 0.5f), 0.05, Vector3f(5.0f, 5.0f, 5.0f));
    const std::string document = test::LightingTestScenes::document(
        {glossyFloor, EyePathTestScenes::matte("ceiling", Vector3f(0.5f, 0.5f, 0.5f),
                                               Vector3f(3.0f, 3.0f, 3.0f))},
        {test::LightingTestScenes::block("floor", Vector3f(4.0f, 0.5f, 4.0f), "floor"),
         test::LightingTestScenes::block("ceiling", Vector3f(4.0f, 0.5f, 4.0f), "ceiling"),
         test::LightingTestScenes::instance("root", {{"floor", Vector3f(-2.0f, -0.5f, -2.0f)},
                                                     {"ceiling", Vector3f(-2.0f, 2.0f, -2.0f)}})});
    const Light direct(0.25f, 0.25f, 0.25f);
    Fixture fixture(document, direct);
    EyePath path(16, 0.0f);
    const EyePath::Result result = fixture.trace(path, eye, down);
    EXPECT_EQ(2, path.getLength());
    // Direct light comes from the photon map here, through the estimate where paths end:
    // the glossy bounce asks for none.
    EXPECT_EQ(0, fixture.illumination.directCount);
    EXPECT_EQ(1, fixture.illumination.radianceCount);
    // The floor's emission (seen first), then through the bounce weight 0.5 the ceiling's
    // emission and estimate: without emitter points nothing else estimates that emission.
    expectLightNear(emissionSeen(5.0f) + (emissionSeen(3.0f) + radiance) * 0.5f, result.light);
}

TEST(EyePath, AComponentTooLightToFollowIsEstimatedWhereNoPathEnds) {
    // A sharp mirror (specular 0.9) with a faint diffuse part (0.05, weight 0.053, below the
    // 0.1 that scatter chooses): every path follows the mirror, so the diffuse part's light is
    // estimated at the mirror on the way, and the bounce weight carries the specular share
    // alone, 0.9.
    const std::string faintlyMatteMirror = EyePathTestScenes::material(
        "floor", Vector3f(0.05f, 0.05f, 0.05f), Vector3f(0.9f, 0.9f, 0.9f), 0.0);
    const std::string document = test::LightingTestScenes::document(
        {faintlyMatteMirror, EyePathTestScenes::matte("ceiling", Vector3f(0.5f, 0.5f, 0.5f))},
        {test::LightingTestScenes::block("floor", Vector3f(4.0f, 0.5f, 4.0f), "floor"),
         test::LightingTestScenes::block("ceiling", Vector3f(4.0f, 0.5f, 4.0f), "ceiling"),
         test::LightingTestScenes::instance("root", {{"floor", Vector3f(-2.0f, -0.5f, -2.0f)},
                                                     {"ceiling", Vector3f(-2.0f, 2.0f, -2.0f)}})});
    Fixture fixture(document);
    EyePath path(16, 0.0f);
    const EyePath::Result result = fixture.trace(path, eye, down);
    EXPECT_EQ(2, path.getLength());
    EXPECT_EQ(2, fixture.illumination.radianceCount);
    expectLightNear(radiance + radiance * 0.9f, result.light);
}

TEST(EyePath, CopiesTraceIndependently) {
    Fixture fixture(EyePathTestScenes::floorUnderCeiling(false, Vector3f()));
    EyePath original(16, 0.0f);
    fixture.trace(original, eye, down);
    EyePath copy = original;
    EXPECT_EQ(original.getLength(), copy.getLength());
    fixture.trace(copy, eye, Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(0, copy.getLength());
    EXPECT_EQ(1, original.getLength());
}

}  // namespace
}  // namespace lumicorder2::transport
