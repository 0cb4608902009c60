/*
 * Asks a render to stop, then waits in a modal dialog by polling until it has ended. The first
 * showing sends the frame-end request and starts the timer; the buttons can strengthen or withdraw
 * that request. The end code is stored with the request, and a later poll closes the dialog with
 * whichever code is current.
 */
#include "platform_ui/StopDialog.hpp"

#include "platform_ui/StringTable.hpp"

#include <QLabel>
#include <QPushButton>

namespace lumicorder2::platform_ui {

StopDialog::StopDialog(StopControl& control, QWidget* parent)
    : ProgramDialog(parent, "stop rendering", 235, 69),
      control_(control),
      endCode_(stoppedAtFrameEnd),
      hasBegun_(false),
      waitingText_(
          new QLabel(QString::fromUtf8(StringTable::lookup(StringTable::waitingFrameEnd)), this)),
      cancelButton_(new QPushButton(QStringLiteral("cancel"), this)),
      midFrameButton_(new QPushButton(QStringLiteral("stop before frame finished"), this)),
      forcibleButton_(new QPushButton(QStringLiteral("stop forcibly now"), this)) {
    place(*waitingText_, 8, 11, 164, 12);
    place(*cancelButton_, 179, 8, 50, 16);
    auto* stopPanel = new QLabel(this);
    place(*stopPanel, 5, 33, 224, 30);
    // The panel's area covers both lower buttons and it was created after them, so it must be
    // moved beneath them to leave them visible and clickable.
    stopPanel->lower();
    place(*midFrameButton_, 13, 40, 100, 16);
    place(*forcibleButton_, 121, 40, 100, 16);
    cancelButton_->setDefault(true);
    // Without auto-default, neither stop button becomes the default by taking focus, so Enter
    // stays with "cancel".
    midFrameButton_->setAutoDefault(false);
    forcibleButton_->setAutoDefault(false);

    pollTimer_.setInterval(pollMilliseconds);
    connect(&pollTimer_, &QTimer::timeout, this, &StopDialog::poll);
    connect(cancelButton_, &QPushButton::clicked, this, &StopDialog::reject);
    connect(midFrameButton_, &QPushButton::clicked, this, [this] { stopMidFrame(); });
    connect(forcibleButton_, &QPushButton::clicked, this, [this] { stopForcibly(); });
}

StopDialog::~StopDialog() = default;

int StopDialog::run() {
    return exec();
}

void StopDialog::poll() {
    runHandler([&] {
        if (!control_.isRunning()) {
            done(endCode_);
        }
    });
}

void StopDialog::reject() {
    runHandler([&] {
        control_.cancelStop();
        endCode_ = cancelled;
        done(cancelled);
    });
}

void StopDialog::showEvent(QShowEvent* event) {
    ProgramDialog::showEvent(event);
    // A dialog can receive more than one show event; the flag keeps a later one from sending the
    // frame-end request again and undoing a stronger choice.
    if (!hasBegun_) {
        hasBegun_ = true;
        runHandler([&] { begin(); });
    }
}

void StopDialog::begin() {
    control_.stopAtFrameEnd();
    endCode_ = stoppedAtFrameEnd;
    waitingText_->setText(QString::fromUtf8(StringTable::lookup(StringTable::waitingFrameEnd)));
    pollTimer_.start();
}

void StopDialog::stopMidFrame() {
    runHandler([&] {
        control_.stopMidFrame();
        endCode_ = stoppedMidFrame;
        waitingText_->setText(
            QString::fromUtf8(StringTable::lookup(StringTable::waitingStopPoint)));
        // The request is made once; focus moves to "cancel", as a disabled button cannot keep it.
        midFrameButton_->setEnabled(false);
        cancelButton_->setFocus();
    });
}

void StopDialog::stopForcibly() {
    runHandler([&] {
        control_.stopForcibly();
        endCode_ = stoppedForcibly;
        // Closes without asking isRunning, so the render thread may still be finishing when run
        // returns.
        done(stoppedForcibly);
    });
}

void StopDialog::done(int code) {
    // Every ending passes through here, so no later tick can end the dialog a second time.
    pollTimer_.stop();
    ProgramDialog::done(code);
}

}  // namespace lumicorder2::platform_ui
