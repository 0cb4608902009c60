#pragma once

#include "utility/Thread.hpp"

namespace korvane::utility {

/// Keeps a thread suspended for the duration of a block, resumed on every way out of it.
class ThreadSuspension {
public:
    explicit ThreadSuspension(Thread& thread) : thread_(thread) { thread_.suspend(); }

    ~ThreadSuspension() { thread_.resume(); }

    ThreadSuspension(const ThreadSuspension&) = delete;
    ThreadSuspension& operator=(const ThreadSuspension&) = delete;

private:
    Thread& thread_;
};

}  // namespace korvane::utility
