/*
 * Tests the concentric mapping between the unit square, the unit disk and the hemisphere around
 * the positive z axis, in both directions. Known points and geometric properties pin down the
 * forward mappings; round trips over regular grids then hold each direction against its inverse.
 * An error made alike in both directions would cancel in a round trip, so the fixed points are
 * needed as well. Square coordinates come back as Float01, whose largest value lies below 1, so
 * expected values at the edge are converted the same way before they are compared.
 */
#include "interaction/ConcentricMapping.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumicorder2::interaction {
namespace {

using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;

TEST(ConcentricMapping, SquareToDiskMapsCentreAndEdgeMidpoints) {
    struct Case {
        const char* name;
        float a;
        float b;
        float x;
        float y;
    };

    // On the axes a square coordinate v becomes 2v − 1: the inner sector case has radius 2 × 0.75
    // − 1 = 0.5 at angle 0, hence (0.5, 0). The corners lie where two sectors meet, at 45° and
    // radius 1, so both coordinates are 0.7071 in size, not 1.
    const Case cases[] = {{"centre", 0.5f, 0.5f, 0.0f, 0.0f},
                          {"right", 1.0f, 0.5f, 1.0f, 0.0f},
                          {"top", 0.5f, 1.0f, 0.0f, 1.0f},
                          {"left", 0.0f, 0.5f, -1.0f, 0.0f},
                          {"bottom", 0.5f, 0.0f, 0.0f, -1.0f},
                          {"corner", 1.0f, 1.0f, 0.70710677f, 0.70710677f},
                          {"opposite corner", 0.0f, 0.0f, -0.70710677f, -0.70710677f},
                          {"inner sector", 0.75f, 0.5f, 0.5f, 0.0f}};
    // sin and cos of angles that are multiples of the float π/4: within 1e-7 of the exact value.
    constexpr float tolerance = 2e-7f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector2<float> disk = ConcentricMapping::squareToDisk(c.a, c.b);
        EXPECT_NEAR(c.x, disk.getX(), tolerance);
        EXPECT_NEAR(c.y, disk.getY(), tolerance);
    }
}

// Values past either end give the same point as that end, and NaN counts as 0. Ordered comparisons
// with NaN are false, so the order of the clamp's comparisons decides whether NaN ends at 0 or
// passes through.
TEST(ConcentricMapping, SquareToDiskClampsItsInputsToTheUnitSquare) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ConcentricMapping::squareToDisk(1.0f, 0.3f),
              ConcentricMapping::squareToDisk(2.5f, 0.3f));
    EXPECT_EQ(ConcentricMapping::squareToDisk(0.0f, 0.3f),
              ConcentricMapping::squareToDisk(-1.0f, 0.3f));
    EXPECT_EQ(ConcentricMapping::squareToDisk(0.0f, 0.3f),
              ConcentricMapping::squareToDisk(nan, 0.3f));
}

TEST(ConcentricMapping, SquareToDiskKeepsConcentricSquaresAsCircles) {
    // The square ring at half the distance from the centre becomes the circle of radius 0.5.
    constexpr int steps = 64;
    for (int i = 0; i < steps; ++i) {
        // Runs from 0.25 to 0.7421875, one step short of 0.75. Used along all four sides below, it
        // reaches three corners of the ring at i = 0 but not (0.75, 0.75).
        const float s = 0.25f + 0.5f * static_cast<float>(i) / steps;
        const Vector2<float> points[] = {
            ConcentricMapping::squareToDisk(s, 0.25f), ConcentricMapping::squareToDisk(s, 0.75f),
            ConcentricMapping::squareToDisk(0.25f, s), ConcentricMapping::squareToDisk(0.75f, s)};
        for (const Vector2<float>& p : points) {
            EXPECT_NEAR(0.5f, std::hypot(p.getX(), p.getY()), 1e-6f);
        }
    }
}

TEST(ConcentricMapping, DiskToSquareInvertsSquareToDisk) {
    // Sine, cosine, atan2 and the sector division each round once: a few units of 1e-7.
    constexpr float tolerance = 1e-6f;
    // An odd count puts a sample exactly on 0.5 (50 ÷ 100), the centre that is checked apart
    // below, as well as on both ends.
    constexpr int steps = 101;
    for (int i = 0; i < steps; ++i) {
        for (int j = 0; j < steps; ++j) {
            const float a = static_cast<float>(i) / (steps - 1);
            const float b = static_cast<float>(j) / (steps - 1);
            const Vector2<float> disk = ConcentricMapping::squareToDisk(a, b);
            const Vector2<Float01> square =
                ConcentricMapping::diskToSquare(disk.getX(), disk.getY());
            SCOPED_TRACE(::testing::Message() << "a " << a << " b " << b);
            // The centre has no angle, and 1 comes back as the largest Float01.
            if (i != (steps - 1) / 2 || j != (steps - 1) / 2) {
                EXPECT_NEAR(Float01(a), square.getX(), tolerance);
                EXPECT_NEAR(Float01(b), square.getY(), tolerance);
            } else {
                // Any angle fits radius 0, so the result must not depend on one.
                EXPECT_FLOAT_EQ(0.5f, square.getX());
                EXPECT_FLOAT_EQ(0.5f, square.getY());
            }
        }
    }
}

