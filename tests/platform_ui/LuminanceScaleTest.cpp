/*
 * Checks the mapping between slider positions and luminances, in both directions, and the clamping
 * at its ends. Positions run from 0 to 10000 and fall by one decade for every 1250 steps, so a
 * luminance is ten to the power of 4 - position / 1250. The slider therefore starts at the
 * brightest value, 10000, and ends at 0.0001.
 */
#include "platform_ui/DialogControls.hpp"
#include "platform_ui/LuminanceScale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumicorder2::platform_ui {
namespace {

TEST(LuminanceScale, PositionsStandForDecadesShownWithFiveDigits) {
    struct Case {
        int position;
        const char* text;
    };

    constexpr Case cases[] = {{0, "10000"},    {1250, "1000"},    {2500, "100"},
                              {3750, "10"},    {5000, "1"},       {6250, "0.1"},
                              {8750, "0.001"}, {10000, "0.0001"}, {625, "3162.3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(DialogControls::formatFloat(5, LuminanceScale::positionToLuminance(c.position)),
                  c.text);
    }
}

TEST(LuminanceScale, LuminanceGoesBackToItsPosition) {
    struct Case {
        float luminance;
        int position;
    };

    // Fractions of a step are dropped: 3 gives (4 - 0.4771) * 1250 = 4403.6, and 4403 is expected.
    // Zero and negative values have no logarithm, so they land on the dark end.
    constexpr Case cases[] = {{10000.0f, 0}, {100.0f, 2500},   {10.0f, 3750},
                              {1.0f, 5000},  {0.0001f, 10000}, {0.0f, 10000},
                              {1e9f, 0},     {-5.0f, 10000},   {3.0f, 4403}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.luminance);
        EXPECT_EQ(LuminanceScale::luminanceToPosition(c.luminance), c.position);
    }
}

TEST(LuminanceScale, ClampKeepsEveryValueInTheRange) {
    EXPECT_EQ(LuminanceScale::clamp(0.0f), 0.0001f);
    EXPECT_EQ(LuminanceScale::clamp(1e9f), 10000.0f);
    EXPECT_EQ(LuminanceScale::clamp(std::numeric_limits<float>::infinity()), 10000.0f);
    EXPECT_EQ(LuminanceScale::clamp(-std::numeric_limits<float>::infinity()), 0.0001f);
    // NaN compares false with every bound, so the clamp has to send it to the lower end on
    // purpose.
    EXPECT_EQ(LuminanceScale::clamp(std::numeric_limits<float>::quiet_NaN()), 0.0001f);
    EXPECT_EQ(LuminanceScale::clamp(42.5f), 42.5f);
}

TEST(LuminanceScale, PositionsOutsideTheSliderAreItsEnds) {
    EXPECT_EQ(LuminanceScale::positionToLuminance(-100), 10000.0f);
    EXPECT_EQ(LuminanceScale::positionToLuminance(20000), 0.0001f);
}

}  // namespace
}  // namespace lumicorder2::platform_ui
