/*
 * Traces a run of emitter paths block by block and keeps, for each path, the photons it left and
 * the walk it paused with. `trace` and `start` lead through `setUp`, which readies the workers, to
 * `run`, which prepares the numbers, sizes the shared records and hands the blocks to
 * `traceBlock`. A path is found again through its record, whose offsets point into the storage of
 * block path / `blockLength`. Records, blocks and numbers are reused, so results must be read
 * before the next run begins.
 */
#include "transport/PhotonPathTracer.hpp"

#include "interaction/EmitterPathNode.hpp"
#include "transport/Illumination.hpp"
#include "transport/SamplingControlEmitter.hpp"

#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cstddef>

namespace lumicorder2::transport {

namespace {

/// The numbers of one path of a run: the nodes below L have them, later ones pause the trace.
class AheadNodeNumbers final : public EmitterPath::NodeNumbers {
public:
    AheadNodeNumbers(const EmitterPathNumbers& numbers, std::int32_t path)
        : numbers_(numbers), path_(path) {}

    bool getNodeCoords(std::int32_t node, SamplingControlPath::NodeCoords& coords) override {
        return numbers_.getNodeCoords(path_, node, coords);
    }

private:
    const EmitterPathNumbers& numbers_;
    std::int32_t path_;
};

}  // namespace

/// What one worker traces with.
struct PhotonPathTracer::Worker {
    Worker() { scratch.reserve(Illumination::emitterScratchReserve); }

    EmitterPath path;
    EmitterPath::Walk walk;
    std::vector<float> scratch;
};

/// The arena and one worker per arena slot; a block body finds its worker by the slot of the
/// thread that runs it, and never waits for other tasks, so no other block can use the same
/// worker meanwhile.
struct PhotonPathTracer::Workers {
    explicit Workers(int count) : arena(count) {
        workers.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            workers.push_back(std::make_unique<Worker>());
        }
    }

    // Must be called inside `arena`, where slots run from 0 to count − 1 and so match `workers`
    // one to one; for an index beyond them `at` throws.
    Worker& forCurrentThread() {
        const int slot = tbb::this_task_arena::current_thread_index();
        return *workers.at(static_cast<std::size_t>(slot));
    }

    tbb::task_arena arena;
    // The run started with `start`, until `wait`.
    tbb::task_group group;
    // Separately allocated, so that different workers' paths do not share a line.
    std::vector<std::unique_ptr<Worker>> workers;
};

PhotonPathTracer::PhotonPathTracer(int workerCount) {
    setWorkerCount(workerCount);
}

PhotonPathTracer::~PhotonPathTracer() = default;

// Replaces the arena along with the workers, so no run begun by `start` may still be going on. The
// last run's results survive, as they are held outside `Workers`.
void PhotonPathTracer::setWorkerCount(int workerCount) {
    const int count = workerCount > 0 ? workerCount : tbb::info::default_concurrency();
    workers_ = std::make_unique<Workers>(std::max(count, 1));
}

bool PhotonPathTracer::isParallel() const noexcept {
#ifdef LUMICORDER2_OWN_THREADS
    // Built for ThreadSanitizer, which cannot see oneTBB's synchronisation: the paths are traced
    // on the calling thread, which gives the same maps.
    return false;
#else
    return workers_->workers.size() > 1;
#endif
}

int PhotonPathTracer::getWorkerCount() const noexcept {
    return static_cast<int>(workers_->workers.size());
}

void PhotonPathTracer::trace(const SpacetimeIndex& spacetimeIndex, const EmitterPath& prototype,
                             const SamplingControlEmitter& control, std::int32_t count,
                             std::int32_t firstPhotonNode, std::int32_t skipped,
                             std::span<const RandomGood> randomsAtStart) {
    setUp(prototype, control, firstPhotonNode);
    if (!isParallel()) {
        run(spacetimeIndex, control, count, firstPhotonNode, skipped, randomsAtStart);
        return;
    }
    // Entering the arena makes the loop in `run` use its slots, which `forCurrentThread` relies
    // on; `execute` returns only when the run is over, so the captured references stay valid
    // throughout.
    workers_->arena.execute(
        [&] { run(spacetimeIndex, control, count, firstPhotonNode, skipped, randomsAtStart); });
}

