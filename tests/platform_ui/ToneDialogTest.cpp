/*
 * Checks the dialog that sets the luminance the render's tone mapping adapts to. The text field,
 * the slider and the automatic button all lead to one clamped luminance, which is applied to the
 * render at once. OK hands that luminance to the caller, while cancel applies the opening one
 * again. A recording control keeps the applied values in order; tests that need the return value
 * start run, and the others call begin and use the widgets directly.
 */
#include "platform_ui/AdaptationControl.hpp"
#include "platform_ui/ToneDialog.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <vector>

namespace lumicorder2::platform_ui {
namespace {

// Records every luminance applied to the render.
class RecordingAdaptation : public AdaptationControl {
public:
    float getTonemapAdaptationLuminance() override {
        return applied.empty() ? 30.0f : applied.back();
    }

    void setTonemapAdaptationLuminance(float luminance) override {
        if (isThrowing) {
            throw korvane::utility::Exception("cannot adapt", "Test", "set");
        }
        applied.push_back(luminance);
    }

    float getAutoAdaptationLuminance() override { return autoLuminance; }

    std::vector<float> applied;
    float autoLuminance = 2.0f;
    bool isThrowing = false;
};

// Opens the dialog with begin instead of run, so no event loop blocks and a test can go on step by
// step. Opening already applies a value, which is why some tests clear the record first.
struct Dialog {
    explicit Dialog(float luminance) : dialog(control) { dialog.begin(luminance); }

    // Sends real key events, so the field can refuse a key, which setText would not let it do. A
    // key may apply a value of its own, so the tests look at the last one.
    void type(const char* text) {
        dialog.getEdit().clear();
        QTest::keyClicks(&dialog.getEdit(), QString::fromUtf8(text));
    }

