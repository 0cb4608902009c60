/*
 * Checks the shading frame of a BssdfWard surface, the mappings between random pairs and
 * directions that rest on it, and the cases in which scattering must vanish. Directions pass
 * through the frame in both directions: a pair is sampled into a world direction, then read back
 * as coordinates and compared with the pair. Incoming directions point the way the light travels,
 * so light in front of the surface has a negative dot product with the normal. Round trips are
 * compared within small float tolerances, while results that should come from identical arithmetic
 * are compared exactly.
 */
#include "interaction/BssdfWard.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace lumicorder2::interaction {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;

// A few float operations on unit vectors: a few units in the last place of 1.
constexpr float unitTolerance = 1e-6f;

// The tolerance is absolute and applies to each component separately, so it suits vectors of about
// unit length.
void expectNear(const Vector3f& expected, const Vector3f& actual, float tolerance) {
    EXPECT_NEAR(expected.getX(), actual.getX(), tolerance);
    EXPECT_NEAR(expected.getY(), actual.getY(), tolerance);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), tolerance);
}

// A frame that is tilted against every axis, so that no component of a conversion is trivial.
BssdfWard tiltedWard() {
    BssdfWard ward;
    // The tangent given here is not perpendicular to the normal: their dot product is 2 ÷ √14,
    // about 0.53. The frame is therefore right only if setOrientation straightens the tangent
    // first.
    ward.setOrientation(UnitVector3f(1.0f, 2.0f, 3.0f), UnitVector3f(0.0f, 1.0f, 0.0f));
    // The two roughnesses differ, so the specular lobe depends on how the tangent and bitangent
    // lie, not just on the normal.
    ward.setReflectivity(Light(0.5f, 0.4f, 0.3f), Light(0.2f, 0.2f, 0.2f), 0.2f, 0.3f);
    return ward;
}

TEST(Brdf, NewFrameIsNormalYTangentXBitangentZ) {
    const BssdfWard ward;
    EXPECT_EQ(UnitVector3f::yAxis, ward.getNormal());
    EXPECT_EQ(UnitVector3f::xAxis, ward.getTangent());
    EXPECT_EQ(UnitVector3f::zAxis, ward.getBitangent());
}

TEST(Brdf, SetOrientationBuildsAnOrthonormalFrame) {
    struct Case {
        const char* name;
        UnitVector3f normal;
        UnitVector3f tangent;
        Vector3f expectedNormal;
        Vector3f expectedTangent;
    };

    // A zero normal falls back to -Y, although a new frame starts with +Y. A zero tangent and one
    // parallel to the normal are different cases: with normal Z the first gives X and the second
    // gives Y. For the perpendicular case, (1, 0, 1) ÷ √2 loses its Z part, which leaves (0.71, 0,
    // 0), and is scaled back to (1, 0, 0).
    const Case cases[] = {
        {"zero normal", UnitVector3f(), UnitVector3f::xAxis, Vector3f(0.0f, -1.0f, 0.0f),
         Vector3f(1.0f, 0.0f, 0.0f)},
        {"zero tangent", UnitVector3f::zAxis, UnitVector3f(), Vector3f(0.0f, 0.0f, 1.0f),
         Vector3f(1.0f, 0.0f, 0.0f)},
        {"both zero", UnitVector3f(), UnitVector3f(), Vector3f(0.0f, -1.0f, 0.0f),
         Vector3f(1.0f, 0.0f, 0.0f)},
        {"tangent made perpendicular", UnitVector3f::zAxis, UnitVector3f(1.0f, 0.0f, 1.0f),
         Vector3f(0.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 0.0f)},
        {"tangent along the normal becomes Y", UnitVector3f::zAxis, UnitVector3f::zAxisNegative,
         Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 1.0f, 0.0f)},
        {"tangent along a Y normal becomes X", UnitVector3f::yAxis, UnitVector3f::yAxis,
         Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BssdfWard ward;
        ward.setOrientation(c.normal, c.tangent);
        expectNear(c.expectedNormal, ward.getNormal(), unitTolerance);
        expectNear(c.expectedTangent, ward.getTangent(), unitTolerance);
        // The order of the cross product fixes the handedness: tangent X and normal Z give
        // bitangent -Y, and swapping the operands would flip the sign.
        expectNear(UnitVector3f(ward.getTangent().cross(ward.getNormal())), ward.getBitangent(),
                   unitTolerance);
        EXPECT_NEAR(0.0f, ward.getTangent().dot(ward.getNormal()), unitTolerance);
        EXPECT_NEAR(0.0f, ward.getBitangent().dot(ward.getNormal()), unitTolerance);
        EXPECT_NEAR(0.0f, ward.getBitangent().dot(ward.getTangent()), unitTolerance);
        EXPECT_NEAR(1.0f, ward.getBitangent().length(), unitTolerance);
    }
}

