#pragma once

#include "control/Render.hpp"
#include "control/RenderProgress.hpp"
#include "control/RenderShard.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageRgba.hpp"
#include "utility/Runnable.hpp"
#include "utility/Thread.hpp"
#include "utility/ThreadFactory.hpp"
#include "utility/ThreadLock.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace lumicorder2::modelling {
class Scene;
}  // namespace lumicorder2::modelling

namespace lumicorder2::imaging {
class ImageCieXyz;
}  // namespace lumicorder2::imaging

namespace lumicorder2::control {

class RenderData;
class RenderDataFiling;
class RenderingOptions;
class RenderingState;
class RenderingStatus;

/// One progressive render of one scene, identified by the path stem of its files ("something"
/// for something.scene.lx.xml): the platform-independent render session. It owns the render
/// data (options, scene, rendering state, display image and status with their files), a render
/// thread that runs frames until the image is complete or a stop is asked for, the periodic
/// saving, an RGB view of the display image for a window, and the five summary texts.
///
/// Stop request (atomic): 0 go on, 1 stop before the frame has finished (honoured at the
/// frame's next row), 2 stop when the frame has finished. Every stop, forced ones included,
/// ends the same way: the loop logs its interrupted entry, the render data is saved and the
/// render end is announced. No thread is ever killed and no lock is ever left held.
///
/// Threads: the window (or console) thread calls the public operations; the render thread runs
/// `run`, the frames and the announcements; the render data saves on a save thread of its own.
/// The session lock (re-entrant) guards the texts, the adaptation luminance, the save clock,
/// the status, the RGB view and the converter. The render thread changes the display image,
/// the accumulation and the sampling state without the lock while it is inside frame work;
/// operations that read them at arbitrary moments take the lock and then suspend the render
/// thread cooperatively (it waits at its next row; a render thread blocked outside frame work,
/// for example in an announcement, counts as suspended at once).
///
/// Announcements: `notifyRowUpdate`, `notifyFrameEnd` and `notifyRenderEnd` do the session's
/// own handling under the lock, take a `RenderProgress` copy, release the lock and leave the
/// suspension gate, and only then call the matching announce hook, which a console or window
/// subclass overrides. A hook may call any public operation of the session. Hooks run on the
/// render thread, except the frame end of `setRgbImage`, which runs on its caller's thread.
/// `stopForcibly`, `waitForEnd` and destruction wait for the render thread while it may still
/// announce: a hook must not wait for a thread that waits for the render thread (see
/// `isEndAwaited`).
///
/// A subclass that overrides a hook calls `endRenderThread` first in its own destructor, so
/// that no hook runs on a half-destroyed object.
class RenderDesktop : public Render, public korvane::utility::Runnable {
public:
    static constexpr const char* className = "lumicorder2::control::RenderDesktop";

    /// The stop request values.
    static constexpr int stopRequestNone = 0;
    static constexpr int stopRequestMidFrame = 1;
    static constexpr int stopRequestAtFrameEnd = 2;

    /// The summaries of `getSummaryNames` and `getSummaries`, in their order.
    static constexpr int summaryCount = 5;
    static constexpr const char* summaryNames[summaryCount] = {
        "options summary", "scene summary", "status summary", "state summary", "image summary"};

    /// The format index of `writeImage` that writes the error map (`imaging::ErrorMapPicture`)
    /// instead of a picture of the image.
    static constexpr int errorMapFormatIndex = -1;

    /// A new adaptation luminance (cd/m²) must be above this to count as set.
    static constexpr float adaptationLuminanceMinimum = 0.0001f;

    /// Reads the options and scene files of the stem, reads or starts the state, image and
    /// status (see `RenderDataFiling`), makes the render thread and its lock with the factory
    /// (used only during construction), configures the display conversion and fills the
    /// summaries. With isSavingAtOpening a first save writes the state, image and status files
    /// at once (on the save thread); without it nothing is written until the first save of a
    /// render (for sessions that only show or write pictures). An exception from the files
    /// leaves the constructor, and then no file has been changed. For a shard, the session
    /// renders the shard's frames into the shard's own files (`RenderDataFiling`).
    RenderDesktop(korvane::utility::ThreadFactory& threadFactory, const std::string& fileNameStem,
                  bool isSavingAtOpening = true, const RenderShard& shard = {});

    /// Asks the render thread to stop (request 1), waits until it has returned, then waits for
    /// a save still running.
    ~RenderDesktop() override;

    // Render

    /// Stop request 0.
    bool isContinuing() const override;
    /// Stop request 1.
    bool isStoppingMidFrame() const override;
    /// Stop request 2.
    bool isStoppingAtFrameEnd() const override;

