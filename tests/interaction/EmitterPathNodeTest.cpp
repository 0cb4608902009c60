/*
 * Tests the node of a path that starts at an emitter: which fields each kind of hit sets or
 * resets, how the node passes its power on along a ray, and how much light it sends to another
 * point. An emitter hit carries an emitted power, while a scatter hit carries an incoming light
 * stream and a flag telling whether the path was diffuse so far; the two exclude each other, and a
 * plain hit clears both. Scattering and irradiance depend on which hit was set last, so the tests
 * set one before asking for either. Expected values are worked out from the diffuse BRDF r ÷ π on
 * a surface at the origin.
 */
#include "interaction/EmitterPathNode.hpp"
#include "interaction/SurfaceTestObject.hpp"
#include "modelling/Ray.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace lumicorder2::interaction {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using modelling::Intersection;
using modelling::Ray;
using test::surfaceQualities;

const Vector3f hitPosition(0.0f, 0.0f, 0.0f);
// Points the way the light travels, into the surface and against its normal (0, 1, 0), as the
// directions of the light streams here do.
const UnitVector3f downAt45(1.0f, -1.0f, 0.0f);

void expectLightNear(const Light& expected, const Light& actual, float within) {
    EXPECT_NEAR(expected.getX(), actual.getX(), within);
    EXPECT_NEAR(expected.getY(), actual.getY(), within);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), within);
}

// The state of a node that carries no light. A path counts as diffuse until a scatter hit says
// otherwise, so that flag starts as true while the rest is zero or false.
void expectFreshEmitterFields(const EmitterPathNode& node) {
    EXPECT_FALSE(node.isEmitter());
    EXPECT_EQ(Light::zero, node.getEmittedPower());
    EXPECT_TRUE(node.getIncoming().getDirection().isZero());
    EXPECT_EQ(Light::zero, node.getIncoming().getLight());
    EXPECT_TRUE(node.isDiffuseSoFar());
}

/// The test scene, with hits on its object at the origin, facing (0, 1, 0).
struct Surroundings : test::SurfaceTestScene {
    Intersection at(const modelling::Qualities& qualities) {
        return hit(qualities, hitPosition, UnitVector3f::yAxis);
    }
};

// Purely diffuse with r = 0.5: the diffuse component has weight 1 and the specular one 0, which
// the worked numbers in the tests below rely on.
const modelling::Qualities diffuseHalf = surfaceQualities(UnitVector3f::yAxis, 0.5f, 0.0f, 1.0f);

TEST(EmitterPathNode, NewNodeCarriesNothing) {
    expectFreshEmitterFields(EmitterPathNode());
}

// Runs one node through all kinds of hit in turn, since each call has to clear what the previous
// one left behind.
TEST(EmitterPathNode, HitsSetAndResetTheEmitterFields) {
    Surroundings surroundings;
    const Light power(3.0f, 2.0f, 1.0f);
    const LightStream stream(downAt45, Light(1.0f, 1.0f, 0.5f));
    EmitterPathNode node;

    node.setEmitterHit(surroundings.at(diffuseHalf), surroundings.getOutsideId(), power);
    EXPECT_TRUE(node.isEmitter());
    EXPECT_EQ(power, node.getEmittedPower());
    EXPECT_TRUE(node.getIncoming().getDirection().isZero());
    EXPECT_TRUE(node.isDiffuseSoFar());
    EXPECT_EQ(hitPosition, node.getPosition());
    EXPECT_EQ(surroundings.getOutsideId(), node.getOutsideId());

    // Passes false for the diffuse flag, the opposite of its fresh value, so that both the setting
    // here and the reset by the next setHit can be seen.
    node.setScatterHit(surroundings.at(diffuseHalf), surroundings.getOutsideId(), false, stream);
    EXPECT_FALSE(node.isEmitter());
    EXPECT_EQ(Light::zero, node.getEmittedPower());
    EXPECT_EQ(stream.getDirection(), node.getIncoming().getDirection());
    EXPECT_EQ(stream.getLight(), node.getIncoming().getLight());
    EXPECT_FALSE(node.isDiffuseSoFar());

    node.setHit(surroundings.at(diffuseHalf), surroundings.getOutsideId());
    expectFreshEmitterFields(node);
    // Repeats the reset from an emitter hit, as the one above started from a scatter hit.
    node.setEmitterHit(surroundings.at(diffuseHalf), surroundings.getOutsideId(), power);
    node.setHit(surroundings.at(diffuseHalf), surroundings.getOutsideId());
    expectFreshEmitterFields(node);
}

