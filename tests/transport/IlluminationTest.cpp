/*
 * Checks an illumination by preparing frames on small scenes and comparing its photon maps, path
 * counts, random-number state, light estimates and log texts with expected results. prepareFrame
 * has to run before an estimate, because it traces the emitter paths and fills the photon maps
 * that the estimates read. The tracing tests copy the sampling control before the first frame and
 * replay the same paths one by one, so photons and control state can be compared exactly for
 * different worker counts. Estimates write into buffers owned by the caller, which also hold the
 * counters. The log tests run in a fresh process, since the log is shared by the whole process.
 */
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/EmitterPathNode.hpp"
#include "interaction/EyePathNode.hpp"
#include "interaction/Light.hpp"
#include "interaction/MediaStack.hpp"
#include "transport/EmitterPath.hpp"
#include "transport/FreshLog.hpp"
#include "transport/Illumination.hpp"
#include "transport/IlluminationBuffers.hpp"
#include "transport/LightingTestScenes.hpp"
#include "transport/Photon.hpp"
#include "transport/PhotonMap.hpp"
#include "transport/SamplingControl.hpp"
#include "transport/SamplingControlTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace lumicorder2::transport {
namespace {

using interaction::EmitterPathNode;
using interaction::EyePathNode;
using interaction::Light;
using interaction::MediaStack;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using sampling_test::state;
using test::FreshLog;
using test::LightingTestScenes;
using test::LitScene;

// Reads how far the control has advanced from the index of its first Sobol sequence. The tests
// take the difference around prepareFrame as the number of paths traced, for example `before + 16`
// for sixteen emitter paths.
std::int32_t emitterIndex(const SamplingControlEmitter& control) {
    return control.getSobol(0).getIndex();
}

/// Nodes on the room's surfaces, seen from its middle in fixed-seed random directions, with
/// the directions back toward the middle.
struct EyeNodes {
    std::vector<EyePathNode> nodes;
    // Runs parallel to `nodes`: entry i is the reverse of the ray direction that found node i, so
    // both vectors must grow together.
    std::vector<UnitVector3f> towardEye;
};

// Three independent normal draws make a vector that favours no direction, so the nodes spread
// around the viewpoint instead of crowding toward the corners of a cube.
EyeNodes eyeNodes(const LitScene& lit, int count) {
    std::mt19937 generator(20261222u);
    std::normal_distribution<float> normal;
    EyeNodes result;
    for (int i = 0; i < count; ++i) {
        const UnitVector3f direction(normal(generator), normal(generator), normal(generator));
        result.nodes.push_back(lit.nodeHitFrom({0.1f, 1.5f, -0.2f}, direction));
        result.towardEye.push_back(-direction);
    }
    return result;
}

// The buffers are the one argument that can be modified; the illumination, scene, control and
// nodes are taken as const. Threads may therefore share everything else as long as each passes its
// own buffers. The media stack is made anew for the call and starts in the scene's default medium.
Light radianceAt(const Illumination& illumination, const LitScene& lit,
                 const SamplingControl& control, const EyeNodes& eye, std::size_t i,
                 IlluminationBuffers& buffers) {
    const MediaStack media(lit.scene.getDefaultId());
    return illumination.estimateRadiance(control.getDiffuseControl(), *lit.index, 1.0f,
                                         eye.towardEye[i], media, eye.nodes[i], buffers);
}

/// Estimates at a floor point below the light, looking straight down at it.
struct FloorView {
    // The ray goes straight down, so the direction back toward the viewer is the positive y axis
    // that both estimates below pass.
    explicit FloorView(const LitScene& lit_)
        : lit(lit_),
          node(lit_.nodeHitFrom({0.3f, 1.0f, 0.2f}, UnitVector3f::yAxisNegative)),
          media(lit_.scene.getDefaultId()) {}

    // Leaves the general map out: the tests expect one gather when the direct map is in use and
    // none when emitter paths replace it.
    Light direct(const Illumination& illumination, const SamplingControl& control) {
        return illumination.estimateDirect(control.getDiffuseControl(), *lit.index, 1.0f,
                                           UnitVector3f::yAxis, media, node, buffers);
    }

