#pragma once

#include "transport/Camera.hpp"
#include "transport/EyePath.hpp"
#include "transport/FrameControl.hpp"
#include "utility/Float01.hpp"

#include <cstdint>
#include <memory>
#include <mutex>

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
/// rows of a frame run on a pool of worker threads (`utility::ParallelFor` of the chosen size;
/// one worker traces on the calling thread alone). Each worker has its own eye path and
/// illumination buffers; a row's samples are added to the accumulation together, under a lock,
/// and each pixel takes only its own sample, so the image and the sampling state come out
/// byte for byte the same whatever the number of workers. The counts are added up after the
/// frame. Every row passes the frame control's suspension gate and first asks whether the
/// frame is to stop; a stopped frame keeps the samples of the rows already traced.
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
    // stop request ended the frame early (the rows already traced keep their samples), true
    // otherwise. After the spacetime index has moved to the frame and the illumination has
    // prepared it; the exceptions of the accumulation pass through.
    virtual bool traceFrame(SamplingControl& samplingControl, const SpacetimeIndex& spacetimeIndex,
                            Illumination& illumination, imaging::ImageAccumulation& image,
                            const FrameControl& control = {});

    /// The number of threads that trace a frame: 1 traces on the calling thread alone; 0 or
    /// less means one per core. Not during a frame.
    void setWorkerCount(int workerCount);

    int getWorkerCount() const noexcept;

    const Camera& getCamera() const noexcept { return camera_; }

    /// The settings every worker's eye path is copied from.
    const EyePath& getEyePath() const noexcept { return eyePath_; }

    /// Eye paths traced over the whole render session (at most the largest 32-bit value).
    std::int32_t getTotalEyePathCount() const noexcept { return totalEyePathCount_; }

    /// Surfaces hit by those paths (at most the largest 32-bit value).
    std::int32_t getTotalEyePathLengthCount() const noexcept { return totalEyePathLengthCount_; }

    bool isLogging() const noexcept { return isLogging_; }

private:
    struct Workers;
    struct Worker;

    /// Traces row y with one worker's scratch and adds its samples to the image.
    void traceRow(int y, Worker& worker, SamplingControl& samplingControl,
                  const SpacetimeIndex& spacetimeIndex, const Illumination& illumination,
                  imaging::ImageAccumulation& image);

    Camera camera_;
    EyePath eyePath_;
    std::int32_t totalEyePathCount_ = 0;
    std::int32_t totalEyePathLengthCount_ = 0;
    bool isLogging_;
    std::unique_ptr<Workers> workers_;
    // The accumulation counts its samples, so rows add theirs one row at a time.
    std::mutex imageMutex_;
};

}  // namespace lumicorder2::transport
