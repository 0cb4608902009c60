/*
 * Checks the progress text and when it is written, using hand-made RenderProgress values and a
 * string stream. On a terminal one line is redrawn in place; elsewhere each newly completed frame
 * gets its own line. Both ways end with the status text.
 */
#include "cli/ProgressLine.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace lumicorder2::cli {
namespace {

control::RenderProgress progressOf(int frames, float fraction, int taken, int remaining) {
    control::RenderProgress progress;
    progress.framesCompleted = frames;
    progress.fractionCompleted = fraction;
    progress.workDurationTotal = taken;
    progress.estimatedRemainingDuration = remaining;
    progress.isWorking = true;
    progress.statusText = "the status";
    return progress;
}

// While rendering, the line names the frame in work, so 12 completed frames show as frame 13. The
// percentage is cut, not rounded: 0.349 gives 34%. With no remaining duration the time left is
// unknown.
TEST(ProgressLine, TextTellsFramePercentTakenAndLeft) {
    const control::RenderProgress progress = progressOf(12, 0.349f, 62, 123);
    EXPECT_EQ(ProgressLine::makeText(progress, false),
              "frame 13  |  34% done  |  taken 0h 1m 2s  |  0h 2m 3s left");
    EXPECT_EQ(ProgressLine::makeText(progress, true),
              "frame 12 rendered  |  34% done  |  taken 0h 1m 2s  |  0h 2m 3s left");
    EXPECT_EQ(ProgressLine::makeText(progressOf(0, 0.0f, 0, 0), false),
              "frame 1  |  0% done  |  taken 0h 0m 0s  |  time left unknown");
}

TEST(ProgressLine, TerminalRedrawsOneLineAndCoversLongerText) {
    std::ostringstream stream;
    ProgressLine line(stream, true);
    line.showStart(progressOf(9, 0.5f, 40000, 400000));
    line.showFrame(progressOf(10, 0.55f, 5, 1));
    line.showEnd(progressOf(10, 0.55f, 5, 1));
    const std::string first = "frame 10  |  50% done  |  taken 11h 6m 40s  |  111h 6m 40s left";
    const std::string second = "frame 11  |  55% done  |  taken 0h 0m 5s  |  0h 0m 1s left";
    const std::string last = "frame 10 rendered  |  55% done  |  taken 0h 0m 5s  |  0h 0m 1s left";
    // These two lengths carry the expected output: the second text is shorter than the first and
    // needs spaces to cover its end, while the last is longer than the second and needs none. The
    // unsigned subtraction below would wrap if the first check didn't hold.
    ASSERT_LT(second.size(), first.size());
    ASSERT_GT(last.size(), second.size());
    EXPECT_EQ(stream.str(), "\r" + first + "\r" + second +
                                std::string(first.size() - second.size(), ' ') + "\r" + last +
                                "\nthe status\n");
}

TEST(ProgressLine, ElsewhereEachCompletedFrameGetsALine) {
    std::ostringstream stream;
    ProgressLine line(stream, false);
    line.showStart(progressOf(3, 0.0f, 0, 0));
    // The announcement before the first frame of a run repeats the count: no line.
    line.showFrame(progressOf(3, 0.0f, 0, 0));
    line.showFrame(progressOf(4, 0.02f, 1, 49));
    line.showFrame(progressOf(5, 0.04f, 2, 48));
    // The count is still 5, which already has its line, so the end adds only the status.
    line.showEnd(progressOf(5, 0.04f, 2, 48));
    EXPECT_EQ(stream.str(),
              "frame 4 rendered  |  2% done  |  taken 0h 0m 1s  |  0h 0m 49s left\n"
              "frame 5 rendered  |  4% done  |  taken 0h 0m 2s  |  0h 0m 48s left\n"
              "the status\n");
}

}  // namespace
}  // namespace lumicorder2::cli
