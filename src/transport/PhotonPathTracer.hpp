#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/Light.hpp"
#include "transport/EmitterPath.hpp"
#include "transport/EmitterPathNumbers.hpp"
#include "transport/RandomGood.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace lumicorder2::transport {

class SamplingControlEmitter;
class SpacetimeIndex;

/// A run of consecutive photon paths traced on worker threads (oneTBB, in an arena of the chosen
/// size; one worker traces on the calling thread alone) and handed back in path order.
///
/// Each path uses exactly the numbers it would use traced in sequence: the sequence numbers of
/// the whole run are worked out first (`EmitterPathNumbers`), and a path that reaches a node
/// beyond the sequences (whose numbers come from the one later-node generator that all paths
/// draw from in turn) pauses there, keeping its walk for the caller to go on with in path order.
/// The paths are cut into fixed blocks and every path writes only its own record and its
/// block's storage, so the results never depend on the number of workers or on which worker
/// traced what.
///
/// Built once per render session; `trace` and `setWorkerCount` belong to one thread, as do the
/// results. The storage is kept from run to run: a run no longer than an earlier one, of paths
/// no longer than before, allocates nothing.
class PhotonPathTracer {
public:
    /// What a photon map is given for one photon.
    struct StoredPhoton {
        interaction::Light power;
        korvane::graphics::Vector3f position;
        korvane::graphics::UnitVector3f direction;
        /// The geometric normal of the surface the photon lies on.
        korvane::graphics::UnitVector3f normal;
    };

    /// Paths per block of work.
    static constexpr std::int32_t blockLength = 16;
    /// The longest run callers ask for: it bounds the storage (a walk's room per path) that runs
    /// keep.
    static constexpr std::int32_t longestRun = 8192;

    /// `workerCount` workers (see setWorkerCount).
    explicit PhotonPathTracer(int workerCount = 1);
    PhotonPathTracer(const PhotonPathTracer&) = delete;
    PhotonPathTracer& operator=(const PhotonPathTracer&) = delete;
    ~PhotonPathTracer();

    /// 1 traces on the calling thread alone; 0 or less means one per core.
    void setWorkerCount(int workerCount);

    int getWorkerCount() const noexcept;

    /// Whether runs are traced by the workers (more than one, and not a ThreadSanitizer build,
    /// whose loops run on the project's own threads) rather than on the calling thread.
    bool isParallel() const noexcept;

    /// Traces the `count` paths that `control` (which does not change) would give next, or
    /// those after the next `skipped` paths (see `EmitterPathNumbers::prepare` for
    /// `randomsAtStart`), each as `prototype` would trace it (its length limit, importance and
    /// end threshold) with a power scale of 1, keeping as photons the arrived streams of nodes
    /// from `firstPhotonNode` on.
    void trace(const SpacetimeIndex& spacetimeIndex, const EmitterPath& prototype,
               const SamplingControlEmitter& control, std::int32_t count,
               std::int32_t firstPhotonNode, std::int32_t skipped = 0,
               std::span<const RandomGood> randomsAtStart = {});
    /// `trace` on the workers while the calling thread goes on (with one worker, `trace` itself):
    /// until `wait` returns, the results must not be read, and the spacetime index, the
    /// control's sequences and the states `randomsAtStart` shows must stay as they are (the
    /// control's later-node numbers may change). The prototype is read before it returns.
    void start(const SpacetimeIndex& spacetimeIndex, const EmitterPath& prototype,
               const SamplingControlEmitter& control, std::int32_t count,
               std::int32_t firstPhotonNode, std::int32_t skipped = 0,
               std::span<const RandomGood> randomsAtStart = {});
    /// Waits for the run `start` began; an exception of the run comes out here.
    void wait();

    /// Runs `task` on the calling thread inside the workers' arena, so that the parallel loops
    /// it starts (oneTBB's) share out over these workers and no more; with one worker they run
    /// on the calling thread alone. Not while a run `start` began is going on.
    void execute(const std::function<void()>& task);

    /// The paths of the last run.
    std::int32_t getPathCount() const noexcept { return numbers_.getPathCount(); }

    /// The nodes path `path` of the run has, or had when it paused.
    std::int32_t getNodeCount(std::int32_t path) const noexcept {
        return paths_[static_cast<std::size_t>(path)].nodeCount;
    }

    /// The photons of path `path`'s nodes traced so far, in node order.
    std::span<const StoredPhoton> getPhotons(std::int32_t path) const noexcept;

    /// Where path `path` paused, for `EmitterPath::proceed`; null when it is complete.
    EmitterPath::Walk* getWalk(std::int32_t path) noexcept;

    /// The sequence numbers of the last run.
    const EmitterPathNumbers& getNumbers() const noexcept { return numbers_; }

private:
    struct Workers;
    struct Worker;

    struct TracedPath {
        std::int32_t nodeCount = 0;
        std::int32_t photonBegin = 0;
        std::int32_t photonEnd = 0;
        std::int32_t walk = -1;
    };

    struct Block {
        std::vector<StoredPhoton> photons;
        std::vector<EmitterPath::Walk> walks;
    };

    void setUp(const EmitterPath& prototype, const SamplingControlEmitter& control,
               std::int32_t firstPhotonNode);
    void run(const SpacetimeIndex& spacetimeIndex, const SamplingControlEmitter& control,
             std::int32_t count, std::int32_t firstPhotonNode, std::int32_t skipped,
             std::span<const RandomGood> randomsAtStart);
    void traceBlock(std::size_t block, Worker& worker, const SpacetimeIndex& spacetimeIndex,
                    std::int32_t firstPhotonNode);

    std::unique_ptr<Workers> workers_;
    EmitterPathNumbers numbers_;
    std::vector<TracedPath> paths_;
    std::vector<Block> blocks_;
    std::size_t photonsPerPath_ = 0;
};

}  // namespace lumicorder2::transport
