#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/Light.hpp"
#include "transport/Photon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace lumicorder2::transport {
namespace {

using interaction::Light;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

TEST(Photon, NewPhotonIsDarkAtTheOriginOnTheEquator) {
    const Photon photon;
    EXPECT_TRUE(photon.getPower().isZero());
    EXPECT_EQ(Vector3f::zero, photon.getPosition());
    EXPECT_EQ(128, photon.getTheta());
    EXPECT_EQ(0, photon.getPhi());
}

TEST(Photon, DirectionsEncodeToTheirAngleSteps) {
    struct Case {
        const char* name;
        Vector3f direction;
        int theta;
        int phi;
    };

    const Case cases[] = {
        {"up the z axis", {0.0f, 0.0f, 1.0f}, 0, 0},
        // acos(−1) × 256/π is 256, clamped to the last step.
        {"down the z axis", {0.0f, 0.0f, -1.0f}, 255, 0},
        {"along x", {1.0f, 0.0f, 0.0f}, 128, 0},
        {"along y", {0.0f, 1.0f, 0.0f}, 128, 64},
        {"against x", {-1.0f, 0.0f, 0.0f}, 128, 128},
        // −π/2 is −64 steps, which wraps to 192.
        {"against y", {0.0f, -1.0f, 0.0f}, 128, 192},
        // −π/4 is −32 steps: 224.
        {"x against y", {0.70710677f, -0.70710677f, 0.0f}, 128, 224},
        // Truncation toward zero: a small negative azimuth is step 0, not 255.
        {"just below x", {1.0f, -0.001f, 0.0f}, 128, 0},
        {"no direction", {0.0f, 0.0f, 0.0f}, 128, 0},
    };
    for (const Case& c : cases) {
        const Photon photon(Light::one, Vector3f::zero, UnitVector3f(c.direction));
        EXPECT_EQ(c.theta, photon.getTheta()) << c.name;
        EXPECT_EQ(c.phi, photon.getPhi()) << c.name;
    }
}

TEST(Photon, OutOfRangeAndNotANumberComponentsEncodeSafely) {
    EXPECT_EQ(0, Photon::encodeTheta(1.0000001f));
    EXPECT_EQ(255, Photon::encodeTheta(-1.0000001f));
    EXPECT_EQ(0, Photon::encodeTheta(std::nanf("")));
    EXPECT_EQ(0, Photon::encodePhi(std::nanf(""), 1.0f));
}

TEST(Photon, DecodedDirectionLiesWithinOneAngleStepOfTheEncodedOne) {
    // The decoded direction is the lower corner of the direction's angle cell: θ is off by
    // less than π/256 and φ by less than π/128 (scaled by sin θ on the sphere), so the angle
    // between them stays below sqrt((π/256)² + (π/128)²) ≈ 0.0275 rad; 0.03 allows rounding.
    std::mt19937 generator(20261222u);
    std::normal_distribution<float> normal;
    for (int i = 0; i < 2000; ++i) {
        const UnitVector3f direction(normal(generator), normal(generator), normal(generator));
        const Photon photon(Light::one, Vector3f::zero, direction);
        const UnitVector3f decoded = photon.getDirection();
        EXPECT_NEAR(1.0f, decoded.length(), 1e-6f);
        EXPECT_GT(decoded.dot(direction), std::cos(0.03f)) << i;
    }
}

TEST(Photon, DecodingReadsTheAngleTables) {
    // Theta 0 is straight up; theta 128 with phi 64 is the y axis (to float rounding of the
    // table's cos(π/2)).
    EXPECT_EQ(UnitVector3f(0.0f, 0.0f, 1.0f), Photon(Light::one, {}, {0, 0, 1}).getDirection());
    const UnitVector3f y = Photon(Light::one, {}, {0, 1, 0}).getDirection();
    EXPECT_NEAR(0.0f, y.getX(), 1e-6f);
    EXPECT_NEAR(1.0f, y.getY(), 1e-6f);
    EXPECT_NEAR(0.0f, y.getZ(), 1e-6f);
}

TEST(Photon, PowerIsPackedWithASharedExponent) {
    // Eight-bit mantissas: each component comes back within half a step of 1/128 of the
    // largest component's power of two, so 1 % of the largest component bounds the error.
    const Light power(3.0f, 1.5f, 0.25f);
    const Photon photon(power, Vector3f(1.0f, 2.0f, 3.0f), UnitVector3f::zAxis);
    const Light decoded = photon.getPower();
    EXPECT_NEAR(power.getX(), decoded.getX(), 0.03f);
    EXPECT_NEAR(power.getY(), decoded.getY(), 0.03f);
    EXPECT_NEAR(power.getZ(), decoded.getZ(), 0.03f);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), photon.getPosition());
    // Negative components carry no power.
    EXPECT_TRUE(Photon(Light(-1.0f, -2.0f, -3.0f), {}, {}).getPower().isZero());
}

TEST(Photon, SurfaceNormalDecidesWhichQueriesItLiesOn) {
    struct Case {
        const char* name;
        UnitVector3f normal;
        UnitVector3f query;
        bool isOnSurface;
    };

    const Case cases[] = {
        {"sameNormal", UnitVector3f::zAxis, UnitVector3f::zAxis, true},
        {"curvedWithin60Degrees", UnitVector3f(0.0f, 0.8f, 1.0f), UnitVector3f::zAxis, true},
        {"beyond60Degrees", UnitVector3f(0.0f, 1.0f, 0.5f), UnitVector3f::zAxis, false},
        {"wallAtAnEdge", UnitVector3f::xAxis, UnitVector3f::zAxis, false},
        {"otherSideOfAThinObject", UnitVector3f::zAxisNegative, UnitVector3f::zAxis, false},
        {"downward", UnitVector3f::zAxisNegative, UnitVector3f::zAxisNegative, true},
        {"unknownLiesEverywhere", UnitVector3f(), UnitVector3f::xAxis, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Photon photon(Light(1.0f, 1.0f, 1.0f), Vector3f(), UnitVector3f::zAxisNegative,
                            c.normal);
        EXPECT_EQ(!c.normal.isZero(), photon.hasNormal());
        if (photon.hasNormal()) {
            // Packed like the direction: within one angle step.
            EXPECT_GT(photon.getNormal().dot(c.normal), std::cos(2.0f * Photon::stepAngle));
        }
        EXPECT_EQ(c.isOnSurface, photon.isOnSurfaceOf(c.query));
    }
    EXPECT_FALSE(Photon().hasNormal());
}

TEST(Photon, RecordIsCompact) {
    // Power word, three position floats and two direction bytes.
    EXPECT_LE(sizeof(Photon), 20u);
}

}  // namespace
}  // namespace lumicorder2::transport