// The type of the right-hand side decides: a node brings its emitter fields along, a plain surface
// point has none to bring. Without the reset, the target would still be an emitter with its old
// power at the new position.
TEST(EmitterPathNode, AssignmentFromASurfacePointResetsCopyKeeps) {
    Surroundings surroundings;
    EmitterPathNode emitter;
    emitter.setEmitterHit(surroundings.at(diffuseHalf), surroundings.getOutsideId(),
                          Light(1.0f, 1.0f, 1.0f));
    // Another emitter path node: everything is copied.
    EmitterPathNode copy;
    copy = emitter;
    EXPECT_TRUE(copy.isEmitter());
    EXPECT_EQ(Light(1.0f, 1.0f, 1.0f), copy.getEmittedPower());
    // A plain surface point: its hit, with the emitter fields started afresh.
    SurfacePoint point;
    // Position and normal differ from those of the emitter, so a hit that was not taken over would
    // show.
    point.setHit(surroundings.hit(diffuseHalf, Vector3f(5.0f, 6.0f, 7.0f), UnitVector3f::zAxis),
                 surroundings.getOutsideId());
    copy = point;
    EXPECT_EQ(Vector3f(5.0f, 6.0f, 7.0f), copy.getPosition());
    EXPECT_EQ(UnitVector3f::zAxis, copy.getGeometricNormal());
    expectFreshEmitterFields(copy);
}

TEST(EmitterPathNode, EmitterNodeDoesNotScatter) {
    Surroundings surroundings;
    EmitterPathNode node;
    node.setEmitterHit(surroundings.at(diffuseHalf), surroundings.getOutsideId(),
                       Light(1.0f, 1.0f, 1.0f));
    // The origin is away from the hit position, so any change to the ray would show. An emitter
    // node must leave it alone, unlike an absorbed bounce, which sets the direction to zero.
    Ray ray(Vector3f(1.0f, 2.0f, 3.0f), downAt45);
    // The third random number, 0, would survive the roulette, so the refusal comes from the node
    // being an emitter and not from absorption.
    const EmitterPathNode::EmitterScatterResult result = node.scatterEmitter(
        SurfacePoint::flagRussianRoulette, {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f}, ray);
    EXPECT_FALSE(result.isContinued);
    EXPECT_EQ(Light::zero, result.power);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), ray.getOrigin());
    EXPECT_EQ(downAt45, ray.getDirection());
    EXPECT_TRUE(ray.getOriginId().isEmpty());
}

