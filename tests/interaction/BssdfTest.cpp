#include "interaction/Bssdf.hpp"
#include "interaction/BssdfWard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>

namespace lumicorder2::interaction {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;

// A lobe that is an ideal mirror (or returns a chosen direction) and records what the
// transmission logic hands to it, so that the moved directions can be checked exactly.
class RecordingBssdf final : public Bssdf {
public:
    mutable UnitVector3f lastV;
    mutable UnitVector3f lastOutgoing;
    mutable float lastRandom = -1.0f;
    mutable int evaluations = 0;
    UnitVector3f chosenDirection;

    std::unique_ptr<Brdf> clone() const override { return std::make_unique<RecordingBssdf>(*this); }

protected:
    Float01 reflectivity() const noexcept override { return 0.5f; }

    Components components() const noexcept override {
        Components parts;
        parts.count = 1;
        parts.weights[0] = 1.0f;
        return parts;
    }

    Float01 cosineFactor(int, const UnitVector3f& direction) const noexcept override {
        return std::fabs(getNormal().dot(direction));
    }

    Light evaluateComponent(int, const UnitVector3f& v, const UnitVector3f& outgoing, float,
                            float) const noexcept override {
        lastV = v;
        lastOutgoing = outgoing;
        ++evaluations;
        return Light::one;
    }

    Sample sampleComponent(int, const RandomPair&, const UnitVector3f& incoming,
                           Float01 random) const noexcept override {
        lastRandom = random;
        lastV = -incoming;
        UnitVector3f direction = chosenDirection;
        if (direction.isZero()) {
            direction = lastV;
            direction.reflect(getNormal());
        }
        return Sample{direction, Light(2.0f, 2.0f, 2.0f), false};
    }
};

// Refracting and turning directions: a few float operations on unit vectors.
constexpr float directionTolerance = 2e-6f;

void expectNear(const Vector3f& expected, const Vector3f& actual) {
    EXPECT_NEAR(expected.getX(), actual.getX(), directionTolerance);
    EXPECT_NEAR(expected.getY(), actual.getY(), directionTolerance);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), directionTolerance);
}

// A travelling direction in the x-z plane at `degrees` from the normal (0, 0, 1), going down
// (toward the surface from the front) or up.
UnitVector3f travelling(float degrees, bool isDown) {
    const float radians = degrees * 0.017453292f;
    return UnitVector3f(std::sin(radians), 0.0f, isDown ? -std::cos(radians) : std::cos(radians));
}

// The surface faces +z; outside index 1, inside 1.5 unless given.
RecordingBssdf glass(float transparency, float outsideIndex = 1.0f, float insideIndex = 1.5f) {
    RecordingBssdf bssdf;
    bssdf.setOrientation(UnitVector3f::zAxis, UnitVector3f::xAxis);
    bssdf.setRefraction(outsideIndex, insideIndex, transparency);
    return bssdf;
}

