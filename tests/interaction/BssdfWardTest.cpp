/*
 * Checks how the surface model stores its parameters, evaluates scattering and samples directions,
 * using fixed inputs and values worked out by hand instead of random statistics. Every test builds
 * its own object, so the order of the tests does not matter. Where reflection is needed,
 * setReflectivity runs first; it normalises the inputs into a total, a split between the
 * components and two colours, and the later calls read those. Component 0 is the diffuse part and
 * 1 the specular lobe. Incoming directions point toward the surface, which is why a direction v
 * leaving it is passed as -v.
 */
#include "interaction/BssdfWard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumicorder2::interaction {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;

// This is 1 − 2^-23, two float steps below one. The tests compare against it with exact equality,
// so the literal has to round to the very value the model stores.
constexpr float belowOne = 0.99999988f;

// The checks are non-fatal, so one failing channel does not hide the other two.
void expectLightNear(const Light& expected, const Light& actual, float tolerance) {
    EXPECT_NEAR(expected.getX(), actual.getX(), tolerance);
    EXPECT_NEAR(expected.getY(), actual.getY(), tolerance);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), tolerance);
}

// The frame of a new BssdfWard: N = Y, U = X, V = Z. Local (x, y, z) is world (x, z, y).
UnitVector3f fromLocal(float x, float y, float z) {
    // The swap puts the local height into world Y: local (0.6, 0, 0.8) becomes world (0.6, 0.8,
    // 0), whose cosine to N is 0.8. It holds only for the default frame, so a test that calls
    // setOrientation cannot use it.
    return UnitVector3f(x, z, y);
}

// With no reflection the split between the components would be 0 ÷ 0; the diffuse probability is
// defined as one instead, and both colours as white.
TEST(BssdfWard, DefaultHasNoReflectionAndRoughnessJustBelowOne) {
    const BssdfWard ward;
    EXPECT_EQ(0.0f, ward.getReflectivity());
    EXPECT_EQ(1.0f, ward.getDiffuseProbability());
    EXPECT_EQ(belowOne, ward.getRoughnessU());
    EXPECT_EQ(belowOne, ward.getRoughnessV());
    EXPECT_EQ(Light::one, ward.getDiffuseColour());
    EXPECT_EQ(Light::one, ward.getSpecularColour());
    EXPECT_EQ(1.0f, ward.getOutsideIndex());
    EXPECT_EQ(1.0f, ward.getInsideIndex());
    EXPECT_EQ(0.0f, ward.getTransparency());
    EXPECT_EQ(1.0f, ward.getRelativeIndex());
}

// The means 0.8 and 0.5 add up to 1.3, so both parts shrink by the same factor of about 0.769, to
// about 0.615 and 0.385. Their ratio, and with it the diffuse probability, is unchanged by the
// scaling.
TEST(BssdfWard, SetReflectivityScalesASumOfOneOrMoreBelowOne) {
    BssdfWard ward;
    ward.setReflectivity(Light(0.8f, 0.8f, 0.8f), Light(0.5f, 0.5f, 0.5f), 0.1f, 0.1f);
    // Means and the scale 0.99999988 / 1.3 each round a few times: within 1e-6.
    constexpr float tolerance = 1e-6f;
    const float scale = belowOne / 1.3f;
    expectLightNear(Light(0.8f, 0.8f, 0.8f) * scale, ward.getDiffuseReflectivity(), tolerance);
    expectLightNear(Light(0.5f, 0.5f, 0.5f) * scale, ward.getSpecularReflectivity(), tolerance);
    // The strict comparison is needed beside the next one, whose tolerance would also accept a
    // total of exactly one or slightly more.
    EXPECT_LT(ward.getReflectivity(), 1.0f);
    EXPECT_NEAR(belowOne, ward.getReflectivity(), tolerance);
    EXPECT_NEAR(0.8f / 1.3f, ward.getDiffuseProbability(), tolerance);
    EXPECT_EQ(Light::one, ward.getDiffuseColour());
    EXPECT_EQ(Light::one, ward.getSpecularColour());
    const Brdf::Components components = ward.getComponents();
    EXPECT_EQ(2, components.count);
    EXPECT_NEAR(0.8f / 1.3f, components.weights[0], tolerance);
    EXPECT_NEAR(0.5f / 1.3f, components.weights[1], tolerance);
}

