/*
 * Traces light paths from emitters through small lit scenes and checks their nodes, the light they
 * carry and the streams they send to an eye node. Most tests trace with the current numbers of an
 * emitter control, inspect the path and then advance the control; without that step the next round
 * would repeat the same path. Emission on its own is tested through emit with an artificial
 * emitter, and pausing through a source of node numbers that runs out. A path object is refilled
 * by each trace, so its nodes are read before the next one.
 */
#include "graphics/CieXyz.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/EmitterPathNode.hpp"
#include "interaction/EyePathNode.hpp"
#include "interaction/Light.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"
#include "transport/EmitterPath.hpp"
#include "transport/LightingTestScenes.hpp"
#include "transport/SamplingControl.hpp"
#include "transport/SamplingControlEmitter.hpp"
#include "transport/SamplingControlPath.hpp"
#include "transport/SpacetimeIndex.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumicorder2::transport {
namespace {

using interaction::EmitterPathNode;
using interaction::EyePathNode;
using interaction::Light;
using interaction::LightStream;
using korvane::graphics::CieXyz;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using modelling::Intersection;
using modelling::ObjectRenderableId;
using modelling::Ray;
using test::LightingTestScenes;
using test::LitScene;

/// An object that offers one emitting point with chosen qualities, so that the emission's
/// scaling and direction can be checked against known numbers.
class OnePointEmitter : public modelling::ObjectRenderable {
public:
    // The total power goes to the base class and the point's emission stays here. They are given
    // separately because emit scales the second to the mean of the first.
    OnePointEmitter(modelling::Scene& scene, const CieXyz& totalPower, const CieXyz& pointEmission,
                    const UnitVector3f& shadingNormal, const UnitVector3f& geometricNormal)
        : ObjectRenderable(&scene),
          pointEmission_(pointEmission),
          shadingNormal_(shadingNormal),
          geometricNormal_(geometricNormal) {
        setEmittedPower(totalPower);
    }

    // Ignores the sample and offers the same point each time, so that only the direction numbers
    // can change an emission.
    bool sampleEmittingPoint(const Sample& /*sample*/, std::vector<float>& /*scratch*/,
                             const ObjectRenderableId& id, Intersection& point,
                             modelling::Qualities& qualities) const override {
        point = Intersection(Vector3f(1.0f, 2.0f, 3.0f), geometricNormal_, {}, id);
        qualities = modelling::Qualities();
        qualities.setEmitted(pointEmission_);
        // The shading normal travels in the qualities through setTangent and the geometric normal
        // in the intersection, which lets a test make the two disagree.
        qualities.setTangent(shadingNormal_);
        qualities.setSecondDirection(UnitVector3f::xAxis);
        return true;
    }

    // No ray ever hits this object. It serves tests that call emit directly, which need no index
    // and no tracing.
    bool intersect(const ObjectRenderableId& /*id*/, const Ray& /*ray*/, Intersection& /*hit*/,
                   float& /*distance*/) const override {
        return false;
    }

    void collectProjectables(
        const korvane::graphics::Transclip& /*clip*/, const korvane::graphics::ClipFlags& /*flags*/,
        std::vector<modelling::ProjectableObjectRef>& /*list*/) const override {}

    const modelling::Mesh* getMesh(const ObjectRenderableId& /*id*/) const override {
        return nullptr;
    }

    void getQualities(const Intersection& /*hit*/, modelling::Qualities& qualities) const override {
        qualities = modelling::Qualities();
    }

    float getTransparency(const ObjectRenderableId& /*id*/) const override { return 1.0f; }

    float getRefractiveIndex(const ObjectRenderableId& /*id*/) const override { return 1.0f; }

    CieXyz getEmittedPowerValue() const override { return getEmittedPower(); }