TEST(Bssdf, SetRefractionRaisesIndicesBelowOne) {
    struct Case {
        const char* name;
        float outside;
        float inside;
        float keptOutside;
        float keptInside;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{"glass", 1.0f, 1.5f, 1.0f, 1.5f},
                          {"below one", 0.5f, 0.0f, 1.0f, 1.0f},
                          {"not a number", nan, 2.0f, 1.0f, 2.0f},
                          {"dense outside", 1.33f, 1.0f, 1.33f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBssdf bssdf;
        bssdf.setRefraction(c.outside, c.inside, 0.25f);
        EXPECT_EQ(c.keptOutside, bssdf.getOutsideIndex());
        EXPECT_EQ(c.keptInside, bssdf.getInsideIndex());
        EXPECT_EQ(c.keptOutside / c.keptInside, bssdf.getRelativeIndex());
        EXPECT_EQ(0.25f, bssdf.getTransparency());
    }
    RecordingBssdf bssdf;
    bssdf.setRefraction(1.0f, 1.0f, 1.5f);
    EXPECT_EQ(Float01::maximum, bssdf.getTransparency());
}

TEST(Bssdf, OpaqueSurfaceNeverTransmits) {
    const RecordingBssdf bssdf = glass(0.0f);
    const UnitVector3f incoming = travelling(30.0f, true);
    for (const float random : {0.0f, 0.5f, 0.9f}) {
        const Brdf::Sample sample =
            bssdf.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), incoming, random);
        EXPECT_FALSE(sample.isTransmitted);
        EXPECT_GT(sample.direction.getZ(), 0.0f);
        EXPECT_EQ(random, bssdf.lastRandom);
    }
    EXPECT_TRUE(bssdf.getScattering(0, incoming, travelling(30.0f, true)).isZero());
    const Brdf::Sample fromBehind =
        bssdf.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), travelling(30.0f, false), 0.1f);
    EXPECT_TRUE(fromBehind.direction.isZero());
}

TEST(Bssdf, TransparencyChoosesTransmissionForRandomsBelowIt) {
    const RecordingBssdf bssdf = glass(0.3f);
    const UnitVector3f incoming = travelling(20.0f, true);
    int transmitted = 0;
    constexpr int count = 1000;
    for (int i = 0; i < count; ++i) {
        const float random = (static_cast<float>(i) + 0.5f) / count;
        const Brdf::Sample sample =
            bssdf.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), incoming, random);
        EXPECT_EQ(random < 0.3f, sample.isTransmitted);
        EXPECT_EQ(sample.isTransmitted, sample.direction.getZ() < 0.0f);
        EXPECT_EQ(Light(2.0f, 2.0f, 2.0f), sample.weight);
        transmitted += sample.isTransmitted ? 1 : 0;
    }
    EXPECT_EQ(300, transmitted);
}

TEST(Bssdf, ChoiceRandomIsRescaledBeforeTheLobeGetsIt) {
    struct Case {
        const char* name;
        float random;
        bool isTransmitted;
        float passed;
    };

    const Case cases[] = {{"at the transparency reflects and passes 0", 0.3f, false, 0.0f},
                          {"middle of reflection", 0.65f, false, 0.5f},
                          {"middle of transmission", 0.15f, true, 0.5f},
                          {"zero", 0.0f, true, 0.0f},
                          {"largest", Float01::maximum, false, Float01::maximum}};
    // (c − t) ÷ (1 − t) and c ÷ t in float: within 1e-6.
    constexpr float tolerance = 1e-6f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingBssdf bssdf = glass(0.3f);
        const Brdf::Sample sample = bssdf.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f),
                                                           travelling(20.0f, true), c.random);
        EXPECT_EQ(c.isTransmitted, sample.isTransmitted);
        EXPECT_NEAR(c.passed, bssdf.lastRandom, tolerance);
        EXPECT_LT(bssdf.lastRandom, 1.0f);
    }
    // With transparency 0.3 and random 0.3 exactly 0 is passed on.
    const RecordingBssdf bssdf = glass(0.3f);
    bssdf.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), travelling(20.0f, true), 0.3f);
    EXPECT_EQ(0.0f, bssdf.lastRandom);
}

TEST(Bssdf, TransmissionFromOutsideFollowsSnellsLaw) {
    // 30° in air into glass of index 1.5: sin θt = 0.5 / 1.5.
    const RecordingBssdf bssdf = glass(0.3f);
    const UnitVector3f incoming = travelling(30.0f, true);
    const Brdf::Sample sample =
        bssdf.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), incoming, 0.1f);
    ASSERT_TRUE(sample.isTransmitted);
    const float sine = 0.5f / 1.5f;
    expectNear(Vector3f(sine, 0.0f, -std::sqrt(1.0f - sine * sine)), sample.direction);
    expectNear(-incoming, bssdf.lastV);
}