void PhotonPathTracer::start(const SpacetimeIndex& spacetimeIndex, const EmitterPath& prototype,
                             const SamplingControlEmitter& control, std::int32_t count,
                             std::int32_t firstPhotonNode, std::int32_t skipped,
                             std::span<const RandomGood> randomsAtStart) {
    if (!isParallel()) {
        trace(spacetimeIndex, prototype, control, count, firstPhotonNode, skipped, randomsAtStart);
        return;
    }
    setUp(prototype, control, firstPhotonNode);
    // The task outlives this call, so it captures by value; pointers keep `[=]` from copying the
    // index and the control themselves.
    const SpacetimeIndex* const index = &spacetimeIndex;
    const SamplingControlEmitter* const numbersFrom = &control;
    workers_->arena.execute([=, this] {
        // Queued from inside the arena so that it runs there; `execute` returns without waiting
        // for it.
        workers_->group.run([=, this] {
            run(*index, *numbersFrom, count, firstPhotonNode, skipped, randomsAtStart);
        });
    });
}

void PhotonPathTracer::wait() {
    if (isParallel()) {
        // Waiting inside the arena lets the calling thread take on blocks of the run itself.
        workers_->arena.execute([&] { workers_->group.wait(); });
    }
}

void PhotonPathTracer::execute(const std::function<void()>& task) {
#ifdef LUMICORDER2_OWN_THREADS
    // ThreadSanitizer builds run no oneTBB loops; the task needs no arena.
    task();
#else
    workers_->arena.execute(task);
#endif
}

void PhotonPathTracer::setUp(const EmitterPath& prototype, const SamplingControlEmitter& control,
                             std::int32_t firstPhotonNode) {
    for (const std::unique_ptr<Worker>& worker : workers_->workers) {
        worker->path.set(prototype.getLengthLimit(), prototype.isImportance(),
                         prototype.getEndThreshold());
    }
    // A path pauses at the first node beyond the sequences, so a block keeps at most this many
    // photons per path; with room for them and for a walk per path, blocks are made once and
    // never grow.
    const std::int32_t lastNode =
        std::min(control.getPathControl().getLength(), prototype.getLengthLimit());
    // Sequences of length 8, a length limit of 100 and first photon node 1 give 8 + 1 − 1 = 8
    // photons per path. The `max` keeps a first photon node far beyond the last one from giving a
    // negative count, which as a `size_t` would be enormous.
    photonsPerPath_ = static_cast<std::size_t>(std::max(lastNode + 1 - firstPhotonNode, 0));
}

void PhotonPathTracer::run(const SpacetimeIndex& spacetimeIndex,
                           const SamplingControlEmitter& control, std::int32_t count,
                           std::int32_t firstPhotonNode, std::int32_t skipped,
                           std::span<const RandomGood> randomsAtStart) {
    const bool isParallelRun = isParallel();
    // Comes before the blocks are cut: the path count is taken from it, and the blocks then only
    // read the numbers.
    numbers_.prepare(control, count, isParallelRun, skipped, randomsAtStart);
    const std::int32_t paths = numbers_.getPathCount();
    paths_.resize(static_cast<std::size_t>(paths));
    // Rounds up: 40 paths give (40 + 15) / 16 = 3 blocks, the last with 8 paths.
    const auto blockCount = static_cast<std::size_t>((paths + blockLength - 1) / blockLength);
    // Only ever grown: surplus blocks of a longer run keep their storage, and no record of this
    // run leads to them.
    if (blocks_.size() < blockCount) {
        blocks_.resize(blockCount);
    }
    if (!isParallelRun) {
        for (std::size_t block = 0; block < blockCount; ++block) {
            traceBlock(block, *workers_->workers.front(), spacetimeIndex, firstPhotonNode);
        }
        return;
    }
    // No lock is needed, since `paths_` and `blocks_` have their final length by now and each
    // block writes only its own elements of them.
    tbb::parallel_for(std::size_t{0}, blockCount, [&](std::size_t block) {
        traceBlock(block, workers_->forCurrentThread(), spacetimeIndex, firstPhotonNode);
    });
}

