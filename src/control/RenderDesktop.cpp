/*
 * Runs a render on its own thread and serves its picture, texts, saves and progress to other
 * threads meanwhile. The render thread goes from run into renderLoop, which renders frame after
 * frame and hands each result to notifyFrameEnd; that refreshes the RGB picture, the summaries and
 * the save clock through handleFrameEnd, copies the progress and announces it. lock_ guards the
 * texts, the tone mapping and the noise target, and methods that read pixels or moments from
 * another thread also suspend the render thread. setRgbImage has to come before start, which
 * refuses to run without a picture buffer. Stop requests are polled, so a stop is followed by
 * waitForEnd when the caller needs the thread to be gone.
 */
#include "control/RenderDesktop.hpp"

#include "control/AtomicFileWriter.hpp"
#include "control/RenderDataFiling.hpp"
#include "control/RenderKernel.hpp"
#include "control/RenderProvenance.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "control/RenderingStatus.hpp"
#include "imaging/ErrorMapPicture.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageWriter.hpp"
#include "modelling/Scene.hpp"
#include "utility/Exception.hpp"
#include "utility/Logger.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SuspensionGate.hpp"
#include "utility/TextSerializerOut.hpp"
#include "utility/ThreadSuspension.hpp"
#include "utility/ThreadSync.hpp"
#include "utility/TimePoint.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <utility>

namespace lumicorder2::control {

namespace {

using korvane::utility::Exception;
using korvane::utility::Logger;
using korvane::utility::SuspensionGate;
using korvane::utility::ThreadSuspension;
using korvane::utility::ThreadSync;
using korvane::utility::TimePoint;

std::string getDurationText(int seconds) {
    std::string text;
    korvane::utility::getDurationText(seconds, text);
    return text;
}

// "at <time>; total work duration <duration>", the tail of the loop's progress entries.
void logAtTimeWithDuration(Logger& log, int workDurationTotal) {
    log << "at " << TimePoint().getText() << "; "
        << "total work duration " << getDurationText(workDurationTotal);
}

}  // namespace

// Counts a thread in endAwaiters_ for as long as it is inside stopForcibly, waitForEnd or
// endRenderThread. The destructor counts it out again, so an exception from the thread call leaves
// the count balanced.
class RenderDesktop::EndAwaiting {
public:
    explicit EndAwaiting(std::atomic<int>& awaiters) : awaiters_(awaiters) { ++awaiters_; }

    ~EndAwaiting() { --awaiters_; }