    RecordingAdaptation control;
    ToneDialog dialog;
};

TEST(ToneDialog, OpeningShowsTheClampedLuminanceAndAppliesIt) {
    Dialog d(30.0f);
    EXPECT_EQ(d.dialog.windowTitle(), QStringLiteral("light adaptation"));
    EXPECT_EQ(d.dialog.getEdit().text(), QStringLiteral("30"));
    // (4 - 1.4771) * 1250 = 3153.6, with the fraction dropped.
    EXPECT_EQ(d.dialog.getSlider().value(), 3153);
    ASSERT_FALSE(d.control.applied.empty());
    EXPECT_EQ(d.control.applied.back(), 30.0f);

    Dialog high(5e6f);
    EXPECT_EQ(high.dialog.getEdit().text(), QStringLiteral("10000"));
    EXPECT_EQ(high.control.applied.back(), 10000.0f);
}

TEST(ToneDialog, TheFieldShowsWhatIsAppliedWithoutCuttingIt) {
    // Five significant digits of a value near the bottom of the range take ten characters.
    Dialog d(0.00012345f);
    EXPECT_EQ(d.dialog.getEdit().text(), QStringLiteral("0.00012345"));
    ASSERT_FALSE(d.control.applied.empty());
    EXPECT_EQ(d.control.applied.back(), 0.00012345f);
    // The value must not be read back from the slider, whose whole steps are too coarse: this one
    // falls to position 9885, which stands for about 0.0001236.
    EXPECT_EQ(d.dialog.getLuminance(), 0.00012345f);

    // Keys that cannot make a number are refused; an exponent and values out of range are
    // typeable, and the applied value is clamped.
    d.type("1x2e3");
    EXPECT_EQ(d.dialog.getEdit().text(), QStringLiteral("12e3"));
    EXPECT_EQ(d.control.applied.back(), 10000.0f);
}

TEST(ToneDialog, SliderRunsOverEightDecadesWithTheBrightestAtTheTop) {
    Dialog d(1.0f);
    const QSlider& slider = d.dialog.getSlider();
    EXPECT_EQ(slider.orientation(), Qt::Vertical);
    EXPECT_EQ(slider.minimum(), 0);
    EXPECT_EQ(slider.maximum(), 10000);
    // One page is one decade: 10000 positions over 8 decades make 1250.
    EXPECT_EQ(slider.pageStep(), 1250);
    EXPECT_EQ(slider.tickInterval(), 1250);
    // A vertical QSlider has its minimum at the bottom, so it is inverted to put position 0, the
    // brightest, at the top.
    EXPECT_TRUE(slider.invertedAppearance());
    EXPECT_EQ(slider.value(), 5000);
}

TEST(ToneDialog, MovingTheSliderShowsAndAppliesItsLuminance) {
    struct Case {
        int position;
        const char* text;
        float luminance;
    };

    constexpr Case cases[] = {{2500, "100", 100.0f}, {3750, "10", 10.0f}, {10000, "0.0001", 1e-4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Dialog d(1.0f);
        d.control.applied.clear();
        d.dialog.getSlider().setValue(c.position);
        EXPECT_EQ(d.dialog.getEdit().text(), QString::fromUtf8(c.text));
        // One move applies exactly once: the new text in the field must not set off a second
        // change.
        ASSERT_EQ(d.control.applied.size(), 1u);
        // pow(10, integer) in double precision is exact; the float holds the nearest value.
        EXPECT_EQ(d.control.applied.back(), c.luminance);
        EXPECT_EQ(d.dialog.getLuminance(), c.luminance);
    }
}

TEST(ToneDialog, TypedValuesAreClampedAndMoveTheSliderButKeepTheText) {
    struct Case {
        const char* text;
        float luminance;
        int position;
    };

    constexpr Case cases[] = {{"0", 0.0001f, 10000}, {"1e9", 10000.0f, 0}, {"100", 100.0f, 2500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Dialog d(1.0f);
        d.type(c.text);
        EXPECT_EQ(d.control.applied.back(), c.luminance);
        EXPECT_EQ(d.dialog.getSlider().value(), c.position);
        // Writing the clamped value into the field would disturb typing: the 0 that begins 0.5
        // would turn into 0.0001.
        EXPECT_EQ(d.dialog.getEdit().text(), QString::fromUtf8(c.text));
    }
}

TEST(ToneDialog, TextThatIsNoNumberChangesNothing) {
    Dialog d(1.0f);
    d.control.applied.clear();
    d.type("abc");
    EXPECT_TRUE(d.control.applied.empty());
    EXPECT_EQ(d.dialog.getSlider().value(), 5000);
    EXPECT_EQ(d.dialog.getLuminance(), 1.0f);
}

TEST(ToneDialog, AutoAdaptShowsMovesAndAppliesTheClampedAutomaticValue) {
    Dialog d(1.0f);
    d.control.autoLuminance = 123456.0f;
    d.control.applied.clear();
    QTest::mouseClick(&d.dialog.getAutoAdaptButton(), Qt::LeftButton);
    EXPECT_EQ(d.dialog.getEdit().text(), QStringLiteral("10000"));
    EXPECT_EQ(d.dialog.getSlider().value(), 0);
    ASSERT_FALSE(d.control.applied.empty());
    EXPECT_EQ(d.control.applied.back(), 10000.0f);
}

TEST(ToneDialog, OkWithoutANumberKeepsTheDialogOpenWithTheFocusOnTheField) {
    Dialog d(1.0f);
    d.dialog.show();
    QSignalSpy finished(&d.dialog, &QDialog::finished);
    d.type("x");
    // The focus is put elsewhere first, so finding it on the field shows that the dialog moved it.
    d.dialog.getOkButton().setFocus();
    QTest::mouseClick(&d.dialog.getOkButton(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(d.dialog.focusWidget(), &d.dialog.getEdit());
}

TEST(ToneDialog, OkGivesTheDialogsLuminance) {
    RecordingAdaptation control;
    ToneDialog dialog(control);
    // run blocks until the dialog ends, so the move and the click are queued to happen inside its
    // event loop.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.getSlider().setValue(2500);
        QTest::mouseClick(&dialog.getOkButton(), Qt::LeftButton);
    });
    float luminance = 30.0f;
    EXPECT_EQ(dialog.run(luminance), 1);
    EXPECT_EQ(luminance, 100.0f);
    EXPECT_EQ(control.applied.back(), 100.0f);
}

TEST(ToneDialog, CancelGivesTheRenderBackTheLuminanceItWasOpenedWith) {
    RecordingAdaptation control;
    ToneDialog dialog(control);
    QTimer::singleShot(0, &dialog, [&] {
        dialog.getSlider().setValue(2500);
        QTest::mouseClick(&dialog.getCancelButton(), Qt::LeftButton);
    });
    float luminance = 30.0f;
    EXPECT_EQ(dialog.run(luminance), 0);
    EXPECT_EQ(luminance, 30.0f);
    ASSERT_GE(control.applied.size(), 2u);
    // The slider's 100 did reach the render, and the opening 30 was applied after it.
    EXPECT_EQ(control.applied[control.applied.size() - 2], 100.0f);
    EXPECT_EQ(control.applied.back(), 30.0f);
}

TEST(ToneDialog, ExceptionFromTheRenderEndsTheDialogWithZero) {
    Dialog d(1.0f);
    QSignalSpy finished(&d.dialog, &QDialog::finished);
    // Set after begin has applied its value, so only the slider's change fails. The dialog has to
    // catch the exception itself, since Qt does not support exceptions passing through its signal
    // delivery.
    d.control.isThrowing = true;
    d.dialog.getSlider().setValue(2500);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
}

}  // namespace
}  // namespace lumicorder2::platform_ui
