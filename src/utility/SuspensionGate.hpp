#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane::utility {

/// The cooperative suspension point of one runnable's work.
///
/// Threads doing guarded work (the render thread and the workers of its frames) are
/// participants: they `enter` before touching shared render data, `pass` the gate often (once
/// per row) and `leave` when done. `suspend` returns once every participant waits at the gate
/// or has left, and keeps them waiting until the matching `resume`; suspensions nest. A thread
/// that does not participate, or that is absent (`Absence`, for example while it delivers an
/// announcement to the window thread), counts as suspended, so a suspension never waits for a
/// thread blocked outside guarded work; such a thread waits at the gate when it comes back.
///
/// Participation is per thread and nests: a participant that enters again (a helper of the frame
/// code taking its own `Participation`) passes the gate instead of deadlocking, and an `Absence`
/// withdraws the whole nested participation of its thread for the block.
///
/// Parallel frame work: the thread that starts a parallel loop (tbb::parallel_for) holds an
/// `Absence` around the loop, and every row body takes a `Participation`, whose entry is the
/// row's gate. The starting thread must be absent because it may sit in the loop's wait while
/// the workers wait at the gate; row bodies it runs itself enter afresh.
///
///     SuspensionGate::Absence away(gate);
///     tbb::parallel_for(0, height, [&](int y) {
///         SuspensionGate::Participation row(gate);
///         traceRow(y);
///     });
///
/// `lift` lets every participant through whatever suspensions are held; a forced stop uses it so
/// that the work reaches its next gate, sees its stop request and ends.
///
/// All operations may be called from any thread. A thread must not suspend a gate it
/// participates in (it would wait for itself), and a gate outlives its participants.
class SuspensionGate {
public:
    /// Scoped participation: enters at construction, leaves at destruction.
    class Participation {
    public:
        explicit Participation(SuspensionGate& gate) : gate_(gate) { gate_.enter(); }

        ~Participation() { gate_.leave(); }

        Participation(const Participation&) = delete;
        Participation& operator=(const Participation&) = delete;

    private:
        SuspensionGate& gate_;
    };

    /// Scoped absence: the calling thread stops participating for the block (however deeply it
    /// had entered) and, if it did participate, enters again at the end of the block, waiting
    /// there while a suspension is held. In a thread that does not participate it does nothing.
    class Absence {
    public:
        explicit Absence(SuspensionGate& gate) : gate_(gate), depth_(gate_.withdraw()) {}

        ~Absence() { gate_.rejoin(depth_); }

        Absence(const Absence&) = delete;
        Absence& operator=(const Absence&) = delete;

    private:
        SuspensionGate& gate_;
        int depth_;
    };

    /// Scoped lift: participants pass freely for the block (see `lift` and `unlift`).
    class Lift {
    public:
        explicit Lift(SuspensionGate& gate) : gate_(gate) { gate_.lift(); }

        ~Lift() { gate_.unlift(); }

        Lift(const Lift&) = delete;
        Lift& operator=(const Lift&) = delete;

    private:
        SuspensionGate& gate_;
    };

    SuspensionGate() = default;
    SuspensionGate(const SuspensionGate&) = delete;
    SuspensionGate& operator=(const SuspensionGate&) = delete;

    /// Holds one more suspension and returns once no participant runs guarded work.
    void suspend();

    /// Releases one suspension; with the last one the waiting participants go on. Without a
    /// suspension held it does nothing.
    void resume();

    /// Makes the calling thread a participant, after waiting while a suspension is held. In a
    /// thread that participates already it deepens the participation and acts as `pass`.
    void enter();

    /// Ends one level of the calling thread's participation; the thread stops participating
    /// with the last one. In a thread that does not participate it does nothing.
    void leave();

    /// In a participant: waits while a suspension is held, counting as suspended meanwhile.
    /// In a thread that does not participate (or is absent) it does nothing. Without a
    /// suspension it costs one atomic load.
    void pass();

    bool isSuspended() const;

    /// Lets participants through the gate whatever suspensions are held, until the matching
    /// `unlift`; lifts nest.
    void lift();

    /// Ends one lift. When suspensions are still held afterwards, it returns once they are in
    /// force again (no participant runs guarded work).
    void unlift();

    /// The number of threads waiting at the gate (diagnostics and tests).
    int getWaitingCount() const;

private:
    struct Participant {
        std::thread::id thread;
        int depth;
    };

    int withdraw();
    void rejoin(int depth);
    Participant* findParticipant(std::thread::id thread);

    bool isClosed() const noexcept { return holds_ > 0 && lifts_ == 0; }

    void updateClosed() noexcept;
    void waitWhileClosed(std::unique_lock<std::mutex>& lock);
    void waitCountedOut(std::unique_lock<std::mutex>& lock);
    void countOut() noexcept;

    mutable std::mutex mutex_;
    // Participants wait on opened_ for the gate to open; suspenders wait on quiet_ for the
    // running participants to reach the gate.
    std::condition_variable opened_;
    std::condition_variable quiet_;
    std::vector<Participant> participants_;
    int holds_ = 0;
    int lifts_ = 0;
    // Participants not waiting at the gate.
    int running_ = 0;
    int waiting_ = 0;
    // holds_ > 0 && lifts_ == 0, readable without the mutex for the fast path of `pass`.
    std::atomic<bool> closed_{false};
};

}  // namespace korvane::utility