TEST(Bssdf, TransmissionFromInsideFollowsSnellsLaw) {
    // 30° in glass out into air: sin θt = 0.5 × 1.5. The lobe sees the light carried through
    // and turned, in front of the surface.
    const RecordingBssdf bssdf = glass(0.3f);
    const UnitVector3f incoming = travelling(30.0f, false);
    const Brdf::Sample sample =
        bssdf.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), incoming, 0.1f);
    ASSERT_TRUE(sample.isTransmitted);
    const float sine = 0.75f;
    const float cosine = std::sqrt(1.0f - sine * sine);
    expectNear(Vector3f(sine, 0.0f, cosine), sample.direction);
    expectNear(Vector3f(-sine, 0.0f, cosine), bssdf.lastV);
}

TEST(Bssdf, ReflectionFromInsideIsMirroredThroughTheLobe) {
    const RecordingBssdf bssdf = glass(0.3f);
    const UnitVector3f incoming = travelling(30.0f, false);
    const Brdf::Sample sample =
        bssdf.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), incoming, 0.6f);
    EXPECT_FALSE(sample.isTransmitted);
    const float sine = 0.5f;
    const float cosine = std::sqrt(1.0f - sine * sine);
    expectNear(Vector3f(-sine, 0.0f, cosine), bssdf.lastV);
    expectNear(Vector3f(sine, 0.0f, -cosine), sample.direction);
}

TEST(Bssdf, TotalInternalReflectionForcesReflection) {
    // 50° inside glass of index 1.5 is beyond the critical angle of 41.8°.
    const RecordingBssdf bssdf = glass(0.9f);
    const UnitVector3f incoming = travelling(50.0f, false);
    const Brdf::Sample sample =
        bssdf.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), incoming, 0.0f);
    EXPECT_FALSE(sample.isTransmitted);
    UnitVector3f reflected = incoming;
    reflected.mirror(bssdf.getNormal());
    expectNear(reflected, sample.direction);
    // Random 0 lies in the transmission part (below 0.9): it is rescaled as such.
    EXPECT_EQ(0.0f, bssdf.lastRandom);
}

TEST(Bssdf, LobeDirectionThatCannotLeaveStaysAReflection) {
    // The outside is the denser medium (index 1.5 over 1): light arriving at 30° can enter,
    // but a lobe direction at 60° is beyond the critical angle and cannot. It stays in front
    // and is not reported as crossing the surface.
    RecordingBssdf bssdf = glass(0.3f, 1.5f, 1.0f);
    const UnitVector3f steep = travelling(60.0f, false);
    bssdf.chosenDirection = steep;
    const UnitVector3f incoming = travelling(30.0f, true);
    ASSERT_FALSE((-incoming).isTotalInternalReflection(bssdf.getNormal(), 1.5f));
    const Brdf::Sample sample =
        bssdf.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), incoming, 0.1f);
    EXPECT_FALSE(sample.isTransmitted);
    expectNear(steep, sample.direction);
}

