#pragma once

#include "platform_ui/ProgramDialog.hpp"
#include "platform_ui/StopControl.hpp"

#include <QTimer>

class QLabel;
class QPushButton;

namespace lumicorder2::platform_ui {

/// "stop rendering": asks the render to stop at the end of the current frame as it opens,
/// then polls four times a second and closes by itself once the render thread has returned.
/// "cancel" (also Escape and the close box) withdraws the request and the render goes on;
/// "stop before frame finished" asks for a stop at the next stop point and goes on waiting;
/// "stop forcibly now" asks for a forced stop and closes at once. Both stronger stops end the
/// frame cooperatively, so they are offered. End codes: 0 cancelled, 1 stopped at frame end,
/// 2 stopped after a mid-frame request, 3 stopped forcibly (and 0 after an exception). The
/// window thread; the dialog lives for one run.
class StopDialog : public ProgramDialog {
    Q_OBJECT

public:
    static constexpr int cancelled = 0;
    static constexpr int stoppedAtFrameEnd = 1;
    static constexpr int stoppedMidFrame = 2;
    static constexpr int stoppedForcibly = 3;
    static constexpr int pollMilliseconds = 250;

    StopDialog(StopControl& control, QWidget* parent = nullptr);
    ~StopDialog() override;

    /// Shows the dialog modally and returns its end code.
    int run();

    int getEndCode() const noexcept { return endCode_; }

    bool isPolling() const noexcept { return pollTimer_.isActive(); }

    QLabel& getWaitingText() noexcept { return *waitingText_; }

    QPushButton& getCancelButton() noexcept { return *cancelButton_; }

    QPushButton& getMidFrameButton() noexcept { return *midFrameButton_; }

    QPushButton& getForcibleButton() noexcept { return *forcibleButton_; }

public slots:
    /// One poll: ends the dialog with the end code once the render thread has returned.
    void poll();

    /// Cancels the stop: withdraws the request and ends with 0.
    void reject() override;

    /// Ends the dialog with the code; polling ends with it.
    void done(int code) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void begin();
    void stopMidFrame();
    void stopForcibly();

    StopControl& control_;
    QTimer pollTimer_;
    int endCode_;
    bool hasBegun_;
    QLabel* waitingText_;
    QPushButton* cancelButton_;
    QPushButton* midFrameButton_;
    QPushButton* forcibleButton_;
};

}  // namespace lumicorder2::platform_ui
