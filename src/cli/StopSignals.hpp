#pragma once

#include <csignal>

namespace lumicorder2::cli {

/// Catches SIGINT and SIGTERM while it exists, so that a render asked to end by the terminal
/// or the system stops at a frame end and saves instead of dying. The handler only counts the
/// signal in a lock-free atomic; a watcher on an ordinary thread reads the count and asks the
/// render session to stop. Previous handlers are restored on destruction. One object at a time,
/// made and destroyed on the console thread.
class StopSignals {
public:
    /// Installs the handlers and starts the count at 0.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    /// The number of signals caught since construction.
    int getCount() const noexcept;
    /// The number of the last signal caught (SIGINT or SIGTERM); 0 before any.
    int getLastSignal() const noexcept;

private:
    static void handle(int signalNumber) noexcept;

    struct sigaction previousInterrupt_ {};

    struct sigaction previousTerminate_ {};
};

}  // namespace lumicorder2::cli
