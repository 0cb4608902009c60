#include "transport/RasterizerTracing.hpp"

#include "graphics/CieXyz.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "modelling/Ray.hpp"
#include "transport/Illumination.hpp"
#include "transport/IlluminationBuffers.hpp"
#include "transport/SamplingControl.hpp"
#include "transport/SpacetimeIndex.hpp"
#include "utility/Logger.hpp"
#include "utility/ParallelFor.hpp"
#include "utility/SuspensionGate.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace lumicorder2::transport {

using korvane::graphics::Vector2;
using korvane::utility::Float01;
using korvane::utility::SuspensionGate;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t int32Maximum = std::numeric_limits<std::int32_t>::max();

/// total + amount, held at the largest 32-bit value instead of overflowing.
std::int32_t addSaturated(std::int32_t total, std::int64_t amount) noexcept {
    return static_cast<std::int32_t>(std::min(int32Maximum, std::int64_t{total} + amount));
}

}  // namespace

/// One sample of a span of a row, kept until the span is added to the image.
struct SpanSample {
    int x = 0;
    Vector2<Float01> pixelPoint;
    korvane::graphics::CieXyz value;
    float alpha = 0.0f;
};

/// What one worker traces with: its own eye path, its illumination buffers, the samples of the
/// span it is tracing and its counts of the frame. Aligned to a cache line, so that what one
/// worker writes for every path (its counts, its eye path's light) never shares a line with
/// the next worker's.
struct alignas(64) RasterizerTracing::Worker {
    explicit Worker(const EyePath& prototype) : eyePath(prototype) {}

    EyePath eyePath;
    IlluminationBuffers buffers;
    std::vector<SpanSample> span;
    std::int64_t pathCount = 0;
    std::int64_t lengthCount = 0;
    // The samples added to the image in the frame.
    std::int64_t sampleCount = 0;
    // The frame's time in spans, in clock ticks.
    Clock::duration busy{};
    std::int32_t spanCount = 0;
};

/// The loop the spans run in and one worker per slot of it. A span body finds its worker by the
/// slot it runs with, which no other span running at the same moment has.
struct RasterizerTracing::Workers {
    Workers(int count, const EyePath& prototype) : loop(count) {
        workers.reserve(static_cast<std::size_t>(loop.getWorkerCount()));
        for (int i = 0; i < loop.getWorkerCount(); ++i) {
            workers.push_back(std::make_unique<Worker>(prototype));
        }
    }

    korvane::utility::ParallelFor loop;
    // Separately allocated, each on lines of its own.
    std::vector<std::unique_ptr<Worker>> workers;
};

RasterizerTracing::RasterizerTracing(const Projection& projection, int imageWidth, int imageHeight,
                                     std::int32_t eyePathLengthLimit,
                                     korvane::utility::Float01c eyePathEndThreshold, bool isLogging,
                                     int workerCount)
    : camera_(projection, imageWidth, imageHeight),
      eyePath_(eyePathLengthLimit, eyePathEndThreshold),
      isLogging_(isLogging) {
    setWorkerCount(workerCount);
}

RasterizerTracing::~RasterizerTracing() = default;

void RasterizerTracing::setWorkerCount(int workerCount) {
    workers_ = std::make_unique<Workers>(workerCount, eyePath_);
}

int RasterizerTracing::getWorkerCount() const noexcept {
    return static_cast<int>(workers_->workers.size());
}

korvane::utility::ParallelFor& RasterizerTracing::getLoop() noexcept {
    return workers_->loop;
}

