#include "platform_ui/AboutDialog.hpp"
#include "platform_ui/AdaptationControl.hpp"
#include "platform_ui/BackgroundDialog.hpp"
#include "platform_ui/InfoDialog.hpp"
#include "platform_ui/StopControl.hpp"
#include "platform_ui/StopDialog.hpp"
#include "platform_ui/ToneDialog.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

namespace lumicorder2::platform_ui {
namespace {

// Every control a user can work with: buttons, fields, sliders, tab bars and text pages.
bool isInteractive(const QWidget& widget) {
    // Visibility is judged relative to the window, so controls on tab pages that are not in front
    // are left out; nothing could reach them at that moment.
    return widget.isVisibleTo(widget.window()) &&
           (qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
            qobject_cast<const QLineEdit*>(&widget) != nullptr ||
            qobject_cast<const QAbstractSlider*>(&widget) != nullptr ||
            qobject_cast<const QTabBar*>(&widget) != nullptr ||
            qobject_cast<const QPlainTextEdit*>(&widget) != nullptr);
}

// The point of the dialog at the control's centre must belong to the control, not to a frame
// or a text lying over it. Returns the widget the mouse reaches there.
QWidget* reachCentre(QWidget& dialog, QWidget& control) {
    // childAt() wants dialog coordinates and gives the innermost visible child there, or null
    // where there is none.
    const QPoint centre = control.mapTo(&dialog, control.rect().center());
    QWidget* hit = dialog.childAt(centre);
    // A child of the control counts as the control, since a text page, for one, is covered by its
    // own viewport.
    EXPECT_TRUE(hit == &control || control.isAncestorOf(hit))
        << control.metaObject()->className() << " at its centre is covered by "
        << (hit == nullptr ? "nothing" : hit->metaObject()->className());
    return hit;
}

void expectEveryControlReachable(QWidget& dialog) {
    int count = 0;
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        if (isInteractive(*child)) {
            SCOPED_TRACE(child->metaObject()->className());
            reachCentre(dialog, *child);
            ++count;
        }
    }
    // Without this the check would pass for a dialog in which no control was found.
    EXPECT_GT(count, 0);
}

// Clicks the control's centre where the dialog's mouse reaches it.
void clickCentre(QWidget& dialog, QWidget& control) {
    QWidget* hit = reachCentre(dialog, control);
    // Leaves only this helper; the calling test goes on and fails at its own checks.
    ASSERT_NE(hit, nullptr);
    const QPoint centre = control.mapTo(&dialog, control.rect().center());
    // The click goes to the widget found at that point, in that widget's own coordinates. Sent to
    // the control itself it would arrive even if something lay on top.
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(&dialog, centre));
}

void showActive(QWidget& dialog) {
    dialog.show();
    dialog.activateWindow();
    // The tests ask for hasFocus(), which is true only in an active window, so they have to wait
    // for activation here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

// Answers with fixed luminances, 30 as the current one and 2 as the automatic one, and keeps each
// value the dialog applies in order. Read applied.back() only after an action that must have
// applied something.
class RecordingAdaptation : public AdaptationControl {
public:
    float getTonemapAdaptationLuminance() override { return 30.0f; }

    void setTonemapAdaptationLuminance(float luminance) override { applied.push_back(luminance); }

    float getAutoAdaptationLuminance() override { return 2.0f; }

    std::vector<float> applied;
};

// Keeps the names of the calls in order, so a test can tell from the last entry what a button
// asked for.
class RecordingStop : public StopControl {
public:
    void stopMidFrame() override { calls.push_back("stopMidFrame"); }

    void stopAtFrameEnd() override { calls.push_back("stopAtFrameEnd"); }

    void stopForcibly() override { calls.push_back("stopForcibly"); }

    void cancelStop() override { calls.push_back("cancelStop"); }

    // The render never ends here, which lets the test of the mid-frame button expect a dialog that
    // is still waiting.
    bool isRunning() override { return true; }

    std::vector<std::string> calls;
};

TEST(DialogClick, LightAdaptationControlsAnswerTheMouse) {
    RecordingAdaptation control;
    ToneDialog dialog(control);
    // The start at 10000 puts the handle at the top, so the slider's centre is bare groove. A
    // start in mid-range could put the handle under the click, and no page step would follow.
    dialog.begin(10000.0f);
    showActive(dialog);
    expectEveryControlReachable(dialog);

    clickCentre(dialog, dialog.getEdit());
    EXPECT_TRUE(dialog.getEdit().hasFocus());

    // From the top, a click on the groove below the handle moves it down a page: a decade.
    clickCentre(dialog, dialog.getSlider());
    EXPECT_EQ(dialog.getSlider().value(), 1250);
    EXPECT_EQ(dialog.getEdit().text(), QStringLiteral("1000"));
    EXPECT_FLOAT_EQ(control.applied.back(), 1000.0f);

    clickCentre(dialog, dialog.getAutoAdaptButton());
    EXPECT_EQ(dialog.getEdit().text(), QStringLiteral("2"));
    // The value reaches the control as soon as the button is clicked, before OK.
    EXPECT_FLOAT_EQ(control.applied.back(), 2.0f);

    QSignalSpy finished(&dialog, &QDialog::finished);
    clickCentre(dialog, dialog.getOkButton());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
    EXPECT_FLOAT_EQ(dialog.getLuminance(), 2.0f);
}

TEST(DialogClick, LightAdaptationCancelAnswersTheMouse) {
    RecordingAdaptation control;
    ToneDialog dialog(control);
    dialog.begin(30.0f);
    showActive(dialog);
    QSignalSpy finished(&dialog, &QDialog::finished);
    clickCentre(dialog, dialog.getCancelButton());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
}

TEST(DialogClick, BackgroundToneControlsAnswerTheMouse) {
    // Either button ends the dialog, so each gets a new one.
    for (const bool isOk : {true, false}) {
        SCOPED_TRACE(isOk);
        BackgroundDialog dialog;
        dialog.begin(64);
        showActive(dialog);
        expectEveryControlReachable(dialog);
        clickCentre(dialog, dialog.getEdit());
        EXPECT_TRUE(dialog.getEdit().hasFocus());
        // The first key replaces the selected 64. Without the selection the new digits would join
        // the old ones in a field that holds at most three.
        dialog.getEdit().selectAll();
        QTest::keyClicks(&dialog.getEdit(), QStringLiteral("200"));
        QSignalSpy finished(&dialog, &QDialog::finished);
        clickCentre(dialog, isOk ? dialog.getOkButton() : dialog.getCancelButton());
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), isOk ? 1 : 0);
        if (isOk) {
            EXPECT_EQ(dialog.getGray(), 200);
        }
    }
}