    const char* getClassName() const noexcept override { return "OnePointEmitter"; }

private:
    CieXyz pointEmission_;
    UnitVector3f shadingNormal_;
    UnitVector3f geometricNormal_;
};

TEST(EmitterPath, LengthLimitZeroGivesOneNodeOnTheEmitter) {
    const LitScene lit(LightingTestScenes::litFloor());
    SamplingControl control;
    // The arguments are the length limit, the importance flag and the end threshold. The limit
    // counts the nodes after the emitter, so 0 still leaves room for node 0.
    EmitterPath path(0, true, 0.0f);
    std::vector<float> scratch;
    const float rootMean = Light(lit.root().getEmittedPower()).mean();
    for (int i = 0; i < 20; ++i) {
        path.trace(*lit.index, control.getEmitterControl1(), 0.25f, scratch);
        // This has to be an ASSERT, since indexing the path below would be out of range if it were
        // empty.
        ASSERT_EQ(1, path.getNodeCount()) << i;
        const EmitterPathNode& node = path.getPath()[0];
        EXPECT_TRUE(node.isEmitter());
        // On the light slab (1e-6 for the placement's rounding).
        EXPECT_GE(node.getPosition().getY(), LightingTestScenes::lightHeight - 1e-6f);
        EXPECT_LE(node.getPosition().getY(),
                  LightingTestScenes::lightHeight + LightingTestScenes::lightThickness + 1e-6f);
        EXPECT_LE(std::fabs(node.getPosition().getX()), 0.5f + 1e-6f);
        EXPECT_LE(std::fabs(node.getPosition().getZ()), 0.5f + 1e-6f);
        // Every path carries all the emitted power (here scaled by 1/4).
        EXPECT_NEAR(rootMean * 0.25f, node.getEmittedPower().mean(), rootMean * 1e-6f);
        EmitterPath::Emission emission;
        ASSERT_TRUE(
            path.emit(lit.scene.getRootId(), control.getEmitterControl1(), emission, scratch));
        // With limit 0 the light goes nowhere: emit still succeeds, but the stream keeps a zero
        // direction and zero light.
        EXPECT_TRUE(emission.stream.getDirection().isZero()) << "no direction is sampled";
        EXPECT_TRUE(emission.stream.getLight().isZero());
        control.advanceEmitterControl1();
    }
}

TEST(EmitterPath, SceneWithoutEmittersGivesNoNodes) {
    // The second argument switches the light off, so the scene has nothing to start a path from.
    const LitScene lit(LightingTestScenes::litFloor(false, false));
    SamplingControl control;
    EmitterPath path(3, true, 0.0f);
    std::vector<float> scratch;
    for (int i = 0; i < 5; ++i) {
        path.trace(*lit.index, control.getEmitterControl1(), 1.0f, scratch);
        EXPECT_EQ(0, path.getNodeCount());
        EXPECT_TRUE(path.getPath().empty());
        control.advanceEmitterControl1();
    }
    EmitterPath::Emission emission;
    // Set against the expected result on purpose: the check for true below then shows that emit
    // resets the whole record even when it returns false.
    emission.isDiffuse = false;
    EXPECT_FALSE(path.emit(lit.scene.getRootId(), control.getEmitterControl1(), emission, scratch));
    EXPECT_TRUE(emission.intersection.getId().isEmpty());
    EXPECT_TRUE(emission.power.isZero());
    EXPECT_TRUE(emission.stream.getLight().isZero());
    EXPECT_TRUE(emission.isDiffuse);
    EXPECT_FALSE(emission.isTransmitted);
}

TEST(EmitterPath, EmissionIsScaledToTheTotalPowerUnlessItsMeanIsZero) {
    // The factor is the mean of the total power divided by the mean of the point's emission. For
    // (1, 2, 3) that is 6 / 2 = 3, which gives (3, 6, 9). For (2, -2, 0) the mean is 0 and the
    // division is impossible, so the emission is passed on as it is.
    struct Case {
        const char* name;
        CieXyz pointEmission;
        Light expectedPower;
    };

    // Total power (6, 6, 6): mean 6.
    const Case cases[] = {
        {"mean 2 scaled by 3", {1.0f, 2.0f, 3.0f}, {3.0f, 6.0f, 9.0f}},
        {"zero stays zero", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"mean zero is not scaled", {2.0f, -2.0f, 0.0f}, {2.0f, -2.0f, 0.0f}},
    };
    modelling::Scene scene;
    SamplingControl control;
    std::vector<float> scratch;
    for (const Case& c : cases) {
        const OnePointEmitter emitter(scene, {6.0f, 6.0f, 6.0f}, c.pointEmission,
                                      UnitVector3f::zAxis, UnitVector3f::zAxis);
        EmitterPath path(0, true, 0.0f);
        EmitterPath::Emission emission;
        // The id is built from the emitter itself, so emit works on it without any spacetime
        // index.
        ASSERT_TRUE(path.emit(ObjectRenderableId(&emitter), control.getEmitterControl0(), emission,
                              scratch));
        EXPECT_EQ(c.expectedPower, emission.power) << c.name;
        EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), emission.intersection.getPosition());
    }
}

