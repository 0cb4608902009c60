#include "utility/ParallelFor.hpp"

#include <algorithm>
#include <exception>

#ifdef LUMICORDER2_OWN_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#else
#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#endif

namespace korvane::utility {

#ifdef LUMICORDER2_OWN_THREADS

/// Slots 1..n-1 are threads of their own, waiting for the next loop; slot 0 is the caller. A
/// loop hands out its indices one at a time under the pool's mutex, so every index runs once,
/// and `run` returns only when every worker has finished its last index of the loop.
class ParallelFor::Pool {
public:
    explicit Pool(int workerCount) {
        threads_.reserve(static_cast<std::size_t>(workerCount - 1));
        for (int slot = 1; slot < workerCount; ++slot) {
            threads_.emplace_back([this, slot] { serve(slot); });
        }
    }

    ~Pool() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            isEnding_ = true;
        }
        loopBegun_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    void run(int count, const std::function<void(int, int)>& body) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            body_ = &body;
            count_ = count;
            next_ = 0;
            busyCount_ = static_cast<int>(threads_.size());
            failure_ = nullptr;
            ++loopNumber_;
        }
        loopBegun_.notify_all();
        work(0);
        std::unique_lock<std::mutex> lock(mutex_);
        loopEnded_.wait(lock, [this] { return busyCount_ == 0; });
        body_ = nullptr;
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    void serve(int slot) {
        long seenLoop = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                loopBegun_.wait(lock, [&] { return isEnding_ || loopNumber_ != seenLoop; });
                if (isEnding_) {
                    return;
                }
                seenLoop = loopNumber_;
            }
            work(slot);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                --busyCount_;
            }
            loopEnded_.notify_all();
        }
    }

    // Runs indices until none is left, or until a body of this loop has thrown.
    void work(int slot) {
        const std::function<void(int, int)>* body = nullptr;
        for (;;) {
            int index = 0;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (next_ >= count_) {
                    return;
                }
                index = next_++;
                body = body_;
            }
            try {
                (*body)(index, slot);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (!failure_) {
                    failure_ = std::current_exception();
                }
                next_ = count_;
                return;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable loopBegun_;
    std::condition_variable loopEnded_;
    const std::function<void(int, int)>* body_ = nullptr;
    int count_ = 0;
    int next_ = 0;
    int busyCount_ = 0;
    long loopNumber_ = 0;
    bool isEnding_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

namespace {

int coreCount() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

#else

/// A task arena of the worker count; the slot is the arena's index of the running thread. A body
/// never waits for other tasks, so no other body runs on its thread (with its slot) meanwhile.
/// Every index is a task of its own (a simple partitioner with grain 1): the bodies are few and
/// long, so the last ones of a loop are shared out one by one rather than left in one worker's
/// chunk while the others idle.
class ParallelFor::Pool {
public:
    explicit Pool(int workerCount) : arena_(workerCount) {}

    void run(int count, const std::function<void(int, int)>& body) {
        arena_.execute([&] {
            tbb::parallel_for(
                tbb::blocked_range<int>(0, count, 1),
                [&](const tbb::blocked_range<int>& indices) {
                    const int slot = tbb::this_task_arena::current_thread_index();
                    for (int index = indices.begin(); index < indices.end(); ++index) {
                        body(index, slot);
                    }
                },
                tbb::simple_partitioner());
        });
    }

private:
    tbb::task_arena arena_;
};

namespace {

int coreCount() {
    return std::max(1, tbb::info::default_concurrency());
}

}  // namespace

#endif

ParallelFor::ParallelFor(int workerCount)
    : workerCount_(workerCount > 0 ? workerCount : coreCount()) {
    if (workerCount_ > 1) {
        pool_ = std::make_unique<Pool>(workerCount_);
    }
}

ParallelFor::~ParallelFor() = default;

void ParallelFor::run(int count, const std::function<void(int index, int slot)>& body) {
    if (!pool_) {
        for (int index = 0; index < count; ++index) {
            body(index, 0);
        }
        return;
    }
    pool_->run(count, body);
}

}  // namespace korvane::utility