TEST(Brdf, LocalToWorldAndWorldToLocalAreInverse) {
    const BssdfWard ward = tiltedWard();
    const UnitVector3f directions[] = {UnitVector3f(0.3f, -0.4f, 0.8f), UnitVector3f::xAxis,
                                       UnitVector3f(-1.0f, -1.0f, -1.0f)};
    for (const UnitVector3f& d : directions) {
        // Local x runs along the tangent, y along the bitangent and z along the normal.
        const Vector3f local = ward.worldToLocal(d);
        expectNear(d, ward.localToWorld(local.getX(), local.getY(), local.getZ()), unitTolerance);
    }
    // A local z of 2 must still give the unit normal, so localToWorld is expected to normalise its
    // result.
    expectNear(ward.getNormal(), ward.localToWorld(0.0f, 0.0f, 2.0f), unitTolerance);
    expectNear(ward.getTangent(), ward.localToWorld(1.0f, 0.0f, 0.0f), unitTolerance);
    expectNear(ward.getBitangent(), ward.localToWorld(0.0f, 1.0f, 0.0f), unitTolerance);
}

TEST(Brdf, HemisphereCoordsInvertSampleHemisphere) {
    // As for the concentric mapping itself, plus one frame rotation each way; points near the
    // centre of the square collapse onto the normal (see ConcentricMapping) and are skipped.
    constexpr float tolerance = 4e-6f;
    const BssdfWard ward = tiltedWard();
    // 41 steps give a spacing of 1 ÷ 40 and include both ends, so the edges of the square, which
    // map to the horizon, are covered.
    constexpr int steps = 41;
    for (int i = 0; i < steps; ++i) {
        for (int j = 0; j < steps; ++j) {
            const Brdf::RandomPair pair(Float01(static_cast<float>(i) / (steps - 1)),
                                        Float01(static_cast<float>(j) / (steps - 1)));
            // Both coordinates must be near 0.5 for a point to be skipped. That drops i and j from
            // 19 to 21 (0.475 to 0.525), nine points in the middle; a point with one central
            // coordinate is still tested.
            if (std::fabs(pair.getX() - 0.5f) < 0.05f && std::fabs(pair.getY() - 0.5f) < 0.05f) {
                continue;
            }
            const UnitVector3f d = ward.sampleHemisphere(pair);
            // Directions on the horizon (edges of the square) round to either side.
            EXPECT_GE(d.dot(ward.getNormal()), -1e-6f);
            // Exact equality: for this opaque surface the diffuse direction is the plain
            // hemisphere sample of the same pair.
            EXPECT_EQ(d, ward.sampleDiffuseDirection(pair));
            const Brdf::RandomPair back = ward.getHemisphereCoords(d);
            SCOPED_TRACE(::testing::Message() << "i " << i << " j " << j);
            EXPECT_NEAR(pair.getX(), back.getX(), tolerance);
            EXPECT_NEAR(pair.getY(), back.getY(), tolerance);
        }
    }
}

TEST(Brdf, HemisphereCoordsOfADirectionBehindAreThoseOfItsMirrorImage) {
    const BssdfWard ward = tiltedWard();
    const UnitVector3f above = ward.sampleHemisphere(Brdf::RandomPair(0.2f, 0.7f));
    UnitVector3f below = above;
    // mirror works in place and flips the part along the normal, which is why it is applied to a
    // copy. The pair read back cannot tell the two sides apart; getSphereCoords reports the side
    // separately.
    below.mirror(ward.getNormal());
    const Brdf::RandomPair a = ward.getHemisphereCoords(above);
    const Brdf::RandomPair b = ward.getHemisphereCoords(below);
    EXPECT_NEAR(a.getX(), b.getX(), 1e-6f);
    EXPECT_NEAR(a.getY(), b.getY(), 1e-6f);
}

TEST(Bssdf, SphereCoordsInvertSampleSphereOnBothSides) {
    constexpr float tolerance = 4e-6f;
    const BssdfWard ward = tiltedWard();
    const Brdf::RandomPair pairs[] = {Brdf::RandomPair(0.1f, 0.2f), Brdf::RandomPair(0.9f, 0.4f),
                                      Brdf::RandomPair(0.3f, 0.95f)};
    for (const Brdf::RandomPair& pair : pairs) {
        for (const bool isUpper : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << pair.getX() << " " << pair.getY() << " upper " << isUpper);
            const UnitVector3f d = ward.sampleSphere(pair, isUpper);
            // None of the pairs lies on an edge of the square, so no direction falls on the
            // horizon, where rounding could change its side.
            EXPECT_EQ(isUpper, d.dot(ward.getNormal()) >= 0.0f);
            // Starts as the wrong answer, so the check below fails if getSphereCoords leaves it
            // unset.
            bool isUpperBack = !isUpper;
            const Brdf::RandomPair back = ward.getSphereCoords(d, isUpperBack);
            EXPECT_EQ(isUpper, isUpperBack);
            EXPECT_NEAR(pair.getX(), back.getX(), tolerance);
            EXPECT_NEAR(pair.getY(), back.getY(), tolerance);
            if (isUpper) {
                EXPECT_EQ(ward.sampleHemisphere(pair), d);
            }
        }
    }
}

