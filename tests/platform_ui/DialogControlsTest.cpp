/*
 * Tests the helpers that dialogs share for number fields and text. Plain functions parse, clamp
 * and format text, and the edit functions apply the same rules to a QLineEdit while keeping the
 * cursor. Text that is no number is reported as such and left unchanged, whereas a number out of
 * range is clamped.
 */
#include "platform_ui/DialogControls.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace lumicorder2::platform_ui {
namespace {

TEST(DialogControls, IntegerTextIsClampedWhenItIsAnInteger) {
    struct Case {
        const char* text;
        bool isSigned;
        long long min;
        long long max;
        std::optional<long long> value;
    };

    // Digits too many for a long long still count as an integer and go to the nearer limit, so the
    // long row of nines gives 255. "-4" is refused where no sign is allowed, not raised to 0.
    const Case cases[] = {
        {"300", false, 0, 255, 255},
        {"255", false, 0, 255, 255},
        {"007", false, 0, 255, 7},
        {"0", false, 0, 255, 0},
        {"-4", true, -3, 3, -3},
        {"-4", false, 0, 255, std::nullopt},
        {"", false, 0, 255, std::nullopt},
        {"12a", false, 0, 255, std::nullopt},
        {"99999999999999999999999", false, 0, 255, 255},
        {"-99999999999999999999999", true, -10, 10, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DialogControls::clampIntegerText(c.text, c.isSigned, c.min, c.max), c.value);
    }
}

TEST(DialogControls, FloatTextReadsAsPercentG) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };

    // The longest leading part that forms a number is used, so "12abc" gives 12 and "1e" gives 1.
    // Too large a value becomes infinity and too small a one 0; "nan" is refused, so a caller
    // never gets it from this text.
    const Case cases[] = {
        {"100", 100.0f},
        {"1e9", 1e9f},
        {"  2.5", 2.5f},
        {"+3", 3.0f},
        {"-0.5", -0.5f},
        {"12abc", 12.0f},
        {"1e", 1.0f},
        {".5", 0.5f},
        {"1e99", std::numeric_limits<float>::infinity()},
        {"1e-999", 0.0f},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DialogControls::parseFloat(c.text), c.value);
    }
}

TEST(DialogControls, FloatIsFormattedAsPercentDotStarG) {
    struct Case {
        int precision;
        float value;
        const char* text;
    };

    // The precision counts significant digits, so 31.622776 becomes 31.623. Exponent form starts
    // when the decimal exponent reaches the precision or falls below -4: 10000 has exponent 4 and
    // stays plain, 123456 has 5 and does not.
    constexpr Case cases[] = {{5, 100.0f, "100"},           {5, 0.0001f, "0.0001"},
                              {5, 10000.0f, "10000"},       {5, 31.622776f, "31.623"},
                              {5, 123456.0f, "1.2346e+05"}, {5, 0.00001f, "1e-05"},
                              {3, 2.0f / 3.0f, "0.667"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DialogControls::formatFloat(c.precision, c.value), c.text);
    }
}

TEST(DialogControls, EditReadsOnlyItsFirstFourteenCharacters) {
    QLineEdit edit;
    // Of these 17 digits the first 14 are read, which gives 12345678901234 instead of a number a
    // thousand times larger.
    edit.setText(QStringLiteral("12345678901234567"));
    float value = 0.0f;
    ASSERT_TRUE(DialogControls::getEditFloat(edit, value));
    // Relative tolerance of one float step at 1.2e13.
    EXPECT_NEAR(value, 12345678901234.0f, 12345678901234.0f * 1.2e-7f);
    edit.setText(QStringLiteral("x"));
    EXPECT_FALSE(DialogControls::getEditFloat(edit, value));
}

TEST(DialogControls, ClampedEditKeepsTheCursorWhereItWas) {
    QLineEdit edit;
    edit.setText(QStringLiteral("25"));
    edit.setCursorPosition(1);
    // Inserting the 9 at position 1 gives 295 and moves the cursor to 2. Writing 255 with
    // setText() alone would put it at the end, at 3, and disturb the user's typing.
    edit.insert(QStringLiteral("9"));
    ASSERT_EQ(edit.text(), QStringLiteral("295"));
    DialogControls::clampEditInteger(edit, 0, 255);
    EXPECT_EQ(edit.text(), QStringLiteral("255"));
    EXPECT_EQ(edit.cursorPosition(), 2);
}

TEST(DialogControls, EditWithinTheRangeOrNotANumberIsLeftAlone) {
    QLineEdit edit;
    // 42 lies in the range; the empty text and "4x" are no integers, and clamping must not erase
    // what is half typed.
    for (const char* text : {"42", "", "4x"}) {
        SCOPED_TRACE(text);
        edit.setText(QString::fromUtf8(text));
        edit.setCursorPosition(1);
        DialogControls::clampEditInteger(edit, 0, 255);
        EXPECT_EQ(edit.text(), QString::fromUtf8(text));
    }
}

TEST(DialogControls, LineEndsAreConvertedBothWays) {
    // The doubled line end shows that each one is converted singly, so the empty line survives
    // both ways.
    std::string text = "a\nb\n\nc";
    DialogControls::convertLineEnds(true, text);
    EXPECT_EQ(text, "a\r\nb\r\n\r\nc");
    DialogControls::convertLineEnds(false, text);
    EXPECT_EQ(text, "a\nb\n\nc");
}

}  // namespace
}  // namespace lumicorder2::platform_ui
