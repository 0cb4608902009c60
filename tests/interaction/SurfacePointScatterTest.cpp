#include "interaction/SurfacePoint.hpp"
#include "interaction/SurfacePointTestSupport.hpp"
#include "modelling/Ray.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace lumicorder2::interaction {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using modelling::Ray;
using namespace test;

TEST(SurfacePoint, ScatterOnADiffuseSurface) {
    Surroundings surroundings;
    // Diffuse 0.5 alone: components (1, 0), the diffuse one of specularity 0, reflectivity 0.5.
    const SurfacePoint point =
        surroundings.hit(surfaceQualities(UnitVector3f::yAxis, 0.5f, 0.0f, 1.0f));

    struct Case {
        const char* name;
        int flags;
        SurfacePoint::Randoms randoms;
        bool isContinued;
        std::uint32_t classification;
        bool isWeightedByReflectivity;
    };

    const Case cases[] = {
        // Any specularity random above 0 makes the bounce diffuse; without flagAlwaysSample
        // that ends the path.
        {"eyeDiffuseBounceEnds", noFlags, randomsOf(0.3f, 0.7f, 0.9f, 0.5f, 0.5f, 0.5f, 0.9f),
         false, diffuseBit, false},
        {"eyeSpecularityRandomZeroSamples", noFlags,
         randomsOf(0.3f, 0.7f, 0.9f, 0.5f, 0.0f, 0.5f, 0.9f), true, notIdealBit, true},
        {"alwaysSampleMarksDiffuse", alwaysSample,
         randomsOf(0.3f, 0.7f, 0.9f, 0.5f, 0.5f, 0.5f, 0.9f), true, diffuseBit | notIdealBit, true},
        {"rouletteAbsorbsAtTheReflectivity", roulette | alwaysSample,
         randomsOf(0.3f, 0.7f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f), false, diffuseBit, false},
        {"rouletteSurvivesBelowTheReflectivity", roulette | alwaysSample,
         randomsOf(0.3f, 0.7f, 0.4f, 0.5f, 0.5f, 0.5f, 0.0f), true, diffuseBit | notIdealBit,
         false},
        // The diffuse direction is cosine-distributed under roulette: no cosine test.
        {"rouletteTakesNoCosineTest", roulette | alwaysSample,
         randomsOf(0.3f, 0.7f, 0.4f, 0.5f, 0.5f, 0.5f, 0.99999f), true, diffuseBit | notIdealBit,
         false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ray ray = arriving(downAt45);
        const SurfacePoint::ScatterResult result = point.scatter(c.flags, c.randoms, downAt45, ray);
        EXPECT_EQ(c.isContinued, result.isContinued);
        EXPECT_EQ(c.classification, result.classification);
        EXPECT_EQ(hitPosition, ray.getOrigin());
        EXPECT_EQ(point.getObjectId(), ray.getOriginId());
        EXPECT_EQ(downAt45, ray.getPreviousDirection());
        if (!c.isContinued) {
            EXPECT_TRUE(ray.getDirection().isZero());
            EXPECT_TRUE(result.weight.isZero());
            continue;
        }
        // Weighted bounces sample the hemisphere uniformly and weight the diffuse colour
        // (1, 1, 1) by 2 × r × cosine; under roulette the direction is cosine-distributed and
        // the weight the colour.
        const bool isRoulette = (c.flags & roulette) != 0;
        const UnitVector3f expected =
            isRoulette ? cosineDirection(point.getScattering(), c.randoms[0], c.randoms[1])
                       : point.getScattering().sampleDiffuseDirection(
                             Brdf::RandomPair(c.randoms[0], c.randoms[1]));
        EXPECT_GT(expected.dot(ray.getDirection()), 0.999999f);
        EXPECT_FALSE(ray.isCrossed());
        const float cosine = std::fabs(expected.dot(UnitVector3f::yAxis));
        const float weight = c.isWeightedByReflectivity ? 2.0f * 0.5f * cosine : 1.0f;
        expectLightNear(Light(weight, weight, weight), result.weight, tolerance);
    }
}

TEST(SurfacePoint, ScatterOnAMirrorReflectsWithoutDiffuseBounce) {
    Surroundings surroundings;
    // Specular 0.9 with roughness 0.001: specularity 0.99899988, an ideal mirror (c = 1).
    const SurfacePoint point =
        surroundings.hit(surfaceQualities(UnitVector3f::yAxis, 0.0f, 0.9f, 0.001f));
    for (const float specularityRandom : {0.0f, 0.5f, 0.99999988f}) {
        SCOPED_TRACE(specularityRandom);
        Ray ray = arriving(downAt45);
        const SurfacePoint::ScatterResult result =
            point.scatter(noFlags, randomsOf(0.5f, 0.3f, 0.0f, 0.0f, specularityRandom, 0.5f, 0.0f),
                          downAt45, ray);
        ASSERT_TRUE(result.isContinued);
        EXPECT_FALSE(result.isDiffuseBounce());
        // Roughness 0.001 tilts the half vector by about 1e-3 radian: the reflection is
        // within 5e-3 of the mirror direction.
        expectNear(UnitVector3f(1.0f, 1.0f, 0.0f), ray.getDirection(), 5e-3f);
        EXPECT_FALSE(ray.isCrossed());
        // Specular colour (1, 1, 1) × r 0.9 × cosine factor 1.
        expectLightNear(Light(0.9f, 0.9f, 0.9f), result.weight, tolerance);
    }
}

TEST(SurfacePoint, NotIdealBitFollowsTheSpecularity) {
    Surroundings surroundings;
    // Specularity 0.99899988: the bit is set above 1 − (1 − e) × 100 = 0.899988.
    const SurfacePoint point =
        surroundings.hit(surfaceQualities(UnitVector3f::yAxis, 0.0f, 0.9f, 0.001f));

    struct Case {
        float random;
        bool isNotIdeal;
    };

    const Case cases[] = {{0.0f, false}, {0.5f, false}, {0.8999f, false},
                          {0.9f, true},  {0.99f, true}, {0.99999988f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.random);
        Ray ray = arriving(downAt45);
        const SurfacePoint::ScatterResult result = point.scatter(
            noFlags, randomsOf(0.5f, 0.3f, 0.0f, 0.0f, c.random, 0.5f, 0.0f), downAt45, ray);
        ASSERT_TRUE(result.isContinued);
        EXPECT_EQ(c.isNotIdeal, result.isNotIdealSpecular());
        EXPECT_FALSE(result.isDiffuseBounce());
    }
}

TEST(SurfacePoint, ScatterThroughGlassWithTransparencyPointThree) {
    Surroundings surroundings;
    // A smooth mirror of transparency 0.3 and index 1.5 under empty space of index 1.
    const SurfacePoint point =
        surroundings.hit(surfaceQualities(UnitVector3f::yAxis, 0.0f, 0.9f, 0.001f, 0.3f, 1.5f));
    // Snell: sin θt = sin 45° / 1.5.
    const float sine = 0.70710677f / 1.5f;
    const Vector3f refracted(sine, -std::sqrt(1.0f - sine * sine), 0.0f);

    struct Case {
        const char* name;
        int flags;
        float transmissionRandom;
        bool isTransmitted;
        Vector3f direction;
        float weight;
    };

    const Case cases[] = {
        {"belowTransparencyTransmits", noFlags, 0.1f, true, refracted, 0.9f},
        {"justBelowTransparencyTransmits", noFlags, 0.2999f, true, refracted, 0.9f},
        {"atTransparencyReflects", noFlags, 0.3f, false, UnitVector3f(1.0f, 1.0f, 0.0f), 0.9f},
        {"aboveTransparencyReflects", noFlags, 0.5f, false, UnitVector3f(1.0f, 1.0f, 0.0f), 0.9f},
        // With roulette the weight is the specular colour alone.
        {"rouletteTransmits", roulette | alwaysSample, 0.1f, true, refracted, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ray ray = arriving(downAt45);
        const SurfacePoint::ScatterResult result = point.scatter(
            c.flags, randomsOf(0.5f, 0.3f, 0.0f, 0.0f, 0.5f, c.transmissionRandom, 0.0f), downAt45,
            ray);
        ASSERT_TRUE(result.isContinued);
        EXPECT_FALSE(result.isDiffuseBounce());
        expectNear(c.direction, ray.getDirection(), 5e-3f);
        EXPECT_EQ(c.isTransmitted, ray.isCrossed());
        EXPECT_EQ(c.isTransmitted, ray.isInward());
        expectLightNear(Light(c.weight, c.weight, c.weight), result.weight, tolerance);
    }
}

TEST(SurfacePoint, ScatterFromInsideGlassLeavesThroughTheSurface) {
    Surroundings surroundings;
    const SurfacePoint point =
        surroundings.hit(surfaceQualities(UnitVector3f::yAxis, 0.0f, 0.9f, 0.001f, 0.3f, 1.5f));
    // Arriving from inside at 20°, well below the critical angle of 41.8°.
    const UnitVector3f upward(std::sin(0.34906584f), std::cos(0.34906584f), 0.0f);
    Ray ray = arriving(upward);
    const SurfacePoint::ScatterResult result =
        point.scatter(noFlags, randomsOf(0.5f, 0.3f, 0.0f, 0.0f, 0.5f, 0.1f, 0.0f), upward, ray);
    ASSERT_TRUE(result.isContinued);
    const float sine = std::sin(0.34906584f) * 1.5f;
    expectNear(Vector3f(sine, std::sqrt(1.0f - sine * sine), 0.0f), ray.getDirection(), 5e-3f);
    EXPECT_TRUE(ray.isCrossed());
    EXPECT_FALSE(ray.isInward());
}

TEST(SurfacePoint, LightComponentsAreNeverChosen) {
    Surroundings surroundings;

    struct Case {
        const char* name;
        float diffuse;
        float specular;
        float componentRandom;
        bool isMirrored;
    };

    // Mean sum 1: both are scaled by 0.99999988, and the light one has weight 0.05 < 0.1.
    const Case cases[] = {{"diffuseOfWeight0.05", 0.05f, 0.95f, 0.0f, true},
                          {"diffuseOfWeight0.05HighRandom", 0.05f, 0.95f, 0.99f, true},
                          {"specularOfWeight0.05", 0.95f, 0.05f, 0.99f, false},
                          {"specularOfWeight0.05LowRandom", 0.95f, 0.05f, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SurfacePoint point =
            surroundings.hit(surfaceQualities(UnitVector3f::yAxis, c.diffuse, c.specular, 0.001f));
        Ray ray = arriving(downAt45);
        const SurfacePoint::ScatterResult result =
            point.scatter(noFlags, randomsOf(0.5f, 0.3f, 0.0f, c.componentRandom, 0.5f, 0.5f, 0.0f),
                          downAt45, ray);
        if (c.isMirrored) {
            // The specular lobe: an ideal bounce that goes on.
            ASSERT_TRUE(result.isContinued);
            EXPECT_FALSE(result.isDiffuseBounce());
            expectNear(UnitVector3f(1.0f, 1.0f, 0.0f), ray.getDirection(), 5e-3f);
        } else {
            // The diffuse lobe: a diffuse bounce, which ends an eye path.
            EXPECT_FALSE(result.isContinued);
            EXPECT_EQ(diffuseBit, result.classification);
        }
    }
}

TEST(SurfacePoint, SpecularityAbove0Point9CountsAsAnIdealMirror) {
    // Specular alone: the component's specularity is 1 − roughness. Above 0.9 the chance of a
    // diffuse bounce is 0 (c = 1); at 0.9 and below it is 1 − e.
    struct Case {
        float roughness;
        float specularityRandom;
        bool isDiffuseBounce;
    };

    const Case cases[] = {
        {0.05f, 0.97f, false}, {0.05f, 0.99999988f, false}, {0.098f, 0.95f, false},
        {0.15f, 0.87f, true},  {0.15f, 0.83f, false},       {0.102f, 0.95f, true},
    };
    Surroundings surroundings;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.roughness << " " << c.specularityRandom);
        const SurfacePoint point =
            surroundings.hit(surfaceQualities(UnitVector3f::yAxis, 0.0f, 0.5f, c.roughness));
        ASSERT_NEAR(1.0f - c.roughness, point.getScattering().getComponents().specularities[1],
                    1e-6f);
        Ray ray = arriving(downAt45);
        const SurfacePoint::ScatterResult result = point.scatter(
            noFlags, randomsOf(0.5f, 0.3f, 0.0f, 0.5f, c.specularityRandom, 0.5f, 0.0f), downAt45,
            ray);
        // Without flagAlwaysSample a diffuse bounce ends the path.
        EXPECT_EQ(!c.isDiffuseBounce, result.isContinued);
        EXPECT_EQ(c.isDiffuseBounce, (result.classification & diffuseBit) != 0);
    }
}

TEST(SurfacePoint, LowSpecularityCountsAsDiffuse) {
    Surroundings surroundings;
    // Specular alone with roughness 0.95: specularity 0.04999988 < 0.1, so c = 0.
    const SurfacePoint point =
        surroundings.hit(surfaceQualities(UnitVector3f::yAxis, 0.0f, 0.5f, 0.95f));
    ASSERT_NEAR(0.05f, point.getScattering().getComponents().specularities[1], 1e-6f);
    for (const float random : {1e-7f, 0.5f, 0.99999988f}) {
        SCOPED_TRACE(random);
        Ray ray = arriving(downAt45);
        const SurfacePoint::ScatterResult result = point.scatter(
            noFlags, randomsOf(0.5f, 0.3f, 0.0f, 0.5f, random, 0.5f, 0.0f), downAt45, ray);
        EXPECT_FALSE(result.isContinued);
        EXPECT_EQ(diffuseBit, result.classification);
    }
    Ray ray = arriving(downAt45);
    const SurfacePoint::ScatterResult result =
        point.scatter(noFlags, randomsOf(0.5f, 0.3f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f), downAt45, ray);
    EXPECT_TRUE(result.isContinued);
    EXPECT_EQ(notIdealBit, result.classification);
}

TEST(SurfacePoint, ZeroReflectivityStopsOrWeighsNothing) {
    Surroundings surroundings;
    const SurfacePoint point =
        surroundings.hit(surfaceQualities(UnitVector3f::yAxis, 0.0f, 0.0f, 1.0f));
    ASSERT_EQ(0.0f, point.getScattering().getReflectivity());
    Ray ray = arriving(downAt45);
    // Roulette: the reflectivity random is at least 0, so the path is always absorbed.
    const SurfacePoint::ScatterResult absorbed =
        point.scatter(roulette | alwaysSample, randomsOf(0.5f, 0.3f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f),
                      downAt45, ray);
    EXPECT_FALSE(absorbed.isContinued);
    EXPECT_EQ(diffuseBit, absorbed.classification);
    EXPECT_TRUE(ray.getDirection().isZero());
    // Weights instead: the bounce goes on with weight zero.
    ray = arriving(downAt45);
    const SurfacePoint::ScatterResult weighted = point.scatter(
        alwaysSample, randomsOf(0.5f, 0.3f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f), downAt45, ray);
    EXPECT_TRUE(weighted.isContinued);
    EXPECT_TRUE(weighted.weight.isZero());
    EXPECT_FALSE(ray.getDirection().isZero());
}

TEST(SurfacePoint, ScatterWithATiltedShadingNormalStaysAboveTheSurface) {
    Surroundings surroundings;
    // Shading normal 30° off the geometric normal (0, 1, 0) toward +x.
    const UnitVector3f tilted(0.5f, 0.8660254f, 0.0f);
    const SurfacePoint point = surroundings.hit(surfaceQualities(tilted, 0.5f, 0.0f, 1.0f));
    // Arriving between the two planes: from above the surface, but from behind the shading
    // normal. Brought to the shading plane first, it still scatters.
    const UnitVector3f between(0.95f, -0.1f, 0.0f);
    ASSERT_TRUE(point.isAcross(between));
    for (const UnitVector3f& incoming : {downAt45, between}) {
        for (int i = 0; i < 16; ++i) {
            for (int j = 0; j < 16; ++j) {
                const float u = (static_cast<float>(i) + 0.5f) / 16.0f;
                const float v = (static_cast<float>(j) + 0.5f) / 16.0f;
                Ray ray = arriving(incoming);
                const SurfacePoint::ScatterResult result = point.scatter(
                    alwaysSample, randomsOf(u, v, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f), incoming, ray);
                ASSERT_TRUE(result.isContinued) << u << ' ' << v;
                // Directions below the geometric plane are moved into it.
                EXPECT_GE(ray.getDirection().dot(UnitVector3f::yAxis), -tolerance) << u << ' ' << v;
                EXPECT_FALSE(ray.isCrossed());
            }
        }
    }
}

}  // namespace
}  // namespace lumicorder2::interaction
