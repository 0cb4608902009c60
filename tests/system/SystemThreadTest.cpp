/*
 * Runs small pieces of work on real threads and checks the life of a thread object: start, end,
 * forced stop, suspension, destruction and a failed start. The work objects show their progress
 * through atomics and latches, and the tests wait for that progress before they act, so no check
 * depends on sleeping for some time. What the thread did is also read from the captured log, whose
 * entries carry the identifier of the thread that wrote them. A work object is declared before its
 * thread, and so outlives it.
 */
#include "support/LogCapture.hpp"
#include "system/SystemException.hpp"
#include "system/SystemThread.hpp"
#include "system/SystemThreadFactory.hpp"
#include "system/SystemThreadLock.hpp"
#include "utility/Exception.hpp"
#include "utility/SuspensionGate.hpp"
#include "utility/ThreadSuspension.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvane::system {
namespace {

using lumicorder2::test::LogCapture;
using utility::Runnable;
using utility::SuspensionGate;

// Has no time limit: a condition that never comes true shows as a hanging test, not as a failed
// expectation.
void waitUntil(const std::function<bool()>& condition) {
    while (!condition()) {
        std::this_thread::yield();
    }
}

/// Runs once: tells that it runs, then waits to be released.
class BlockingRunnable : public Runnable {
public:
    void run() override {
        // Counted before the latch opens, so a test that has waited for `entered` already sees
        // this run.
        ++runs;
        entered.count_down();
        released.wait();
    }

    std::atomic<int> runs{0};
    std::latch entered{1};
    std::latch released{1};
};

/// Returns at once, counting its runs.
class CountingRunnable : public Runnable {
public:
    void run() override { ++runs; }

    std::atomic<int> runs{0};
};

/// Guarded work: passes its gate once per row until its stop request is set.
class RowRunnable : public Runnable {
public:
    void run() override {
        SuspensionGate& gate = getSuspensionGate();
        // Has to enclose the loop, since the gate doesn't hold a thread that takes no part in it.
        SuspensionGate::Participation participation(gate);
        while (getStopRequest() == 0) {
            // A stop request set while the worker waits here is noticed at the next loop check, so
            // one more row is counted once pass() returns.
            gate.pass();
            ++rows;
        }
    }

    std::atomic<std::int64_t> rows{0};
};

/// Unguarded work that only ends when asked to stop.
class LoopUntilStopRunnable : public Runnable {
public:
    void run() override {
        looping.count_down();
        while (getStopRequest() == 0) {
            std::this_thread::yield();
        }
        // Reached after the loop has ended, so a true value proves that the work left by its own
        // check and wasn't cut off.
        finished.store(true);
    }

    std::latch looping{1};
    std::atomic<bool> finished{false};
};

// Runs whatever action the test hands in, so that exceptions of different kinds, or none, leave
// run().
class ThrowingRunnable : public Runnable {
public:
    explicit ThrowingRunnable(std::function<void()> action) : action_(std::move(action)) {}