TEST(EmitterPath, CentreSampleLeavesAlongTheShadingNormal) {
    // A fresh control's direction numbers are (0.5, 0.5): the centre of the disk, which both
    // the cosine and the uniform mapping send along the normal.
    modelling::Scene scene;
    SamplingControl control;
    std::vector<float> scratch;
    // Total mean 3 over point mean 1 gives a factor of 3, so the emitted power is (3, 3, 3) in
    // both halves of this test.
    const OnePointEmitter emitter(scene, {3.0f, 3.0f, 3.0f}, {1.0f, 1.0f, 1.0f},
                                  UnitVector3f::zAxis, UnitVector3f::zAxis);
    EmitterPath::Emission emission;
    EmitterPath importance(1, true, 0.0f);
    ASSERT_TRUE(importance.emit(ObjectRenderableId(&emitter), control.getEmitterControl0(),
                                emission, scratch));
    EXPECT_EQ(UnitVector3f::zAxis, emission.stream.getDirection());
    EXPECT_EQ(Light(3.0f, 3.0f, 3.0f), emission.stream.getLight()) << "cosine emission: no weight";
    EXPECT_TRUE(emission.isDiffuse);
    EXPECT_FALSE(emission.isTransmitted);

    EmitterPath weighted(1, false, 0.0f);
    ASSERT_TRUE(weighted.emit(ObjectRenderableId(&emitter), control.getEmitterControl0(), emission,
                              scratch));
    EXPECT_EQ(UnitVector3f::zAxis, emission.stream.getDirection());
    // Uniform emission is weighted by (cos θ ÷ π) ÷ (1 ÷ 2π) = 2 cos θ, here 2.
    EXPECT_EQ(Light(6.0f, 6.0f, 6.0f), emission.stream.getLight());
    // The direction's weight goes into the stream only: its light is 3 × 2 = 6 while power stays
    // at 3.
    EXPECT_EQ(Light(3.0f, 3.0f, 3.0f), emission.power);
}

