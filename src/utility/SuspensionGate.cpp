#include "utility/SuspensionGate.hpp"

namespace korvane::utility {

void SuspensionGate::suspend() {
    std::unique_lock lock(mutex_);
    ++holds_;
    changed_.wait(lock, [this] { return running_ == 0; });
}

void SuspensionGate::resume() {
    std::lock_guard lock(mutex_);
    if (holds_ > 0 && --holds_ == 0) {
        changed_.notify_all();
    }
}

void SuspensionGate::enter() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return holds_ == 0; });
    ++running_;
}

void SuspensionGate::leave() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) {
        changed_.notify_all();
    }
}

void SuspensionGate::pass() {
    std::unique_lock lock(mutex_);
    if (holds_ == 0) {
        return;
    }
    if (--running_ == 0) {
        changed_.notify_all();
    }
    changed_.wait(lock, [this] { return holds_ == 0; });
    ++running_;
}

bool SuspensionGate::isSuspended() const {
    std::lock_guard lock(mutex_);
    return holds_ > 0;
}

}  // namespace korvane::utility