    void run() override { action_(); }

private:
    std::function<void()> action_;
};

std::vector<LogCapture::Entry> entriesWithText(const LogCapture& log, const std::string& text) {
    std::vector<LogCapture::Entry> found;
    for (const LogCapture::Entry& entry : log.getEntries()) {
        if (entry.text == text) {
            found.push_back(entry);
        }
    }
    return found;
}

// Wants "0x" and at least one lowercase hexadecimal digit: "0x1f" passes, while "0x" alone and
// "0X1F" do not.
bool isPointerValue(const std::string& text) {
    return text.size() > 2 && text.compare(0, 2, "0x") == 0 &&
           std::all_of(text.begin() + 2, text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

/// The identifier and handle of the last entry reading prefix "ID-HANDLE" suffix, with both as
/// pointer values; empty when there is none.
std::vector<std::string> identifiersOf(const LogCapture& log, const std::string& prefix,
                                       const std::string& suffix) {
    std::vector<std::string> found;
    for (const LogCapture::Entry& entry : log.getEntries()) {
        const std::string& text = entry.text;
        // The length check comes first for two reasons: it demands at least one character between
        // prefix and suffix, and it keeps the unsigned subtraction in the last comparison from
        // wrapping around.
        if (text.size() <= prefix.size() + suffix.size() ||
            text.compare(0, prefix.size(), prefix) != 0 ||
            text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        // With prefix "---  thread " and suffix " stopped forcibly", the text "---  thread
        // 0x7f-0x1a stopped forcibly" leaves "0x7f-0x1a"; the dash is at 4, which gives "0x7f" and
        // "0x1a".
        const std::string pair =
            text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
        const std::size_t dash = pair.find('-');
        if (dash == std::string::npos || !isPointerValue(pair.substr(0, dash)) ||
            !isPointerValue(pair.substr(dash + 1))) {
            continue;
        }
        found = {pair.substr(0, dash), pair.substr(dash + 1)};
    }
    return found;
}

TEST(SystemThread, IsRunningFromStartUntilRunHasReturned) {
    BlockingRunnable runnable;
    SystemThread thread(&runnable);
    EXPECT_FALSE(thread.isRunning());
    thread.start();
    // Must hold as soon as start returns, even if the new thread hasn't reached run() yet.
    EXPECT_TRUE(thread.isRunning());
    runnable.entered.wait();
    EXPECT_TRUE(thread.isRunning());
    runnable.released.count_down();
    // Ends by itself, without waitForEnd.
    waitUntil([&] { return !thread.isRunning(); });
    // The work is already over, so this has to return at once and leave the object idle.
    thread.waitForEnd();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(1, runnable.runs.load());
}

TEST(SystemThread, WaitForEndAndStopForciblyOnAnIdleThreadDoNothing) {
    CountingRunnable runnable;
    const LogCapture log;
    {
        SystemThread thread(&runnable);
        thread.waitForEnd();
        thread.stopForcibly();
        EXPECT_FALSE(thread.isRunning());
        EXPECT_EQ(0, runnable.getStopRequest());
    }
    EXPECT_EQ(0, runnable.runs.load());
    // Neither call may write a log entry, not even a note about a forced stop.
    EXPECT_TRUE(log.getTexts().empty());
}

TEST(SystemThread, RunIsLoggedBetweenStartAndStopWithItsException) {
    struct Case {
        const char* name;
        std::function<void()> action;
        std::vector<std::string> texts;
    };

    const Case cases[] = {
        {"no exception", [] {}, {"< thread started", "> thread about to stop"}},
        {"Exception",
         [] { throw utility::Exception("bad row", "lumicorder2::control::Kernel", "run"); },
         {"< thread started", "***  bad row\n\t[ lumicorder2::control::Kernel.run ]",
          "> thread about to stop"}},
        {"other exception",
         [] { throw std::runtime_error("not ours"); },
         {"< thread started", "***  not ours\n\t[ unknown-class.unknown-method ]",
          "> thread about to stop"}},
        {"not an exception",
         [] { throw 7; },
         {"< thread started", "***  unknown exception\n\t[ unknown-class.unknown-method ]",
          "> thread about to stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowingRunnable runnable(c.action);
        const LogCapture log;
        SystemThread thread(&runnable);
        thread.start();
        // Waiting for the end before reading the log makes sure that the closing entry is there.
        thread.waitForEnd();
        const std::vector<LogCapture::Entry> entries = log.getEntries();
        EXPECT_EQ(c.texts, log.getTexts());
        for (const LogCapture::Entry& entry : entries) {
            // All entries must come from the one new thread, the report of the exception included;
            // front() is evaluated inside the loop, where at least one entry exists.
            EXPECT_EQ(entries.front().thread, entry.thread);
        }
    }
}

TEST(SystemThread, StartWhileAThreadIsHeldWarnsAndStartsNothing) {
    // A thread that has ended but was not waited for is still held by its object, so a second
    // start must be refused in that case too.
    for (const bool hasEnded : {false, true}) {
        SCOPED_TRACE(hasEnded ? "ended, not waited for" : "running");
        BlockingRunnable runnable;
        const LogCapture log;
        SystemThread thread(&runnable);
        thread.start();
        runnable.entered.wait();
        if (hasEnded) {
            runnable.released.count_down();
            waitUntil([&] { return !thread.isRunning(); });
        }
        thread.start();
        // In the other case the latch was already released above, and counting it down below zero
        // is undefined.
        if (!hasEnded) {
            runnable.released.count_down();
        }
        thread.waitForEnd();
        EXPECT_EQ(1, runnable.runs.load());
        const std::vector<LogCapture::Entry> started = entriesWithText(log, "< thread started");
        // Stops the test unless there is exactly one start, because front() is used below.
        ASSERT_EQ(1u, started.size());
        const std::vector<std::string> identifiers =
            identifiersOf(log, "---  start called while thread ", " still valid");
        ASSERT_EQ(2u, identifiers.size());
        // The identifier is the one the log writes for that thread's own entries.
        EXPECT_EQ(started.front().thread, identifiers[0]);
    }
}

TEST(SystemThread, StartAfterWaitForEndRunsAgain) {
    CountingRunnable runnable;
    SystemThread thread(&runnable);
    thread.start();
    // Lets go of the ended thread; without this the second start would be refused with a warning.
    thread.waitForEnd();
    thread.start();
    thread.waitForEnd();
    EXPECT_EQ(2, runnable.runs.load());
}

TEST(SystemThread, StopForciblyEndsTheWorkAtItsNextGate) {
    for (const bool isSuspended : {false, true}) {
        SCOPED_TRACE(isSuspended ? "suspended" : "running");
        RowRunnable runnable;
        const LogCapture log;
        SystemThread thread(&runnable);
        thread.start();
        // Makes sure that the worker is already going through its gate when the stop comes.
        waitUntil([&] { return runnable.rows.load() > 0; });
        {
            // Held by pointer so that one case can go without a suspension, while in the other it
            // lasts to the end of the block.
            std::unique_ptr<utility::ThreadSuspension> suspension;
            if (isSuspended) {
                suspension = std::make_unique<utility::ThreadSuspension>(thread);
            }
            // With a suspension held, the worker is stopped at its gate and couldn't see the stop
            // request there, so the call has to let it through and still return with the
            // suspension in force.
            thread.stopForcibly();
            EXPECT_FALSE(thread.isRunning());
            EXPECT_EQ(1, runnable.getStopRequest());
            // A suspension still held stays in force for a later start.
            EXPECT_EQ(isSuspended, runnable.getSuspensionGate().isSuspended());
        }
        EXPECT_FALSE(runnable.getSuspensionGate().isSuspended());
        const std::vector<LogCapture::Entry> started = entriesWithText(log, "< thread started");
        ASSERT_EQ(1u, started.size());
        const std::vector<std::string> identifiers =
            identifiersOf(log, "---  thread ", " stopped forcibly");
        ASSERT_EQ(2u, identifiers.size());
        EXPECT_EQ(started.front().thread, identifiers[0]);
        // The second entry is the worker's own goodbye, so the note about the forced stop comes
        // after it: the call waits for the work to end before it logs.
        EXPECT_EQ("> thread about to stop", log.getTexts().at(1));
    }
}

TEST(SystemThread, StopForciblyLeavesTheThreadIdleForANewStart) {
    RowRunnable runnable;
    SystemThread thread(&runnable);
    thread.start();
    waitUntil([&] { return runnable.rows.load() > 0; });
    thread.stopForcibly();
    // The request set by the forced stop stays at 1 afterwards. A loop that still found it set
    // would end before its first row, and the wait below would never finish.
    runnable.setStopRequest(0);
    // No worker runs at this point, so the number is exact and any higher count comes from the
    // second start.
    const std::int64_t rows = runnable.rows.load();
    thread.start();
    waitUntil([&] { return runnable.rows.load() > rows; });
    thread.stopForcibly();
    EXPECT_FALSE(thread.isRunning());
}

TEST(SystemThread, DestructionStopsARunnableThatLoopsUntilAskedToStop) {
    LoopUntilStopRunnable runnable;
    auto thread = std::make_unique<SystemThread>(&runnable);
    thread->start();
    // Without this wait the destruction could come before the loop was entered, and the test would
    // prove less.
    runnable.looping.wait();
    // The destructor has to set the stop request and wait for run() to return; `finished` is read
    // right after it with no further waiting.
    thread.reset();
    EXPECT_TRUE(runnable.finished.load());
    EXPECT_EQ(1, runnable.getStopRequest());
}

TEST(SystemThread, NullRunnableIsRejected) {
    // The text names the base class utility::Thread as the place of the failure, and it must be
    // the same whether the thread is made directly or by the factory.
    const std::string expected = "null runnable given\n\t[ korvane::utility::Thread.constructor ]";
    SystemThreadFactory factory;
    const std::function<void()> makers[] = {[] { SystemThread thread(nullptr); },
                                            [&] { factory.newThread(nullptr); }};
    for (const auto& make : makers) {
        try {
            make();
            // Needed because a maker that throws nothing would otherwise let the test pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const utility::Exception& exception) {
            EXPECT_EQ(expected, exception.what());
        }
    }
}

TEST(SystemThreadFactory, MakesAnIdleSystemThreadForTheRunnable) {
    CountingRunnable runnable;
    SystemThreadFactory factory;
    const std::unique_ptr<utility::Thread> thread = factory.newThread(&runnable);
    EXPECT_NE(nullptr, dynamic_cast<SystemThread*>(thread.get()));
    EXPECT_EQ(&runnable, &thread->getRunnable());
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(0, runnable.runs.load());
}

TEST(SystemThread, PriorityIsClampedToMinusThreeToThree) {
    struct Case {
        int level;
        int recorded;
    };

    // Both limits are tried from outside and on the edge: 7 and 3 are recorded as 3, -9 and -3 as
    // -3, and levels between them stay as they are.
    constexpr Case cases[] = {{7, 3}, {3, 3}, {1, 1}, {0, 0}, {-2, -2}, {-3, -3}, {-9, -3}};
    CountingRunnable runnable;
    SystemThread thread(&runnable);
    EXPECT_EQ(3, thread.getPriorityMax());
    for (const Case& c : cases) {
        thread.setPriority(c.level);
        EXPECT_EQ(c.recorded, thread.getPriority()) << "level " << c.level;
    }
}

TEST(SystemThread, NewLockIsAReentrantSystemThreadLock) {
    CountingRunnable runnable;
    SystemThread thread(&runnable);
    const std::unique_ptr<utility::ThreadLock> lock = thread.newLock();
    auto* systemLock = dynamic_cast<SystemThreadLock*>(lock.get());
    ASSERT_NE(nullptr, systemLock);
    systemLock->lock();
    // The same thread already holds the lock, so success here shows that it is reentrant; the
    // second hold is why two unlocks follow.
    EXPECT_TRUE(systemLock->tryLock());
    systemLock->unlock();
    systemLock->unlock();
}

TEST(ThreadSuspension, HeldSuspensionStopsTheWorkAndItsEndResumesIt) {
    RowRunnable runnable;
    SystemThread thread(&runnable);
    thread.start();
    waitUntil([&] { return runnable.rows.load() > 0; });
    std::int64_t held = 0;
    {
        const utility::ThreadSuspension suspension(thread);
        // Read once the suspension is in force, so this must already be the final count; the wait
        // for the worker at the gate then shows that no row slipped in later.
        held = runnable.rows.load();
        waitUntil([&] { return runnable.getSuspensionGate().getWaitingCount() == 1; });
        EXPECT_EQ(held, runnable.rows.load());
        // A suspended thread still counts as running.
        EXPECT_TRUE(thread.isRunning());
    }
    waitUntil([&] { return runnable.rows.load() > held; });
}

TEST(ThreadSuspension, ExceptionInTheBlockLeavesTheThreadResumed) {
    RowRunnable runnable;
    SystemThread thread(&runnable);
    thread.start();
    waitUntil([&] { return runnable.rows.load() > 0; });
    std::int64_t held = 0;
    try {
        const utility::ThreadSuspension suspension(thread);
        held = runnable.rows.load();
        throw std::runtime_error("leaves the block");
    } catch (const std::runtime_error&) {
    }
    // Checks the gate as well as the progress below: the suspension must have been given back
    // while the exception left the block.
    EXPECT_FALSE(runnable.getSuspensionGate().isSuspended());
    waitUntil([&] { return runnable.rows.load() > held; });
}

TEST(ThreadSuspension, SuspensionOfAnIdleThreadHoldsItsWorkFromTheStart) {
    RowRunnable runnable;
    SystemThread thread(&runnable);
    {
        // The gate belongs to the runnable and not to a running thread, so it can be suspended
        // before there is anybody to wait for. The worker started next is then stopped before its
        // first row.
        const utility::ThreadSuspension suspension(thread);
        thread.start();
        waitUntil([&] { return runnable.getSuspensionGate().getWaitingCount() == 1; });
        EXPECT_EQ(0, runnable.rows.load());
    }
    waitUntil([&] { return runnable.rows.load() > 0; });
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool hasSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The condition is nested because a preprocessor that doesn't know __has_feature couldn't read a
// use of it in the same line as the defined() test.
constexpr bool hasSanitizer = true;
#else
constexpr bool hasSanitizer = false;
#endif
#else
constexpr bool hasSanitizer = false;
#endif

// Leaves the process no address space for another thread's stack.
bool limitAddressSpaceToCurrentUse() {
    // The first number in this file is the total size of the process's address space in pages.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    if (!(statm >> pages)) {
        return false;
    }
    const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    // Leaves 256 KiB for small allocations, such as the exception's text, which is far less than a
    // usual thread stack. With 1000 pages of 4096 bytes in use the limit is 4096000 + 262144 =
    // 4358144 bytes.
    const rlimit limit{used + 256 * 1024, used + 256 * 1024};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Runs in a process of its own, made for it: a fresh process has no cached thread stacks, and
// the limit ends with it.
[[noreturn]] void startWithoutAddressSpace() {
    CountingRunnable runnable;
    SystemThread thread(&runnable);
    // The exit status tells the outcomes apart: 0 is the expected exception, 2 an exception with
    // other contents, 3 a start that threw nothing and 4 a limit that could not be set.
    int status = 3;
    if (!limitAddressSpaceToCurrentUse()) {
        status = 4;
    } else {
        try {
            thread.start();
        } catch (const SystemException& exception) {
            // The parent process compares what is written to stderr with its pattern, so the text
            // has to be printed here.
            std::fputs(exception.what(), stderr);
            // Besides the exception's fields, the thread object must be idle again after the
            // failed start.
            const bool isExpected =
                std::string(exception.getMessage()) == "couldnt spawn thread" &&
                std::string(exception.getClassName()) == "korvane::system::SystemThread" &&
                std::string(exception.getMethodName()) == "start" &&
                exception.getSystemCode() != 0 && !thread.isRunning();
            status = isExpected ? 0 : 2;
        }
    }
    // Exit handlers do not run, so the log's file is removed here.
    std::error_code error;
    // The form with an error code doesn't throw, so a failed removal can't change the exit status.
    std::filesystem::remove(LogCapture::getFile(), error);
    std::fflush(stderr);
    std::_Exit(status);
}

TEST(SystemThread, ThreadThatCannotBeMadeThrowsSystemException) {
    if (hasSanitizer) {
        GTEST_SKIP() << "sanitizers reserve address space beyond any limit set here";
    }
    // In this style the program is started anew for the child instead of being just forked, which
    // gives the fresh process that the child function relies on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The system's wording and the number of the code are left open in the pattern, since they
    // depend on the platform; the child itself checks that the code isn't 0.
    EXPECT_EXIT(startWithoutAddressSpace(), testing::ExitedWithCode(0),
                "couldnt spawn thread\n\t.*  \\(system code: [0-9]+\\)\n\t"
                "\\[ korvane::system::SystemThread\\.start \\]");
}

}  // namespace
}  // namespace korvane::system