// The point (3, 0) acts like (1, 0): its angle 0 is kept while the radius is limited to 1, so x
// reaches its maximum and y stays in the middle.
TEST(ConcentricMapping, DiskToSquareSendsPointsOutsideTheDiskToTheEdge) {
    const Vector2<Float01> square = ConcentricMapping::diskToSquare(3.0f, 0.0f);
    EXPECT_EQ(Float01::maximum, square.getX());
    EXPECT_FLOAT_EQ(0.5f, square.getY());
}

TEST(ConcentricMapping, SquareToHemisphereGivesUnitDirectionsAboveTheTangentPlane) {
    constexpr int steps = 51;
    for (int i = 0; i < steps; ++i) {
        for (int j = 0; j < steps; ++j) {
            const Vector3f d = ConcentricMapping::squareToHemisphere(Vector2<Float01>(
                static_cast<float>(i) / (steps - 1), static_cast<float>(j) / (steps - 1)));
            // There is no tolerance here: z is 1 − r², so a radius rounded to above 1 at the edge
            // would already make it negative.
            EXPECT_GE(d.getZ(), 0.0f);
            EXPECT_NEAR(1.0f, d.length(), 1e-6f);
        }
    }
    // The centre must give the pole exactly. The horizon is only approached, because Float01(1.0f)
    // is just below 1 and leaves the radius slightly short of 1.
    const Vector3f pole = ConcentricMapping::squareToHemisphere(Vector2<Float01>(0.5f, 0.5f));
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), pole);
    const Vector3f horizon =
        ConcentricMapping::squareToHemisphere(Vector2<Float01>(Float01(1.0f), 0.5f));
    EXPECT_NEAR(0.0f, horizon.getZ(), 1e-6f);
}

TEST(ConcentricMapping, HemisphereToSquareInvertsSquareToHemisphere) {
    // z = 1 − r² is rounded to float, which moves every point within about 1.2e-4 of the
    // centre of the square onto the pole (r² below half a float step of 1); elsewhere a few
    // units of 1e-7 of rounding remain. So the tolerance is 1.5e-4 within 0.02 of the centre
    // and 2e-6 elsewhere.
    constexpr int steps = 101;
    for (int i = 0; i < steps; ++i) {
        for (int j = 0; j < steps; ++j) {
            // Going through Float01 first makes this the value the mapping receives; at i = 100
            // that is the largest Float01 instead of 1.
            const float a = Float01(static_cast<float>(i) / (steps - 1));
            const float b = Float01(static_cast<float>(j) / (steps - 1));
            const Vector3f d = ConcentricMapping::squareToHemisphere(Vector2<Float01>(a, b));
            const Vector2<Float01> square = ConcentricMapping::hemisphereToSquare(d);
            // Both coordinates have to be close, so a point such as (0.5, 0.9) still gets the
            // tight tolerance.
            const bool isNearCentre = std::fabs(a - 0.5f) < 0.02f && std::fabs(b - 0.5f) < 0.02f;
            const float tolerance = isNearCentre ? 1.5e-4f : 2e-6f;
            SCOPED_TRACE(::testing::Message() << "a " << a << " b " << b);
            EXPECT_NEAR(a, square.getX(), tolerance);
            EXPECT_NEAR(b, square.getY(), tolerance);
        }
    }
}

TEST(ConcentricMapping, HemisphereToSquareIgnoresTheSideOfTheDirection) {
    const Vector3f above = ConcentricMapping::squareToHemisphere(Vector2<Float01>(0.2f, 0.9f));
    // The mirrored direction is built by hand, since squareToHemisphere gives no negative z.
    const Vector3f below(above.getX(), above.getY(), -above.getZ());
    EXPECT_EQ(ConcentricMapping::hemisphereToSquare(above),
              ConcentricMapping::hemisphereToSquare(below));
}

TEST(ConcentricMapping, SquareToHemisphereInvertsHemisphereToSquare) {
    // Directions on a grid of elevation and azimuth, mapped to the square and back.
    constexpr float tolerance = 2e-6f;
    for (int i = 0; i <= 20; ++i) {
        const float z = static_cast<float>(i) / 20.0f;
        // Keeps the direction at unit length: z = 0.6 gives 0.8. At z = 1 it is 0, so all 36
        // azimuths meet at the pole.
        const float planar = std::sqrt(1.0f - z * z);
        for (int j = 0; j < 36; ++j) {
            // The factor is 10° in radians, so 36 steps go round the circle once without repeating
            // the first.
            const float phi = 0.17453292f * static_cast<float>(j);
            const Vector3f d(planar * std::cos(phi), planar * std::sin(phi), z);
            const Vector3f back =
                ConcentricMapping::squareToHemisphere(ConcentricMapping::hemisphereToSquare(d));
            SCOPED_TRACE(::testing::Message() << "z " << z << " phi " << phi);
            EXPECT_NEAR(d.getX(), back.getX(), tolerance);
            EXPECT_NEAR(d.getY(), back.getY(), tolerance);
            EXPECT_NEAR(d.getZ(), back.getZ(), tolerance);
        }
    }
}

}  // namespace
}  // namespace lumicorder2::interaction
