/*
 * Checks that a lock taken several times by one thread is free for others after just as many
 * releases, and that the scope guard keeps this count even when an exception leaves the block.
 */
#include "system/SystemThreadLock.hpp"
#include "utility/ThreadSync.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace korvane::system {
namespace {

/// Whether another thread could take the lock at this moment (it releases it again).
bool isFreeForAnotherThread(SystemThreadLock& lock) {
    bool isFree = false;
    std::thread other([&] {
        isFree = lock.tryLock();
        if (isFree) {
            lock.unlock();
        }
    });
    // Joining first orders the other thread's write to the plain bool before the read below.
    other.join();
    return isFree;
}

TEST(SystemThreadLock, IsFreeAgainAfterAsManyUnlocksAsLocks) {
    SystemThreadLock lock;
    EXPECT_TRUE(isFreeForAnotherThread(lock));
    lock.lock();
    lock.lock();
    EXPECT_FALSE(isFreeForAnotherThread(lock));
    lock.unlock();
    EXPECT_FALSE(isFreeForAnotherThread(lock));
    lock.unlock();
    EXPECT_TRUE(isFreeForAnotherThread(lock));
}

TEST(ThreadSync, HoldsTheLockForTheBlockAndReleasesItOnException) {
    SystemThreadLock lock;
    try {
        const utility::ThreadSync sync(lock);
        EXPECT_FALSE(isFreeForAnotherThread(lock));
        {
            // The inner guard takes the lock a second time, and its end must give back one level
            // while the outer guard still holds the other.
            const utility::ThreadSync again(lock);
            EXPECT_FALSE(isFreeForAnotherThread(lock));
        }
        EXPECT_FALSE(isFreeForAnotherThread(lock));
        throw std::runtime_error("leaves the block");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(isFreeForAnotherThread(lock));
}

}  // namespace
}  // namespace korvane::system