// Negative channels become zero before the mean is taken: (−0.5, 0.3, 0) has the mean 0.1, not
// −0.067. The total is then 0.4 + 0.1 = 0.5 and the diffuse share 0.4 ÷ 0.5 = 0.8. Each colour is
// its reflectivity divided by its own mean, so single channels may exceed one, as 0.3 ÷ 0.1 = 3
// does.
TEST(BssdfWard, SetReflectivityKeepsSumsBelowOneAndSplitsColourFromScalar) {
    BssdfWard ward;
    ward.setReflectivity(Light(0.2f, 0.4f, 0.6f), Light(-0.5f, 0.3f, 0.0f), 0.1f, 0.1f);
    // The means of (0.2, 0.4, 0.6) and (0, 0.3, 0): 0.4 and 0.1, within float rounding.
    constexpr float tolerance = 1e-6f;
    // Exact equality holds because a sum below one is not rescaled.
    EXPECT_EQ(Light(0.2f, 0.4f, 0.6f), ward.getDiffuseReflectivity());
    EXPECT_EQ(Light(0.0f, 0.3f, 0.0f), ward.getSpecularReflectivity());
    EXPECT_NEAR(0.5f, ward.getReflectivity(), tolerance);
    EXPECT_NEAR(0.8f, ward.getDiffuseProbability(), tolerance);
    expectLightNear(Light(0.5f, 1.0f, 1.5f), ward.getDiffuseColour(), tolerance);
    expectLightNear(Light(0.0f, 3.0f, 0.0f), ward.getSpecularColour(), tolerance);
}

TEST(BssdfWard, ZeroReflectivitiesGiveNoReflectionAndWhiteColours) {
    BssdfWard ward;
    // Non-zero values go in first, so that the second call has to replace the old split and
    // colours rather than merely leave the defaults in place.
    ward.setReflectivity(Light(0.5f, 0.5f, 0.5f), Light(0.2f, 0.2f, 0.2f), 0.1f, 0.1f);
    ward.setReflectivity(Light::zero, Light(-1.0f, -2.0f, 0.0f), 0.1f, 0.1f);
    EXPECT_EQ(0.0f, ward.getReflectivity());
    EXPECT_EQ(1.0f, ward.getDiffuseProbability());
    EXPECT_EQ(Light::one, ward.getDiffuseColour());
    EXPECT_EQ(Light::one, ward.getSpecularColour());
    const Brdf::Components components = ward.getComponents();
    EXPECT_EQ(1.0f, components.weights[0]);
    EXPECT_EQ(0.0f, components.weights[1]);
}

