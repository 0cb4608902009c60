/*
 * Checks a tone mapper that turns world luminances into display values: its scale against a
 * separate calculation, its lower limits on input, and the round trip through map and unmap. The
 * tests build their own mappers, so no setting passes from one to the next. Display and adaptation
 * are set first, then the scale is read or a colour is mapped.
 */
#include "imaging/ToneMapperWard94.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumicorder2::imaging {
namespace {

using korvane::graphics::Vector3f;

TEST(ToneMapperWard94, DefaultScaleMapsThirtyToAboutHalf) {
    const ToneMapperWard94 toneMapper;
    EXPECT_FLOAT_EQ(toneMapper.getAdaptationLuminance(), 30.0f);
    EXPECT_FLOAT_EQ(toneMapper.getDisplayMaximum(), 85.0f);
    // The figures are given to five significant digits, so half a unit in the last one.
    EXPECT_NEAR(toneMapper.getScale(), 0.0090869f, 0.00000005f);
    const Vector3f mapped = toneMapper.map(Vector3f(30.0f, 30.0f, 30.0f));
    // 30 × 0.0090869 = 0.27261, and 0.27261 to the power 1 / 2.2 is 0.5539, so this covers the
    // power curve as well as the scale.
    EXPECT_NEAR(mapped.getX(), 0.5539f, 0.00005f);
    EXPECT_FLOAT_EQ(mapped.getX(), mapped.getY());
    EXPECT_FLOAT_EQ(mapped.getX(), mapped.getZ());
}

TEST(ToneMapperWard94, ScaleFollowsWardsFormula) {
    struct Case {
        float displayMaximum;
        float adaptation;
    };

    constexpr Case cases[] = {{85.0f, 30.0f}, {200.0f, 1.0f}, {50.0f, 5000.0f}, {1.0f, 0.01f}};
    for (const Case& c : cases) {
        ToneMapperWard94 toneMapper;
        toneMapper.setDisplay(c.displayMaximum, 1000.0f);
        toneMapper.setAdaptationLuminance(c.adaptation);
        // Worked in double precision, so the tolerance has to cover only the mapper's own
        // rounding. For display 200 and adaptation 1: a = 6.001, b = 2.219, and the scale is about
        // 0.0601.
        const double a = std::pow(c.displayMaximum / 4.0, 0.4) + 1.219;
        const double b = std::pow(c.adaptation, 0.4) + 1.219;
        const double expected = std::pow(a / b, 2.5) / c.displayMaximum;
        // Single precision through three powers: a few units in the last place.
        EXPECT_NEAR(toneMapper.getScale(), expected, expected * 1e-5) << c.displayMaximum;
        EXPECT_NEAR(toneMapper.getScaleInverse() * toneMapper.getScale(), 1.0f, 1e-6f);
    }
}

TEST(ToneMapperWard94, LuminancesAreRaisedToTheMinimum) {
    // Ordered comparisons with NaN are false, so the limit must be written in a way that catches
    // it too; 0.00001 is positive but still below 0.0001.
    constexpr float values[] = {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 0.00001f};
    for (const float value : values) {
        ToneMapperWard94 toneMapper;
        toneMapper.setAdaptationLuminance(value);
        EXPECT_EQ(toneMapper.getAdaptationLuminance(), 0.0001f) << value;
        toneMapper.setDisplay(value, 0.0f);
        EXPECT_EQ(toneMapper.getDisplayMaximum(), 0.0001f) << value;
        EXPECT_TRUE(std::isfinite(toneMapper.getScale()));
    }
}

TEST(ToneMapperWard94, BlackLuminanceDoesNotChangeTheScale) {
    ToneMapperWard94 first;
    ToneMapperWard94 second;
    first.setDisplay(120.0f, 0.0f);
    second.setDisplay(120.0f, 40.0f);
    EXPECT_EQ(first.getScale(), second.getScale());
}

TEST(ToneMapperWard94, UnmapUndoesMapAndNegativesBecomeZero) {
    ToneMapperWard94 toneMapper;
    toneMapper.setAdaptationLuminance(12.0f);
    const Vector3f world(3.0f, 47.0f, 150.0f);
    const Vector3f back = toneMapper.unmap(toneMapper.map(world));
    // Two single-precision powers and a scale: relative error well below 1e-5.
    EXPECT_NEAR(back.getX(), world.getX(), world.getX() * 1e-5f);
    EXPECT_NEAR(back.getY(), world.getY(), world.getY() * 1e-5f);
    EXPECT_NEAR(back.getZ(), world.getZ(), world.getZ() * 1e-5f);

    // A negative base under a fractional power gives NaN, so negatives have to become zero before
    // the power is taken.
    const Vector3f mapped = toneMapper.map(Vector3f(-1.0f, 0.0f, -0.0f));
    EXPECT_EQ(mapped, Vector3f(0.0f, 0.0f, 0.0f));
    const Vector3f unmapped = toneMapper.unmap(Vector3f(-0.5f, 0.0f, 0.0f));
    EXPECT_EQ(unmapped, Vector3f(0.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace lumicorder2::imaging