    // Includes the general map as well as the direct light, and counts as one estimate in
    // `buffers` even when the result is zero.
    Light radiance(const Illumination& illumination, const SamplingControl& control) {
        return illumination.estimateRadiance(control.getDiffuseControl(), *lit.index, 1.0f,
                                             UnitVector3f::yAxis, media, node, buffers);
    }

    // Held by reference, so the lit scene must outlive the view.
    const LitScene& lit;
    const EyePathNode node;
    // Kept between calls, so its counters add up over the estimates made through this view. The
    // tests that expect a count of exactly 1 or 0 create a new view first.
    IlluminationBuffers buffers;
    const MediaStack media;
};

// A positive emitter path number makes that many direct paths and leaves the direct map without
// room. Zero or less makes no direct paths and gives the direct map the same capacity as the
// general one.
TEST(Illumination, EmitterPathNumberDecidesTheDirectPhotonMap) {
    struct Case {
        std::int32_t emitterPathNumber;
        std::int32_t photonMapSize;
        std::size_t directPaths;
        std::int32_t general;
        std::int32_t direct;
    };

    // Negative input acts as zero for both numbers: -3 paths with size 500 give no direct paths
    // and two maps of 500, and 4 paths with size -1 give two maps of capacity 0.
    const Case cases[] = {
        {0, 1000, 0, 1000, 1000}, {16, 1000, 16, 1000, 0}, {-3, 500, 0, 500, 500},
        {4, -1, 4, 0, 0},         {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The threshold 0.25 and the limit 7 are read back from the paths below. The last argument
        // has a different value, so mixing it up with the threshold would show.
        const Illumination illumination(c.emitterPathNumber, c.photonMapSize, false, 0.25f, 7,
                                        0.5f);
        ASSERT_EQ(c.directPaths, illumination.getDirectPaths().size()) << c.emitterPathNumber;
        for (const EmitterPath& path : illumination.getDirectPaths()) {
            // Limit 0 keeps just the node on the emitter; the photon path, in contrast, takes the
            // limit given to the constructor.
            EXPECT_EQ(0, path.getLengthLimit());
            EXPECT_TRUE(path.isImportance());
            EXPECT_EQ(0.25f, path.getEndThreshold());
        }
        EXPECT_EQ(c.general, illumination.getGeneralMap().getCapacity());
        EXPECT_EQ(c.direct, illumination.getDirectMap().getCapacity());
        EXPECT_EQ(0, illumination.getCausticMap().getCapacity());
        EXPECT_EQ(7, illumination.getPhotonPath().getLengthLimit());
        EXPECT_TRUE(illumination.getPhotonPath().isImportance());
        EXPECT_EQ(0.25f, illumination.getPhotonPath().getEndThreshold());
    }
}

TEST(Illumination, SixteenEmitterPathsEachCarryASixteenthOfThePower) {
    const LitScene lit(LightingTestScenes::litRoom());
    Illumination illumination(16, 1000, false, 0.0f, 4, 0.0f);
    SamplingControl control;
    // Taken before the frame, so the test depends on the number of steps and not on where a new
    // control starts.
    const std::int32_t before = emitterIndex(control.getEmitterControl0());
    illumination.prepareFrame(*lit.index, control);
    EXPECT_EQ(before + 16, emitterIndex(control.getEmitterControl0()));
    const float total = Light(lit.root().getEmittedPower()).mean();
    for (const EmitterPath& path : illumination.getDirectPaths()) {
        ASSERT_EQ(1, path.getNodeCount());
        EXPECT_TRUE(path.getPath()[0].isEmitter());
        // The tolerance is relative to the total power. For a total of 32, a path should carry 2,
        // give or take 0.000032.
        EXPECT_NEAR(total / 16.0f, path.getPath()[0].getEmittedPower().mean(), total * 1e-6f);
    }
    EXPECT_EQ(0, illumination.getDirectMap().getPhotonCount());
    EXPECT_EQ(nullptr, illumination.getDirectMap().getOctree()) << "never built";

    // Floor points see the light's bottom face: direct light there comes from the points.
    FloorView floor(lit);
    EXPECT_GT(floor.direct(illumination, control).mean(), 0.0f);
    EXPECT_EQ(0, floor.buffers.getPhotonMapBuffers().getGatherCount()) << "the direct map is empty";
}

TEST(Illumination, WithoutEmitterPathsTheDirectPhotonMapCarriesTheDirectLight) {
    const LitScene lit(LightingTestScenes::litRoom());
    Illumination illumination(0, 1000, false, 0.0f, 4, 0.0f);
    SamplingControl control;
    const std::int32_t before = emitterIndex(control.getEmitterControl0());
    illumination.prepareFrame(*lit.index, control);
    EXPECT_EQ(before + 1000, emitterIndex(control.getEmitterControl0()));
    const PhotonMap& map = illumination.getDirectMap();
    // In a closed room every path reaches a surface, so every path leaves its photon.
    ASSERT_EQ(1000, map.getPhotonCount());
    ASSERT_NE(nullptr, map.getOctree());
    // Each photon carries all the emitted power divided by the paths traced, so together they
    // carry the emitted power (1 % for the 8-bit mantissas, packed twice).
    double sum = 0.0;
    // Summed in double precision, so that a thousand additions add no noticeable rounding error to
    // that of the packed powers.
    for (const Photon& photon : map.getPhotons()) {
        sum += photon.getPower().mean();
    }
    const double total = Light(lit.root().getEmittedPower()).mean();
    EXPECT_NEAR(total, sum, total * 0.01);

    FloorView floor(lit);
    EXPECT_GT(floor.direct(illumination, control).mean(), 0.0f);
    EXPECT_EQ(1, floor.buffers.getPhotonMapBuffers().getGatherCount());
}

/// An illumination with its sampling control, and the twin that replays its emitter paths in
/// sequence: a copy of the control and a path of the length limit of the paths replayed.
struct TwinTracing {
    // The replay path gets the importance flag and the zero end threshold that the illumination's
    // own paths have; otherwise the two could end at different nodes. The worker count is set
    // here, before a frame is prepared.
    TwinTracing(std::int32_t emitterPathNumber, std::int32_t capacity, std::int32_t lengthLimit,
                std::int32_t replayedLengthLimit, int workers)
        : illumination(emitterPathNumber, capacity, false, 0.0f, lengthLimit, 0.0f),
          replay(control),
          path(replayedLengthLimit, true, 0.0f) {
        illumination.setWorkerCount(workers);
    }

    Illumination illumination;
    // Must stay declared before `replay`: members are initialized in declaration order, and
    // `replay` is copied from this one while it is still at its starting state.
    SamplingControl control;
    SamplingControl replay;
    EmitterPath path;
    // Working storage handed to each trace call; the tests never read it.
    std::vector<float> scratch;
};

/// Expects the map to hold the photons (position, power) in order, each with its power
/// scaled by one over `paths` as the map packs it.
void expectPhotons(const PhotonMap& map, const std::vector<std::pair<Vector3f, Light>>& expected,
                   std::int32_t paths) {
    // The loop indexes both lists with the same k, so a size mismatch has to stop here. The
    // assertion leaves this helper only; the calling test goes on with its remaining checks.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(map.getPhotonCount()));
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(expected[k].first, map.getPhotons()[k].getPosition()) << k;
        Photon scaled;
        // Packing rounds, so the order matters: pack the full power, unpack it, scale it, then
        // pack again. Scaling the original light and packing once could give different bits, and
        // the comparison below is exact. `paths` may be 0 only when no photons are expected, since
        // the division happens inside this loop.
        scaled.setPower(expected[k].second);
        scaled.setPower(scaled.getPower() * (1.0f / static_cast<float>(paths)));
        EXPECT_EQ(scaled.getPackedPower(), map.getPhotons()[k].getPackedPower()) << k;
    }
}

TEST(Illumination, DirectMapTakesTheFirstHitOfEachPathWhateverTheWorkers) {
    // A twin traces the direct map's paths in sequence with the same numbers, in a closed room
    // (every path leaves a photon) and over an open floor (some leave the scene), for maps
    // filled in one run of paths and in several.
    for (const bool isClosed : {true, false}) {
        const LitScene lit(isClosed ? LightingTestScenes::litRoom()
                                    : LightingTestScenes::litFloor());
        for (const int workers : {1, 4}) {
            for (const std::int32_t capacity : {5, 300, 9000}) {
                SCOPED_TRACE(testing::Message() << isClosed << " " << workers << " " << capacity);
                // No emitter paths, so the direct map is in use. The replay limit is 1 because
                // this map needs nothing beyond the first hit, whereas the photon paths of the
                // illumination may go up to 4.
                TwinTracing twin(0, capacity, 4, 1, workers);
                // The second frame shows that tracing resumes where the first one stopped, as
                // neither control is reset in between.
                for (int frame = 0; frame < 2; ++frame) {
                    twin.illumination.prepareFrame(*lit.index, twin.control);
                    std::vector<std::pair<Vector3f, Light>> expected;
                    std::int32_t traced = 0;
                    // A path adds at most one photon, so the limit on traced paths is what ends
                    // the loop. Paths that leave the scene are not replaced: with capacity 5 and
                    // two escaping paths, the map ends with 3 photons.
                    while (traced < capacity &&
                           static_cast<std::int32_t>(expected.size()) < capacity) {
                        twin.path.trace(*lit.index, twin.replay.getEmitterControl0(), 1.0f,
                                        twin.scratch);
                        // A path with one node has left the scene without a hit. It stores nothing
                        // but still counts as traced and still advances the control.
                        if (twin.path.getNodeCount() >= 2) {
                            const EmitterPathNode& hit = twin.path.getPath()[1];
                            expected.emplace_back(hit.getPosition(), hit.getIncoming().getLight());
                        }
                        twin.replay.advanceEmitterControl0();
                        ++traced;
                    }
                    // Scaled by the paths traced, not by the photons stored: 3 photons from 5
                    // paths carry a fifth of their path's power each, so light that escapes is not
                    // spread over the others.
                    expectPhotons(twin.illumination.getDirectMap(), expected, traced);
                    // Also requires the open floor to lose at least one path in each frame, even
                    // at capacity 5; otherwise that case would test nothing beyond the closed
                    // room.
                    EXPECT_EQ(isClosed, static_cast<std::int32_t>(expected.size()) == capacity);
                    EXPECT_EQ(state(twin.replay.getEmitterControl0()),
                              state(twin.control.getEmitterControl0()))
                        << "frame " << frame;
                }
            }
        }
    }
}

TEST(Illumination, GeneralMapTakesWholePathsFromTheirSecondHit) {
    // A twin of the photon tracing replays the photon paths in sequence with the same numbers:
    // photons come from the nodes after the first hit, scaled by one over the paths stored, and
    // the first path that does not fit whole ends the tracing and starts the next frame. The
    // photons, the counts and the emitter control's whole state come out the same whatever the
    // number of workers that trace the paths. In the white room paths are long enough to fill
    // the small maps and to reach the nodes numbered by the later-node generator; the grey
    // room's large map is filled in several runs, each traced while the one before is taken.
    struct Case {
        bool isWhite;
        std::int32_t capacity;
    };

    constexpr Case cases[] = {{true, 1},  {true, 3},   {true, 7},    {true, 12},
                              {true, 40}, {true, 200}, {true, 1500}, {false, 30000}};
    const LitScene white(LightingTestScenes::litRoom(true));
    const LitScene grey(LightingTestScenes::litRoom(false));
    bool isEndedByAFullMap = false;
    bool isPastTheSequences = false;
    for (const int workers : {1, 4}) {
        for (const auto& [isWhite, capacity] : cases) {
            SCOPED_TRACE(testing::Message() << workers << " workers, capacity " << capacity);
            const LitScene& lit = isWhite ? white : grey;
            // Two emitter paths keep the direct map empty and draw from emitter control 0, which
            // leaves control 1 to the photon paths replayed here. Both length limits are 6, so the
            // replay reaches the same nodes.
            TwinTracing twin(2, capacity, 6, 6, workers);
            std::int64_t totalPaths = 0;
            std::int64_t totalNodes = 0;
            for (int frame = 0; frame < 3; ++frame) {
                twin.illumination.prepareFrame(*lit.index, twin.control);
                std::vector<std::pair<Vector3f, Light>> expected;
                std::int32_t paths = 0;
                // The capacity also limits the number of paths, because paths that end at their
                // first hit store nothing and would never fill the map.
                for (std::int32_t i = 0; i < capacity; ++i) {
                    twin.path.trace(*lit.index, twin.replay.getEmitterControl1(), 1.0f,
                                    twin.scratch);
                    const std::int32_t count = twin.path.getNodeCount();
                    isPastTheSequences = isPastTheSequences || count > 3;
                    // Room is needed for the whole node count, although the first two nodes are
                    // not stored. With capacity 7 and 4 photons held, a path of 4 nodes ends the
                    // frame, even though it would add just 2. The break comes before the advance,
                    // so the same path is traced again next frame. At capacity 1 a path that hits
                    // a surface never fits, and the map stays empty.
                    if (capacity - static_cast<std::int32_t>(expected.size()) < count) {
                        isEndedByAFullMap = isEndedByAFullMap || !expected.empty();
                        break;
                    }
                    // Node 0 lies on the emitter and node 1 is the first hit, whose light the
                    // direct estimate covers; storing it here would count it twice. A path of 5
                    // nodes yields photons from nodes 2, 3 and 4.
                    for (std::int32_t j = 2; j < count; ++j) {
                        const EmitterPathNode& node =
                            twin.path.getPath()[static_cast<std::size_t>(j)];
                        expected.emplace_back(node.getPosition(), node.getIncoming().getLight());
                    }
                    twin.replay.advanceEmitterControl1();
                    ++paths;
                }
                expectPhotons(twin.illumination.getGeneralMap(), expected, paths);
                // The illumination's totals run on across frames, so these sums are kept outside
                // the frame loop, while the photons are expected anew for each frame.
                totalPaths += paths;
                totalNodes += static_cast<std::int64_t>(expected.size());
                EXPECT_EQ(totalPaths, twin.illumination.getTotalGeneralPathCount());
                EXPECT_EQ(totalNodes, twin.illumination.getTotalGeneralNodeCount());
                // The path that did not fit keeps its numbers, later-node ones included, for
                // the next frame.
                EXPECT_EQ(state(twin.replay.getEmitterControl1()),
                          state(twin.control.getEmitterControl1()))
                    << "frame " << frame;
                // The caustic map has no room for any path with a node.
                EXPECT_EQ(0, twin.illumination.getTotalCausticPathCount());
                EXPECT_EQ(0, twin.illumination.getTotalCausticNodeCount());
            }
        }
    }
    // Guards against a test that passes without reaching the interesting cases: at least one frame
    // must have stopped with photons already stored, and at least one path must have gone beyond
    // three nodes.
    EXPECT_TRUE(isEndedByAFullMap);
    EXPECT_TRUE(isPastTheSequences);
}

TEST(Illumination, LengthLimitOneLeavesTheGeneralMapEmpty) {
    const LitScene lit(LightingTestScenes::litRoom());
    // With limit 1 a path ends at its first hit, and general photons start one node later. As the
    // map never fills, the capacity of 100 ends each frame, which makes 200 paths over two frames.
    Illumination illumination(2, 100, false, 0.0f, 1, 0.0f);
    SamplingControl control;
    for (int frame = 0; frame < 2; ++frame) {
        illumination.prepareFrame(*lit.index, control);
        EXPECT_EQ(0, illumination.getGeneralMap().getPhotonCount());
    }
    // Paths of at most two nodes always fit, and none stores a photon.
    EXPECT_EQ(200, illumination.getTotalGeneralPathCount());
    EXPECT_EQ(0, illumination.getTotalGeneralNodeCount());
}

TEST(Illumination, PhotonMapSizeZeroTracesNoPhotons) {
    const LitScene lit(LightingTestScenes::litRoom());
    Illumination illumination(3, 0, false, 0.0f, 5, 0.0f);
    SamplingControl control;
    const std::int32_t before = emitterIndex(control.getEmitterControl1());
    illumination.prepareFrame(*lit.index, control);
    // An unchanged index shows that no path was even started, which an empty map alone would not
    // prove.
    EXPECT_EQ(before, emitterIndex(control.getEmitterControl1()));
    EXPECT_EQ(0, illumination.getTotalGeneralPathCount());
    EXPECT_EQ(0, illumination.getTotalCausticPathCount());
    EXPECT_EQ(nullptr, illumination.getGeneralMap().getOctree());
}

TEST(Illumination, SceneWithoutEmittersGivesNoLight) {
    const LitScene lit(LightingTestScenes::litFloor(false, false));
    for (const std::int32_t emitterPathNumber : {0, 4}) {
        Illumination illumination(emitterPathNumber, 200, false, 0.0f, 5, 0.0f);
        SamplingControl control;
        illumination.prepareFrame(*lit.index, control);
        EXPECT_EQ(0, illumination.getGeneralMap().getPhotonCount());
        EXPECT_EQ(0, illumination.getDirectMap().getPhotonCount());
        FloorView floor(lit);
        EXPECT_TRUE(floor.radiance(illumination, control).isZero());
        // A query is counted even when there is nothing to gather and the result is zero.
        EXPECT_EQ(1, floor.buffers.getEstimateCount());
    }
}

TEST(Illumination, ConcurrentEstimatesEqualSequentialOnes) {
    const LitScene lit(LightingTestScenes::litRoom());
    const EyeNodes eye = eyeNodes(lit, 240);
    for (const std::int32_t emitterPathNumber : {0, 8}) {
        Illumination illumination(emitterPathNumber, 3000, false, 0.0f, 6, 0.0f);
        SamplingControl control;
        illumination.prepareFrame(*lit.index, control);

        std::vector<Light> sequential(eye.nodes.size());
        IlluminationBuffers buffers;
        for (std::size_t i = 0; i < eye.nodes.size(); ++i) {
            sequential[i] = radianceAt(illumination, lit, control, eye, i, buffers);
        }
        constexpr std::size_t threadCount = 4;
        std::vector<Light> concurrent(eye.nodes.size());
        // One set of buffers per thread, since estimates write to their buffers. The results need
        // no lock: thread t writes elements t, t + 4, t + 8 and so on, 60 of the 240, and no two
        // threads share one.
        std::vector<IlluminationBuffers> workerBuffers(threadCount);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < threadCount; ++t) {
            // `t` is captured by value because the loop changes it while the thread is running;
            // the rest is captured by reference and outlives the threads, which are joined below.
            threads.emplace_back([&, t] {
                for (std::size_t i = t; i < eye.nodes.size(); i += threadCount) {
                    concurrent[i] =
                        radianceAt(illumination, lit, control, eye, i, workerBuffers[t]);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        int lit_ = 0;
        for (std::size_t i = 0; i < eye.nodes.size(); ++i) {
            // Bit for bit.
            EXPECT_EQ(sequential[i], concurrent[i]) << emitterPathNumber << " " << i;
            lit_ += sequential[i].mean() > 0.0f ? 1 : 0;
        }
        // Equal results would mean little if they were all zero, so more than 100 of the 240 nodes
        // must receive light.
        EXPECT_GT(lit_, 100) << emitterPathNumber;

        for (IlluminationBuffers& worker : workerBuffers) {
            // Moves the worker's counts into the illumination and resets them. The buffers of the
            // sequential pass are never collected, so the totals below stand for 240 queries and
            // not 480: 480 gathers with the direct map in use, 240 without.
            illumination.collectCounts(worker);
            EXPECT_EQ(0, worker.getEstimateCount());
            EXPECT_EQ(0, worker.getPhotonMapBuffers().getGatherCount());
        }
        const auto queries = static_cast<std::int64_t>(eye.nodes.size());
        EXPECT_EQ(queries, illumination.getEstimateCount());
        // Every query gathers from the general map, and from the direct map when it is used.
        EXPECT_EQ(queries * (emitterPathNumber == 0 ? 2 : 1), illumination.getGatherCount());
    }
}

TEST(Illumination, EstimatesAfterTheFirstReuseTheWorkersStorage) {
    const LitScene lit(LightingTestScenes::litRoom());
    const EyeNodes eye = eyeNodes(lit, 200);
    for (const std::int32_t emitterPathNumber : {0, 8}) {
        Illumination illumination(emitterPathNumber, 2000, false, 0.0f, 6, 0.0f);
        SamplingControl control;
        illumination.prepareFrame(*lit.index, control);
        IlluminationBuffers buffers;
        // This first estimate lets the buffers allocate their storage; the addresses recorded
        // below are meaningful only after it.
        radianceAt(illumination, lit, control, eye, 0, buffers);
        const PhotonMapBuffers& photonBuffers = buffers.getPhotonMapBuffers();
        const auto* streams = photonBuffers.getStreams().data();
        const auto* candidates = photonBuffers.getCandidates().data();
        const auto* direct = buffers.getDirectStreams().data();
        const std::size_t directCapacity = buffers.getDirectStreams().capacity();
        // Fresh maps and new sampling numbers in each round make the later estimates differ from
        // the first, so storage sized for one particular query would have to grow and change its
        // address.
        for (int frame = 0; frame < 2; ++frame) {
            illumination.prepareFrame(*lit.index, control);
            control.advanceFrame();
            for (std::size_t i = 0; i < eye.nodes.size(); ++i) {
                radianceAt(illumination, lit, control, eye, i, buffers);
            }
        }
        EXPECT_EQ(streams, photonBuffers.getStreams().data());
        EXPECT_EQ(candidates, photonBuffers.getCandidates().data());
        EXPECT_EQ(direct, buffers.getDirectStreams().data());
        EXPECT_EQ(directCapacity, buffers.getDirectStreams().capacity());
    }
}

/// One expected log text, whole or as the start of the text.
struct Expected {
    std::string text;
    // Set for texts whose end the test cannot predict, such as the octree's byte size.
    bool isStart = false;
};

/// The texts logged since `first` against the expected ones; empty when they agree.
std::string compareLog(std::size_t first, const std::vector<Expected>& expected) {
    // `first` must be a text count taken earlier in the same process. The log only grows, so that
    // many entries exist and can be dropped from the front.
    std::vector<std::string> texts = FreshLog::getTexts();
    texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(first));
    bool isSame = texts.size() == expected.size();
    // The sizes are compared before the loop, and `isSame` guards each step, so `expected[i]` is
    // never read past its end.
    for (std::size_t i = 0; isSame && i < texts.size(); ++i) {
        isSame = expected[i].isStart
                     ? texts[i].compare(0, expected[i].text.size(), expected[i].text) == 0
                     : texts[i] == expected[i].text;
    }
    if (isSame) {
        return std::string();
    }
    std::string description = "expected:\n";
    for (const Expected& e : expected) {
        description += "[" + e.text + (e.isStart ? "…" : "") + "]\n";
    }
    return description + "logged:\n" + FreshLog::describe(texts);
}

std::string mapConstructed(std::int32_t capacity) {
    return "PhotonMap -  constructed,  photons size: 0  photons capacity: " +
           std::to_string(capacity);
}

// Stops just before the octree's byte size, so it has to be used with `isStart` set. An empty map
// gives elementcount=0 and bytesize=0.
std::string mapInfo(std::int32_t photonCount) {
    return "PhotonMap -  photons info: elementcount=" + std::to_string(photonCount) +
           " bytesize=" + std::to_string(photonCount * static_cast<std::int32_t>(sizeof(Photon))) +
           "  octree info: byteSize=";
}

/// Expects, in a fresh process, that an illumination of the lit room logs `expected(illumination)`
/// while it is made and prepares its first frame.
void expectFirstFrameLog(
    std::int32_t emitterPathNumber, std::int32_t photonMapSize, bool isLogging,
    const std::function<std::vector<Expected>(const Illumination&)>& expected) {
    FreshLog::expect([&] {
        const LitScene lit(LightingTestScenes::litRoom());
        // Counted after the scene is made and before the illumination, so texts from building the
        // scene are left out while those of the constructor are included.
        const std::size_t first = FreshLog::getTexts().size();
        Illumination illumination(emitterPathNumber, photonMapSize, isLogging, 0.0f, 5, 0.0f);
        SamplingControl control;
        illumination.prepareFrame(*lit.index, control);
        // `expected` is called after the frame because it reads photon and path counts from the
        // illumination. The returned text is empty on success, as the fresh process requires.
        return compareLog(first, expected(illumination));
    });
}

TEST(Illumination, LogsWithoutEmitterPaths) {
    // The order of the list is part of the test: the general, direct and caustic maps report
    // first, then the illumination, then each tracing step followed by the maps it built, and the
    // totals last.
    expectFirstFrameLog(0, 1000, true, [](const Illumination& illumination) {
        const std::string totals =
            "Illumination -  totalGeneralPathCount: " +
            std::to_string(illumination.getTotalGeneralPathCount()) +
            "  totalGeneralNodeCount: " + std::to_string(illumination.getTotalGeneralNodeCount());
        const std::string caustic = "Illumination -  totalCausticPathCount: " +
                                    std::to_string(illumination.getTotalCausticPathCount()) +
                                    "  totalCausticNodeCount: 0";
        return std::vector<Expected>{
            {mapConstructed(1000)},
            {mapConstructed(1000)},
            {mapConstructed(0)},
            {"Illumination -  constructed,  emitter paths: 0  general photon map size: 1000  "
             "direct photon map size: 1000  caustic photon map size: 0"},
            {"Illumination -  tracing for direct illumination"},
            {mapInfo(illumination.getDirectMap().getPhotonCount()), true},
            {"Illumination -  tracing for photon maps"},
            {mapInfo(illumination.getGeneralMap().getPhotonCount()), true},
            {mapInfo(0), true},
            {totals},
            {caustic}};
    });
}

TEST(Illumination, LogsWithSixteenEmitterPaths) {
    // The direct photon map is never built, so it writes no info line.
    expectFirstFrameLog(16, 1000, true, [](const Illumination& illumination) {
        // The totals are matched by their start only; the test without emitter paths compares them
        // in full.
        return std::vector<Expected>{
            {mapConstructed(1000)},
            {mapConstructed(0)},
            {mapConstructed(0)},
            {"Illumination -  constructed,  emitter paths: 16  general photon map size: 1000  "
             "direct photon map size: 0  caustic photon map size: 0"},
            {"Illumination -  tracing for direct illumination"},
            {"Illumination -  tracing for photon maps"},
            {mapInfo(illumination.getGeneralMap().getPhotonCount()), true},
            {mapInfo(0), true},
            {"Illumination -  totalGeneralPathCount: ", true},
            {"Illumination -  totalCausticPathCount: ", true}};
    });
}

TEST(Illumination, LogsNoPhotonTracingWithPhotonMapSizeZero) {
    // The emitter paths are still traced, so the direct illumination line remains. Without photons
    // to trace, neither map info nor totals follow it.
    expectFirstFrameLog(4, 0, true, [](const Illumination&) {
        return std::vector<Expected>{
            {mapConstructed(0)},
            {mapConstructed(0)},
            {mapConstructed(0)},
            {"Illumination -  constructed,  emitter paths: 4  general photon map size: 0  "
             "direct photon map size: 0  caustic photon map size: 0"},
            {"Illumination -  tracing for direct illumination"}};
    });
}

TEST(Illumination, MapsLogWhateverTheIlluminationSays) {
    // Turning logging off silences the illumination's own lines only. The three maps still report
    // their construction, and the general and caustic maps their contents; the direct map is not
    // built with 2 emitter paths.
    expectFirstFrameLog(2, 50, false, [](const Illumination& illumination) {
        return std::vector<Expected>{{mapConstructed(50)},
                                     {mapConstructed(0)},
                                     {mapConstructed(0)},
                                     {mapInfo(illumination.getGeneralMap().getPhotonCount()), true},
                                     {mapInfo(0), true}};
    });
}

}  // namespace
}  // namespace lumicorder2::transport
