/*
 * Checks the dialog that is open while a running render is being stopped. Opening it asks for a
 * stop at the frame's end; from then on it polls the render and closes once that is no longer
 * running, with an end code that tells how the stop came about. A recording control takes the
 * render's place, so the tests choose what isRunning answers and call poll themselves rather than
 * wait for the timer.
 */
#include "platform_ui/StopControl.hpp"
#include "platform_ui/StopDialog.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

namespace lumicorder2::platform_ui {
namespace {

// Records the requests the dialog makes of the render, and answers isRunning as set.
class RecordingStopControl : public StopControl {
public:
    void stopMidFrame() override { calls.push_back("stopMidFrame"); }

    void stopAtFrameEnd() override { calls.push_back("stopAtFrameEnd"); }

    void stopForcibly() override { calls.push_back("stopForcibly"); }

    void cancelStop() override { calls.push_back("cancelStop"); }

    bool isRunning() override {
        if (isRunningThrowing) {
            throw korvane::utility::Exception("poll failed", "Test", "isRunning");
        }
        return isRunningValue;
    }

    std::vector<std::string> calls;
    bool isRunningValue = true;
    bool isRunningThrowing = false;
};

// The order of the members matters: the dialog takes the control and the spy takes the dialog, so
// each must be built after the one it uses. The dialog is shown only once the spy is connected, so
// an early finish would be counted too.
struct OpenDialog {
    OpenDialog() : dialog(control), finished(&dialog, &QDialog::finished) { dialog.show(); }

    RecordingStopControl control;
    StopDialog dialog;
    QSignalSpy finished;
};

// Takes the first argument of the first emission, so a test has to make sure that there is one
// before calling it.
int endCodeOf(const QSignalSpy& finished) {
    return finished.at(0).at(0).toInt();
}

TEST(StopDialog, OpeningAsksForAStopAtFrameEndAndPollsFourTimesASecond) {
    OpenDialog open;
    EXPECT_EQ(open.dialog.windowTitle(), QStringLiteral("stop rendering"));
    EXPECT_EQ(open.control.calls, std::vector<std::string>{"stopAtFrameEnd"});
    EXPECT_EQ(open.dialog.getWaitingText().text(),
              QStringLiteral("waiting until current frame finishes..."));
    EXPECT_TRUE(open.dialog.isPolling());
    EXPECT_TRUE(open.dialog.getCancelButton().isDefault());
    EXPECT_TRUE(open.dialog.getMidFrameButton().isEnabled());
    EXPECT_TRUE(open.dialog.getForcibleButton().isEnabled());
    EXPECT_EQ(StopDialog::pollMilliseconds, 250);
}

TEST(StopDialog, ClosesByItselfWithOneOnceTheRenderHasReturned) {
    OpenDialog open;
    open.dialog.poll();
    EXPECT_EQ(open.finished.count(), 0);
    open.control.isRunningValue = false;
    open.dialog.poll();
    ASSERT_EQ(open.finished.count(), 1);
    EXPECT_EQ(endCodeOf(open.finished), StopDialog::stoppedAtFrameEnd);
    EXPECT_FALSE(open.dialog.isPolling());
}

TEST(StopDialog, CancelWithdrawsTheRequestAndEndsWithZero) {
    OpenDialog open;
    QTest::mouseClick(&open.dialog.getCancelButton(), Qt::LeftButton);
    ASSERT_EQ(open.finished.count(), 1);
    EXPECT_EQ(endCodeOf(open.finished), StopDialog::cancelled);
    EXPECT_EQ(open.control.calls, (std::vector<std::string>{"stopAtFrameEnd", "cancelStop"}));
    EXPECT_FALSE(open.dialog.isPolling());
}

TEST(StopDialog, EscapeCancelsLikeTheButton) {
    OpenDialog open;
    // QDialog answers Escape by rejecting, without a click on the button, so the request has to be
    // withdrawn on that path too.
    QTest::keyClick(&open.dialog, Qt::Key_Escape);
    ASSERT_EQ(open.finished.count(), 1);
    EXPECT_EQ(endCodeOf(open.finished), StopDialog::cancelled);
    EXPECT_EQ(open.control.calls.back(), "cancelStop");
}

TEST(StopDialog, StopBeforeFrameFinishedWaitsForTheStopPoint) {
    OpenDialog open;
    // This click only changes the request. The dialog stays open until a poll finds the render
    // stopped, and the end code then tells of the later request.
    QTest::mouseClick(&open.dialog.getMidFrameButton(), Qt::LeftButton);
    EXPECT_EQ(open.finished.count(), 0);
    EXPECT_EQ(open.control.calls.back(), "stopMidFrame");
    EXPECT_EQ(open.dialog.getWaitingText().text(),
              QStringLiteral("waiting until stop point reached..."));
    EXPECT_FALSE(open.dialog.getMidFrameButton().isEnabled());
    // hasFocus needs an active window, which a test run may not have, so the dialog's own focus
    // widget is accepted as well.
    EXPECT_TRUE(open.dialog.getCancelButton().hasFocus() ||
                open.dialog.focusWidget() == &open.dialog.getCancelButton());
    open.control.isRunningValue = false;
    open.dialog.poll();
    ASSERT_EQ(open.finished.count(), 1);
    EXPECT_EQ(endCodeOf(open.finished), StopDialog::stoppedMidFrame);
}

TEST(StopDialog, StopForciblyEndsAtOnceWithThree) {
    OpenDialog open;
    // isRunning still answers true, so the dialog closes without waiting for the render.
    QTest::mouseClick(&open.dialog.getForcibleButton(), Qt::LeftButton);
    ASSERT_EQ(open.finished.count(), 1);
    EXPECT_EQ(endCodeOf(open.finished), StopDialog::stoppedForcibly);
    EXPECT_EQ(open.control.calls.back(), "stopForcibly");
}

TEST(StopDialog, ExceptionWhilePollingEndsWithZero) {
    OpenDialog open;
    open.control.isRunningThrowing = true;
    // The exception must not leave poll. It ends the dialog and the timer, so a failing poll is
    // not repeated.
    open.dialog.poll();
    ASSERT_EQ(open.finished.count(), 1);
    EXPECT_EQ(endCodeOf(open.finished), 0);
    EXPECT_FALSE(open.dialog.isPolling());
}

}  // namespace
}  // namespace lumicorder2::platform_ui