TEST(EmitterPath, EmissionDirectionsFollowTheCosineOrTheUniformDistribution) {
    // Over 4096 successive direction numbers of one emitter control (a two-dimensional Sobol
    // sequence, evenly spread): with importance the cosine to the normal is distributed as
    // P(cos <= c) = c², uniformly over the hemisphere as P(cos <= c) = c, the uniform
    // directions weighted by cos × f; both spread evenly around the normal.
    modelling::Scene scene;
    const OnePointEmitter emitter(scene, {2.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 1.0f},
                                  UnitVector3f::zAxis, UnitVector3f::zAxis);
    std::vector<float> scratch;
    constexpr int count = 4096;
    for (const bool isImportance : {true, false}) {
        SCOPED_TRACE(isImportance ? "cosine" : "uniform");
        const EmitterPath path(1, isImportance, 0.0f);
        SamplingControl control;
        // Each mode starts from a fresh control, so both distributions are tested with the same
        // 4096 numbers.
        SamplingControlEmitter numbers = control.getEmitterControl0();
        // The two distributions are far apart at these bounds: the cosine one expects fractions of
        // 0.09, 0.36 and 0.81, the uniform one 0.3, 0.6 and 0.9. A tolerance of 0.01 therefore
        // tells them apart.
        const float bounds[] = {0.3f, 0.6f, 0.9f};
        int below[3] = {};
        int positiveX = 0;
        int positiveY = 0;
        for (int i = 0; i < count; ++i) {
            EmitterPath::Emission emission;
            ASSERT_TRUE(path.emit(ObjectRenderableId(&emitter), numbers, emission, scratch));
            numbers.advance();
            const UnitVector3f& direction = emission.stream.getDirection();
            // The normal is the z axis, so the z component is the cosine itself.
            const float cosine = direction.getZ();
            ASSERT_GE(cosine, 0.0f);
            for (int b = 0; b < 3; ++b) {
                below[b] += cosine <= bounds[b] ? 1 : 0;
            }
            positiveX += direction.getX() > 0.0f ? 1 : 0;
            positiveY += direction.getY() > 0.0f ? 1 : 0;
            const float weight = isImportance ? 1.0f : cosine * EmitterPath::uniformEmissionFactor;
            // The 2 is the total mean 2 over the point mean 1. In uniform mode a direction with
            // cosine 0.6 must carry 2 × 0.6 × 2 = 2.4, while in cosine mode the light stays 2 for
            // every direction.
            EXPECT_NEAR(2.0f * weight, emission.stream.getLight().getY(), 1e-5f);
        }
        // The sequence's spread leaves well under 1 % in each fraction.
        for (int b = 0; b < 3; ++b) {
            const float expected = isImportance ? bounds[b] * bounds[b] : bounds[b];
            EXPECT_NEAR(expected, static_cast<float>(below[b]) / count, 0.01f) << bounds[b];
        }
        EXPECT_NEAR(0.5f, static_cast<float>(positiveX) / count, 0.01f);
        EXPECT_NEAR(0.5f, static_cast<float>(positiveY) / count, 0.01f);
    }
}

TEST(EmitterPath, EmissionBehindTheRealSurfaceIsMovedOntoItsPlane) {
    // The shading normal leans below the geometric plane: the light would leave from behind
    // the surface, so it is moved into the plane of the geometric normal.
    modelling::Scene scene;
    SamplingControl control;
    std::vector<float> scratch;
    // Normalised, the shading normal is about (0, 0.995, -0.0995). The fresh control's centre
    // sample would leave along it, with a negative cosine to the geometric z axis. Taking out the
    // z part and normalising again leaves exactly the y axis.
    const OnePointEmitter emitter(scene, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
                                  UnitVector3f(0.0f, 1.0f, -0.1f), UnitVector3f::zAxis);
    EmitterPath path(2, true, 0.0f);
    EmitterPath::Emission emission;
    ASSERT_TRUE(
        path.emit(ObjectRenderableId(&emitter), control.getEmitterControl0(), emission, scratch));
    EXPECT_EQ(UnitVector3f::yAxis, emission.stream.getDirection());
}

