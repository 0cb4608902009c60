#pragma once

#include "utility/Thread.hpp"

#include <memory>

namespace korvane::utility {

/// Makes threads, so that render control does not depend on the platform.
class ThreadFactory {
public:
    virtual ~ThreadFactory() = default;
    virtual std::unique_ptr<Thread> newThread(Runnable* runnable) = 0;
};

}  // namespace korvane::utility
