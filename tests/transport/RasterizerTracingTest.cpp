/*
 * Traces whole frames of a floor-and-ceiling scene and checks what lands in the image, the
 * accumulation and the tracer's path totals. A Fixture owns the scene, its index, the lighting and
 * the accumulation; a test adds a Projection and a RasterizerTracing and calls trace once per
 * frame. Looking level makes each ray miss and looking down makes each one hit, so sample and path
 * counts are known in advance and must not depend on the number of workers. Other tests stop a
 * frame, hold it at a gate, or check settings and log lines.
 */
#include "graphics/CieXyz.hpp"
#include "graphics/Vector3f.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "modelling/Scene.hpp"
#include "support/AllocationCount.hpp"
#include "transport/EyePathTestScenes.hpp"
#include "transport/FreshLog.hpp"
#include "transport/Illumination.hpp"
#include "transport/Projection.hpp"
#include "transport/RasterizerTracing.hpp"
#include "transport/SamplingControl.hpp"
#include "transport/SpacetimeIndex.hpp"
#include "utility/SuspensionGate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace lumicorder2::transport {
namespace {

using korvane::graphics::Vector3f;
using test::EyePathTestScenes;
using test::FreshLog;

/// A matte floor under a matte ceiling, an illumination without emitters or photons, and an
/// accumulation attached to an image of the given size.
struct Fixture {
    // The scene is filled inside the initialiser of index, so it must exist by then: members are
    // constructed in the order of their declaration, which is why scene has to stand before index.
    Fixture(int width, int height)
        : index(readScene(scene)), illumination(0, 0, false, 0.0f, 0, 0.0f), image(width, height) {
        accumulation.setImage(&image);
    }

    // Static, since it runs while the fixture is still being constructed; it returns its argument
    // so that the call can stand in the initialiser.
    static modelling::Scene& readScene(modelling::Scene& scene) {
        test::LightingTestScenes::read(scene,
                                       EyePathTestScenes::floorUnderCeiling(false, Vector3f()));
        return scene;
    }

    /// A pinhole at (0, 1, 0) looking along the direction.
    static Projection lookingAlong(const Vector3f& look) {
        Projection projection;
        // A look direction with a y component takes z as up, because y would be parallel to
        // straight down.
        const Vector3f up = look.getY() != 0.0f ? Vector3f(0.0f, 0.0f, 1.0f) : Vector3f(0, 1, 0);
        projection.set(Vector3f(0.0f, 1.0f, 0.0f), look, up, 0.285f, 0.5f, 0.0f, 4.0f);
        return projection;
    }

    bool trace(RasterizerTracing& tracer, const FrameControl& control = {}) {
        return tracer.traceFrame(sampling, index, illumination, accumulation, control);
    }

    modelling::Scene scene;
    SpacetimeIndex index;
    SamplingControl sampling;
    Illumination illumination;
    imaging::ImageCieXyz image;
    imaging::ImageAccumulation accumulation;
};

// Level between the floor and the ceiling every ray misses; straight down every ray hits the
// floor.
const Vector3f along(1.0f, 0.0f, 0.0f);
const Vector3f down(0.0f, -1.0f, 0.0f);

TEST(RasterizerTracing, MissedPixelsGetZeroSamplesWithAlphaZero) {
    Fixture fixture(4, 3);
    const Projection projection = Fixture::lookingAlong(along);
    // In order: the projection, image width and height, path length limit 16, end threshold 0, no
    // logging, one worker.
    RasterizerTracing tracer(projection, 4, 3, 16, 0.0f, false, 1);
    EXPECT_TRUE(fixture.trace(tracer));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(korvane::graphics::CieXyz(), fixture.image.get(x, y)) << x << ", " << y;
            EXPECT_EQ(0, fixture.image.getAlpha(x, y));
            EXPECT_EQ(1.0f, fixture.accumulation.getStats(x, y).count);
        }
    }
    // Every missed pixel is one path of length 0.
    EXPECT_EQ(12, tracer.getTotalEyePathCount());
    EXPECT_EQ(0, tracer.getTotalEyePathLengthCount());
    EXPECT_EQ(12, fixture.accumulation.getSamplesCount());
}

TEST(RasterizerTracing, HitPixelsGetOpaqueSamplesAndCountTheirSurfaces) {
    for (const int workers : {1, 3}) {
        Fixture fixture(5, 4);
        const Projection projection = Fixture::lookingAlong(down);
        RasterizerTracing tracer(projection, 5, 4, 16, 0.0f, false, workers);
        EXPECT_TRUE(fixture.trace(tracer));
        // The second frame adds to the first: 2 × 20 pixels make 40 paths, each of length 1.
        EXPECT_TRUE(fixture.trace(tracer));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(-1, fixture.image.getAlpha(x, y)) << "255 as a signed byte";
                EXPECT_EQ(2.0f, fixture.accumulation.getStats(x, y).count);
            }
        }
        // Each path ends at its first (diffuse) surface; the totals run on over frames.
        EXPECT_EQ(40, tracer.getTotalEyePathCount()) << workers;
        EXPECT_EQ(40, tracer.getTotalEyePathLengthCount()) << workers;
    }
}

