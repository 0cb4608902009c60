/*
 * Lets one thread park others at known points. Worker threads bracket guarded work with enter and
 * leave and call pass inside it; suspend closes the gate and blocks until running_, the count of
 * participants not parked, is zero. The counts and the participant list are guarded by mutex_,
 * while closed_ mirrors the gate's state for a check without the lock. quiet_ wakes those waiting
 * for running_ to reach zero, opened_ those waiting for the gate.
 */
#include "utility/SuspensionGate.hpp"

#include <algorithm>

namespace korvane::utility {

void SuspensionGate::suspend() {
    std::unique_lock lock(mutex_);
    ++holds_;
    updateClosed();
    // A caller that is itself a counted participant would wait for itself here.
    quiet_.wait(lock, [this] { return running_ == 0; });
}

void SuspensionGate::resume() {
    std::lock_guard lock(mutex_);
    if (holds_ == 0) {
        return;
    }
    --holds_;
    updateClosed();
    if (!isClosed()) {
        opened_.notify_all();
    }
}

void SuspensionGate::enter() {
    std::unique_lock lock(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    if (Participant* participant = findParticipant(self)) {
        // Updated before the wait, which releases the lock: other threads may then change
        // participants_ and leave this pointer dangling.
        ++participant->depth;
        // Waiting here without counting out would deadlock a suspension against this thread's
        // outer participation.
        waitCountedOut(lock);
        return;
    }
    waitWhileClosed(lock);
    participants_.push_back({self, 1});
    ++running_;
}

void SuspensionGate::leave() {
    std::lock_guard lock(mutex_);
    Participant* participant = findParticipant(std::this_thread::get_id());
    // Only the outermost leave removes the record. The last record then fills its slot, since the
    // list's order carries no meaning.
    if (participant == nullptr || --participant->depth > 0) {
        return;
    }
    *participant = participants_.back();
    participants_.pop_back();
    countOut();
}

void SuspensionGate::pass() {
    // Keeps the open case free of locking. A closing that this load just misses is caught by a
    // later pass or leave, and suspend waits until then.
    if (!closed_.load(std::memory_order_acquire)) {
        return;
    }
    std::unique_lock lock(mutex_);
    // A thread outside guarded work is not held, so that code running during an absence never
    // blocks on a suspension.
    if (findParticipant(std::this_thread::get_id()) != nullptr) {
        waitCountedOut(lock);
    }
}

bool SuspensionGate::isSuspended() const {
    std::lock_guard lock(mutex_);
    return holds_ > 0;
}

void SuspensionGate::lift() {
    std::lock_guard lock(mutex_);
    ++lifts_;
    updateClosed();
    opened_.notify_all();
}

void SuspensionGate::unlift() {
    std::unique_lock lock(mutex_);
    if (lifts_ == 0) {
        return;
    }
    --lifts_;
    updateClosed();
    // Participants that went through while the gate was lifted may still run guarded work; the
    // holders of the suspensions rely on them being parked.
    if (isClosed()) {
        quiet_.wait(lock, [this] { return running_ == 0; });
    }
}

int SuspensionGate::getWaitingCount() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

// Removes the calling thread whatever its nesting and returns the depth for rejoin. After three
// enters it returns 3, and rejoin(3) makes three leaves necessary again; 0 means there was nothing
// to remove.
int SuspensionGate::withdraw() {
    std::lock_guard lock(mutex_);
    Participant* participant = findParticipant(std::this_thread::get_id());
    if (participant == nullptr) {
        return 0;
    }
    const int depth = participant->depth;
    *participant = participants_.back();
    participants_.pop_back();
    countOut();
    return depth;
}

void SuspensionGate::rejoin(int depth) {
    if (depth == 0) {
        return;
    }
    std::unique_lock lock(mutex_);
    // Waits before being counted, so a thread coming back during a suspension does not disturb its
    // zero count.
    waitWhileClosed(lock);
    participants_.push_back({std::this_thread::get_id(), depth});
    ++running_;
}

SuspensionGate::Participant* SuspensionGate::findParticipant(std::thread::id thread) {
    const auto found = std::find_if(participants_.begin(), participants_.end(),
                                    [thread](const Participant& p) { return p.thread == thread; });
    return found != participants_.end() ? &*found : nullptr;
}

void SuspensionGate::updateClosed() noexcept {
    closed_.store(isClosed(), std::memory_order_release);
}

void SuspensionGate::waitWhileClosed(std::unique_lock<std::mutex>& lock) {
    if (!isClosed()) {
        return;
    }
    ++waiting_;
    opened_.wait(lock, [this] { return !isClosed(); });
    --waiting_;
}

void SuspensionGate::waitCountedOut(std::unique_lock<std::mutex>& lock) {
    if (!isClosed()) {
        return;
    }
    // Only running_ drops while parked; the participant's record and depth stay, so the thread
    // resumes with its nesting intact.
    countOut();
    waitWhileClosed(lock);
    ++running_;
}

// The caller must hold mutex_ and be counted in running_.
void SuspensionGate::countOut() noexcept {
    if (--running_ == 0) {
        quiet_.notify_all();
    }
}

}  // namespace korvane::utility