TEST(Brdf, ScatteringIsZeroUnlessBothDirectionsAreInFront) {
    struct Case {
        const char* name;
        UnitVector3f incoming;
        UnitVector3f outgoing;
        bool isZero;
    };

    // Normal (0, 1, 0); incoming directions point toward the surface.
    const Case cases[] = {
        {"both in front", UnitVector3f(0.3f, -1.0f, 0.0f), UnitVector3f(-0.3f, 1.0f, 0.1f), false},
        {"outgoing behind", UnitVector3f(0.3f, -1.0f, 0.0f), UnitVector3f(-0.3f, -1.0f, 0.1f),
         true},
        {"incoming from behind", UnitVector3f(0.3f, 1.0f, 0.0f), UnitVector3f(-0.3f, 1.0f, 0.1f),
         true},
        {"both behind", UnitVector3f(0.3f, 1.0f, 0.0f), UnitVector3f(-0.3f, -1.0f, 0.1f), true},
        {"both in the tangent plane", UnitVector3f::xAxis, UnitVector3f::zAxis, false}};
    BssdfWard ward;
    ward.setReflectivity(Light(0.5f, 0.5f, 0.5f), Light(0.3f, 0.3f, 0.3f), 0.2f, 0.2f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Component 0 is the diffuse lobe. The last case has both dot products at exactly 0 and
        // must still scatter, so the test for being in front includes the tangent plane.
        EXPECT_EQ(c.isZero, ward.getScattering(0, c.incoming, c.outgoing).isZero());
    }
}

TEST(Brdf, SamplingLightFromBehindGivesNothing) {
    BssdfWard ward;
    ward.setReflectivity(Light(0.5f, 0.5f, 0.5f), Light(0.3f, 0.3f, 0.3f), 0.2f, 0.2f);
    // Covers the diffuse (0) and the specular (1) component, as both must refuse light that
    // travels along the normal, out of the surface.
    for (const int component : {0, 1}) {
        const Brdf::Sample sample = ward.sampleScattering(component, Brdf::RandomPair(0.3f, 0.6f),
                                                          UnitVector3f(0.2f, 1.0f, 0.0f), 0.5f);
        // A zero direction is how the sampler says that there is no sample, so a caller has to
        // check for it before following the path.
        EXPECT_TRUE(sample.direction.isZero());
        EXPECT_TRUE(sample.weight.isZero());
        EXPECT_FALSE(sample.isTransmitted);
    }
}

TEST(BssdfWard, CloneCopiesEverything) {
    BssdfWard ward = tiltedWard();
    // Sets the refraction state as well, so that the copy has to carry more than the frame and the
    // reflectivity.
    ward.setRefraction(1.0f, 1.5f, 0.3f);
    const std::unique_ptr<Brdf> copy = ward.clone();
    ASSERT_NE(nullptr, copy);
    // The cast yields null if clone returns some other type, and the assertion then stops the test
    // before the pointer is used. The unique_ptr keeps ownership; copyWard is valid only as long
    // as it lives.
    const auto* copyWard = dynamic_cast<const BssdfWard*>(copy.get());
    ASSERT_NE(nullptr, copyWard);
    EXPECT_NE(&ward, copyWard);
    EXPECT_EQ(ward.getNormal(), copyWard->getNormal());
    EXPECT_EQ(ward.getTangent(), copyWard->getTangent());
    EXPECT_EQ(ward.getBitangent(), copyWard->getBitangent());
    EXPECT_EQ(ward.getTransparency(), copyWard->getTransparency());
    EXPECT_EQ(ward.getRelativeIndex(), copyWard->getRelativeIndex());
    EXPECT_EQ(ward.getSpecularColour(), copyWard->getSpecularColour());
    EXPECT_EQ(ward.getRoughnessV(), copyWard->getRoughnessV());
    // The local z of 1 puts the vector in front of the surface; the negation turns it into light
    // travelling toward the surface. The outgoing direction is in front too, so this pair
    // evaluates reflection.
    const UnitVector3f incoming = -ward.localToWorld(0.3f, 0.1f, 1.0f);
    const UnitVector3f outgoing = ward.localToWorld(-0.2f, -0.1f, 1.0f);
    EXPECT_EQ(ward.getScattering(1, incoming, outgoing),
              copy->getScattering(1, incoming, outgoing));
    // The last random, 0.1, lies below the transparency of 0.3, so the sampler takes the
    // transmission branch, which the evaluation above does not reach.
    const Brdf::Sample a = ward.sampleScattering(1, Brdf::RandomPair(0.4f, 0.8f), incoming, 0.1f);
    const Brdf::Sample b = copy->sampleScattering(1, Brdf::RandomPair(0.4f, 0.8f), incoming, 0.1f);
    EXPECT_EQ(a.direction, b.direction);
    EXPECT_EQ(a.isTransmitted, b.isTransmitted);
}

}  // namespace
}  // namespace lumicorder2::interaction