    /// Locked: for a row of 0 or more, the status text and that row of the RGB view are
    /// refreshed; then, with no lock held, `announceRowUpdate`. A negative row does nothing.
    /// Safe to call from inside frame work: the caller leaves the suspension gate meanwhile.
    void notifyRowUpdate(int row) final;
    /// Locked: the adaptation rule (an adaptation luminance not above 0.0001 takes the display
    /// image's log-mean luminance); if the image changed, the status text and the whole RGB
    /// view are refreshed; the save clock (the first frame end only starts it, later ones save
    /// when more than the save interval has passed since); the summaries. Then, with no lock
    /// held, `announceFrameEnd`.
    void notifyFrameEnd(bool isImageChanged) final;
    /// Locked: if the image changed, the adaptation luminance is recomputed from the display
    /// image (replacing a value the user set) and the RGB view refreshed; the render data is
    /// saved; the summaries. Then, with no lock held, `announceRenderEnd`.
    void notifyRenderEnd(bool isImageChanged) final;

    // Session operations

    /// Makes the RGB view a view of the caller's buffer of width × height 32-bit pixels in the
    /// given layout (`ImageRgba`); the buffer must outlive the session or the next call. Throws
    /// `Exception` "rgb image size doesnt match render image size" (method "setRgbImage") unless
    /// the size is the display image's, and then changes nothing. Then does the frame-end
    /// handling with a changed image (filling the buffer at once) and announces it on the
    /// calling thread. Locked and suspended.
    virtual void setRgbImage(int* pixels, int width, int layout, int height);
    /// Starts the render thread with stop request 0. Throws `Exception` "render thread already
    /// started" while it runs and "rgb image size hasnt been initialized" before `setRgbImage`
    /// (method "start"). A session renders once: starting again after its render thread ended
    /// logs the thread's warning and starts nothing.
    virtual void start();
    /// Stop request 1: the frame is left at its next row.
    virtual void stopMidFrame();
    /// Stop request 2: the loop ends when the frame has finished.
    virtual void stopAtFrameEnd();
    /// Stop request 1, then lets the render thread through any held suspension and waits until
    /// it has returned (it still logs, saves and announces its end meanwhile).
    virtual void stopForcibly();
    /// Stop request 0: the render goes on.
    virtual void cancelStop();
    /// Locked and suspended: stores the adaptation luminance (cd/m²) and refreshes the RGB view.
    /// A value not above 0.0001 makes the next frame end take the image's log-mean luminance.
    virtual void setTonemapAdaptationLuminance(float luminance);
    /// Locked: the render data's save (waits for a save still running, snapshots, and returns
    /// once the save thread has started).
    virtual void saveRenderData();
    /// Whether the render thread is running.
    virtual bool isRunning() const;
    /// Locked: the path stem.
    virtual void getFileNameStem(std::string& fileNameStem) const;
    /// Exactly the five names of `summaryNames`.
    virtual void getSummaryNames(std::vector<std::string>& names) const;
    /// Locked: exactly five texts, in the order of the names: the options (text form), the
    /// scene, the status's long text, the state and the display image.
    virtual void getSummaries(std::vector<std::string>& summaries) const;
    /// Locked: the status's one-line text as of the last refresh.
    virtual void getStatusText(std::string& text) const;
    /// The picture file format names in index order: "srgb.png", "png", "rpng".
    virtual void getFormattingNames(std::vector<std::string>& names) const;
    /// Locked and suspended: writes the display image as a picture in the format of that index
    /// (see `getFormattingNames`), tone mapped for the adaptation luminance in force (the
    /// image's log-mean luminance while none is set), with the render's provenance
    /// (`RenderProvenance`) in it. Another index throws the writers'
    /// `Exception` "image file format not available".
    virtual void writeImage(int formatIndex, std::ostream& stream);
    /// Writes the picture of `writeImage` to a file, the one way pictures are written: made in
    /// memory while the render waits, then, with the render going on, replacing the file in one
    /// step through an `AtomicFileWriter` (flushed to the disk first), so that a failure leaves
    /// an existing file as it was and no file half written. Throws the writers' exceptions and
    /// the file writer's "couldnt ... file: NAME".
    void writeImageFile(int formatIndex, const std::string& fileName);
    /// Locked: the adaptation luminance in force (cd/m²); 0 while none is set.
    virtual float getTonemapAdaptationLuminance() const;
    /// Locked and suspended: the display image's log-mean luminance (cd/m²).
    virtual float getAutoAdaptationLuminance() const;
    /// The luminance (cd/m2, the Y of the XYZ image) of the pixel at column x, row y; -1 for a
    /// place outside the image. Reads the image with the render thread suspended.
    float getPixelLuminance(int x, int y) const;
    /// The display image's size (fixed for the life of the session).
    virtual void getImageSize(int& width, int& height) const;

    /// The render thread's body: the frame loop. Exceptions are caught, logged as "***  " and
    /// their text, and kept for `getRenderErrorText`; the render end is then not announced.
    void run() override;

    // Further operations for the programs built on the session

