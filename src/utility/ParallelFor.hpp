#pragma once

#include <functional>
#include <memory>

namespace korvane::utility {

/// Runs the iterations of a loop over [0, count) on a fixed set of worker threads, the calling
/// thread among them, and returns when all have ended. Each call of the body gets the index and
/// the slot of the worker running it, a number in [0, getWorkerCount()) that no other call
/// running at the same moment has; so per-worker scratch can be found by slot. The order in
/// which indices run is not fixed: bodies must not depend on it. The first exception a body
/// throws stops the handing out of further indices and is thrown again by `run`.
///
/// Built on oneTBB (a task arena of the worker count); with the build switch
/// LUMICORDER2_OWN_THREADS on, on the class's own std::thread pool instead, whose
/// synchronisation (std::mutex, std::condition_variable) ThreadSanitizer sees, unlike that of an
/// uninstrumented TBB. One worker runs the loop on the calling thread alone.
///
/// `run` is called by one thread at a time (the owner), never from inside a body.
class ParallelFor {
public:
    /// One worker per core.
    static constexpr int allCores = 0;

    /// `workerCount` workers; 0 or less means one per core.
    explicit ParallelFor(int workerCount = allCores);
    ParallelFor(const ParallelFor&) = delete;
    ParallelFor& operator=(const ParallelFor&) = delete;
    /// Ends the pool's threads.
    ~ParallelFor();

    int getWorkerCount() const noexcept { return workerCount_; }

    /// body(index, slot) for every index in [0, count).
    void run(int count, const std::function<void(int index, int slot)>& body);

private:
    class Pool;

    int workerCount_;
    std::unique_ptr<Pool> pool_;
};

}  // namespace korvane::utility