TEST(EmitterPath, NodesFollowTheLightFromSurfaceToSurface) {
    struct Case {
        const char* name;
        std::string document;
        bool isClosed;
    };

    const Case cases[] = {{"open floor", LightingTestScenes::litFloor(), false},
                          {"closed room", LightingTestScenes::litRoom(), true}};
    for (const Case& c : cases) {
        const LitScene lit(c.document);
        SamplingControl control;
        EmitterPath path(4, true, 0.0f);
        std::vector<float> scratch;
        int reachedFloor = 0;
        int bouncedOn = 0;
        for (int i = 0; i < 300; ++i) {
            path.trace(*lit.index, control.getEmitterControl1(), 1.0f, scratch);
            control.advanceEmitterControl1();
            const int count = path.getNodeCount();
            // In the closed room the first flight must always hit something, so the emitter and
            // one hit are the minimum. On the open floor a path may end at the emitter.
            ASSERT_GE(count, c.isClosed ? 2 : 1) << c.name << ": no light leaves a closed room";
            // Limit 4 plus the emitter's own node.
            ASSERT_LE(count, 5);
            const auto nodes = path.getPath();
            EXPECT_TRUE(nodes[0].isEmitter());
            // A normal pointing clearly downwards picks out the bottom face; light from the sides
            // or the top may miss the floor, so it is not checked here.
            if (!c.isClosed && count >= 2 && nodes[0].getGeometricNormal().getY() < -0.5f) {
                // Light leaving the slab's bottom face reaches the floor first.
                EXPECT_NEAR(0.0f, nodes[1].getPosition().getY(), 1e-6f) << i;
                ++reachedFloor;
            }
            // Three nodes are the emitter, the first hit and a second hit, so the light was
            // scattered at least once.
            if (count >= 3) {
                ++bouncedOn;
            }
            // Starts at 1 because the emitter has no previous node and no incoming stream to
            // compare.
            for (int j = 1; j < count; ++j) {
                const EmitterPathNode& node = nodes[static_cast<std::size_t>(j)];
                EXPECT_FALSE(node.isEmitter());
                EXPECT_FALSE(node.getIncoming().getLight().isZero());
                // The stream arrived along the straight line from the previous node.
                const UnitVector3f travelled(node.getPosition() -
                                             nodes[static_cast<std::size_t>(j - 1)].getPosition());
                // A dot product above 0.99999 means the two directions differ by less than about
                // 0.26 degrees.
                EXPECT_GT(travelled.dot(node.getIncoming().getDirection()), 0.99999f)
                    << c.name << " " << i << " " << j;
            }
        }
        // These minimum counts keep the test from passing merely because hardly any path reached
        // the checks above.
        if (c.isClosed) {
            EXPECT_GT(bouncedOn, 30) << c.name;
        } else {
            EXPECT_GT(reachedFloor, 30) << c.name;
        }
    }
}

/// The control's node numbers below a node, none from it on.
class NumbersBelow final : public EmitterPath::NodeNumbers {
public:
    // Keeps a reference, so the control must outlive this object and must not be advanced while a
    // path is still drawing from it.
    NumbersBelow(SamplingControlEmitter& control, std::int32_t limit)
        : control_(control), limit_(limit) {}

    // Returning false is what pauses a path. With limit 0 even node 0 gets no numbers; with limit
    // 3 nodes 0, 1 and 2 do. The coords are left untouched on false.
    bool getNodeCoords(std::int32_t node, SamplingControlPath::NodeCoords& coords) override {
        if (node >= limit_) {
            return false;
        }
        control_.getNodeCoords(node, coords);
        return true;
    }

private:
    SamplingControlEmitter& control_;
    std::int32_t limit_;
};