TEST(RasterizerTracing, WideRowsAreTracedInSpansAndLaterFramesAllocateNothing) {
    // 150 pixels a row: two whole spans and a short one, each handed out on its own.
    constexpr int width = 150;
    constexpr int height = 3;
    for (const int workers : {1, 4}) {
        Fixture fixture(width, height);
        const Projection projection = Fixture::lookingAlong(down);
        RasterizerTracing tracer(projection, width, height, 16, 0.0f, false, workers);
        EXPECT_TRUE(fixture.trace(tracer));
        // Taken after the first frame, which may still allocate; the two frames that follow are
        // expected to manage with what it set up.
        const std::int64_t before = lumicorder2::test::allocationCount();
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_TRUE(fixture.trace(tracer));
            int spans = 0;
            for (const std::int32_t count : tracer.getLastFrameTimes().spanCounts) {
                spans += count;
            }
            // 9 after each frame, three spans for each of three rows: these counts cover the last
            // frame, while the path totals below run on.
            EXPECT_EQ(3 * height, spans) << workers;
        }
        if (lumicorder2::test::isAllocationCounted()) {
            // A pool thread's first entry into the loop may set the thread up, once per thread;
            // the spans and their paths allocate nothing.
            EXPECT_LE(lumicorder2::test::allocationCount() - before, workers - 1) << workers;
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                EXPECT_EQ(3.0f, fixture.accumulation.getStats(x, y).count) << x << ", " << y;
            }
        }
        EXPECT_EQ(3 * width * height, tracer.getTotalEyePathCount()) << workers;
    }
}

TEST(RasterizerTracing, PixelsTheImageNoLongerWantsAreSkipped) {
    Fixture fixture(2, 2);
    const Projection projection = Fixture::lookingAlong(along);
    RasterizerTracing tracer(projection, 2, 2, 16, 0.0f, false, 1);
    // Each round traces, analyses and moves the sampling on, until the accumulation is complete;
    // here that comes at 200 samples in each of the four pixels.
    while (!fixture.accumulation.isComplete()) {
        fixture.trace(tracer);
        fixture.accumulation.analyse();
        fixture.sampling.advanceFrame();
    }
    const int pathCount = tracer.getTotalEyePathCount();
    const int samplesCount = fixture.accumulation.getSamplesCount();
    EXPECT_EQ(4 * 200, pathCount);
    EXPECT_TRUE(fixture.trace(tracer));
    EXPECT_EQ(pathCount, tracer.getTotalEyePathCount());
    EXPECT_EQ(samplesCount, fixture.accumulation.getSamplesCount());
    EXPECT_EQ(200.0f, fixture.accumulation.getStats(1, 1).count);
}

TEST(RasterizerTracing, StopRequestEndsTheFrameAtARow) {
    struct Case {
        int workers;
        int rowsBeforeStop;
    };

    constexpr Case cases[] = {{1, 0}, {1, 2}, {4, 0}, {4, 3}, {4, 5}};
    for (const Case& c : cases) {
        Fixture fixture(6, 5);
        const Projection projection = Fixture::lookingAlong(down);
        RasterizerTracing tracer(projection, 6, 5, 16, 0.0f, false, c.workers);
        std::atomic<int> asked{0};
        FrameControl control;
        // fetch_add gives the count before the call, so with rowsBeforeStop 2 the answers are no,
        // no, then yes. The question is put once for each row, so each no lets one row through.
        // The counter is atomic because several workers may ask at once.
        control.isStopRequested = [&] { return asked.fetch_add(1) >= c.rowsBeforeStop; };
        const bool isWhole = fixture.trace(tracer, control);
        // Only the case {4, 5} finishes: its five refusals cover the five rows.
        EXPECT_EQ(c.rowsBeforeStop >= 5, isWhole) << c.workers << " " << c.rowsBeforeStop;
        // Whole rows are traced before the stop and none after it.
        EXPECT_EQ(6 * c.rowsBeforeStop, fixture.accumulation.getSamplesCount()) << c.workers;
        EXPECT_EQ(6 * c.rowsBeforeStop, tracer.getTotalEyePathCount()) << c.workers;
        int tracedRows = 0;
        for (int y = 0; y < 5; ++y) {
            int traced = 0;
            for (int x = 0; x < 6; ++x) {
                // Which rows got through may depend on the workers' timing, so the test counts
                // full rows and does not name them.
                traced += static_cast<int>(fixture.accumulation.getStats(x, y).count);
            }
            EXPECT_TRUE(traced == 0 || traced == 6) << "row " << y;
            tracedRows += traced / 6;
        }
        EXPECT_EQ(c.rowsBeforeStop, tracedRows) << c.workers;
    }
}

