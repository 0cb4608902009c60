#pragma once

#include "transport/Camera.hpp"
#include "transport/EyePath.hpp"
#include "transport/FrameControl.hpp"
#include "utility/Float01.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvane::utility {
class ParallelFor;
}  // namespace korvane::utility

namespace lumicorder2::imaging {
class ImageAccumulation;
}  // namespace lumicorder2::imaging

namespace lumicorder2::transport {

class Illumination;
class Projection;
class SamplingControl;
class SpacetimeIndex;

/// The per-frame image pass: one eye ray through the camera for every pixel the accumulation
/// still wants samples for, followed by an `EyePath`, and its light added to that pixel.
///
/// Within a frame every pixel sees the same sample numbers, so pixels are independent and the
/// rows of a frame, in spans of `spanLength` pixels, run on a pool of worker threads
/// (`utility::ParallelFor` of the chosen size; one worker traces on the calling thread alone).
/// Each worker has its own eye path and illumination buffers; a span's samples are added to the
/// accumulation together, each pixel taking only its own sample (spans share no pixels, so no
/// lock is needed; the samples count is added after the frame), so the image
/// and the sampling state come out byte for byte the same whatever the number of workers. The
/// counts are added up after the frame. Every span passes the frame control's suspension gate
/// and first asks whether the frame is to stop; a stopped frame keeps the samples of the spans
/// already traced (whole rows where the image is no wider than a span).
///
/// Built once per render session; `traceFrame` and `setWorkerCount` belong to the render
/// thread. After the first frame no pixel allocates.
class RasterizerTracing {
public:
    /// As many workers as the machine has cores.
    static constexpr int allCores = 0;
    /// The coverage of a sample whose path met a surface (1 − 2^−23).
    static constexpr float hitAlpha = 0.99999988f;

    /// A camera from the projection (not owned; it must outlive the tracer) and the image
    /// size, an eye path with the length limit and end threshold, and `workerCount` workers
    /// (see setWorkerCount).
    RasterizerTracing(const Projection& projection, int imageWidth, int imageHeight,
                      std::int32_t eyePathLengthLimit,
                      korvane::utility::Float01c eyePathEndThreshold, bool isLogging,
                      int workerCount = allCores);
    RasterizerTracing(const RasterizerTracing&) = delete;
    RasterizerTracing& operator=(const RasterizerTracing&) = delete;
    virtual ~RasterizerTracing();

    // 1. Traces every pixel of the accumulation's image that still wants a sample and adds the
    // samples, then, if is-logging, logs the totals. Returns false when the frame control's
    // stop request ended the frame early (the spans already traced keep their samples), true
    // otherwise. After the spacetime index has moved to the frame and the illumination has
    // prepared it; the exceptions of the accumulation pass through.
    virtual bool traceFrame(SamplingControl& samplingControl, const SpacetimeIndex& spacetimeIndex,
                            Illumination& illumination, imaging::ImageAccumulation& image,
                            const FrameControl& control = {});

    /// The number of threads that trace a frame: 1 traces on the calling thread alone; 0 or
    /// less means one per core. Not during a frame.
    void setWorkerCount(int workerCount);

    int getWorkerCount() const noexcept;

    /// The loop the frame's spans run in, for other work of the render thread between frames
    /// (such as the image's end-of-frame analysis); not during `traceFrame`.
    korvane::utility::ParallelFor& getLoop() noexcept;

    const Camera& getCamera() const noexcept { return camera_; }

    /// The settings every worker's eye path is copied from.
    const EyePath& getEyePath() const noexcept { return eyePath_; }

    /// The eye paths' final gathers (`EyePath::setFinalGatherBounces`). Not during a frame.
    void setFinalGatherBounces(std::int32_t count) {
        eyePath_.setFinalGatherBounces(count);
        setWorkerCount(getWorkerCount());
    }

    /// Eye paths traced over the whole render session (at most the largest 32-bit value).
    std::int32_t getTotalEyePathCount() const noexcept { return totalEyePathCount_; }

    /// Surfaces hit by those paths (at most the largest 32-bit value).
    std::int32_t getTotalEyePathLengthCount() const noexcept { return totalEyePathLengthCount_; }

    bool isLogging() const noexcept { return isLogging_; }

    /// Where the time of the last frame's eye pass went, for measuring how well it shares out:
    /// the pass's wall time, and per worker the time spent in its spans of rows (tracing and
    /// adding to the image) and the spans it traced.
    struct FrameTimes {
        double wallSeconds = 0.0;
        std::vector<double> busySeconds;
        std::vector<std::int32_t> spanCounts;
    };

    const FrameTimes& getLastFrameTimes() const noexcept { return lastFrameTimes_; }

private:
    struct Workers;
    struct Worker;

    /// The pixels of a row that one worker traces at a time.
    static constexpr int spanLength = 64;

    /// Traces the pixels [xBegin, xEnd) of row y with one worker's scratch and adds their
    /// samples to the image.
    void traceSpan(int y, int xBegin, int xEnd, Worker& worker, SamplingControl& samplingControl,
                   const SpacetimeIndex& spacetimeIndex, const Illumination& illumination,
                   imaging::ImageAccumulation& image);

    Camera camera_;
    EyePath eyePath_;
    std::int32_t totalEyePathCount_ = 0;
    std::int32_t totalEyePathLengthCount_ = 0;
    bool isLogging_;
    std::unique_ptr<Workers> workers_;
    FrameTimes lastFrameTimes_;
};

}  // namespace lumicorder2::transport
