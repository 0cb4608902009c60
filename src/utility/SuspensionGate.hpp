#pragma once

#include <condition_variable>
#include <mutex>

namespace korvane::utility {

/// The cooperative suspension point of one runnable's work. Threads doing guarded work (the
/// render thread and its frame workers) are participants: they `enter` before touching shared
/// render data, `pass` the gate often (once per row), and `leave` before blocking on anything
/// else. `suspend` returns once no participant runs guarded work, and keeps them parked until
/// the matching `resume`; suspensions nest. A participant that has left counts as suspended, so
/// a suspension never waits for a thread blocked outside guarded work.
/// All operations may be called from any thread.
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

    /// Scoped absence: a participant leaves for the block (for example while it waits for the
    /// window thread) and enters again afterwards.
    class Absence {
    public:
        explicit Absence(SuspensionGate& gate) : gate_(gate) { gate_.leave(); }

        ~Absence() { gate_.enter(); }

        Absence(const Absence&) = delete;
        Absence& operator=(const Absence&) = delete;

    private:
        SuspensionGate& gate_;
    };

    SuspensionGate() = default;
    SuspensionGate(const SuspensionGate&) = delete;
    SuspensionGate& operator=(const SuspensionGate&) = delete;

    void suspend();
    void resume();
    void enter();
    void leave();
    void pass();
    bool isSuspended() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int holds_ = 0;
    int running_ = 0;
};

}  // namespace korvane::utility