TEST(Bssdf, ScatteringWeightsReflectionAndTransmission) {
    struct Case {
        const char* name;
        UnitVector3f incoming;
        UnitVector3f outgoing;
        float factor;
    };

    // Glass below a surface facing +z, transparency 0.3, under a lobe of value 1. The
    // transmitted direction of light arriving at 30° from outside is at asin(1/3) inside, and
    // the other way round. Radiance entering the glass gains 1.5² = 2.25; leaving it, it loses
    // that, while the eye path that follows it (arriving outside, drawing its lobe direction
    // there and carrying it in) draws it denser by 2.25 cos θ_inside ÷ cos θ_outside.
    const UnitVector3f fromOutside = travelling(30.0f, true);
    const float inside = std::asin(1.0f / 3.0f) * 57.29578f;
    const float leaving = 0.3f * std::sqrt(8.0f / 9.0f) / std::cos(30.0f * 0.017453292f);
    const Case cases[] = {
        {"reflection in front", fromOutside, travelling(30.0f, false), 0.7f},
        {"reflection behind", travelling(30.0f, false), travelling(30.0f, true), 0.7f},
        {"total reflection behind", travelling(50.0f, false), travelling(50.0f, true), 1.0f},
        {"transmission into the glass", fromOutside, travelling(inside, true), 0.3f * 2.25f},
        {"transmission out of the glass", travelling(inside, false), travelling(30.0f, false),
         leaving},
        {"no way out beyond the critical angle", travelling(50.0f, false), travelling(60.0f, false),
         0.0f},
        {"no way in for a direction beyond the critical angle", fromOutside,
         travelling(50.0f, true), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingBssdf bssdf = glass(0.3f);
        const Light value = bssdf.getScattering(0, c.incoming, c.outgoing);
        EXPECT_NEAR(c.factor, value.getX(), 2e-6f);
        EXPECT_EQ(value.getX(), value.getZ());
        if (c.factor > 0.0f) {
            EXPECT_GE(bssdf.lastV.getZ(), 0.0f);
            EXPECT_GE(bssdf.lastOutgoing.getZ(), 0.0f);
        }
    }
}

TEST(Bssdf, TransmittedDirectionIsEvaluatedAtItsMirrorImage) {
    // A direction carried through the surface and turned lands on the mirror image of the
    // other one, where a specular lobe has its peak.
    const RecordingBssdf bssdf = glass(0.3f);
    const UnitVector3f incoming = travelling(30.0f, true);
    const float inside = std::asin(1.0f / 3.0f) * 57.29578f;
    bssdf.getSampledScattering(0, incoming, travelling(inside, true));
    expectNear(-incoming, bssdf.lastV);
    UnitVector3f mirror = -incoming;
    mirror.reflect(bssdf.getNormal());
    expectNear(mirror, bssdf.lastOutgoing);
}

TEST(Bssdf, SampledTransmissionEvaluatesAsTheTransmittedShareOfTheLobe) {
    // Sampling a transmitted direction and evaluating its sampled value gives the
    // transparency times the lobe at the direction the lobe drew, times the density factor of
    // carrying that direction into the glass.
    BssdfWard clear;
    clear.setOrientation(UnitVector3f::zAxis, UnitVector3f::xAxis);
    clear.setReflectivity(Light(0.1f, 0.1f, 0.1f), Light(0.6f, 0.5f, 0.4f), 0.2f, 0.3f);
    BssdfWard opaque = clear;
    clear.setRefraction(1.0f, 1.5f, 0.3f);
    const UnitVector3f incoming = travelling(35.0f, true);
    const Brdf::RandomPair pairs[] = {Brdf::RandomPair(0.3f, 0.2f), Brdf::RandomPair(0.7f, 0.6f),
                                      Brdf::RandomPair(0.9f, 0.9f)};
    for (const Brdf::RandomPair& pair : pairs) {
        const Brdf::Sample transmitted = clear.sampleScattering(1, pair, incoming, 0.1f);
        const Brdf::Sample reflected = opaque.sampleScattering(1, pair, incoming, 0.1f);
        ASSERT_TRUE(transmitted.isTransmitted);
        ASSERT_LT(transmitted.direction.getZ(), 0.0f);
        const Light lobe = opaque.getScattering(1, incoming, reflected.direction) *
                           clear.getSampledDensityFactor(incoming, transmitted.direction);
        const Light value = clear.getSampledScattering(1, incoming, transmitted.direction);
        // Two refractions of the direction lose a few units of 1e-7; the lobe's slope turns
        // that into a relative error of about 1e-5.
        EXPECT_NEAR(0.3f * lobe.getX(), value.getX(), 1e-3f * lobe.getX());
        EXPECT_NEAR(0.3f * lobe.getZ(), value.getZ(), 1e-3f * lobe.getZ());
    }
}

TEST(Bssdf, TransmittedSamplesLieAsDenseAsTheLobeTimesTheDensityFactor) {
    // The share of sampled directions within a small cone about the transmitted peak against
    // the integral over the cone of the transmitted share of the lobe times the density
    // factor. From outside the lobe's direction is carried into the glass, where refraction
    // packs it (a factor 1 ÷ η² = 2.25 at the peak); from inside the lobe samples the
    // outgoing direction itself (factor 1). Straight on, the lobe's sampling follows its
    // value to within 0.3 % over the cone.
    BssdfWard clear;
    clear.setOrientation(UnitVector3f::zAxis, UnitVector3f::xAxis);
    clear.setReflectivity(Light(), Light(0.9f, 0.9f, 0.9f), 0.1f, 0.1f);
    clear.setRefraction(1.0f, 1.5f, 0.96f);

    struct Case {
        const char* name;
        bool isFromOutside;
        float peakFactor;
    };

    const Case cases[] = {{"from outside", true, 2.25f}, {"from inside", false, 1.0f}};
    constexpr float cone = 0.05f;  // half-angle, radians
    constexpr int samples = 400000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnitVector3f incoming = travelling(0.0f, c.isFromOutside);
        const UnitVector3f& peak = incoming;
        EXPECT_NEAR(c.peakFactor, clear.getSampledDensityFactor(incoming, peak), 1e-5f);

        std::mt19937 engine(4321u);
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        int inCone = 0;
        for (int k = 0; k < samples; ++k) {
            const Brdf::RandomPair pair(uniform(engine), uniform(engine));
            const Brdf::Sample sample = clear.sampleScattering(1, pair, incoming, uniform(engine));
            if (sample.isTransmitted && sample.direction.dot(peak) > std::cos(cone)) {
                ++inCone;
            }
        }
        // The cone's integral on a polar grid about the peak (which lies along ±z).
        double expected = 0.0;
        constexpr int rings = 40;
        constexpr int spokes = 64;
        for (int i = 0; i < rings; ++i) {
            const double angle = cone * (i + 0.5) / rings;
            const double ringArea = 2.0 * std::numbers::pi * std::sin(angle) * cone / rings;
            for (int j = 0; j < spokes; ++j) {
                const double azimuth = 2.0 * std::numbers::pi * (j + 0.5) / spokes;
                const UnitVector3f outgoing(
                    Vector3f(static_cast<float>(std::sin(angle) * std::cos(azimuth)),
                             static_cast<float>(std::sin(angle) * std::sin(azimuth)),
                             static_cast<float>(std::cos(angle)) * peak.getZ()));
                expected +=
                    clear.getSampledScattering(1, incoming, outgoing).mean() * ringArea / spokes;
            }
        }
        const double measured = static_cast<double>(inCone) / samples;
        // About 60,000 samples fall in the cone: a standard error of 0.4 %.
        EXPECT_NEAR(expected, measured, 0.02 * expected) << "ratio " << measured / expected;
    }
}

