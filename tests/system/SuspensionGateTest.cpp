#include "utility/SuspensionGate.hpp"

#include <gtest/gtest.h>
#include <oneapi/tbb/parallel_for.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace korvane::utility {
namespace {

void waitUntil(const std::function<bool()>& condition) {
    while (!condition()) {
        std::this_thread::yield();
    }
}

/// How a worker goes through the gate: one participation and a pass per row, a participation
/// per row (as the rows of a parallel loop do), or a participation per row nested in an outer one.
enum class Style { PassPerRow, ParticipationPerRow, NestedParticipationPerRow };

/// Worker threads doing "rows" of guarded work until told to stop. While a suspension is held,
/// `held` is set, and a row that runs then counts as a violation.
class Workers {
public:
    Workers(SuspensionGate& gate, int count, Style style) : gate_(gate), rows_(count) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this, i, style] { work(i, style); });
        }
    }

    ~Workers() { stop(); }

    void stop() {
        stop_.store(true);
        for (std::thread& thread : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }

    int count() const { return static_cast<int>(rows_.size()); }

    std::vector<std::int64_t> rows() const {
        std::vector<std::int64_t> values;
        for (const auto& row : rows_) {
            values.push_back(row.load());
        }
        return values;
    }

    void waitUntilEachAdvancedBeyond(const std::vector<std::int64_t>& before) const {
        waitUntil([&] {
            const std::vector<std::int64_t> now = rows();
            for (std::size_t i = 0; i < now.size(); ++i) {
                if (now[i] <= before[i]) {
                    return false;
                }
            }
            return true;
        });
    }

    void setHeld(bool held) { held_.store(held); }

    int violations() const { return violations_.load(); }

private:
    void row(int i) {
        if (held_.load()) {
            ++violations_;
        }
        ++rows_[static_cast<std::size_t>(i)];
    }

    void work(int i, Style style) {
        switch (style) {
        case Style::PassPerRow: {
            SuspensionGate::Participation participation(gate_);
            while (!stop_.load()) {
                gate_.pass();
                row(i);
            }
            break;
        }
        case Style::ParticipationPerRow:
            while (!stop_.load()) {
                SuspensionGate::Participation participation(gate_);
                row(i);
            }
            break;
        case Style::NestedParticipationPerRow: {
            SuspensionGate::Participation outer(gate_);
            while (!stop_.load()) {
                SuspensionGate::Participation participation(gate_);
                row(i);
            }
            break;
        }
        }
    }

    SuspensionGate& gate_;
    std::vector<std::atomic<std::int64_t>> rows_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> held_{false};
    std::atomic<int> violations_{0};
    std::vector<std::thread> threads_;
};

/// Suspends the gate, checks that every worker waits at it and none has moved, resumes.
void holdAndCheck(SuspensionGate& gate, Workers& workers) {
    gate.suspend();
    workers.setHeld(true);
    const std::vector<std::int64_t> atSuspend = workers.rows();
    // Once all of them wait at the gate, nothing can move any more; had one moved since the
    // suspension was taken, its count would differ.
    waitUntil([&] { return gate.getWaitingCount() == workers.count(); });
    EXPECT_EQ(atSuspend, workers.rows());
    EXPECT_TRUE(gate.isSuspended());
    workers.setHeld(false);
    gate.resume();
    workers.waitUntilEachAdvancedBeyond(atSuspend);
}

