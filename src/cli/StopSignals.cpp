#include "cli/StopSignals.hpp"

#include <atomic>

namespace lumicorder2::cli {
namespace {

// Only lock-free atomics may be touched from a signal handler.
static_assert(std::atomic<int>::is_always_lock_free);

std::atomic<int> signalCount{0};
std::atomic<int> lastSignal{0};

}  // namespace

StopSignals::StopSignals() {
    signalCount.store(0);
    lastSignal.store(0);

    struct sigaction action {};

    action.sa_handler = &StopSignals::handle;
    sigemptyset(&action.sa_mask);
    // Restarted system calls keep the console thread's waits and writes undisturbed.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInterrupt_);
    sigaction(SIGTERM, &action, &previousTerminate_);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &previousInterrupt_, nullptr);
    sigaction(SIGTERM, &previousTerminate_, nullptr);
}

int StopSignals::getCount() const noexcept {
    return signalCount.load();
}

int StopSignals::getLastSignal() const noexcept {
    return lastSignal.load();
}

void StopSignals::handle(int signalNumber) noexcept {
    lastSignal.store(signalNumber);
    signalCount.fetch_add(1);
}

}  // namespace lumicorder2::cli
