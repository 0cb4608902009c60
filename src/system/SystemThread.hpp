#pragma once

#include "utility/Thread.hpp"

#include <atomic>
#include <memory>
#include <thread>

namespace korvane::system {

/// A `Thread` on a std::thread with the platform's default stack size.
///
/// Idle after construction, running after `start`, ended when `run` has returned (the thread is
/// still held until `waitForEnd`), idle again after `waitForEnd` or `stopForcibly`. The thread
/// logs "< thread started" and "> thread about to stop" around `run` and logs an exception
/// that leaves `run` as "***  " and its text.
///
/// Suspension and forced stop are cooperative, through the runnable's `SuspensionGate`:
/// `suspend` holds the gate (the work waits at its next gate), `stopForcibly` asks the work to
/// stop, lets it through the gate and waits for its end; no thread is ever killed.
///
/// Priority levels −3..3 are recorded only: std::thread offers no portable priorities, and on
/// Linux changing them either needs privileges or cannot be undone.
///
/// Operations are called from threads other than the one it runs, one caller at a time.
class SystemThread : public utility::Thread {
public:
    static constexpr int priorityMin = -3;
    static constexpr int priorityMax = 3;

    /// Throws `Exception` "null runnable given" when runnable is null.
    explicit SystemThread(utility::Runnable* runnable);

    /// Sets the runnable's stop request to 1 and waits for the end of the thread.
    ~SystemThread() override;

    /// With a thread still held it logs "---  start called while thread ID-HANDLE still valid"
    /// and starts nothing. Throws `SystemException` "couldnt spawn thread" when the system
    /// cannot make a thread.
    void start() override;

    /// While running: stop request 1, the gate lifted until the thread has ended, then
    /// "---  thread ID-HANDLE stopped forcibly". Otherwise nothing.
    void stopForcibly() override;

    void waitForEnd() override;

    /// Clamps the level to −3..3 and records it.
    void setPriority(int level) override;

    /// Holds the runnable's suspension gate, also while idle, so that every `suspend` is undone
    /// by its `resume` however the thread starts or ends meanwhile.
    void suspend() override;
    void resume() override;

    /// True from `start` until the thread function has finished, before `waitForEnd` too.
    bool isRunning() const override;

    int getPriorityMax() const override { return priorityMax; }

    std::unique_ptr<utility::ThreadLock> newLock() override;

    int getPriority() const noexcept { return priority_; }

private:
    static void threadFunction(utility::Runnable* runnable, std::atomic<bool>* running) noexcept;

    // The identifier as the log writes thread identifiers, and the native handle.
    const void* getIdentifier() const noexcept;
    const void* getHandle() noexcept;

    std::thread thread_;
    std::atomic<bool> running_{false};
    int priority_ = 0;
};

}  // namespace korvane::system
