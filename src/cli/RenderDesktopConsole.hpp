#pragma once

#include "cli/ProgressLine.hpp"
#include "control/RenderDesktop.hpp"
#include "control/RenderProgress.hpp"

#include <atomic>
#include <string>

namespace lumicorder2::cli {

/// A render session for the console: it shows the announcements on a `ProgressLine` (or
/// nothing, when quiet), stops at the end of the frame that reaches this run's frame limit,
/// and remembers how the render ended, for the exit status. The frame limit is counted from
/// the frames the render had when its RGB view was given (`setRgbImage`), so it counts the
/// frames of this run only. The console thread makes, starts and destroys it; the hooks run on
/// the render thread (the first on the console thread, inside `setRgbImage`).
class RenderDesktopConsole : public control::RenderDesktop {
public:
    /// progressLine may be null (no display) and must otherwise outlive the session;
    /// frameLimit 0 means no limit; a shard renders its own frames into its own files.
    RenderDesktopConsole(korvane::utility::ThreadFactory& threadFactory,
                         const std::string& fileNameStem, ProgressLine* progressLine,
                         int frameLimit, const control::RenderShard& shard = {});
    /// Ends the render thread before the hooks' members go.
    ~RenderDesktopConsole() override;

    /// Whether the render end has been announced.
    bool isRenderEnded() const noexcept { return isRenderEnded_.load(); }

    /// Whether the image was complete when the render ended.
    bool isImageComplete() const noexcept { return isImageComplete_.load(); }

    /// Frames completed in this run so far.
    int getFramesOfRun() const noexcept { return framesOfRun_.load(); }

protected:
    void announceFrameEnd(bool isImageChanged, const control::RenderProgress& progress) override;
    void announceRenderEnd(bool isImageChanged, const control::RenderProgress& progress) override;

private:
    ProgressLine* progressLine_;
    int frameLimit_;
    // The render's frame count at the first announcement; -1 before it.
    int framesAtStart_ = -1;
    std::atomic<int> framesOfRun_{0};
    std::atomic<bool> isRenderEnded_{false};
    std::atomic<bool> isImageComplete_{false};
};

}  // namespace lumicorder2::cli
