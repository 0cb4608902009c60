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
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace lumicorder2::transport {

using korvane::graphics::Vector2;
using korvane::utility::Float01;
using korvane::utility::SuspensionGate;

namespace {

constexpr std::int64_t int32Maximum = std::numeric_limits<std::int32_t>::max();

/// total + amount, held at the largest 32-bit value instead of overflowing.
std::int32_t addSaturated(std::int32_t total, std::int64_t amount) noexcept {
    return static_cast<std::int32_t>(std::min(int32Maximum, std::int64_t{total} + amount));
}

}  // namespace

/// One sample of a row, kept until the row is added to the image.
struct RowSample {
    int x = 0;
    Vector2<Float01> pixelPoint;
    korvane::graphics::CieXyz value;
    float alpha = 0.0f;
};

/// What one worker traces with: its own eye path, its illumination buffers, the samples of the
/// row it is tracing and its counts of the frame.
struct RasterizerTracing::Worker {
    explicit Worker(const EyePath& prototype) : eyePath(prototype) {}

    EyePath eyePath;
    IlluminationBuffers buffers;
    std::vector<RowSample> row;
    std::int64_t pathCount = 0;
    std::int64_t lengthCount = 0;
};

/// The loop the rows run in and one worker per slot of it. A row body finds its worker by the
/// slot it runs with, which no other row running at the same moment has.
struct RasterizerTracing::Workers {
    Workers(int count, const EyePath& prototype) : loop(count) {
        workers.reserve(static_cast<std::size_t>(loop.getWorkerCount()));
        for (int i = 0; i < loop.getWorkerCount(); ++i) {
            workers.push_back(std::make_unique<Worker>(prototype));
        }
    }

    korvane::utility::ParallelFor loop;
    // Separately allocated, so that the counters of different workers do not share a line.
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

bool RasterizerTracing::traceFrame(SamplingControl& samplingControl,
                                   const SpacetimeIndex& spacetimeIndex, Illumination& illumination,
                                   imaging::ImageAccumulation& image, const FrameControl& control) {
    const int width = image.getWidth();
    const int height = image.getHeight();
    for (const std::unique_ptr<Worker>& worker : workers_->workers) {
        worker->row.reserve(static_cast<std::size_t>(std::max(width, 0)));
    }

    std::atomic<bool> isStopped{false};
    const auto traceGatedRow = [&](int y, Worker& worker) {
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
        traceRow(y, worker, samplingControl, spacetimeIndex, illumination, image);
    };

    {
        // The rows take their own participations; this thread may wait in the loop while the
        // workers wait at the gate, so it must not count as running meanwhile.
        std::optional<SuspensionGate::Absence> absence;
        if (control.gate != nullptr) {
            absence.emplace(*control.gate);
        }
        workers_->loop.run(height, [&](int y, int slot) {
            traceGatedRow(y, *workers_->workers[static_cast<std::size_t>(slot)]);
        });
    }

    std::int64_t pathCount = 0;
    std::int64_t lengthCount = 0;
    for (const std::unique_ptr<Worker>& worker : workers_->workers) {
        pathCount += worker->pathCount;
        lengthCount += worker->lengthCount;
        worker->pathCount = 0;
        worker->lengthCount = 0;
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

void RasterizerTracing::traceRow(int y, Worker& worker, SamplingControl& samplingControl,
                                 const SpacetimeIndex& spacetimeIndex,
                                 const Illumination& illumination,
                                 imaging::ImageAccumulation& image) {
    const int width = image.getWidth();
    SamplingControlPath& eyePathControl = samplingControl.getEyePathControl();
    const SamplingControlDiffuse& diffuseControl = samplingControl.getDiffuseControl();
    worker.row.clear();
    for (int x = 0; x < width; ++x) {
        if (!image.shouldSample(x, y)) {
            continue;
        }
        RowSample& sample = worker.row.emplace_back();
        sample.x = x;
        korvane::graphics::Vector3f origin;
        korvane::graphics::UnitVector3f direction;
        camera_.getEyeRay(x, y, samplingControl, sample.pixelPoint, origin, direction);
        modelling::Ray ray(origin, direction);
        worker.eyePath.trace(eyePathControl, diffuseControl, spacetimeIndex, illumination, ray,
                             worker.buffers);
        const EyePath::Result result = worker.eyePath.getResult();
        sample.value = result.light.toCieXyz();
        sample.alpha = result.hasHit ? hitAlpha : 0.0f;
        ++worker.pathCount;
        worker.lengthCount += worker.eyePath.getLength();
    }

    const std::lock_guard<std::mutex> lock(imageMutex_);
    for (const RowSample& sample : worker.row) {
        image.addSample(sample.x, y, sample.alpha, sample.value, sample.pixelPoint.getX(),
                        sample.pixelPoint.getY());
    }
}

}  // namespace lumicorder2::transport