    // A copy would count down a second time for a single count up.
    EndAwaiting(const EndAwaiting&) = delete;
    EndAwaiting& operator=(const EndAwaiting&) = delete;

private:
    std::atomic<int>& awaiters_;
};

// Members are initialised in the order of their declaration, so renderData_ has to be declared
// before secondsBetweenSaves_, and renderThread_ before lock_, which it creates. With
// isSavingAtOpening the first save is already started while renderData_ is being made.
RenderDesktop::RenderDesktop(korvane::utility::ThreadFactory& threadFactory,
                             const std::string& fileNameStem, bool isSavingAtOpening,
                             const RenderShard& shard)
    : renderData_(std::make_unique<RenderDataFiling>(fileNameStem, threadFactory, isSavingAtOpening,
                                                     shard)),
      renderThread_(threadFactory.newThread(this)),
      lock_(renderThread_->newLock()),
      secondsBetweenSaves_(renderData_->getOptions()->getSecondsBetweenSaves()) {
    initializeConverter(*renderData_, converter_);
    const ThreadSync sync(*lock_);
    updateSummaries();
}

// Asks for a stop in mid frame and waits for the thread, since the loop uses the members about to
// be destroyed. An exception is logged and goes no further, because one leaving a destructor would
// end the program.
RenderDesktop::~RenderDesktop() {
    try {
        endRenderThread();
    } catch (...) {
        Logger log;
        log << "***  " << korvane::utility::caughtExceptionText();
    }
}

bool RenderDesktop::isContinuing() const {
    return getStopRequest() == stopRequestNone;
}

bool RenderDesktop::isStoppingMidFrame() const {
    return getStopRequest() == stopRequestMidFrame;
}

bool RenderDesktop::isStoppingAtFrameEnd() const {
    return getStopRequest() == stopRequestAtFrameEnd;
}

// Refreshes one row of the picture while a frame is in progress. A negative row is ignored. The
// progress is copied under the lock and announced after its release, so a receiver may call
// methods that take the lock.
void RenderDesktop::notifyRowUpdate(int row) {
    if (row < 0) {
        return;
    }
    // Out of frame work while waiting for the lock and announcing: a thread that takes a
    // suspension while holding the lock must not wait for this one.
    const SuspensionGate::Absence away(getSuspensionGate());
    RenderProgress progress;
    {
        const ThreadSync sync(*lock_);
        renderData_->getStatus()->getShortText(statusText_);
        updateRgbImageRow(row);
        copyProgress(progress);
    }
    announceRowUpdate(row, progress);
}

void RenderDesktop::notifyFrameEnd(bool isImageChanged) {
    const SuspensionGate::Absence away(getSuspensionGate());
    RenderProgress progress;
    {
        const ThreadSync sync(*lock_);
        handleFrameEnd(isImageChanged);
        copyProgress(progress);
    }
    announceFrameEnd(isImageChanged, progress);
}

// Does the last refresh of a run. renderLoop has already stopped or finished the status by then,
// so the save made here holds the final status.
void RenderDesktop::notifyRenderEnd(bool isImageChanged) {
    const SuspensionGate::Absence away(getSuspensionGate());
    RenderProgress progress;
    {
        const ThreadSync sync(*lock_);
        if (isImageChanged) {
            // At the end the picture adapts to what was rendered, whatever the user chose.
            tonemapAdaptationLuminance_ = renderData_->getImage()->getLogMeanLuminance();
            updateRgbImage();
        }
        // saveRenderData takes lock_ again while this method holds it, so the lock must be one
        // that its owner can take repeatedly.
        saveRenderData();
        updateSummaries();
        copyProgress(progress);
    }
    announceRenderEnd(isImageChanged, progress);
}

// Gives the picture its pixel buffer and fills it at once by way of handleFrameEnd. The size must
// equal that of the render image; otherwise it throws before the former buffer is replaced.
void RenderDesktop::setRgbImage(int* pixels, int width, int layout, int height) {
    RenderProgress progress;
    {
        const ThreadSync sync(*lock_);
        // The lock comes before the suspension, here and in the other methods that need both:
        // whoever holds the lock knows that the render thread does not, so it cannot be suspended
        // while owning it.
        const ThreadSuspension suspension(*renderThread_);
        const imaging::ImageCieXyz& image = *renderData_->getImage();
        if (width != image.getWidth() || height != image.getHeight()) {
            throw Exception("rgb image size doesnt match render image size", className,
                            "setRgbImage");
        }
        rgbImage_.set(pixels, width, layout, height);
        handleFrameEnd(true);
        copyProgress(progress);
    }
    announceFrameEnd(true, progress);
}

void RenderDesktop::start() {
    if (isRunning()) {
        throw Exception("render thread already started", className, "start");
    }
    {
        const ThreadSync sync(*lock_);
        if (rgbImage_.getLength() == 0) {
            throw Exception("rgb image size hasnt been initialized", className, "start");
        }
    }
    // Clears what an earlier run left behind. With an old request still set, the loop would end
    // after its first frame, or cut that frame short.
    setStopRequest(stopRequestNone);
    renderThread_->start();
}

// Either stop request ends the loop through isContinuing, but only this one makes the callback in
// the frame control return true, so that a frame can end early.
void RenderDesktop::stopMidFrame() {
    setStopRequest(stopRequestMidFrame);
}

// The frame in progress is rendered to its end; the loop condition then sees the request.
void RenderDesktop::stopAtFrameEnd() {
    setStopRequest(stopRequestAtFrameEnd);
}

void RenderDesktop::stopForcibly() {
    const EndAwaiting awaiting(endAwaiters_);
    setStopRequest(stopRequestMidFrame);
    renderThread_->stopForcibly();
}

// Takes effect only until the loop has tested isContinuing at a frame end; after that the run ends
// all the same and needs a new start.
void RenderDesktop::cancelStop() {
    setStopRequest(stopRequestNone);
}

// The picture is converted with the given value at once. A value not above
// adaptationLuminanceMinimum lasts until the next handleFrameEnd, which replaces it with the
// image's log mean luminance.
void RenderDesktop::setTonemapAdaptationLuminance(float luminance) {
    const ThreadSync sync(*lock_);
    const ThreadSuspension suspension(*renderThread_);
    tonemapAdaptationLuminance_ = luminance;
    updateRgbImage();
}

// The lock keeps saves to one thread at a time, as RenderDataFiling requires. save first waits for
// the previous save to end, and the lock stays held during that wait.
void RenderDesktop::saveRenderData() {
    const ThreadSync sync(*lock_);
    renderData_->save();
}

bool RenderDesktop::isRunning() const {
    return renderThread_->isRunning();
}

void RenderDesktop::getFileNameStem(std::string& fileNameStem) const {
    const ThreadSync sync(*lock_);
    fileNameStem = fileNameStemText_;
}

void RenderDesktop::getSummaryNames(std::vector<std::string>& names) const {
    names.assign(std::begin(summaryNames), std::end(summaryNames));
}

// Returns the texts of the latest updateSummaries, so they do not change between frame ends; the
// status text alone is also refreshed at row updates.
void RenderDesktop::getSummaries(std::vector<std::string>& summaries) const {
    const ThreadSync sync(*lock_);
    summaries.assign(std::begin(summaries_), std::end(summaries_));
}

void RenderDesktop::getStatusText(std::string& text) const {
    const ThreadSync sync(*lock_);
    text = statusText_;
}

void RenderDesktop::getFormattingNames(std::vector<std::string>& names) const {
    imaging::getWriterNames(names);
}

// The lock and the suspension last until the stream has taken the whole picture, so a slow stream
// holds up the render. writeImageFile passes a memory stream for that reason.
void RenderDesktop::writeImage(int formatIndex, std::ostream& stream) {
    const ThreadSync sync(*lock_);
    const ThreadSuspension suspension(*renderThread_);
    const imaging::PictureProvenance provenance = RenderProvenance::make(
        fileNameStemText_, *renderData_, workerCount_.load(), commandLineText_);
    if (formatIndex == errorMapFormatIndex) {
        imaging::ErrorMapPicture::write(
            renderData_->getState()->getImageAccumulation().getMoments(), noiseTarget_, provenance,
            stream);
        return;
    }
    // The converter is shared with the displayed picture. Leaving this value in it does no harm,
    // because updateRgbImage and updateRgbImageRow set their own before converting.
    converter_.setAdaptationLuminance(getEffectiveAdaptationLuminance());
    imaging::writeByIndex(*renderData_->getImage(), converter_, formatIndex, provenance, stream);
}

// Negative, infinite and NaN targets become 0. The render loop takes the target over when it
// starts and after each frame, so until then getNoiseTarget returns the new value while the
// progress reports the old one.
void RenderDesktop::setNoiseTarget(float target) {
    const ThreadSync sync(*lock_);
    noiseTarget_ = target > 0.0f && std::isfinite(target) ? target : 0.0f;
}

float RenderDesktop::getNoiseTarget() const {
    const ThreadSync sync(*lock_);
    return noiseTarget_;
}

void RenderDesktop::makeErrorMapPixels(int& width, int& height,
                                       std::vector<std::uint8_t>& pixels) const {
    const ThreadSync sync(*lock_);
    const ThreadSuspension suspension(*renderThread_);
    imaging::ErrorMapPicture::makePixels(
        renderData_->getState()->getImageAccumulation().getMoments(), noiseTarget_, width, height,
        pixels);
}

// Builds the picture in memory first, so that the render thread is suspended for the conversion
// and not for the disk.
void RenderDesktop::writeImageFile(int formatIndex, const std::string& fileName) {
    std::ostringstream picture(std::ios::out | std::ios::binary);
    // Makes a failed write throw, so that an incomplete picture does not go on to the file.
    picture.exceptions(std::ios::failbit | std::ios::badbit);
    writeImage(formatIndex, picture);
    AtomicFileWriter writer(fileName, RenderDataFiling::temporaryFileEnding);
    writer.write(picture.view());
    writer.finish();
    try {
        writer.commit();
    } catch (...) {
        // A finished temporary file outlives its writer; a picture's has no reader to need it.
        std::remove(writer.getTemporaryFileName().c_str());
        throw;
    }
}

float RenderDesktop::getTonemapAdaptationLuminance() const {
    const ThreadSync sync(*lock_);
    return tonemapAdaptationLuminance_;
}

float RenderDesktop::getAutoAdaptationLuminance() const {
    const ThreadSync sync(*lock_);
    const ThreadSuspension suspension(*renderThread_);
    return renderData_->getImage()->getLogMeanLuminance();
}

float RenderDesktop::getPixelLuminance(int x, int y) const {
    const ThreadSync sync(*lock_);
    const ThreadSuspension suspension(*renderThread_);
    const imaging::ImageCieXyz& image = *renderData_->getImage();
    // Valid coordinates run from 0 to the size less one: in an image 640 wide, x = 639 is read and
    // x = 640 gives -1, the mark for a point outside.
    if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight()) {
        return -1.0f;
    }
    return image.get(x, y).getY();
}

