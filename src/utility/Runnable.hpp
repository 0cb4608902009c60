#pragma once

#include "utility/SuspensionGate.hpp"

#include <atomic>
#include <cstdint>

namespace korvane::utility {

/// Work that a `Thread` runs. Carries the stop request (its meaning belongs to the concrete
/// runnable; a `Thread` being destroyed sets it to 1) and the suspension gate through which a
/// `Thread` suspends the work cooperatively. The stop request may be set from any thread.
class Runnable {
public:
    Runnable() = default;
    Runnable(const Runnable&) = delete;
    Runnable& operator=(const Runnable&) = delete;

    virtual ~Runnable() = default;
    virtual void run() = 0;

    virtual void setStopRequest(int stopRequest) { stopRequest_.store(stopRequest); }

    virtual int getStopRequest() const { return stopRequest_.load(); }

    SuspensionGate& getSuspensionGate() noexcept { return suspensionGate_; }

private:
    std::atomic<std::int32_t> stopRequest_{0};
    SuspensionGate suspensionGate_;
};

}  // namespace korvane::utility