    /// Waits until the render thread has returned (immediately when it never started). Not to
    /// be called from an announce hook.
    void waitForEnd();
    /// The text of the exception that ended the render thread; false (text emptied) when none.
    bool getRenderErrorText(std::string& text) const;
    /// Waits for a save still running on the save thread.
    void waitForSave();
    /// The text of the exception that ended the latest finished save; false (text emptied)
    /// when it succeeded.
    bool getSaveErrorText(std::string& text) const;
    /// Locked: the progress as the status has it now.
    void getProgress(RenderProgress& progress) const;
    /// Locked: replaces the options' interval between periodic saves (seconds; below 0 counts
    /// as 0) for this session.
    void setSecondsBetweenSaves(int seconds);
    /// Locked: the interval between periodic saves in seconds.
    int getSecondsBetweenSaves() const;
    /// The clock of the periodic saves, in whole seconds since 1970.
    using SaveClock = std::function<std::int64_t()>;
    /// Locked: the clock the periodic-save rule reads at each frame end; the system clock
    /// (`TimePoint`) when empty, as it is from construction.
    void setSaveClock(SaveClock clock);
    /// The number of threads that trace a frame, taken when the render thread starts: 1 traces
    /// on the render thread alone, 0 or less one per core (the default). The image and the
    /// state come out the same whatever the number.
    void setWorkerCount(int workerCount);
    int getWorkerCount() const;
    /// Locked: the relative standard error each pixel's mean luminance is to reach (0: none,
    /// the options' sample-count rule decides when the image is complete). Taken when the
    /// render thread starts, and while it runs at the end of the next frame (between frames,
    /// so that no frame traces with two targets); see `imaging::ImageAccumulation::setNoiseTarget`.
    void setNoiseTarget(float target);
    float getNoiseTarget() const;
    /// Locked and suspended: the error map's RGBA pixels (`imaging::ErrorMapPicture::makePixels`
    /// with the noise target's mark), rows top first, width × height × 4 bytes.
    void makeErrorMapPixels(int& width, int& height, std::vector<std::uint8_t>& pixels) const;
    /// Locked: the command line that pictures record as how they were made (empty: none).
    void setCommandLineText(const std::string& commandLine);

protected:
    /// The announce hooks, called with no lock held and outside frame work. Default: nothing.
    virtual void announceRowUpdate(int row, const RenderProgress& progress);
    virtual void announceFrameEnd(bool isImageChanged, const RenderProgress& progress);
    virtual void announceRenderEnd(bool isImageChanged, const RenderProgress& progress);

    /// Asks the render thread to stop (request 1) and waits until it has returned. For the
    /// destructors of subclasses that override a hook; doing it twice does nothing more.
    void endRenderThread();

    /// Whether some thread waits for the render thread to end (forced stop, `waitForEnd`,
    /// destruction). A hook that delivers into another thread does so without waiting then.
    bool isEndAwaited() const noexcept { return endAwaiters_.load() > 0; }

    /// Refresh the seven texts: the stem, the five summaries and the status text. The caller
    /// holds the lock.
    virtual void updateSummaries();
    /// Converts the whole display image into the RGB view (nothing while there is no view).
    /// The caller holds the lock.
    virtual void updateRgbImage();
    /// Converts one row of the display image into the RGB view (nothing while there is no
    /// view). The caller holds the lock.
    virtual void updateRgbImageRow(int row);
    /// Configures the converter for the options' display characteristics: black and white
    /// points with the three chromaticity rows, then the gamma.
    virtual void initializeConverter(RenderData& renderData, imaging::ImageConverter& converter);

private:
    /// A thread waiting for the render thread's end, counted for `isEndAwaited`.
    class EndAwaiting;

    void renderLoop(modelling::Scene& scene, RenderingOptions& options, RenderingState& state,
                    imaging::ImageCieXyz& image, RenderingStatus& status);
    /// The locked part of the frame end; the caller holds the lock.
    void handleFrameEnd(bool isImageChanged);
    /// The progress copy; the caller holds the lock.
    void copyProgress(RenderProgress& progress) const;
    /// The adaptation luminance to convert with: the one set, or the image's log-mean.
    float getEffectiveAdaptationLuminance() const;
    /// Logs the text of an exception that ended the render thread and keeps it.
    void keepRenderError(const char* text);

    std::unique_ptr<RenderDataFiling> renderData_;
    std::unique_ptr<korvane::utility::Thread> renderThread_;
    std::unique_ptr<korvane::utility::ThreadLock> lock_;
    std::string fileNameStemText_;
    std::string summaries_[summaryCount];
    std::string statusText_;
    float tonemapAdaptationLuminance_ = 0.0f;
    int lastSaveTime_ = 0;
    int secondsBetweenSaves_ = 0;
    SaveClock saveClock_;
    imaging::ImageRgba rgbImage_;
    imaging::ImageConverter converter_;
    std::atomic<int> endAwaiters_{0};
    std::atomic<int> workerCount_{0};
    float noiseTarget_ = 0.0f;
    // The error percentile of the latest frame end (negative: none yet).
    double errorPercentile_ = -1.0;
    std::string commandLineText_;
    // The text of the exception that ended the render thread.
    mutable std::mutex errorMutex_;
    std::string renderErrorText_;
};

}  // namespace lumicorder2::control