void RenderDesktop::getImageSize(int& width, int& height) const {
    const imaging::ImageCieXyz& image = *renderData_->getImage();
    width = image.getWidth();
    height = image.getHeight();
}

// The body of the render thread. The error text is cleared first, so getRenderErrorText speaks of
// the latest run.
void RenderDesktop::run() {
    {
        const std::lock_guard<std::mutex> guard(errorMutex_);
        renderErrorText_.clear();
    }
    renderLoop(*renderData_->getScene(), *renderData_->getOptions(), *renderData_->getState(),
               *renderData_->getImage(), *renderData_->getStatus());
}

void RenderDesktop::waitForEnd() {
    const EndAwaiting awaiting(endAwaiters_);
    renderThread_->waitForEnd();
}

// Uses errorMutex_ and not lock_, so the error can be read while another thread holds lock_ for a
// long save or picture.
bool RenderDesktop::getRenderErrorText(std::string& text) const {
    const std::lock_guard<std::mutex> guard(errorMutex_);
    text = renderErrorText_;
    return !text.empty();
}

// Waits without lock_, so the render thread can go on refreshing and announcing meanwhile.
void RenderDesktop::waitForSave() {
    renderData_->waitForSave();
}

bool RenderDesktop::getSaveErrorText(std::string& text) const {
    return renderData_->getSaveErrorText(text);
}