TEST(EmitterPathNode, ScatterEmitterBouncesTheIncomingPower) {
    Surroundings surroundings;
    const Light incomingPower(2.0f, 4.0f, 6.0f);
    EmitterPathNode node;
    node.setScatterHit(surroundings.at(diffuseHalf), surroundings.getOutsideId(), true,
                       LightStream(downAt45, incomingPower));

    struct Case {
        const char* name;
        int flags;
        float reflectivityRandom;
        bool isContinued;
        // Tells how r enters: as a factor on the power (true), or through the chance of surviving
        // (false). It also selects the distribution of the expected direction.
        bool isWeightedByReflectivity;
    };

    // With r = 0.5 the roulette lets 0.4 pass and absorbs 0.6. Without it, even 0.9 goes on,
    // because the power is scaled instead.
    const Case cases[] = {
        // The component is always sampled, so a diffuse bounce goes on.
        {"weights", 0, 0.9f, true, true},
        {"rouletteSurvives", SurfacePoint::flagRussianRoulette, 0.4f, true, false},
        {"rouletteAbsorbs", SurfacePoint::flagRussianRoulette, 0.6f, false, false},
        // Only bit 0 of the caller's flags counts.
        {"rouletteSurvivesWithBitOne",
         SurfacePoint::flagRussianRoulette | SurfacePoint::flagAlwaysSample, 0.4f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SurfacePoint::Randoms randoms = {0.3f, 0.7f, c.reflectivityRandom, 0.5f, 0.5f, 0.5f,
                                               0.0f, 0.0f};
        // Made anew for each case, as scatterEmitter overwrites the ray.
        Ray ray(Vector3f(-4.0f, 4.0f, 0.0f), downAt45);
        const EmitterPathNode::EmitterScatterResult result =
            node.scatterEmitter(c.flags, randoms, ray);
        EXPECT_EQ(c.isContinued, result.isContinued);
        EXPECT_TRUE(result.isDiffuseBounce);
        // An absorbed path still reports a diffuse bounce, but has no direction to compare.
        if (!c.isContinued) {
            EXPECT_EQ(Light::zero, result.power);
            EXPECT_TRUE(ray.getDirection().isZero());
            continue;
        }
        const UnitVector3f expected =
            c.isWeightedByReflectivity
                ? node.getScattering().sampleDiffuseDirection(
                      Brdf::RandomPair(randoms[0], randoms[1]))
                : test::cosineDirection(node.getScattering(), randoms[0], randoms[1]);
        // A cosine above 0.999999 means the two directions are within about 0.0014 radians of each
        // other.
        EXPECT_GT(expected.dot(ray.getDirection()), 0.999999f);
        EXPECT_EQ(hitPosition, ray.getOrigin());
        EXPECT_EQ(node.getObjectId(), ray.getOriginId());
        // Weighted, the diffuse lobe is sampled uniformly over the hemisphere and carries
        // (cos θ ÷ π) ÷ (1 ÷ 2π) = 2 cos θ times r; under roulette the direction is
        // cosine-distributed and the power passes unweighted.
        const float weight = c.isWeightedByReflectivity ? 2.0f * 0.5f * expected.getY() : 1.0f;
        expectLightNear(incomingPower * weight, result.power, 1e-6f);
    }
}

TEST(EmitterPathNode, IrradianceFromTheEmitterNode) {
    Surroundings surroundings;
    // The power is the node's, not the material's emission (none here).
    const Light power(3.0f, 3.0f, 6.0f);
    EmitterPathNode node;
    node.setEmitterHit(surroundings.at(diffuseHalf), surroundings.getOutsideId(), power);

    struct Case {
        const char* name;
        Vector3f point;
        float cosine;
        float distance2;
    };

    // For the first channel, 3, the cases give 3 × 0.3183 ÷ 4 = 0.2387 and 3 × 0.3183 × 0.7071 ÷ 8
    // = 0.0844. The cosine is the one at the emitter; the call receives no normal for the lit
    // point.
    const Case cases[] = {{"overhead", Vector3f(0.0f, 2.0f, 0.0f), 1.0f, 4.0f},
                          {"at45Degrees", Vector3f(2.0f, 2.0f, 0.0f), 0.70710677f, 8.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnitVector3f toward(c.point - hitPosition);
        const Light expected = power * (0.31830987f * c.cosine / c.distance2);
        // Φ cos θ ÷ π ÷ r²: a few roundings.
        expectLightNear(expected, node.getIrradianceAt(c.point, toward, 1.0f), 1e-6f);
        // Compared exactly: the irradiance has to be the emission toward the point divided by the
        // squared distance, with the same roundings.
        EXPECT_EQ(node.getEmissionOf(power, toward) / node.getDistance2(c.point),
                  node.getIrradianceAt(c.point, toward, 1.0f));
    }
}

// After a scatter hit the light sent on is the reflected stream instead of an emission, again
// divided by the squared distance. The first channel gives 0.3183 × 0.5 ÷ 9 = 0.0177.
TEST(EmitterPathNode, IrradianceFromAScatteredNode) {
    Surroundings surroundings;
    const Light incomingPower(1.0f, 2.0f, 3.0f);
    const LightStream stream(UnitVector3f::yAxisNegative, incomingPower);
    EmitterPathNode node;
    node.setScatterHit(surroundings.at(diffuseHalf), surroundings.getOutsideId(), true, stream);
    const Vector3f point(0.0f, 3.0f, 0.0f);
    // Diffuse: (1/π) × |N · out| × weight 1 × r 0.5, ⊙ the power, ÷ distance² 9.
    const Light expected = incomingPower * (0.31830987f * 0.5f / 9.0f);
    expectLightNear(expected, node.getIrradianceAt(point, UnitVector3f::yAxis, 1.0f), 1e-7f);
    EXPECT_EQ(node.getReflectedToward(stream, UnitVector3f::yAxis, 1.0f) / 9.0f,
              node.getIrradianceAt(point, UnitVector3f::yAxis, 1.0f));
}

// The limit is strict: at 0 even the diffuse component, whose specularity is 0, is left out. In
// the closing comparison light falls straight down, so yAxis is the mirror direction; the diffuse
// part there is 0.3183 × 0.5 × 0.6 = 0.0955, and both components together must exceed a hundred
// times that.
TEST(EmitterPathNode, ReflectedTowardTakesComponentsBelowTheLimit) {
    Surroundings surroundings;
    // Diffuse 0.3 and a sharp specular 0.3 (specularity 0.999): weights (0.5, 0.5), r 0.6.
    EmitterPathNode node;
    const LightStream stream(UnitVector3f::yAxisNegative, Light(1.0f, 1.0f, 1.0f));
    node.setScatterHit(surroundings.at(surfaceQualities(UnitVector3f::yAxis, 0.3f, 0.3f, 0.001f)),
                       surroundings.getOutsideId(), true, stream);

    struct Case {
        const char* name;
        UnitVector3f outgoing;
        float limit;
        float expected;
    };

    // The weight of a component that is left out is not given to the other: the diffuse part keeps
    // its 0.5, so the first two cases both expect 0.0477.
    const Case cases[] = {
        // (1/π × cosine × 0.5) × 0.6; the sharp lobe gives nothing away from the mirror.
        {"diffuseAt60Degrees", UnitVector3f(0.8660254f, 0.5f, 0.0f), 0.5f,
         0.31830987f * 0.5f * 0.5f * 0.6f},
        {"bothAt60Degrees", UnitVector3f(0.8660254f, 0.5f, 0.0f), 1.0f,
         0.31830987f * 0.5f * 0.5f * 0.6f},
        {"noneBelowZero", UnitVector3f::yAxis, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectLightNear(Light(c.expected, c.expected, c.expected),
                        node.getReflectedToward(stream, c.outgoing, c.limit), 1e-7f);
    }
    // Along the mirror direction the sharp lobe dominates once it is below the limit.
    EXPECT_GT(node.getReflectedToward(stream, UnitVector3f::yAxis, 1.0f).getY(),
              100.0f * node.getReflectedToward(stream, UnitVector3f::yAxis, 0.5f).getY());
}

}  // namespace
}  // namespace lumicorder2::interaction
