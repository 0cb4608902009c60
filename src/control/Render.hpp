#pragma once

namespace lumicorder2::control {

/// What the frame loop asks and announces while it renders: whether to go on, whether a stop
/// was asked for (before the frame has finished, or at its end), and the progress
/// announcements of a row, a frame and the whole render. Every operation has a default body, so
/// a do-nothing render is valid: it always goes on and hears nothing. The queries may be called
/// from any thread; the announcements come from the thread that renders.
class Render {
public:
    Render() = default;
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    virtual ~Render() = default;

    virtual bool isContinuing() const { return true; }

    virtual bool isStoppingMidFrame() const { return false; }

    virtual bool isStoppingAtFrameEnd() const { return false; }

    /// A row of the display image has new values (negative rows mean nothing).
    virtual void notifyRowUpdate(int /*row*/) {}

    virtual void notifyFrameEnd(bool /*isImageChanged*/) {}

    virtual void notifyRenderEnd(bool /*isImageChanged*/) {}
};

}  // namespace lumicorder2::control