void RenderDesktop::getProgress(RenderProgress& progress) const {
    const ThreadSync sync(*lock_);
    copyProgress(progress);
}

// Replaces the interval taken from the options. Negative values become 0, which saves at a frame
// end once the clock has advanced by at least one second since the last save.
void RenderDesktop::setSecondsBetweenSaves(int seconds) {
    const ThreadSync sync(*lock_);
    secondsBetweenSaves_ = seconds < 0 ? 0 : seconds;
}

// The clock must return seconds, as its values are compared with secondsBetweenSaves_. An empty
// one brings back the system time.
void RenderDesktop::setSaveClock(SaveClock clock) {
    const ThreadSync sync(*lock_);
    saveClock_ = std::move(clock);
}

int RenderDesktop::getSecondsBetweenSaves() const {
    const ThreadSync sync(*lock_);
    return secondsBetweenSaves_;
}

// The kernel receives the count when renderLoop creates it, so a change during a run affects the
// rendering from the next start.
void RenderDesktop::setWorkerCount(int workerCount) {
    workerCount_.store(workerCount);
}

void RenderDesktop::setCommandLineText(const std::string& commandLine) {
    const ThreadSync sync(*lock_);
    commandLineText_ = commandLine;
}

int RenderDesktop::getWorkerCount() const {
    return workerCount_.load();
}

void RenderDesktop::announceRowUpdate(int, const RenderProgress&) {}

void RenderDesktop::announceFrameEnd(bool, const RenderProgress&) {}

void RenderDesktop::announceRenderEnd(bool, const RenderProgress&) {}

void RenderDesktop::endRenderThread() {
    const EndAwaiting awaiting(endAwaiters_);
    setStopRequest(stopRequestMidFrame);
    renderThread_->waitForEnd();
}