TEST(SuspensionGate, SuspensionStopsEveryParticipantUntilResumed) {
    struct Case {
        const char* name;
        int workers;
        Style style;
    };

    const Case cases[] = {{"one passing participant", 1, Style::PassPerRow},
                          {"four passing participants", 4, Style::PassPerRow},
                          {"four participants per row", 4, Style::ParticipationPerRow},
                          {"four nested participants", 4, Style::NestedParticipationPerRow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuspensionGate gate;
        Workers workers(gate, c.workers, c.style);
        workers.waitUntilEachAdvancedBeyond(std::vector<std::int64_t>(c.workers, 0));
        for (int round = 0; round < 3; ++round) {
            holdAndCheck(gate, workers);
        }
        workers.stop();
        EXPECT_EQ(0, workers.violations());
        EXPECT_FALSE(gate.isSuspended());
    }
}

TEST(SuspensionGate, SuspensionsNest) {
    SuspensionGate gate;
    Workers workers(gate, 2, Style::PassPerRow);
    workers.waitUntilEachAdvancedBeyond({0, 0});
    gate.suspend();
    gate.suspend();
    gate.resume();
    workers.setHeld(true);
    const std::vector<std::int64_t> held = workers.rows();
    waitUntil([&] { return gate.getWaitingCount() == 2; });
    EXPECT_TRUE(gate.isSuspended());
    EXPECT_EQ(held, workers.rows());
    workers.setHeld(false);
    gate.resume();
    workers.waitUntilEachAdvancedBeyond(held);
    EXPECT_FALSE(gate.isSuspended());
    workers.stop();
    EXPECT_EQ(0, workers.violations());
}

TEST(SuspensionGate, AbsentParticipantDoesNotHoldUpASuspensionAndWaitsOnReturn) {
    SuspensionGate gate;
    std::latch absent(1);
    std::latch released(1);
    std::atomic<bool> back{false};
    std::thread participant([&] {
        SuspensionGate::Participation participation(gate);
        {
            SuspensionGate::Absence away(gate);
            absent.count_down();
            released.wait();
        }
        back.store(true);
    });
    absent.wait();
    // Returns although the participant never reaches a gate while it is away.
    gate.suspend();
    released.count_down();
    waitUntil([&] { return gate.getWaitingCount() == 1; });
    EXPECT_FALSE(back.load());
    gate.resume();
    participant.join();
    EXPECT_TRUE(back.load());
}

TEST(SuspensionGate, AbsenceWithdrawsANestedParticipationWhole) {
    SuspensionGate gate;
    std::latch absent(1);
    std::latch released(1);
    std::thread participant([&] {
        SuspensionGate::Participation outer(gate);
        SuspensionGate::Participation inner(gate);
        SuspensionGate::Absence away(gate);
        absent.count_down();
        released.wait();
    });
    absent.wait();
    // Returns although the participant had entered twice and left nothing by itself.
    gate.suspend();
    gate.resume();
    released.count_down();
    participant.join();
    // Both levels were restored and then left: a suspension finds nobody to wait for.
    gate.suspend();
    EXPECT_EQ(0, gate.getWaitingCount());
    gate.resume();
}

TEST(SuspensionGate, ThreadsOutsideParticipationAreNeitherHeldNorCounted) {
    SuspensionGate gate;
    // Nobody participates, so the suspension is in force at once.
    gate.suspend();
    std::thread outsider([&] {
        gate.leave();
        gate.pass();
        SuspensionGate::Absence away(gate);
        gate.pass();
    });
    outsider.join();
    gate.resume();
    gate.resume();
    EXPECT_FALSE(gate.isSuspended());
    // The outsider did not become a participant on its way out of the absence.
    gate.suspend();
    EXPECT_EQ(0, gate.getWaitingCount());
    gate.resume();
}

TEST(SuspensionGate, LiftLetsParticipantsThroughUntilUnlifted) {
    SuspensionGate gate;
    Workers workers(gate, 2, Style::PassPerRow);
    workers.waitUntilEachAdvancedBeyond({0, 0});
    gate.suspend();
    waitUntil([&] { return gate.getWaitingCount() == 2; });
    const std::vector<std::int64_t> held = workers.rows();
    gate.lift();
    workers.waitUntilEachAdvancedBeyond(held);
    // Unlifting puts the held suspension back in force before it returns.
    gate.unlift();
    workers.setHeld(true);
    const std::vector<std::int64_t> again = workers.rows();
    waitUntil([&] { return gate.getWaitingCount() == 2; });
    EXPECT_EQ(again, workers.rows());
    workers.setHeld(false);
    gate.resume();
    workers.stop();
    EXPECT_EQ(0, workers.violations());
}

TEST(SuspensionGate, ParallelLoopRowsDoNotRunWhileSuspended) {
    SuspensionGate gate;
    std::atomic<bool> stop{false};
    std::atomic<bool> held{false};
    std::atomic<int> violations{0};
    std::atomic<std::int64_t> rows{0};
    // The render thread: frames of parallel rows, each row a participation, the loop itself run
    // while absent.
    std::thread render([&] {
        SuspensionGate::Participation participation(gate);
        while (!stop.load()) {
            gate.pass();
            SuspensionGate::Absence away(gate);
            oneapi::tbb::parallel_for(0, 64, [&](int) {
                SuspensionGate::Participation row(gate);
                if (held.load()) {
                    ++violations;
                }
                ++rows;
            });
        }
    });
    for (int round = 0; round < 20; ++round) {
        const std::int64_t before = rows.load();
        waitUntil([&] { return rows.load() > before; });
        gate.suspend();
        held.store(true);
        for (int i = 0; i < 1000; ++i) {
            std::this_thread::yield();
        }
        held.store(false);
        gate.resume();
    }
    stop.store(true);
    render.join();
    EXPECT_EQ(0, violations.load());
}

}  // namespace
}  // namespace korvane::utility