TEST(RasterizerTracing, RowsWaitAtTheSuspensionGate) {
    Fixture fixture(6, 5);
    const Projection projection = Fixture::lookingAlong(down);
    RasterizerTracing tracer(projection, 6, 5, 16, 0.0f, false, 4);
    korvane::utility::SuspensionGate gate;
    // Suspended before the thread starts, so no row can slip through first.
    gate.suspend();
    FrameControl control;
    control.gate = &gate;
    std::thread render([&] { fixture.trace(tracer, control); });
    // Waits until a thread has arrived at the gate; without this the check below could pass merely
    // because tracing had not begun.
    while (gate.getWaitingCount() == 0) {
        std::this_thread::yield();
    }
    // Held at the gate before touching anything.
    EXPECT_EQ(0, fixture.accumulation.getSamplesCount());
    // Must come before join, which would otherwise wait for a thread held at the gate.
    gate.resume();
    render.join();
    EXPECT_EQ(30, fixture.accumulation.getSamplesCount());
    EXPECT_EQ(0, gate.getWaitingCount());
}

TEST(RasterizerTracing, WorkerCountFollowsTheSetting) {
    const Projection projection;
    RasterizerTracing tracer(projection, 4, 3, 16, 0.0f, false, 3);
    EXPECT_EQ(3, tracer.getWorkerCount());
    tracer.setWorkerCount(1);
    EXPECT_EQ(1, tracer.getWorkerCount());
    // Zero and negative settings let the tracer choose. The number may differ between machines, so
    // the test only asks for at least 1 and for both settings to agree.
    tracer.setWorkerCount(0);
    const int perCore = tracer.getWorkerCount();
    EXPECT_GE(perCore, 1);
    tracer.setWorkerCount(-2);
    EXPECT_EQ(perCore, tracer.getWorkerCount());
}

TEST(RasterizerTracing, CameraAndEyePathTakeTheSettings) {
    Projection projection;
    // Settings out of range are brought to the nearest accepted value: width 0 to 1, length limit
    // −4 to 1, threshold 1.5 to 1.
    RasterizerTracing tracer(projection, 0, 7, -4, 1.5f, true, 1);
    // The same object, not a copy, so the Projection has to outlive the tracer.
    EXPECT_EQ(&projection, &tracer.getCamera().getProjection());
    EXPECT_EQ(1, tracer.getCamera().getImageWidth());
    EXPECT_EQ(7, tracer.getCamera().getImageHeight());
    EXPECT_EQ(1, tracer.getEyePath().getLengthLimit());
    EXPECT_EQ(1.0f, tracer.getEyePath().getEndThreshold());
    EXPECT_TRUE(tracer.isLogging());
    EXPECT_EQ(0, tracer.getTotalEyePathCount());
    EXPECT_EQ(0, tracer.getTotalEyePathLengthCount());
}

TEST(RasterizerTracing, LogsTheTotalsAfterEachFrameOnlyWhenLogging) {
    FreshLog::expect([] {
        const std::string start = "RasterizerTracing -  ";
        Fixture fixture(3, 2);
        const Projection projection = Fixture::lookingAlong(down);
        RasterizerTracing quiet(projection, 3, 2, 16, 0.0f, false, 1);
        fixture.trace(quiet);
        // Checked before the logging tracer writes its lines, among which a stray one from the
        // quiet tracer would be harder to tell.
        if (FreshLog::countStarting(FreshLog::getTexts(), start) != 0) {
            return "logged while not logging:\n" + FreshLog::describe(FreshLog::getTexts());
        }
        RasterizerTracing logging(projection, 3, 2, 16, 0.0f, true, 2);
        fixture.trace(logging);
        fixture.trace(logging);
        const auto texts = FreshLog::getTexts();
        // 3 × 2 pixels give 6 paths in the first frame and 12 in total after the second. Exactly
        // two lines rules out one line per worker.
        if (FreshLog::count(texts, start + "totalEyePathCount: 6  totalEyePathLengthCount: 6") !=
                1 ||
            FreshLog::count(texts, start + "totalEyePathCount: 12  totalEyePathLengthCount: 12") !=
                1 ||
            FreshLog::countStarting(texts, start) != 2) {
            return "unexpected log:\n" + FreshLog::describe(texts);
        }
        return std::string();
    });
}

}  // namespace
}  // namespace lumicorder2::transport