TEST(Bssdf, FresnelReflectanceMatchesTheDielectricEquations) {
    struct Case {
        const char* name;
        float degrees;
        bool isFromOutside;
        double reflectance;
    };

    // Air and glass of index 1.5, from the exact equations in double: ((n − 1) ÷ (n + 1))² at
    // normal incidence, the perpendicular half alone at Brewster's angle atan(1.5), the same
    // value on both sides of one refraction (60° outside, 35.26° inside), 1 past the critical
    // angle asin(1 ÷ 1.5) = 41.8° inside.
    const Case cases[] = {{"normal, outside", 0.0f, true, 0.04},
                          {"normal, inside", 0.0f, false, 0.04},
                          {"30 degrees", 30.0f, true, 0.041522626},
                          {"60 degrees", 60.0f, true, 0.089186713},
                          {"Brewster", 56.309932f, true, 0.073964497},
                          {"60 degrees seen from inside", 35.264390f, false, 0.089186713},
                          {"grazing", 80.0f, true, 0.38770435},
                          {"total inside", 45.0f, false, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float cosine = std::cos(c.degrees * 0.017453292f);
        const float reflectance =
            Bssdf::fresnelReflectance(c.isFromOutside ? cosine : -cosine, 1.0f / 1.5f);
        EXPECT_NEAR(c.reflectance, reflectance, 2e-6);
    }
}

TEST(Bssdf, FresnelSplitsEvaluationAndSamplingAlike) {
    struct Case {
        const char* name;
        UnitVector3f incoming;
        UnitVector3f reflected;
        UnitVector3f transmitted;
        float reflectance;
    };

    const float inside60 = std::asin(std::sin(60.0f * 0.017453292f) / 1.5f) * 57.29578f;
    const Case cases[] = {{"normal from outside", travelling(0.0f, true), travelling(0.0f, false),
                           travelling(0.0f, true), 0.04f},
                          {"60 degrees from outside", travelling(60.0f, true),
                           travelling(60.0f, false), travelling(inside60, true), 0.0891867f},
                          {"leaving the glass toward 60 degrees", travelling(inside60, false),
                           travelling(inside60, true), travelling(60.0f, false), 0.0891867f}};
    // The transparency is not the split any more, only the sign that the surface refracts.
    const RecordingBssdf fresnel = [] {
        RecordingBssdf bssdf = glass(0.3f);
        bssdf.setFresnel(true);
        return bssdf;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.reflectance, fresnel.getSampledScattering(0, c.incoming, c.reflected).getX(),
                    1e-6f);
        EXPECT_NEAR(
            (1.0f - c.reflectance) * fresnel.getSampledDensityFactor(c.incoming, c.transmitted),
            fresnel.getSampledScattering(0, c.incoming, c.transmitted).getX(), 4e-6f);
        // Randoms below 1 − F transmit, the rest reflect: the sampled share is the evaluated
        // one, so the sample's weight stays the lobe's.
        constexpr int count = 10000;
        int transmittedCount = 0;
        for (int i = 0; i < count; ++i) {
            const float random = (static_cast<float>(i) + 0.5f) / count;
            const Brdf::Sample sample =
                fresnel.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), c.incoming, random);
            EXPECT_EQ(random < 1.0f - c.reflectance, sample.isTransmitted);
            EXPECT_EQ(Light(2.0f, 2.0f, 2.0f), sample.weight);
            transmittedCount += sample.isTransmitted ? 1 : 0;
        }
        EXPECT_NEAR((1.0f - c.reflectance) * count, transmittedCount, 1.0f);
    }
    // Past the critical angle everything is reflected, as without the Fresnel split.
    EXPECT_NEAR(1.0f,
                fresnel.getScattering(0, travelling(50.0f, false), travelling(50.0f, true)).getX(),
                1e-6f);
    EXPECT_FALSE(
        fresnel.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), travelling(50.0f, false), 0.0f)
            .isTransmitted);
}

TEST(Bssdf, FresnelLeavesOpaqueSurfacesOpaque) {
    RecordingBssdf bssdf = glass(0.0f);
    bssdf.setFresnel(true);
    const UnitVector3f incoming = travelling(30.0f, true);
    EXPECT_EQ(0.0f, bssdf.getTransmittedShare(-incoming));
    for (const float random : {0.0f, 0.5f}) {
        EXPECT_FALSE(bssdf.sampleScattering(0, Brdf::RandomPair(0.5f, 0.5f), incoming, random)
                         .isTransmitted);
    }
    EXPECT_NEAR(1.0f, bssdf.getScattering(0, incoming, travelling(30.0f, false)).getX(), 1e-6f);
}

}  // namespace
}  // namespace lumicorder2::interaction