TEST(EmitterPath, PausedPathGoesOnAsTheWholeTraceWouldFromACopyOfItsWalk) {
    // A path paused where its node numbers run out and continued by another path object from a
    // copy of its walk fills the same nodes, bit for bit, as one uninterrupted trace.
    const LitScene lit(LightingTestScenes::litRoom(true));
    for (const std::int32_t limit : {0, 1, 3}) {
        SamplingControl control;
        EmitterPath whole(6, true, 0.0f);
        EmitterPath paused(6, true, 0.0f);
        EmitterPath continued(6, true, 0.0f);
        std::vector<float> scratch;
        int pauses = 0;
        for (int i = 0; i < 200; ++i) {
            // A reference and not a copy: the control is advanced only at the end of the round, so
            // the whole, the paused and the continued path all see the same numbers.
            SamplingControlEmitter& emitter = control.getEmitterControl1();
            whole.trace(*lit.index, emitter, 1.0f, scratch);
            NumbersBelow below(emitter, limit);
            EmitterPath::Walk walk;
            // The position and direction numbers are passed in directly, and only the node numbers
            // come through the limited source. The result is false when that source ran out before
            // the path ended.
            const bool isComplete =
                paused.traceUntil(*lit.index, emitter.getPositionCoords(),
                                  emitter.getDirectionCoords(), 1.0f, below, scratch, walk);
            std::span<const EmitterPathNode> nodes = paused.getPath();
            if (!isComplete) {
                ++pauses;
                // With limit 3, the numbers for nodes 0 to 2 are handed out, the request for node
                // 3 fails, and the walk has counted 4 nodes by then.
                EXPECT_EQ(limit + 1, walk.nodeCount) << limit << " " << i;
                // Going on from a copy leaves walk as it was at the pause, and its nodeCount is
                // still needed for the comparison below.
                EmitterPath::Walk copy = walk;
                EmitterPath::ControlNodeNumbers all(emitter);
                EXPECT_TRUE(continued.proceed(*lit.index, all, copy));
                ASSERT_EQ(whole.getNodeCount(), continued.getNodeCount()) << limit << " " << i;
                nodes = continued.getPath();
            }
            ASSERT_EQ(whole.getPath().size(), nodes.size()) << limit << " " << i;
            // The nodes before the pause were filled in paused, not in continued, whose array may
            // hold leftovers of an earlier round there. A continued path is therefore compared
            // only from walk.nodeCount on, a complete one from 0.
            for (std::size_t j = isComplete ? 0 : static_cast<std::size_t>(walk.nodeCount);
                 j < nodes.size(); ++j) {
                EXPECT_EQ(whole.getPath()[j].getPosition(), nodes[j].getPosition());
                EXPECT_EQ(whole.getPath()[j].getIncoming().getLight(),
                          nodes[j].getIncoming().getLight());
            }
            control.advanceEmitterControl1();
        }
        // Without enough paused paths the loop would only compare complete traces with each other.
        EXPECT_GT(pauses, 10) << limit;
    }
}

TEST(EmitterPath, EndThresholdOfOneStopsAtTheFirstWeakenedBounce) {
    // Without importance every bounce weights the power by 2 × reflectivity × cosine (the
    // floor's mean reflectivity is 0.5): with threshold 1 a path goes on past its first hit
    // only where that bounce kept the whole emitted mean, with threshold 0 paths grow long.
    const LitScene lit(LightingTestScenes::litFloor());
    std::vector<float> scratch;
    int longest[2] = {0, 0};
    int stoppedAtTheFirstHit = 0;
    // Round 0 uses threshold 1 and round 1 threshold 0, each with a fresh control, so both start
    // from the same numbers.
    for (const int i : {0, 1}) {
        SamplingControl control;
        EmitterPath path(5, false, i == 0 ? 1.0f : 0.0f);
        for (int p = 0; p < 200; ++p) {
            path.trace(*lit.index, control.getEmitterControl1(), 1.0f, scratch);
            const int count = path.getNodeCount();
            longest[i] = std::max(longest[i], count);
            control.advanceEmitterControl1();
            // Only the strict threshold is examined further, and only for paths that hit something
            // after leaving the emitter.
            if (i != 0 || count < 2) {
                continue;
            }
            // The light arriving at node 1 has not bounced yet, so its mean is what the bounce's
            // result is measured against.
            const float emittedMean = path.getPath()[1].getIncoming().getLight().mean();
            if (count == 2) {
                ++stoppedAtTheFirstHit;
            } else {
                // Node 2 exists only if the path went on, so the light that reached it must not be
                // weaker than before the bounce. With equal reflectivities of 0.5 the weight is 2
                // × 0.5 × cosine, the cosine itself, which is below 1 for all but a perpendicular
                // departure; that is why many paths stop at two nodes.
                EXPECT_GE(path.getPath()[2].getIncoming().getLight().mean(), emittedMean) << p;
            }
        }
    }
    EXPECT_GT(stoppedAtTheFirstHit, 10);
    EXPECT_GT(longest[1], 3);
}

