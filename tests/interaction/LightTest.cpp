/*
 * Checks the arithmetic of Light, a colour of three float components, and of LightStream, which
 * pairs a Light with a direction. Many expectations are exact float comparisons, because they fix
 * the order of the operations and the rounding as well as the value. A tolerance appears only
 * where a mean and a reciprocal are chained. Each test builds its own values, so the tests share
 * no state and can run in any order.
 */
#include "interaction/Light.hpp"
#include "interaction/LightStream.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace lumicorder2::interaction {
namespace {

TEST(Light, MeanMultipliesByTheFloatNearestOneThird) {
    // 1 + 2 + 4 = 7; 7 × 0.33333334f rounds differently from 7 / 3.
    const Light light(1.0f, 2.0f, 4.0f);
    // In float the product rounds to about 2.3333335 and the quotient to about 2.3333333, one step
    // apart, so replacing the multiplication by a division breaks the test.
    EXPECT_EQ(7.0f * 0.33333334f, light.mean());
    EXPECT_NE(7.0f / 3.0f, light.mean());
    EXPECT_EQ(0.0f, Light::zero.mean());
    EXPECT_EQ(1.0f * 3.0f * 0.33333334f, Light::one.mean());
}

TEST(Light, ArithmeticIsComponentwise) {
    const Light a(1.0f, 2.0f, 3.0f);
    const Light b(0.5f, -1.0f, 4.0f);
    EXPECT_EQ(Light(1.5f, 1.0f, 7.0f), a + b);
    EXPECT_EQ(Light(0.5f, -2.0f, 12.0f), a * b);
    EXPECT_EQ(Light(2.0f, 4.0f, 6.0f), a * 2.0f);
    Light c = a;
    c += b;
    // Doubling and halving are exact in binary floating point: c goes from (1.5, 1, 7) to (3, 2,
    // 14) and back, so the exact comparison with a + b holds.
    c *= Light(2.0f, 2.0f, 2.0f);
    c *= 0.5f;
    EXPECT_EQ(a + b, c);
}

TEST(Light, DivisionMultipliesByTheReciprocal) {
    const Light a(1.0f, 2.0f, 10.0f);
    const float reciprocal = 1.0f / 3.0f;
    // The 10 matters here: 10 × (1 / 3) and 10 / 3 round to different floats, so dividing each
    // component directly would fail.
    EXPECT_EQ(Light(1.0f * reciprocal, 2.0f * reciprocal, 10.0f * reciprocal), a / 3.0f);
    Light b = a;
    b /= 3.0f;
    EXPECT_EQ(a / 3.0f, b);
}

TEST(Light, ClampNegativeRaisesNegativesAndNotANumbersToZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every ordered comparison with a NaN is false, so a clamp that only replaces values below
    // zero would let the third component through.
    Light light(-1.0f, 0.25f, nan);
    light.clampNegative();
    EXPECT_EQ(Light(0.0f, 0.25f, 0.0f), light);
}

TEST(Light, IsZeroOnlyWhenAllComponentsAreZero) {
    EXPECT_TRUE(Light().isZero());
    // Negative zero compares equal to zero. The next check uses 1e-30, small but not zero, to show
    // that no threshold is applied.
    EXPECT_TRUE(Light(-0.0f, 0.0f, 0.0f).isZero());
    EXPECT_FALSE(Light(0.0f, 1e-30f, 0.0f).isZero());
}

TEST(Light, NormalisedToMeanSplitsScalarFromColour) {
    struct Case {
        const char* name;
        Light input;
        Light colour;
        float mean;
    };

    // Each colour is the clamped input divided by its mean: (0.3, 0.6, 0.9) has mean 0.6 and gives
    // (0.5, 1, 1.5). In the third case clamping leaves (0, 0, 0.3) with mean 0.1, hence 3. A zero
    // mean can't be divided by, so the colour is then one and the mean of 0 keeps the product
    // black.
    const Case cases[] = {
        {"grey", Light(0.5f, 0.5f, 0.5f), Light(1.0f, 1.0f, 1.0f), 0.5f},
        {"coloured", Light(0.3f, 0.6f, 0.9f), Light(0.5f, 1.0f, 1.5f), 0.6f},
        {"negatives clamped first", Light(-1.0f, 0.0f, 0.3f), Light(0.0f, 0.0f, 3.0f), 0.1f},
        {"zero gives one", Light::zero, Light::one, 0.0f},
        {"only negatives gives one", Light(-1.0f, -2.0f, -3.0f), Light::one, 0.0f}};
    // A mean and a reciprocal in float: a few units in the last place.
    constexpr float tolerance = 1e-6f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a call that leaves the output argument unwritten is noticed.
        float mean = -1.0f;
        const Light colour = c.input.normalisedToMean(mean);
        EXPECT_NEAR(c.mean, mean, tolerance);
        EXPECT_NEAR(c.colour.getX(), colour.getX(), tolerance);
        EXPECT_NEAR(c.colour.getY(), colour.getY(), tolerance);
        EXPECT_NEAR(c.colour.getZ(), colour.getZ(), tolerance);
    }
}

TEST(Light, ConvertsToAndFromCieXyzComponentByComponent) {
    const korvane::graphics::CieXyz xyz(0.1f, 0.2f, 0.3f);
    const Light light(xyz);
    EXPECT_EQ(Light(0.1f, 0.2f, 0.3f), light);
    EXPECT_EQ(xyz, light.toCieXyz());
}

TEST(LightStream, DefaultsToZeroDirectionAndZeroLight) {
    const LightStream stream;
    EXPECT_TRUE(stream.getDirection().isZero());
    EXPECT_TRUE(stream.getLight().isZero());
}

TEST(LightStream, KeepsDirectionAndLight) {
    LightStream stream(korvane::graphics::UnitVector3f::zAxis, Light(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(korvane::graphics::UnitVector3f::zAxis, stream.getDirection());
    EXPECT_EQ(Light(1.0f, 2.0f, 3.0f), stream.getLight());
    stream.set(korvane::graphics::UnitVector3f::xAxis, Light::one);
    EXPECT_EQ(korvane::graphics::UnitVector3f::xAxis, stream.getDirection());
    EXPECT_EQ(Light::one, stream.getLight());
    std::ostringstream text;
    text << stream;
    // The direction is printed first, then the light.
    EXPECT_EQ("(1, 0, 0) (1, 1, 1)", text.str());
}

}  // namespace
}  // namespace lumicorder2::interaction
