/*
 * Runs a Runnable on a std::thread and reports its start, end and escaped exceptions to the log.
 * Two facts describe the state: whether thread_ is still joinable, which the calling side changes,
 * and running_, which start sets and the thread clears as its last act. A finished thread
 * therefore stays held until it is joined, and only then can start make another. Stopping and
 * suspending go through the runnable's stop request and gate, so they depend on the work checking
 * them.
 */
#include "system/SystemThread.hpp"

#include "system/SystemException.hpp"
#include "system/SystemThreadLock.hpp"
#include "utility/Exception.hpp"
#include "utility/Logger.hpp"
#include "utility/SuspensionGate.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <system_error>
#include <type_traits>

namespace korvane::system {

namespace {

template <typename Handle>
const void* asPointer(Handle handle) noexcept {
    // The native handle is a pointer on some platforms and an integer on others. The branch that
    // does not fit the type is discarded at compile time, as its cast would not compile.
    if constexpr (std::is_pointer_v<Handle>) {
        return static_cast<const void*>(handle);
    } else {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(handle));
    }
}

// A thread's last words must not end it differently: an entry that cannot be written is lost.
void logEntry(const char* text, const char* detail = "") noexcept {
    try {
        utility::Logger log;
        log << text << detail;
    } catch (...) {
    }
}

}  // namespace

SystemThread::SystemThread(utility::Runnable* runnable) : Thread(runnable) {}

// The join must come before the members go: destroying a joinable std::thread terminates the
// program, and the thread still writes to running_.
SystemThread::~SystemThread() {
    getRunnable().setStopRequest(1);
    waitForEnd();
}

void SystemThread::start() {
    // Also true for a thread that has finished but was not joined, so waitForEnd has to come
    // before a second start.
    if (thread_.joinable()) {
        utility::Logger log;
        log << "---  start called while thread " << getIdentifier() << "-" << getHandle()
            << " still valid";
        return;
    }
    // Set before the thread exists, so that isRunning is true as soon as start returns.
    running_.store(true, std::memory_order_release);
    try {
        thread_ = std::thread(&SystemThread::threadFunction, &getRunnable(), &running_);
    } catch (const std::system_error& error) {
        // No thread exists to clear the flag, so it is taken back here before the error leaves.
        running_.store(false, std::memory_order_release);
        throw SystemException("couldnt spawn thread",
                              static_cast<std::uint32_t>(error.code().value()),
                              "korvane::system::SystemThread", "start");
    } catch (const std::bad_alloc&) {
        running_.store(false, std::memory_order_release);
        // Running out of memory brings no system code; 0 leaves that part out of the text.
        throw SystemException("couldnt spawn thread", 0, "korvane::system::SystemThread", "start");
    }
}

void SystemThread::stopForcibly() {
    if (!isRunning()) {
        return;
    }
    // Read before the join, after which thread_ no longer has an identifier or handle for the log
    // entry.
    const void* identifier = getIdentifier();
    const void* handle = getHandle();
    utility::Runnable& runnable = getRunnable();
    runnable.setStopRequest(1);
    {
        // The work must reach its next gate to see the stop request, even if a suspension is
        // held by the caller or anyone else.
        utility::SuspensionGate::Lift lift(runnable.getSuspensionGate());
        thread_.join();
    }
    utility::Logger log;
    log << "---  thread " << identifier << "-" << handle << " stopped forcibly";
}

void SystemThread::waitForEnd() {
    // Joining a thread twice is an error, so a repeated call, or one before start, does nothing.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SystemThread::setPriority(int level) {
    priority_ = std::clamp(level, priorityMin, priorityMax);
}

void SystemThread::suspend() {
    getRunnable().getSuspensionGate().suspend();
}

void SystemThread::resume() {
    getRunnable().getSuspensionGate().resume();
}

bool SystemThread::isRunning() const {
    // The acquire pairs with the release at the end of threadFunction: a caller that sees false
    // there also sees everything the thread wrote before.
    return thread_.joinable() && running_.load(std::memory_order_acquire);
}

std::unique_ptr<utility::ThreadLock> SystemThread::newLock() {
    return std::make_unique<SystemThreadLock>();
}

// Static and given only pointers, so both targets must outlive the thread. An exception leaving a
// std::thread's function would terminate the program, so it is caught and logged here.
void SystemThread::threadFunction(utility::Runnable* runnable,
                                  std::atomic<bool>* running) noexcept {
    logEntry("< thread started");
    try {
        if (runnable == nullptr) {
            throw utility::Exception("null runnable given", "korvane::utility::Thread",
                                     "threadFunction");
        }
        runnable->run();
    } catch (...) {
        logEntry("***  ", utility::caughtExceptionText().c_str());
    }
    logEntry("> thread about to stop");
    // Last, so that a thread seen ended has written all its entries.
    running->store(false, std::memory_order_release);
}

const void* SystemThread::getIdentifier() const noexcept {
    // std::thread::id has no portable number, so its hash stands in for it in the log.
    return asPointer(std::hash<std::thread::id>{}(thread_.get_id()));
}

const void* SystemThread::getHandle() noexcept {
    return asPointer(thread_.native_handle());
}

}  // namespace korvane::system
