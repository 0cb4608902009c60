/*
 * Wraps the system's threads so that a test can check the order in which saves or renders start,
 * run and are waited for. A new thread holds a recording runnable around the caller's work and an
 * inner system thread that runs it; both report to the factory's one list. Events come from
 * several threads, so the list is touched only under the mutex. The factory must outlive its
 * threads, which keep a reference to it.
 */
#pragma once

#include "system/SystemThreadFactory.hpp"
#include "utility/Runnable.hpp"
#include "utility/Thread.hpp"
#include "utility/ThreadFactory.hpp"
#include "utility/ThreadLock.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumicorder2::control::test {

/// Makes system threads that record, in one list for all of them, when they are started, when
/// their work begins and ends and when they have been waited for.
class RecordingThreadFactory : public korvane::utility::ThreadFactory {
public:
    // The runnable must not be null, as the thread's constructor dereferences it; it stays the
    // caller's and must outlive the thread.
    std::unique_ptr<korvane::utility::Thread> newThread(
        korvane::utility::Runnable* runnable) override {
        return std::make_unique<RecordingThread>(runnable, *this);
    }

    // Returns a copy made under the lock, so the caller can compare it while threads go on
    // recording.
    std::vector<std::string> getEvents() {
        const std::lock_guard<std::mutex> guard(mutex_);
        return events_;
    }

    int count(const std::string& event) {
        const std::lock_guard<std::mutex> guard(mutex_);
        return static_cast<int>(std::count(events_.begin(), events_.end(), event));
    }

private:
    void record(const char* event) {
        const std::lock_guard<std::mutex> guard(mutex_);
        events_.emplace_back(event);
    }

    class RecordingRunnable : public korvane::utility::Runnable {
    public:
        RecordingRunnable(korvane::utility::Runnable& work, RecordingThreadFactory& factory)
            : work_(work), factory_(factory) {}

        void run() override {
            // These two events come from the new thread itself. Work that throws leaves "run
            // begins" without its "run ends".
            factory_.record("run begins");
            work_.run();
            factory_.record("run ends");
        }

    private:
        korvane::utility::Runnable& work_;
        RecordingThreadFactory& factory_;
    };

    class RecordingThread : public korvane::utility::Thread {
    public:
        RecordingThread(korvane::utility::Runnable* runnable, RecordingThreadFactory& factory)
            : Thread(runnable),
              factory_(factory),
              recording_(*runnable, factory),
              thread_(korvane::system::SystemThreadFactory().newThread(&recording_)) {}

        ~RecordingThread() override { thread_.reset(); }

        void start() override {
            // Recorded before the inner start, since otherwise "run begins" could get into the
            // list first.
            factory_.record("start");
            thread_->start();
        }

        void waitForEnd() override {
            thread_->waitForEnd();
            // Recorded after the wait has returned, so it follows the "run ends" of the work
            // waited for.
            factory_.record("waited");
        }

        // Suspension acts on the recorded work's own gate, as a system thread's does.
        void suspend() override { getRunnable().getSuspensionGate().suspend(); }

        void resume() override { getRunnable().getSuspensionGate().resume(); }

        bool isRunning() const override { return thread_->isRunning(); }

        std::unique_ptr<korvane::utility::ThreadLock> newLock() override {
            return thread_->newLock();
        }

    private:
        RecordingThreadFactory& factory_;
        // Must stay declared before thread_, whose initializer takes its address.
        RecordingRunnable recording_;
        std::unique_ptr<korvane::utility::Thread> thread_;
    };

    std::mutex mutex_;
    std::vector<std::string> events_;
};

}  // namespace lumicorder2::control::test
