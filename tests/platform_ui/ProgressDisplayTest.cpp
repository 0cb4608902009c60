/*
 * Checks what the progress display shows for a given state of the render. Two of the tests hand
 * showProgress a RenderProgress, read the texts and then call clear, which must hide the bar and
 * empty the texts. The total number of frames is an estimate, made from the frames done and the
 * finished fraction.
 */
#include "platform_ui/ProgressDisplay.hpp"

#include <gtest/gtest.h>

#include <QProgressBar>

namespace lumicorder2::platform_ui {
namespace {

TEST(ProgressDisplay, BarShowsTheFramesAgainstTheEstimateAndTheTimes) {
    struct Case {
        const char* name;
        control::RenderProgress progress;
        int barValue;
        const char* barText;
        const char* timeText;
    };

    // The bar counts thousandths, so a fraction of 0.25 stands at 250. Five frames at that
    // fraction give 5 / 0.25 = 20 in all, and 2 / 0.3 = 6.67 is shown as 7. Times are whole
    // seconds: 8401 is 2:20:01.
    const Case cases[] = {
        {"nothingDoneYet", {"", 0, 0.0f, 0, 0, 0, true, false}, 0, "frame 0", "time 0:00:00"},
        {"aQuarterDone",
         {"", 5, 0.25f, 75, 300, 225, false, false},
         250,
         "frame 5 of about 20",
         "time 0:01:15, about 0:03:45 left"},
        {"estimateRoundsUp",
         {"", 2, 0.3f, 3599, 12000, 8401, false, false},
         300,
         "frame 2 of about 7",
         "time 0:59:59, about 2:20:01 left"},
        {"finished",
         {"", 40, 1.0f, 3725, 3725, 0, false, true},
         1000,
         "complete: 40 frames",
         "time 1:02:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressDisplay display;
        display.showProgress(c.progress);
        EXPECT_EQ(display.getBar().value(), c.barValue);
        EXPECT_EQ(display.getBar().format().toStdString(), c.barText);
        EXPECT_EQ(display.getTimeText().toStdString(), c.timeText);
        EXPECT_FALSE(display.getBar().isHidden());
        display.clear();
        EXPECT_TRUE(display.getBar().isHidden());
        EXPECT_TRUE(display.getTimeText().isEmpty());
    }
}

TEST(ProgressDisplay, TotalFramesNeverFallBelowTheFramesDone) {
    EXPECT_EQ(ProgressDisplay::estimateTotalFrames(0, 0.5f), 0);
    EXPECT_EQ(ProgressDisplay::estimateTotalFrames(3, 0.0f), 0);
    EXPECT_EQ(ProgressDisplay::estimateTotalFrames(10, 1.0f), 10);
    // A fraction above 1 would give 10 / 1.5, fewer frames than are done, so the result is held at
    // 10.
    EXPECT_EQ(ProgressDisplay::estimateTotalFrames(10, 1.5f), 10);
    // 1 / 1e-12 is far beyond a 32-bit int, so the estimate stops at a thousand million.
    EXPECT_EQ(ProgressDisplay::estimateTotalFrames(1, 1e-12f), 1000000000);
}

TEST(ProgressDisplay, ErrorIsShownWithItsTargetOnceThereIsAnEstimate) {
    struct Case {
        double errorPercentile;
        double noiseTarget;
        const char* text;
    };

    // A negative error shows no text, and a target of 0 leaves out the part in brackets. The error
    // has two fixed decimals, the target only the digits it needs: 0.004 reads 0.40 %, but 0.01
    // reads 1 %.
    const Case cases[] = {
        {-1.0, 0.01, ""},
        {0.0234567, 0.0, "error 2.35 %"},
        {0.0234567, 0.01, "error 2.35 % (target 1 %)"},
        {0.004, 0.0025, "error 0.40 % (target 0.25 %)"},
        {1.5, 0.05, "error 150.00 % (target 5 %)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProgressDisplay display;
        control::RenderProgress progress;
        progress.errorPercentile = c.errorPercentile;
        progress.noiseTarget = c.noiseTarget;
        display.showProgress(progress);
        EXPECT_EQ(display.getErrorText().toStdString(), c.text);
        display.clear();
        EXPECT_TRUE(display.getErrorText().isEmpty());
    }
}

}  // namespace
}  // namespace lumicorder2::platform_ui