void PhotonPathTracer::traceBlock(std::size_t block, Worker& worker,
                                  const SpacetimeIndex& spacetimeIndex,
                                  std::int32_t firstPhotonNode) {
    Block& storage = blocks_[block];
    storage.photons.clear();
    storage.walks.clear();
    storage.photons.reserve(photonsPerPath_ * blockLength);
    storage.walks.reserve(blockLength);
    const auto first = static_cast<std::int32_t>(block) * blockLength;
    const std::int32_t end = std::min(first + blockLength, numbers_.getPathCount());
    for (std::int32_t p = first; p < end; ++p) {
        AheadNodeNumbers numbers(numbers_, p);
        const bool isComplete = worker.path.traceUntil(
            spacetimeIndex, numbers_.getPositionCoords(p), numbers_.getDirectionCoords(p), 1.0f,
            numbers, worker.scratch, worker.walk);
        TracedPath& traced = paths_[static_cast<std::size_t>(p)];
        traced.nodeCount = worker.path.getNodeCount();
        traced.photonBegin = static_cast<std::int32_t>(storage.photons.size());
        const std::span<const interaction::EmitterPathNode> nodes = worker.path.getPath();
        // Copied out now, because the worker's path is reused for the next one; a path that ended
        // before `firstPhotonNode` gets an empty range.
        for (std::int32_t j = firstPhotonNode; j < traced.nodeCount; ++j) {
            const interaction::EmitterPathNode& node = nodes[static_cast<std::size_t>(j)];
            storage.photons.push_back({node.getIncoming().getLight(), node.getPosition(),
                                       node.getIncoming().getDirection(),
                                       node.getGeometricNormal()});
        }
        traced.photonEnd = static_cast<std::int32_t>(storage.photons.size());
        // Records are reused from run to run, so the mark of a complete path must be set afresh.
        traced.walk = -1;
        if (!isComplete) {
            traced.walk = static_cast<std::int32_t>(storage.walks.size());
            // A copy, as the next path of the block traces into the same `worker.walk`.
            storage.walks.push_back(worker.walk);
        }
    }
}

// Path 37 lies in block 37 / 16 = 2; offsets 5 and 8 in its record give photons 5, 6 and 7 of that
// block. `path` must lie in 0 to `getPathCount` − 1.
std::span<const PhotonPathTracer::StoredPhoton> PhotonPathTracer::getPhotons(
    std::int32_t path) const noexcept {
    const TracedPath& traced = paths_[static_cast<std::size_t>(path)];
    const Block& block = blocks_[static_cast<std::size_t>(path / blockLength)];
    return std::span<const StoredPhoton>(block.photons)
        .subspan(static_cast<std::size_t>(traced.photonBegin),
                 static_cast<std::size_t>(traced.photonEnd - traced.photonBegin));
}

// Points at the stored walk itself, not a copy; the record keeps the node count and photons of the
// pause even after the caller goes on with the path.
EmitterPath::Walk* PhotonPathTracer::getWalk(std::int32_t path) noexcept {
    const TracedPath& traced = paths_[static_cast<std::size_t>(path)];
    if (traced.walk < 0) {
        return nullptr;
    }
    return &blocks_[static_cast<std::size_t>(path / blockLength)]
                .walks[static_cast<std::size_t>(traced.walk)];
}

}  // namespace lumicorder2::transport