TEST(DialogClick, StopControlsAnswerTheMouse) {
    struct Case {
        const char* name;
        // A pointer to the getter, not to a button, because the dialog of each case does not exist
        // yet when the table is built.
        QPushButton& (StopDialog::*button)();
        int endCode;
        const char* lastCall;
    };

    const Case cases[] = {
        {"cancel", &StopDialog::getCancelButton, StopDialog::cancelled, "cancelStop"},
        {"forcibly", &StopDialog::getForcibleButton, StopDialog::stoppedForcibly, "stopForcibly"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStop control;
        StopDialog dialog(control);
        showActive(dialog);
        expectEveryControlReachable(dialog);
        QSignalSpy finished(&dialog, &QDialog::finished);
        // The inner parentheses are needed, as a call binds tighter than the member pointer
        // operator.
        clickCentre(dialog, (dialog.*c.button)());
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), c.endCode);
        // Only the last call is compared, so calls the dialog may have made earlier do not matter.
        EXPECT_EQ(control.calls.back(), c.lastCall);
    }

    // "stop before frame finished" keeps the dialog waiting for the stop point.
    RecordingStop control;
    StopDialog dialog(control);
    showActive(dialog);
    clickCentre(dialog, dialog.getMidFrameButton());
    EXPECT_EQ(control.calls.back(), "stopMidFrame");
    EXPECT_FALSE(dialog.getMidFrameButton().isEnabled());
    EXPECT_TRUE(dialog.isVisible());
}

TEST(DialogClick, RenderingInfoControlsAnswerTheMouse) {
    InfoDialog dialog;
    // The five titles and the five texts are matched by position.
    ASSERT_TRUE(dialog.begin(
        {"options summary", "scene summary", "status summary", "state summary", "image summary"},
        {"one", "two", "three", "four", "five"}));
    showActive(dialog);
    expectEveryControlReachable(dialog);

    QTabBar& tabBar = *dialog.getTabs().tabBar();
    const int last = tabBar.count() - 1;
    const QPoint lastTab = tabBar.tabRect(last).center();
    // The general check looks only at the centre of the tab bar, so the last tab is checked on its
    // own for anything lying over it.
    EXPECT_EQ(dialog.childAt(tabBar.mapTo(&dialog, lastTab)), &tabBar);
    QTest::mouseClick(&tabBar, Qt::LeftButton, Qt::NoModifier, lastTab);
    EXPECT_EQ(dialog.getTabs().currentIndex(), last);

    // The page must be in front by now, since childAt() skips hidden widgets. The click lands on
    // the page's viewport, and the focus goes to the page itself.
    clickCentre(dialog, dialog.getPage(last));
    EXPECT_TRUE(dialog.getPage(last).hasFocus());

    QSignalSpy finished(&dialog, &QDialog::finished);
    clickCentre(dialog, dialog.getDismissButton());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
}

TEST(DialogClick, AboutEndsWithAClickAnywhere) {
    AboutDialog dialog;
    showActive(dialog);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // Sent to the dialog directly, since here the whole surface is the target and not one control.
    QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, dialog.rect().center());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
}

}  // namespace
}  // namespace lumicorder2::platform_ui