bool RasterizerTracing::traceFrame(SamplingControl& samplingControl,
                                   const SpacetimeIndex& spacetimeIndex, Illumination& illumination,
                                   imaging::ImageAccumulation& image, const FrameControl& control) {
    const int width = image.getWidth();
    const int height = image.getHeight();
    // Rows are handed out in spans, so that the last ones of a frame keep every worker busy.
    const int spansPerRow = std::max(1, (width + spanLength - 1) / spanLength);
    for (const std::unique_ptr<Worker>& worker : workers_->workers) {
        worker->span.reserve(static_cast<std::size_t>(std::clamp(width, 0, spanLength)));
    }

    std::atomic<bool> isStopped{false};
    const auto traceGatedSpan = [&](int item, int slot) {
        std::optional<SuspensionGate::Participation> participation;
        if (control.gate != nullptr) {
            participation.emplace(*control.gate);
        }
        if (isStopped.load(std::memory_order_relaxed)) {
            return;
        }
        if (control.isStopRequested && control.isStopRequested()) {
            isStopped.store(true, std::memory_order_relaxed);
            return;
        }
        const int y = item / spansPerRow;
        const int xBegin = item % spansPerRow * spanLength;
        traceSpan(y, xBegin, std::min(width, xBegin + spanLength),
                  *workers_->workers[static_cast<std::size_t>(slot)], samplingControl,
                  spacetimeIndex, illumination, image);
    };

    {
        // The spans take their own participations; this thread may wait in the loop while the
        // workers wait at the gate, so it must not count as running meanwhile.
        std::optional<SuspensionGate::Absence> absence;
        if (control.gate != nullptr) {
            absence.emplace(*control.gate);
        }
        const Clock::time_point start = Clock::now();
        // The body holds one reference, so that the loop's std::function keeps it in place
        // rather than on the heap.
        try {
            workers_->loop.run(height * spansPerRow, [&traceGatedSpan](int item, int slot) {
                traceGatedSpan(item, slot);
            });
        } catch (...) {
            // The samples already in the image stay counted.
            for (const std::unique_ptr<Worker>& worker : workers_->workers) {
                image.countSamples(worker->sampleCount);
                worker->sampleCount = 0;
            }
            throw;
        }
        lastFrameTimes_.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    lastFrameTimes_.busySeconds.clear();

    lastFrameTimes_.spanCounts.clear();
    for (const std::unique_ptr<Worker>& worker : workers_->workers) {
        lastFrameTimes_.busySeconds.push_back(std::chrono::duration<double>(worker->busy).count());

        lastFrameTimes_.spanCounts.push_back(worker->spanCount);
        worker->busy = {};
        worker->spanCount = 0;
    }

    std::int64_t pathCount = 0;
    std::int64_t lengthCount = 0;
    for (const std::unique_ptr<Worker>& worker : workers_->workers) {
        pathCount += worker->pathCount;
        lengthCount += worker->lengthCount;
        image.countSamples(worker->sampleCount);
        worker->pathCount = 0;
        worker->lengthCount = 0;
        worker->sampleCount = 0;
        illumination.collectCounts(worker->buffers);
    }
    totalEyePathCount_ = addSaturated(totalEyePathCount_, pathCount);
    totalEyePathLengthCount_ = addSaturated(totalEyePathLengthCount_, lengthCount);

    if (isLogging_) {
        korvane::utility::Logger log;
        log << "RasterizerTracing -  totalEyePathCount: " << totalEyePathCount_
            << "  totalEyePathLengthCount: " << totalEyePathLengthCount_;
    }
    return !isStopped.load(std::memory_order_relaxed);
}

void RasterizerTracing::traceSpan(int y, int xBegin, int xEnd, Worker& worker,
                                  SamplingControl& samplingControl,
                                  const SpacetimeIndex& spacetimeIndex,
                                  const Illumination& illumination,
                                  imaging::ImageAccumulation& image) {
    const Clock::time_point start = Clock::now();
    SamplingControlPath& eyePathControl = samplingControl.getEyePathControl();
    const SamplingControlDiffuse& diffuseControl = samplingControl.getDiffuseControl();
    worker.span.clear();
    for (int x = xBegin; x < xEnd; ++x) {
        if (!image.shouldSample(x, y)) {
            continue;
        }
        SpanSample& sample = worker.span.emplace_back();
        sample.x = x;
        korvane::graphics::Vector3f origin;
        korvane::graphics::UnitVector3f direction;
        camera_.getEyeRay(x, y, samplingControl, sample.pixelPoint, origin, direction);
        modelling::Ray ray(origin, direction);
        worker.eyePath.setPixel(x, y);
        worker.eyePath.trace(eyePathControl, diffuseControl, spacetimeIndex, illumination, ray,
                             worker.buffers);
        const EyePath::Result result = worker.eyePath.getResult();
        sample.value = result.light.toCieXyz();
        sample.alpha = result.hasHit ? hitAlpha : 0.0f;
        ++worker.pathCount;
        worker.lengthCount += worker.eyePath.getLength();
    }

    // The span's pixels are its own, so no other worker writes them meanwhile; the samples
    // count is added after the frame.
    for (const SpanSample& sample : worker.span) {
        image.addPixelSample(sample.x, y, sample.alpha, sample.value);
    }
    worker.sampleCount += static_cast<std::int64_t>(worker.span.size());
    worker.busy += Clock::now() - start;
    ++worker.spanCount;
}

}  // namespace lumicorder2::transport
