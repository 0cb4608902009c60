#pragma once

#include "utility/Runnable.hpp"
#include "utility/ThreadLock.hpp"

#include <memory>

namespace korvane::utility {

/// Runs one `Runnable` on one operating-system thread. Constructing it starts nothing.
/// `start`, `waitForEnd`, `stopForcibly`, `isRunning`, `suspend` and `resume` are called from
/// other threads than the one it runs, one caller at a time. Suspension and forced stop are
/// cooperative: they act through the runnable's stop request and `SuspensionGate`, so the work
/// stops only where it passes its gate or checks its stop request, and never holding a lock.
class Thread {
public:
    /// Throws `Exception` "null runnable given" when runnable is null.
    explicit Thread(Runnable* runnable);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    virtual ~Thread() = default;
    virtual void start() = 0;

    virtual void stopForcibly() {}

    virtual void waitForEnd() = 0;

    virtual void setPriority(int /*level*/) {}

    virtual void suspend() {}

    virtual void resume() {}

    virtual bool isRunning() const = 0;

    virtual int getPriorityMax() const { return 0; }

    virtual std::unique_ptr<ThreadLock> newLock() = 0;

    Runnable& getRunnable() const noexcept { return *runnable_; }

private:
    Runnable* runnable_;
};

}  // namespace korvane::utility
