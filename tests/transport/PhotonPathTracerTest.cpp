/*
 * Checks that tracing emitter paths in parallel gives results independent of the worker count, and
 * that a warmed-up tracer stops allocating. A helper runs one batch and copies each path's node
 * count, photons and paused walk out of the tracer, so that batches from different tracers can be
 * compared field by field. The single-worker batch is the reference for the others. The allocation
 * test instead reuses one tracer over several frames, because only its first batch may allocate
 * freely.
 */
#include "interaction/Light.hpp"
#include "support/AllocationCount.hpp"
#include "transport/EmitterPath.hpp"
#include "transport/LightingTestScenes.hpp"
#include "transport/Photon.hpp"
#include "transport/PhotonPathTracer.hpp"
#include "transport/SamplingControl.hpp"
#include "transport/SamplingControlEmitter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumicorder2::transport {
namespace {

using test::LightingTestScenes;
using test::LitScene;

/// Everything a run hands back for one path, as plain values.
struct TracedPath {
    std::int32_t nodeCount = 0;
    std::vector<Photon> photons;
    // Stays −1 when the tracer has no walk for the path, so any value from 0 up marks a paused
    // path.
    std::int32_t walkNodeCount = -1;
};

std::vector<TracedPath> run(PhotonPathTracer& tracer, const LitScene& lit,
                            const SamplingControlEmitter& control, std::int32_t count) {
    // Importance is on, so Russian roulette can end a path before its length limit; the batch thus
    // mixes ended and paused paths.
    const EmitterPath prototype(6, true, 0.0f);
    tracer.trace(*lit.index, prototype, control, count, 2);
    std::vector<TracedPath> paths;
    for (std::int32_t i = 0; i < tracer.getPathCount(); ++i) {
        TracedPath& path = paths.emplace_back();
        path.nodeCount = tracer.getNodeCount(i);
        for (const PhotonPathTracer::StoredPhoton& photon : tracer.getPhotons(i)) {
            path.photons.emplace_back(photon.power, photon.position, photon.direction);
        }
        if (const EmitterPath::Walk* walk = tracer.getWalk(i)) {
            path.walkNodeCount = walk->nodeCount;
        }
    }
    return paths;
}

TEST(PhotonPathTracer, RunsAreTheSameForAnyNumberOfWorkersAndPauseBeyondTheSequences) {
    const LitScene lit(LightingTestScenes::litRoom(true));
    SamplingControl sampling;
    // Held as const and not advanced between runs, so every tracer starts from the same sequence
    // state; otherwise the batches could not match.
    const SamplingControlEmitter& control = sampling.getEmitterControl1();
    const std::int32_t length = control.getPathControl().getLength();
    PhotonPathTracer alone(1);
    const std::vector<TracedPath> expected = run(alone, lit, control, 500);
    ASSERT_EQ(500u, expected.size());
    int paused = 0;
    for (const TracedPath& path : expected) {
        // A path pauses on reaching the first node the sequences do not number, after the
        // nodes up to it; its photons so far are those of the nodes from 2 on.
        if (path.walkNodeCount >= 0) {
            ++paused;
            EXPECT_EQ(length + 1, path.nodeCount);
            EXPECT_EQ(path.nodeCount, path.walkNodeCount);
        } else {
            EXPECT_LE(path.nodeCount, length + 1);
        }
        // The clamp comes before the cast because a path of 0 or 1 nodes would otherwise turn
        // negative and wrap to a huge size. A path of 5 nodes must hold 3 photons.
        EXPECT_EQ(static_cast<std::size_t>(std::max(path.nodeCount - 2, 0)), path.photons.size());
    }
    // Keeps the paused branch above from going untested: more than a tenth of the 500 paths must
    // take it.
    EXPECT_GT(paused, 50);
    for (const int workers : {2, 5}) {
        PhotonPathTracer tracer(workers);
        const std::vector<TracedPath> traced = run(tracer, lit, control, 500);
        ASSERT_EQ(expected.size(), traced.size()) << workers;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i].nodeCount, traced[i].nodeCount) << workers << " " << i;
            EXPECT_EQ(expected[i].walkNodeCount, traced[i].walkNodeCount) << workers << " " << i;
            // Fatal, unlike the count checks before it, since the loop below indexes both photon
            // lists by the expected size.
            ASSERT_EQ(expected[i].photons.size(), traced[i].photons.size());
            for (std::size_t k = 0; k < expected[i].photons.size(); ++k) {
                // Compared exactly, without a tolerance: the thread that traces a path must not
                // change even its rounding.
                EXPECT_EQ(expected[i].photons[k].getPosition(), traced[i].photons[k].getPosition());
                EXPECT_EQ(expected[i].photons[k].getPackedPower(),
                          traced[i].photons[k].getPackedPower());
            }
        }
    }
}

TEST(PhotonPathTracer, RunsAfterTheFirstAllocateNothing) {
    if (!lumicorder2::test::isAllocationCounted()) {
        GTEST_SKIP() << "allocations are not counted in this build";
    }
    const LitScene lit(LightingTestScenes::litRoom(true));
    SamplingControl sampling;
    SamplingControlEmitter& control = sampling.getEmitterControl1();
    const EmitterPath prototype(6, true, 0.0f);
    for (const int workers : {1, 4}) {
        PhotonPathTracer tracer(workers);
        // This batch is left out of the count and is the largest, so later ones of 800, 700 and
        // 600 paths need no more room.
        tracer.trace(*lit.index, prototype, control, 800, 2);
        for (int frame = 0; frame < 3; ++frame) {
            // Moves on to fresh sequence values before the counter is read, so that only the trace
            // itself is measured.
            control.advanceSequences(800);
            const std::int64_t before = lumicorder2::test::allocationCount();
            tracer.trace(*lit.index, prototype, control, 800 - 100 * frame, 2);
            // A pool thread's first entry into the arena may set the thread up (the pool's own
            // bookkeeping, once per thread); the paths themselves allocate nothing.
            EXPECT_LE(lumicorder2::test::allocationCount() - before, workers - 1)
                << workers << " workers, frame " << frame;
        }
    }
}

}  // namespace
}  // namespace lumicorder2::transport
