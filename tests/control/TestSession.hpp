/*
 * Runs a render from a test and records what it announces, so that the test can check it
 * afterwards. The announcement overrides append to vectors under one mutex, and the getters lock
 * the same mutex to return a copy or a count. The frame limit, the hooks and the pixels have no
 * lock, so they are set before the render starts. The signal class lets one thread block until
 * another has reached some point.
 */
#pragma once

#include "control/RenderDesktop.hpp"
#include "control/RenderProgress.hpp"
#include "utility/ThreadFactory.hpp"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace lumicorder2::control::test {

/// A session as a console would drive it: its own pixel buffer, a frame limit (stop at the
/// frame end once the render has that many frames), and a record of the announcements.
class TestSession : public RenderDesktop {
public:
    using Hook = std::function<void(TestSession&, const RenderProgress&)>;

    TestSession(korvane::utility::ThreadFactory& factory, const std::string& stem,
                bool isSavingAtOpening = true)
        : RenderDesktop(factory, stem, isSavingAtOpening) {}

    // Ended here because the announcements use this class's mutex, vectors and hooks, which are
    // gone by the time the base destructor runs.
    ~TestSession() override { endRenderThread(); }

    void attachBuffer() {
        int width = 0;
        int height = 0;
        getImageSize(width, height);
        pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                      0x12345678);
        // The base gets a bare pointer into the vector, so resizing pixels while a render may
        // write to them would leave it dangling.
        setRgbImage(pixels.data(), width, 0, height);
    }

    /// Renders until the render has the given number of frames (or is complete).
    void renderUntil(int frames) {
        frameLimit = frames;
        attachBuffer();
        start();
        waitForEnd();
    }

    int getFrameEnds() {
        const std::lock_guard<std::mutex> guard(mutex_);
        return static_cast<int>(frameEnds_.size());
    }

    std::vector<RenderProgress> getRenderEnds() {
        const std::lock_guard<std::mutex> guard(mutex_);
        return renderEnds_;
    }

    std::vector<int> getRowUpdates() {
        const std::lock_guard<std::mutex> guard(mutex_);
        return rowUpdates_;
    }

    using RenderDesktop::isEndAwaited;

    std::vector<int> pixels;
    int frameLimit = -1;
    Hook onFrameEnd;
    Hook onRenderEnd;

protected:
    void announceFrameEnd(bool, const RenderProgress& progress) override {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            frameEnds_.push_back(progress);
        }
        // With a limit of 2, a count of 1 goes on and a count of 2 asks for the stop; the default
        // -1 never does.
        if (frameLimit >= 0 && progress.isWorking && progress.framesCompleted >= frameLimit) {
            stopAtFrameEnd();
        }
        // Called after the lock is released, so a hook can use the getters without deadlocking on
        // the non-recursive mutex.
        if (onFrameEnd) {
            onFrameEnd(*this, progress);
        }
    }

    void announceRowUpdate(int row, const RenderProgress&) override {
        const std::lock_guard<std::mutex> guard(mutex_);
        rowUpdates_.push_back(row);
    }

    void announceRenderEnd(bool, const RenderProgress& progress) override {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            renderEnds_.push_back(progress);
        }
        if (onRenderEnd) {
            onRenderEnd(*this, progress);
        }
    }

private:
    std::mutex mutex_;
    std::vector<RenderProgress> frameEnds_;
    std::vector<RenderProgress> renderEnds_;
    std::vector<int> rowUpdates_;
};

/// A one-way signal between two threads.
class Signal {
public:
    void raise() {
        const std::lock_guard<std::mutex> guard(mutex_);
        isRaised_ = true;
        changed_.notify_all();
    }

    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The flag makes a wait that begins after raise() return at once, and spurious wake-ups go
        // back to waiting. It is never reset.
        changed_.wait(lock, [this] { return isRaised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool isRaised_ = false;
};

}  // namespace lumicorder2::control::test
