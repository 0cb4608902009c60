#pragma once

#include "utility/ThreadLock.hpp"

namespace korvane::utility {

/// Holds a lock for the duration of a block, released on every way out of it.
class ThreadSync {
public:
    explicit ThreadSync(ThreadLock& lock) : lock_(lock) { lock_.lock(); }

    ~ThreadSync() { lock_.unlock(); }

    ThreadSync(const ThreadSync&) = delete;
    ThreadSync& operator=(const ThreadSync&) = delete;

private:
    ThreadLock& lock_;
};

}  // namespace korvane::utility