TEST(EmitterPath, SettingTheLimitSizesTheNodeArrayOnlyWhenItChanges) {
    EmitterPath path;
    // A default path has limit 0 and already owns the one node an emitter needs; limit 3 below
    // makes it 4.
    EXPECT_EQ(0, path.getLengthLimit());
    EXPECT_EQ(1u, path.getNodes().size());
    path.set(3, false, 0.5f);
    EXPECT_EQ(4u, path.getNodes().size());
    EXPECT_FALSE(path.isImportance());
    EXPECT_EQ(0.5f, path.getEndThreshold());
    // The array's address shows whether it was allocated anew: setting the same limit again must
    // keep it, even though the other two settings change.
    const EmitterPathNode* nodes = path.getNodes().data();
    path.set(3, true, 0.25f);
    EXPECT_EQ(nodes, path.getNodes().data());
    // Both values lie outside their range: the limit is raised to 0 and the threshold lowered to
    // 1.
    path.set(-7, true, 2.0f);
    EXPECT_EQ(0, path.getLengthLimit());
    EXPECT_EQ(1u, path.getNodes().size());
    EXPECT_EQ(1.0f, path.getEndThreshold()) << "a fraction of at most 1";
}

TEST(EmitterPath, LengthLimitOneKeepsTheEmitterAndTheFirstHit) {
    const LitScene lit(LightingTestScenes::litFloor());
    SamplingControl control;
    EmitterPath path(1, true, 0.0f);
    std::vector<float> scratch;
    for (int i = 0; i < 50; ++i) {
        path.trace(*lit.index, control.getEmitterControl0(), 1.0f, scratch);
        EXPECT_LE(path.getNodeCount(), 2);
        control.advanceEmitterControl0();
    }
    EmitterPath copy;
    // The target was sized for a single node, so the assignment has to bring over the limit and
    // the nodes along with the count.
    copy = path;
    EXPECT_EQ(path.getNodeCount(), copy.getNodeCount());
    EXPECT_EQ(path.getLengthLimit(), copy.getLengthLimit());
    ASSERT_GE(copy.getNodeCount(), 1);
    EXPECT_EQ(path.getPath()[0].getPosition(), copy.getPath()[0].getPosition());
}

TEST(EmitterPath, StreamsReachAnEyeNodeThatSeesTheEmitter) {
    // The emitter node's light at a floor point: emitted power × 1/(2π) × f × |N·d| / d²,
    // with the emitter's normal N; in clear space nothing is attenuated. Points on the slab's
    // top face cannot see the floor.
    const LitScene lit(LightingTestScenes::litFloor());
    SamplingControl control;
    EmitterPath path(0, true, 0.0f);
    std::vector<float> scratch;
    // The eye node is the floor point straight below this position. Its x of 0.7 lies beyond the
    // light's half width of 0.5, so it is seen at an angle and the cosine differs from 1.
    const EyePathNode node = lit.nodeHitFrom({0.7f, 0.5f, -0.4f}, UnitVector3f::yAxisNegative);
    std::vector<LightStream> streams;
    int seen = 0;
    for (int i = 0; i < 20; ++i) {
        path.trace(*lit.index, control.getEmitterControl0(), 1.0f, scratch);
        control.advanceEmitterControl0();
        // The result is 1 even for rounds in which no stream arrives, so it must not be taken for
        // the size of streams.
        ASSERT_EQ(1, path.getStreamsAt(*lit.index, node, streams, 1.0f));
        const EmitterPathNode& emitter = path.getPath()[0];
        const Vector3f offset = node.getPosition() - emitter.getPosition();
        const UnitVector3f direction(offset);
        const float cosine = emitter.getScattering().getNormal().dot(direction);
        // The emitting face is turned away from the floor point, so the list has to be empty,
        // without a stream left from the round before.
        if (cosine <= 0.0f) {
            EXPECT_TRUE(streams.empty()) << i;
            continue;
        }
        ASSERT_EQ(1u, streams.size()) << i;
        ++seen;
        EXPECT_GT(direction.dot(streams[0].getDirection()), 0.999999f);
        // The constant is 1/π, which is 1/(2π) times f = 2. With cosine 1 and a distance of 2, a
        // quarter of it arrives, about 0.08 of the emitted mean.
        const double expected =
            emitter.getEmittedPower().mean() * 0.31830987 * cosine / offset.dot(offset);
        // Single-precision products: 1e-5 relative.
        EXPECT_NEAR(expected, streams[0].getLight().mean(), expected * 1e-5) << i;
    }
    // Makes sure that the formula was compared at least once and not skipped in every round.
    EXPECT_GT(seen, 0);
}