TEST(BssdfWard, RoughnessBelowTheMinimumIsRaised) {
    struct Case {
        const char* name;
        float given;
        float kept;
    };

    // Not-a-number is its own case because every ordered comparison with it is false: a plain test
    // for being below the minimum would let it through.
    const Case cases[] = {{"zero", 0.0f, 0.001f},
                          {"negative", -2.0f, 0.001f},
                          {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.001f},
                          {"just below", 0.0009f, 0.001f},
                          {"minimum", 0.001f, 0.001f},
                          {"rough", 0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BssdfWard ward;
        // The other axis stays at 0.3, so each axis is shown to be limited on its own.
        ward.setReflectivity(Light::zero, Light(0.5f, 0.5f, 0.5f), c.given, 0.3f);
        EXPECT_EQ(c.kept, ward.getRoughnessU());
        ward.setReflectivity(Light::zero, Light(0.5f, 0.5f, 0.5f), 0.3f, c.given);
        EXPECT_EQ(c.kept, ward.getRoughnessV());
    }
}

// The expected value is 0.99999988 minus the mean of the two stored roughnesses, never below zero.
// Roughness 0 is first raised to 0.001, hence 0.99899988 for the smoothest case; 0.2 and 0.4 have
// the mean 0.3 and give about 0.7.
TEST(BssdfWard, SpecularityFollowsTheMeanRoughness) {
    struct Case {
        const char* name;
        float roughnessU;
        float roughnessV;
        float specularity;
    };

    const Case cases[] = {{"smoothest", 0.0f, 0.0f, 0.99899988f},
                          {"roughest", 1.0f, 1.0f, 0.0f},
                          {"rougher than one", 3.0f, 2.0f, 0.0f},
                          {"anisotropic", 0.2f, 0.4f, belowOne - 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BssdfWard ward;
        ward.setReflectivity(Light(0.1f, 0.1f, 0.1f), Light(0.5f, 0.5f, 0.5f), c.roughnessU,
                             c.roughnessV);
        const Brdf::Components components = ward.getComponents();
        EXPECT_EQ(2, components.count);
        EXPECT_EQ(0.0f, components.specularities[0]);
        EXPECT_FLOAT_EQ(c.specularity, components.specularities[1]);
        // Entries past the count must read as zero, so a loop over the whole array adds nothing
        // extra.
        for (int i = 2; i < Brdf::Components::maximumCount; ++i) {
            EXPECT_EQ(0.0f, components.weights[i]);
            EXPECT_EQ(0.0f, components.specularities[i]);
        }
    }
}

// The diffuse factor is the absolute cosine, so a direction behind the surface, with N·d = −0.8,
// still gives 0.8. The specular factor ignores the direction. An index that names no component,
// such as 5, is treated like the diffuse one.
TEST(BssdfWard, CosineFactorIsOneForSpecularAndTheCosineOtherwise) {
    const BssdfWard ward;
    const UnitVector3f slanted = fromLocal(0.6f, 0.0f, 0.8f);
    const UnitVector3f behind = fromLocal(0.6f, 0.0f, -0.8f);
    EXPECT_EQ(belowOne, ward.getCosineFactor(1, slanted));
    EXPECT_EQ(belowOne, ward.getCosineFactor(1, behind));
    EXPECT_FLOAT_EQ(0.8f, ward.getCosineFactor(0, slanted));
    EXPECT_FLOAT_EQ(0.8f, ward.getCosineFactor(0, behind));
    EXPECT_FLOAT_EQ(0.8f, ward.getCosineFactor(5, slanted));
    // Along the normal the cosine is one, and the result is capped just below it.
    EXPECT_EQ(belowOne, ward.getCosineFactor(0, UnitVector3f::yAxis));
}

// The value holds the colour of mean one, here (0.5, 1, 1.5), and not the reflectivity; the total
// and the selection weight are separate factors. The angles play no part while both directions are
// in front. A component index of 2 evaluates to zero.
TEST(BssdfWard, DiffuseEvaluationIsColourOverPi) {
    BssdfWard ward;
    ward.setReflectivity(Light(0.2f, 0.4f, 0.6f), Light(0.1f, 0.1f, 0.1f), 0.1f, 0.1f);
    const Light value =
        ward.getScattering(0, -fromLocal(0.3f, 0.2f, 1.0f), fromLocal(-0.5f, 0.1f, 0.3f));
    expectLightNear(ward.getDiffuseColour() * 0.31830987f, value, 1e-7f);
    EXPECT_TRUE(
        ward.getScattering(2, -fromLocal(0.0f, 0.0f, 1.0f), fromLocal(0.0f, 0.0f, 1.0f)).isZero());
}

TEST(BssdfWard, SpecularEvaluationIsTheDensityTheLobeSamples) {
    struct Case {
        const char* name;
        float roughnessU;
        float roughnessV;
    };

    // The half vector has local components (0.1, 0.05, c) with c = sqrt(1 − 0.0125); the lobe
    // is exp(−((0.1 ÷ αu)² + (0.05 ÷ αv)²) ÷ c²) ÷ (4π αu αv c³ (v·h)).
    const double c = std::sqrt(1.0 - 0.0125);
    // The third case differs from the first only in the last digits of one roughness, so the
    // result must not jump when the two axes stop being equal. In the isotropic case a = 0.5 and b
    // = 0.25, the exponential is about 0.729, and the lobe comes to about 1.477 ÷ (v·h).
    const Case cases[] = {{"isotropic", 0.2f, 0.2f},
                          {"anisotropic", 0.2f, 0.4f},
                          {"almost isotropic", 0.2f, 0.2000001f}};
    const UnitVector3f h = fromLocal(0.1f, 0.05f, static_cast<float>(c));
    const UnitVector3f v = fromLocal(0.3f, -0.2f, 0.9f);
    const double vh = v.dot(h);
    UnitVector3f outgoing = v;
    // reflect works in place, hence the copy of v. Turning v about h makes v + outgoing parallel
    // to h, so the evaluation has to find this same half vector again.
    outgoing.reflect(h);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BssdfWard ward;
        // The mean of the specular reflectivity is 0.2, so the channels checked below have the
        // colours 1 and 1.5.
        ward.setReflectivity(Light::zero, Light(0.1f, 0.2f, 0.3f), k.roughnessU, k.roughnessV);
        const Light value = ward.getScattering(1, -v, outgoing);
        const double a = 0.1 / k.roughnessU;
        const double b = 0.05 / k.roughnessV;
        const double expected =
            std::exp(-(a * a + b * b) / (c * c)) /
            (4.0 * 3.14159265358979 * k.roughnessU * k.roughnessV * c * c * c * vh);
        // The half vector is rebuilt from v and its reflection: relative error about 1e-5.
        EXPECT_NEAR(expected * ward.getSpecularColour().getY(), value.getY(), expected * 1e-4);
        EXPECT_NEAR(expected * ward.getSpecularColour().getZ(), value.getZ(), expected * 1e-4);
        // The same for the two directions exchanged.
        EXPECT_NEAR(value.getY(), ward.getScattering(1, -outgoing, v).getY(), expected * 1e-4);
    }
}

TEST(BssdfWard, SpecularEvaluationPeaksInTheMirrorDirection) {
    BssdfWard ward;
    ward.setReflectivity(Light::zero, Light(0.4f, 0.4f, 0.4f), 0.1f, 0.3f);
    const UnitVector3f v = fromLocal(0.5f, 0.0f, 0.8660254f);
    const UnitVector3f mirror = fromLocal(-0.5f, 0.0f, 0.8660254f);
    const Light peak = ward.getScattering(1, -v, mirror);
    // h = N: 1 ÷ (4π αu αv (v·N)).
    const float expected = 1.0f / (12.566371f * 0.1f * 0.3f * 0.8660254f);
    EXPECT_NEAR(expected, peak.getX(), expected * 1e-5f);
    // Tilting the outgoing direction along the smoother axis moves the half vector to tan θ ≈
    // 0.06; with αu = 0.1 the lobe falls by exp(−0.36), from about 3.06 to about 2.23.
    EXPECT_LT(ward.getScattering(1, -v, fromLocal(-0.6f, 0.0f, 0.8f)).getX(), peak.getX());
}

// Both cases would divide by zero in the lobe's formula, the first by the length of h and the
// second by the cube of N·h. The results differ: the plain colour for the first, zero for the
// second.
TEST(BssdfWard, SpecularEvaluationWithoutAHalfVector) {
    BssdfWard ward;
    ward.setReflectivity(Light::zero, Light(0.1f, 0.2f, 0.3f), 0.2f, 0.2f);
    // v and the outgoing direction exactly opposite, both in the tangent plane: h is zero.
    EXPECT_EQ(ward.getSpecularColour(),
              ward.getScattering(1, UnitVector3f::xAxis, UnitVector3f::xAxis));
    // Both in the tangent plane at right angles: h lies in the tangent plane, N·h = 0.
    EXPECT_TRUE(ward.getScattering(1, -UnitVector3f::xAxis, UnitVector3f::zAxis).isZero());
}

TEST(BssdfWard, OutgoingDirectionBehindGivesZeroWithoutTransparency) {
    BssdfWard ward;
    ward.setReflectivity(Light(0.5f, 0.5f, 0.5f), Light(0.4f, 0.4f, 0.4f), 0.3f, 0.3f);
    const UnitVector3f incoming = -fromLocal(0.3f, 0.0f, 0.9f);
    // The half vector of this pair still has a positive N·h, so the lobe's formula alone would
    // give a non-zero value; the zero must come from testing the side of the outgoing direction.
    const UnitVector3f behind = fromLocal(-0.3f, 0.0f, -0.1f);
    EXPECT_TRUE(ward.getScattering(0, incoming, behind).isZero());
    EXPECT_TRUE(ward.getScattering(1, incoming, behind).isZero());
}

TEST(BssdfWard, DiffuseSampleCarriesTheDiffuseColour) {
    BssdfWard ward;
    ward.setReflectivity(Light(0.2f, 0.4f, 0.6f), Light(0.1f, 0.1f, 0.1f), 0.1f, 0.1f);
    // One pair feeds both calls, and the directions must match exactly: the diffuse direction
    // depends on the pair alone, not on the incoming light.
    const Brdf::RandomPair pair(0.3f, 0.8f);
    const Brdf::Sample sample = ward.sampleScattering(0, pair, -fromLocal(0.2f, 0.1f, 1.0f), 0.5f);
    EXPECT_EQ(ward.sampleDiffuseDirection(pair), sample.direction);
    EXPECT_EQ(ward.getDiffuseColour(), sample.weight);
    EXPECT_FALSE(sample.isTransmitted);
    // An index without a component yields a zero direction as well as a zero weight, so the
    // direction cannot be used as a unit vector.
    const Brdf::Sample none = ward.sampleScattering(3, pair, -fromLocal(0.2f, 0.1f, 1.0f), 0.5f);
    EXPECT_TRUE(none.direction.isZero());
    EXPECT_TRUE(none.weight.isZero());
}

TEST(BssdfWard, SpecularSampleWeightStaysWithinTheLobesEnergy) {
    // The weight is the lobe's colour (mean 1), so with the selection probability and the
    // reflectivity a sample returns exactly the specular reflectance: never more, whatever the
    // roughness, the incidence or the numbers drawn. Directions stay unit and in front.
    struct Case {
        const char* name;
        float roughnessU;
        float roughnessV;
    };

    const Case cases[] = {{"mirror-like", 0.001f, 0.001f},
                          {"glossy", 0.05f, 0.05f},
                          {"rough", 0.5f, 0.5f},
                          {"roughest", 1.0f, 1.0f},
                          {"anisotropic", 0.02f, 0.6f}};
    const UnitVector3f incidences[] = {-fromLocal(0.0f, 0.0f, 1.0f), -fromLocal(0.5f, 0.3f, 0.5f),
                                       -fromLocal(0.99f, 0.0f, 0.05f)};
    const Light specular(0.2f, 0.3f, 0.4f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BssdfWard ward;
        ward.setReflectivity(Light(0.3f, 0.3f, 0.3f), specular, c.roughnessU, c.roughnessV);
        // The means are 0.3 and 0.3, so the total is 0.6 without scaling and the selection weight
        // is 0.5. The product checked at the end is 0.6 · 0.5 · 1 = 0.3, the mean of the specular
        // reflectivity passed in.
        const float selection = ward.getComponents().weights[1];
        int projected = 0;
        for (const UnitVector3f& incoming : incidences) {
            for (int i = 0; i < 32; ++i) {
                for (int j = 0; j < 32; ++j) {
                    // Cell midpoints run from 1/64 to 63/64, which keeps both numbers away from 0
                    // and 1.
                    const Brdf::RandomPair pair((i + 0.5f) / 32.0f, (j + 0.5f) / 32.0f);
                    const Brdf::Sample sample = ward.sampleScattering(1, pair, incoming, 0.5f);
                    // The weight must be equal bit for bit for every direction, including those
                    // laid into the tangent plane. A fatal check ends the test at the first
                    // failure instead of repeating it for up to 3072 samples.
                    ASSERT_EQ(ward.getSpecularColour(), sample.weight);
                    ASSERT_FALSE(sample.isTransmitted);
                    ASSERT_NEAR(1.0f, sample.direction.length(), 1e-6f);
                    const float cosine = sample.direction.dot(ward.getNormal());
                    ASSERT_GE(cosine, -1e-6f);
                    projected += std::fabs(cosine) < 1e-6f ? 1 : 0;
                }
            }
        }
        // Means of float triples: within 1e-6.
        EXPECT_NEAR(1.0f, ward.getSpecularColour().mean(), 1e-6f);
        EXPECT_NEAR(specular.mean(),
                    ward.getReflectivity() * selection * ward.getSpecularColour().mean(), 1e-6f);
        // The condition looks at U alone, so the anisotropic case with 0.02 along U is left out
        // although its V is 0.6.
        if (c.roughnessU >= 0.5f) {
            // Rough lobes at grazing incidence send many half vectors past the horizon; those
            // directions are laid into the tangent plane.
            EXPECT_GT(projected, 0);
        }
    }
}

TEST(BssdfWard, SpecularSampleOfASmoothSurfaceIsTheMirrorDirection) {
    BssdfWard ward;
    ward.setReflectivity(Light::zero, Light(0.5f, 0.5f, 0.5f), 0.001f, 0.001f);
    const UnitVector3f incoming = -fromLocal(0.5f, 0.2f, 0.7f);
    // The incoming direction is negated before it is reflected, since the mirror direction is the
    // reflection about N of the vector pointing back to the light.
    UnitVector3f mirror = -incoming;
    mirror.reflect(ward.getNormal());
    // u1 close to 1 draws a half vector within about 1e-5 of the normal.
    const Brdf::Sample sample =
        ward.sampleScattering(1, Brdf::RandomPair(0.9999f, 0.3f), incoming, 0.0f);
    // A half vector tilted by about 0.001 · sqrt(−ln 0.9999) = 1e-5 turns the reflected direction
    // by twice that, well inside the tolerance.
    EXPECT_NEAR(mirror.getX(), sample.direction.getX(), 1e-4f);
    EXPECT_NEAR(mirror.getY(), sample.direction.getY(), 1e-4f);
    EXPECT_NEAR(mirror.getZ(), sample.direction.getZ(), 1e-4f);
}

TEST(BssdfWard, SpecularSampleWithUOneZeroStaysFinite) {
    // u1 = 0 asks for an infinitely tilted half vector; the direction must still be usable.
    for (const float roughnessV : {0.2f, 0.7f}) {
        // The two values of roughnessV cover equal and unequal axes.
        BssdfWard ward;
        ward.setReflectivity(Light::zero, Light(0.5f, 0.5f, 0.5f), 0.2f, roughnessV);
        // The first three values are quarter turns of the angle 2π u2, where its sine or cosine is
        // zero and an infinite tilt could turn into not-a-number. The length check below fails for
        // such a value too, because it is not within any tolerance of one.
        for (const float u2 : {0.0f, 0.25f, 0.5f, 0.9f}) {
            const Brdf::Sample sample = ward.sampleScattering(1, Brdf::RandomPair(0.0f, u2),
                                                              -fromLocal(0.3f, 0.0f, 0.9f), 0.0f);
            EXPECT_NEAR(1.0f, sample.direction.length(), 1e-6f);
            EXPECT_GE(sample.direction.dot(ward.getNormal()), -1e-6f);
        }
    }
}

}  // namespace
}  // namespace lumicorder2::interaction