// The caller holds lock_. The positions must stay in step with summaryNames, since names and
// summaries are handed out as two separate lists.
void RenderDesktop::updateSummaries() {
    renderData_->getFileNameStem(fileNameStemText_);
    std::ostringstream options;
    korvane::utility::writeObject<korvane::utility::TextSerializerOut>(options,
                                                                       *renderData_->getOptions());
    summaries_[0] = std::move(options).str();
    renderData_->getScene()->getSummary(summaries_[1]);
    renderData_->getStatus()->getSummary(summaries_[2]);
    renderData_->getState()->getSummary(summaries_[3]);
    summaries_[4] = renderData_->getImage()->getSummary();
    renderData_->getStatus()->getShortText(statusText_);
}

// The caller holds lock_. Until setRgbImage has supplied a buffer there is nothing to convert, and
// the call does nothing.
void RenderDesktop::updateRgbImage() {
    if (rgbImage_.getLength() == 0) {
        return;
    }
    converter_.setAdaptationLuminance(tonemapAdaptationLuminance_);
    converter_.convertXYZtoRGB(*renderData_->getImage(), false, rgbImage_);
}

// Converts one row with the current adaptation luminance; the other rows keep the values of their
// own last conversion until the frame end converts the whole picture.
void RenderDesktop::updateRgbImageRow(int row) {
    if (rgbImage_.getLength() == 0) {
        return;
    }
    converter_.setAdaptationLuminance(tonemapAdaptationLuminance_);
    converter_.convertRowXYZtoRGB(*renderData_->getImage(), row, rgbImage_, false);
}

// Sets what depends on the display alone; the adaptation luminance is set before each conversion
// instead.
void RenderDesktop::initializeConverter(RenderData& renderData,
                                        imaging::ImageConverter& converter) {
    const imaging::DisplayMeasures& display = renderData.getOptions()->getDisplayCharacteristics();
    converter.setDisplay(display.getBlackPoint(), display.getWhitePoint(),
                         display.getChromaticities());
    converter.setGamma(display.getGamma());
}

void RenderDesktop::renderLoop(modelling::Scene& scene, RenderingOptions& options,
                               RenderingState& state, imaging::ImageCieXyz& /*image*/,
                               RenderingStatus& status) {
    try {
        {
            const ThreadSync sync(*lock_);
            // Handed over before isComplete is asked, so that the accumulation answers with this
            // session's target.
            state.getImageAccumulation().setNoiseTarget(noiseTarget_);
        }
        if (!state.getImageAccumulation().isComplete()) {
            RenderKernel kernel(scene, options, state, workerCount_.load(),
                                renderData_->getShard());
            {
                Logger log;
                log << "= render started "
                    << "at " << TimePoint().getText();
            }
            {
                const ThreadSync sync(*lock_);
                status.start();
            }
            // Before the first frame this shows the image of a continued render, picks an
            // adaptation luminance for the coming row updates if none is set, and starts the save
            // clock.
            notifyFrameEnd(true);
            // Only a stop before the frame has finished ends the frame early.
            const transport::FrameControl frameControl{&getSuspensionGate(),
                                                       [this] { return isStoppingMidFrame(); }};
            // The condition is tested after the frame, so a stop requested before the first one
            // still goes through renderFrame and a frame end.
            do {
                {
                    // The frame is the guarded work: a suspension waits for its next row.
                    const SuspensionGate::Participation frameWork(getSuspensionGate());
                    kernel.renderFrame(frameControl);
                }
                int framesCompleted = 0;
                {
                    const ThreadSync sync(*lock_);
                    framesCompleted = kernel.getFramesCompleted();
                    // A target changed during the frame counts from this frame end on.
                    imaging::ImageAccumulation& accumulation = state.getImageAccumulation();
                    if (accumulation.getNoiseTarget() != noiseTarget_) {
                        accumulation.setNoiseTarget(noiseTarget_);
                    }
                    // The status must be current before notifyFrameEnd, which copies it into the
                    // progress and may save it.
                    status.setFramesCompleted(framesCompleted);
                    status.setFractionCompleted(kernel.getFractionCompleted());
                }
                notifyFrameEnd(true);
                Logger log;
                log << "= rendered frame " << framesCompleted << " ";
                logAtTimeWithDuration(log, status.getWorkDurationTotal());
            } while (isContinuing() && !kernel.isComplete());

            const ThreadSync sync(*lock_);
            status.stop();
            Logger log;
            // Completeness decides here, not the stop request: a stop asked for during the last
            // frame still ends as a completed render.
            if (kernel.isComplete()) {
                log << "= render completed ";
                logAtTimeWithDuration(log, status.getWorkDurationTotal());
                status.finish();
            } else {
                log << "= render interrupted "
                    << "at frame end ";
                logAtTimeWithDuration(log, status.getWorkDurationTotal());
            }
        } else {
            // The image was complete already. A render stopped between the save that held the
            // completed image and the one that held its finished status is finished now, so
            // that its status (saved at the render end) no longer says stopped.
            const ThreadSync sync(*lock_);
            if (!status.isFinished()) {
                status.setFractionCompleted(state.getImageAccumulation().getCompletedRatio());
                status.finish();
            }
        }
        // Called after the blocks above have released the lock, and also when the image was
        // complete from the start, so that such a run is saved and announced too.
        notifyRenderEnd(true);
    } catch (...) {
        // The exception must not leave the thread's body. Its text is kept, and a caller can fetch
        // it with getRenderErrorText after waitForEnd.
        keepRenderError(korvane::utility::caughtExceptionText().c_str());
    }
}

