/*
 * Runs ParallelFor loops with one and with several workers and checks index coverage, slot use and
 * exceptions. The bodies record what they see in atomics, which the test reads once run has
 * returned.
 */
#include "utility/ParallelFor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvane::utility {
namespace {

TEST(ParallelFor, EveryIndexRunsOnceWithASlotNoRunningBodyShares) {
    for (const int workerCount : {1, 2, 5}) {
        SCOPED_TRACE(workerCount);
        ParallelFor loop(workerCount);
        ASSERT_EQ(loop.getWorkerCount(), workerCount);
        // Several loops on one pool, so that workers going from one loop to the next are tried.
        for (const int count : {0, 1, 7, 300}) {
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
            // One flag per slot, set while a body is using that slot.
            const auto busy =
                std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(workerCount));
            std::atomic<int> badSlots{0};
            loop.run(count, [&](int index, int slot) {
                // The range is tested first so that a bad slot never indexes busy. exchange
                // returns the earlier value, so true means another running body holds the same
                // slot.
                if (slot < 0 || slot >= workerCount ||
                    busy[static_cast<std::size_t>(slot)].exchange(true)) {
                    ++badSlots;
                    return;
                }
                ++runs[static_cast<std::size_t>(index)];
                // Yielding while the flag is set gives other workers a chance to collide on the
                // slot.
                std::this_thread::yield();
                busy[static_cast<std::size_t>(slot)] = false;
            });
            EXPECT_EQ(badSlots, 0) << count;
            for (int index = 0; index < count; ++index) {
                EXPECT_EQ(runs[static_cast<std::size_t>(index)], 1) << count << " " << index;
            }
        }
    }
}

TEST(ParallelFor, AThrowingBodyEndsTheLoopWithItsExceptionAndThePoolGoesOn) {
    for (const int workerCount : {1, 4}) {
        SCOPED_TRACE(workerCount);
        ParallelFor loop(workerCount);
        EXPECT_THROW(loop.run(100,
                              [](int index, int) {
                                  if (index == 37) {
                                      throw std::runtime_error("body");
                                  }
                              }),
                     std::runtime_error);
        // The same pool is used again: all 50 bodies must run, so nothing of the aborted loop may
        // linger.
        std::atomic<int> runs{0};
        loop.run(50, [&](int, int) { ++runs; });
        EXPECT_EQ(runs, 50);
    }
}

}  // namespace
}  // namespace korvane::utility
