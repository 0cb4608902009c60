/*
 * Turns the announcements of a render into console output, a frame count for this run and flags
 * that other threads can poll. The first frame announcement only sets the baseline; later ones are
 * measured against it, and one that reaches the limit asks the base session to stop.
 */
#include "cli/RenderDesktopConsole.hpp"

namespace lumicorder2::cli {

RenderDesktopConsole::RenderDesktopConsole(korvane::utility::ThreadFactory& threadFactory,
                                           const std::string& fileNameStem,
                                           ProgressLine* progressLine, int frameLimit,
                                           const control::RenderShard& shard)
    : RenderDesktop(threadFactory, fileNameStem, true, shard),
      progressLine_(progressLine),
      frameLimit_(frameLimit) {}

RenderDesktopConsole::~RenderDesktopConsole() {
    // Must happen in this destructor: after it, the overrides and members that a running thread
    // would still use are gone.
    endRenderThread();
}

void RenderDesktopConsole::announceFrameEnd(bool /*isImageChanged*/,
                                            const control::RenderProgress& progress) {
    if (framesAtStart_ < 0) {
        framesAtStart_ = progress.framesCompleted;
        if (progressLine_ != nullptr) {
            progressLine_->showStart(progress);
        }
        return;
    }
    // A render continued at 12 frames that now has 15 has done 3 in this run.
    const int framesOfRun = progress.framesCompleted - framesAtStart_;
    framesOfRun_.store(framesOfRun);
    // Asked here, on the render thread between the frame and the loop's next question, so
    // that the run ends after exactly frameLimit frames.
    if (frameLimit_ > 0 && framesOfRun >= frameLimit_) {
        stopAtFrameEnd();
    }
    if (progressLine_ != nullptr) {
        progressLine_->showFrame(progress);
    }
}

void RenderDesktopConsole::announceRenderEnd(bool /*isImageChanged*/,
                                             const control::RenderProgress& progress) {
    // Stored before the ended flag, so that a thread which sees the end also reads the final
    // completeness.
    isImageComplete_.store(progress.isFinished);
    isRenderEnded_.store(true);
    if (progressLine_ != nullptr) {
        progressLine_->showEnd(progress);
    }
}

}  // namespace lumicorder2::cli