TEST(EmitterPath, StreamsAreLeftOutWhenBlockedAndAttenuatedByTheMedium) {
    SamplingControl control;
    std::vector<float> scratch;
    std::vector<LightStream> streams;
    EmitterPath path(0, true, 0.0f);
    {
        // Every line from the light to the floor's centre crosses the blocker.
        const LitScene blocked(LightingTestScenes::litFloor(true));
        const EyePathNode node =
            blocked.nodeHitFrom({0.0f, 0.5f, 0.0f}, UnitVector3f::yAxisNegative);
        for (int i = 0; i < 10; ++i) {
            path.trace(*blocked.index, control.getEmitterControl0(), 1.0f, scratch);
            // A blocked emitter still counts in the result; only the list of streams shows that
            // nothing came through.
            EXPECT_EQ(1, path.getStreamsAt(*blocked.index, node, streams, 1.0f));
            EXPECT_TRUE(streams.empty()) << i;
            control.advanceEmitterControl0();
        }
    }
    // Half of the light passes each unit of length of the medium.
    const LitScene clear(LightingTestScenes::litFloor());
    const LitScene hazy(LightingTestScenes::litFloor(false, true, 0.5));
    const Vector3f above(1.0f, 0.5f, 1.0f);
    const EyePathNode clearNode = clear.nodeHitFrom(above, UnitVector3f::yAxisNegative);
    const EyePathNode hazyNode = hazy.nodeHitFrom(above, UnitVector3f::yAxisNegative);
    EmitterPath hazyPath(0, true, 0.0f);
    std::vector<LightStream> hazyStreams;
    int compared = 0;
    for (int i = 0; i < 20; ++i) {
        // The same numbers in both scenes.
        SamplingControl hazyControl = control;
        // The copy of the control was made before this round's advance, so both paths start at the
        // same point of the light and their streams can be compared one to one.
        path.trace(*clear.index, control.getEmitterControl0(), 1.0f, scratch);
        hazyPath.trace(*hazy.index, hazyControl.getEmitterControl0(), 1.0f, scratch);
        control.advanceEmitterControl0();
        path.getStreamsAt(*clear.index, clearNode, streams, 1.0f);
        hazyPath.getStreamsAt(*hazy.index, hazyNode, hazyStreams, 1.0f);
        // The medium weakens light but hides nothing, so a stream is there in both scenes or in
        // neither.
        ASSERT_EQ(streams.size(), hazyStreams.size());
        if (streams.empty()) {
            continue;
        }
        ++compared;
        // Emitted power, cosine and squared distance are the same in both scenes and cancel in the
        // ratio, which leaves only the medium: 0.5 to the power of the distance, for example 0.25
        // over 2 units.
        const float distance = hazyNode.getPosition().distance(hazyPath.getPath()[0].getPosition());
        EXPECT_NEAR(std::pow(0.5, distance),
                    hazyStreams[0].getLight().mean() / streams[0].getLight().mean(), 1e-5);
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace lumicorder2::transport
