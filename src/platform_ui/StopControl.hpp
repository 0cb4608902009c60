#pragma once

namespace lumicorder2::platform_ui {

/// What the stop dialog asks of the render it stops. The main window implements it by
/// forwarding to its render session, doing nothing when it has none. Every call comes from the
/// window thread.
class StopControl {
public:
    virtual ~StopControl() = default;

    /// Asks the render to stop as soon as it can, before the current frame has finished.
    virtual void stopMidFrame() = 0;

    /// Asks the render to stop when the current frame has finished.
    virtual void stopAtFrameEnd() = 0;

    /// Asks the render to stop at once (cooperatively: the frame ends at its next row).
    virtual void stopForcibly() = 0;

    /// Withdraws the stop request; the render goes on.
    virtual void cancelStop() = 0;

    /// Whether the render thread is still running.
    virtual bool isRunning() = 0;
};

}  // namespace lumicorder2::platform_ui