// The caller holds lock_. Besides the render thread, setRgbImage comes here, so supplying a buffer
// can also start the save clock or cause a save that is due.
void RenderDesktop::handleFrameEnd(bool isImageChanged) {
    const imaging::ImageCieXyz& image = *renderData_->getImage();
    // Written as a negation so that NaN also counts as not set. Once chosen, the value is kept for
    // later frames, which keeps the brightness steady.
    if (!(tonemapAdaptationLuminance_ > adaptationLuminanceMinimum)) {
        tonemapAdaptationLuminance_ = image.getLogMeanLuminance();
    }
    if (isImageChanged) {
        renderData_->getStatus()->getShortText(statusText_);
        updateRgbImage();
        const double percentile =
            renderData_->getState()->getImageAccumulation().getErrorPercentile();
        // Before there is a usable estimate the percentile may not be finite; -1 tells receivers
        // that there is none.
        errorPercentile_ = std::isfinite(percentile) ? percentile : -1.0;
    }
    // The first frame end of a session only starts the save clock.
    const std::int64_t now = saveClock_ ? saveClock_() : TimePoint().getSeconds();
    // With an interval of 600 and a last save at 1000, a frame end at 1600 does not save, since
    // 600 is not greater than 600, but one at 1601 does. The time was read before the save, so
    // waiting for a previous save does not lengthen the interval.
    if (now - lastSaveTime_ > secondsBetweenSaves_) {
        if (lastSaveTime_ != 0) {
            saveRenderData();
        }
        lastSaveTime_ = static_cast<int>(now);
    }
    updateSummaries();
}

// The caller holds lock_, which makes the copied values belong together; the copy can then be used
// without the lock.
void RenderDesktop::copyProgress(RenderProgress& progress) const {
    const RenderingStatus& status = *renderData_->getStatus();
    progress.statusText = statusText_;
    progress.framesCompleted = status.getFramesCompleted();
    progress.fractionCompleted = status.getFractionCompleted();
    progress.workDurationTotal = status.getWorkDurationTotal();
    status.getEstimates(progress.estimatedTotalDuration, progress.estimatedRemainingDuration);
    const imaging::ImageAccumulation& accumulation =
        renderData_->getState()->getImageAccumulation();
    progress.errorPercentile = errorPercentile_;
    progress.noiseTarget = accumulation.getNoiseTarget();
    progress.isWorking = status.isWorking();
    progress.isFinished = status.isFinished();
}

void RenderDesktop::keepRenderError(const char* text) {
    {
        // The block ends the log entry before the mutex is taken, so nothing is logged while
        // holding it.
        Logger log;
        log << "***  " << text;
    }
    const std::lock_guard<std::mutex> guard(errorMutex_);
    renderErrorText_ = text;
}

// Applies the same threshold as handleFrameEnd but does not store the result, so writing a picture
// before the first frame end leaves the setting as it was.
float RenderDesktop::getEffectiveAdaptationLuminance() const {
    if (tonemapAdaptationLuminance_ > adaptationLuminanceMinimum) {
        return tonemapAdaptationLuminance_;
    }
    return renderData_->getImage()->getLogMeanLuminance();
}

}  // namespace lumicorder2::control
