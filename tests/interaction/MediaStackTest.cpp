/*
 * Checks how a ray's path through nested objects is tracked and how the medium it travels in dims
 * light. A MediaStack starts with the outermost object; each continued ray passed to update may
 * push the object it enters or pop the one it leaves, and getOutsideFor then names the medium on
 * the outer side of a hit surface. Medium turns the transparency of one object into a
 * transmittance over a distance, used either as a factor on a Light or as a threshold for a random
 * number. The tests build their rays by hand, so no scene is traced.
 */
#include "interaction/MediaStack.hpp"
#include "interaction/Medium.hpp"
#include "interaction/SurfaceTestObject.hpp"
#include "modelling/ObjectDefault.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace lumicorder2::interaction {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using modelling::ObjectRenderableId;
using modelling::Ray;
using test::SurfaceTestObject;

/// Objects to nest: the scene's empty space and a few test objects.
struct Objects {
    // The objects receive the address of scene, which is declared first and so is constructed
    // before them and destroyed after them. Keep that order. An Objects must also outlive the ids
    // made from its members, since they are built from pointers.
    Objects() : outermost(&scene), a(&scene), b(&scene), c(&scene) {}

    modelling::Scene scene;
    modelling::ObjectDefault outermost;
    SurfaceTestObject a;
    SurfaceTestObject b;
    SurfaceTestObject c;
};

/// A ray leaving the surface of `id` (normal (0, 1, 0)) after arriving along `arrival`, going
/// on along `direction`, crossing the surface or not.
Ray leaving(const ObjectRenderableId& id, const UnitVector3f& arrival,
            const UnitVector3f& direction, bool isCrossed) {
    Ray ray(Vector3f(0.0f, 5.0f, 0.0f), arrival);
    // The surface point is the default vector and the normal is fixed to +y, so a direction along
    // -y points into the object and one along +y out of it.
    ray.setContinuation(Vector3f(), direction, id, UnitVector3f::yAxis, isCrossed);
    return ray;
}

// Arrives and goes on against the normal and crosses the surface, which is what pushes a solid
// object.
Ray entering(const ObjectRenderableId& id) {
    return leaving(id, UnitVector3f::yAxisNegative, UnitVector3f::yAxisNegative, true);
}

// Arrives and goes on along the normal and crosses the surface, which pops a level if one lies
// above the outermost object.
Ray exiting(const ObjectRenderableId& id) {
    return leaving(id, UnitVector3f::yAxis, UnitVector3f::yAxis, true);
}

TEST(MediaStack, StartsWithTheOutermostObject) {
    Objects objects;
    const ObjectRenderableId outermost(&objects.outermost);
    const MediaStack stack(outermost);
    EXPECT_EQ(1, stack.getDepth());
    EXPECT_EQ(outermost, stack.getCurrent());
}

TEST(MediaStack, UpdateFollowsCrossingRaysOnly) {
    Objects objects;
    const ObjectRenderableId outermost(&objects.outermost);
    const ObjectRenderableId a(&objects.a, 4);

    struct Case {
        const char* name;
        Ray ray;
        int depth;
    };

    const Case cases[] = {{"enteringPushes", entering(a), 2},
                          {"reflectedOutsideKeeps",
                           leaving(a, UnitVector3f::yAxisNegative, UnitVector3f::yAxis, false), 1},
                          {"reflectedInsideKeeps",
                           leaving(a, UnitVector3f::yAxis, UnitVector3f::yAxisNegative, false), 1},
                          {"exitingTheOutermostKeepsIt", exiting(a), 1},
                          // A fresh ray (from the camera) has no surface to cross.
                          {"freshRayKeeps", Ray(Vector3f(), UnitVector3f::yAxisNegative), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stack for each case keeps one case's push from changing the depth the next one
        // expects.
        MediaStack stack(outermost);
        stack.update(c.ray);
        EXPECT_EQ(c.depth, stack.getDepth());
        // The depth alone decides the expected top: 2 means a was pushed, 1 means only the
        // outermost object is there.
        EXPECT_EQ(c.depth == 2 ? a : outermost, stack.getCurrent());
    }
}

TEST(MediaStack, ThinSurfacesChangeNoMedium) {
    Objects objects;
    // Makes c a sheet without an inside. If it were treated as solid, entering it would raise the
    // depth to 3 and exiting it would pop a.
    objects.c.isSolidObject = false;
    const ObjectRenderableId outermost(&objects.outermost);
    const ObjectRenderableId a(&objects.a, 1);
    const ObjectRenderableId sheet(&objects.c, 3);
    MediaStack inA(outermost);
    inA.update(entering(a));
    // Crossing the sheet either way leaves the ray in a.
    for (const Ray& ray : {entering(sheet), exiting(sheet), entering(sheet)}) {
        inA.update(ray);
        EXPECT_EQ(2, inA.getDepth());
        EXPECT_EQ(a, inA.getCurrent());
    }
    // Hit from either side of its normal, the sheet's outside is the medium the ray is in.
    const Vector3f normal(0.0f, 1.0f, 0.0f);
    for (const Vector3f& direction : {Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)}) {
        EXPECT_EQ(a, inA.getOutsideFor(direction, normal, sheet));
    }
    // One exit is enough to get back to the outermost object, which shows that the sheet left no
    // level behind.
    inA.update(exiting(a));
    EXPECT_EQ(outermost, inA.getCurrent());
}

TEST(MediaStack, LeavingTheOutermostObjectNeverEmptiesIt) {
    Objects objects;
    const ObjectRenderableId outermost(&objects.outermost);
    const ObjectRenderableId a(&objects.a);
    MediaStack stack(outermost);
    stack.update(entering(a));
    // Only the first exit has a level to pop; the other four find the outermost object alone and
    // must leave it. The entry after the loop shows that these surplus exits aren't counted
    // against later pushes.
    for (int i = 0; i < 5; ++i) {
        stack.update(exiting(a));
        EXPECT_EQ(1, stack.getDepth());
        EXPECT_EQ(outermost, stack.getCurrent());
    }
    stack.update(entering(a));
    EXPECT_EQ(a, stack.getCurrent());
}

TEST(MediaStack, NestsDeeperThanItsReservedLevels) {
    Objects objects;
    const ObjectRenderableId outermost(&objects.outermost);
    MediaStack stack(outermost);
    // Three times the reserved depth makes the stack outgrow its reserved levels whatever that
    // constant's positive value is.
    constexpr int depth = 3 * MediaStack::reservedDepth;
    for (int i = 1; i < depth; ++i) {
        // The part number equals the level, so each level has a distinct id and a lost or swapped
        // one shows up at once.
        stack.update(entering(ObjectRenderableId(&objects.a, i)));
        ASSERT_EQ(i + 1, stack.getDepth());
        ASSERT_EQ(ObjectRenderableId(&objects.a, i), stack.getCurrent());
    }
    // Taken at full depth, before the original is unwound and refilled, so that shared storage
    // would show as changed levels in the copy.
    const MediaStack copy = stack;
    for (int i = depth - 1; i >= 1; --i) {
        ASSERT_EQ(ObjectRenderableId(&objects.a, i), stack.getCurrent());
        stack.update(exiting(stack.getCurrent()));
    }
    EXPECT_EQ(outermost, stack.getCurrent());
    // Going down and up again reuses the levels with their new contents.
    stack.update(entering(ObjectRenderableId(&objects.b)));
    // With b at level 1, parts 1 to depth - 1 of c fill levels 2 to depth, one level more than
    // before.
    for (int i = 1; i < depth; ++i) {
        stack.update(entering(ObjectRenderableId(&objects.c, i)));
    }
    EXPECT_EQ(ObjectRenderableId(&objects.c, depth - 1), stack.getCurrent());
    EXPECT_EQ(ObjectRenderableId(&objects.b), stack.getLevel(1));
    // Level 0 is the outermost object, level 1 is b, level k > 1 is c part k − 1.
    EXPECT_EQ(ObjectRenderableId(&objects.c, MediaStack::reservedDepth + 1),
              stack.getLevel(MediaStack::reservedDepth + 2));
    // The copy is a value of its own.
    EXPECT_EQ(depth, copy.getDepth());
    // The original now holds b and c at these levels, while the copy must still have part k of a
    // at level k, both at the top and at the reserved limit.
    EXPECT_EQ(ObjectRenderableId(&objects.a, depth - 1), copy.getCurrent());
    EXPECT_EQ(ObjectRenderableId(&objects.a, MediaStack::reservedDepth),
              copy.getLevel(MediaStack::reservedDepth));
}

TEST(MediaStack, OutsideForAHit) {
    Objects objects;
    const ObjectRenderableId outermost(&objects.outermost);
    const ObjectRenderableId a(&objects.a, 1);
    const ObjectRenderableId b(&objects.b, 2);
    MediaStack inB(outermost);
    // The levels are now the outermost object, a part 1 and b part 2. The cases hit other part
    // numbers, such as b part 9, to show that only the object counts when a hit is compared with a
    // level.
    inB.update(entering(a));
    inB.update(entering(b));
    const MediaStack inNothing(outermost);
    const Vector3f normal(0.0f, 1.0f, 0.0f);
    const Vector3f down(0.0f, -1.0f, 0.0f);
    const Vector3f up(0.0f, 1.0f, 0.0f);

    struct Case {
        const char* name;
        const MediaStack* stack;
        Vector3f direction;
        ObjectRenderableId hit;
        ObjectRenderableId outside;
    };

    // A zero dot product with the normal counts as leaving, so inThePlane gives the same answer as
    // leavingTheTop. With a single level there is nothing below the top to return, so both
    // directions give the outermost object.
    const Case cases[] = {
        // Against the normal: the ray comes from the medium it travels in.
        {"hitFromOutside", &inB, down, ObjectRenderableId(&objects.c), b},
        // Along the normal: the ray leaves b from inside; outside b lies a.
        {"leavingTheTop", &inB, up, ObjectRenderableId(&objects.b, 9), a},
        {"inThePlane", &inB, Vector3f(1.0f, 0.0f, 0.0f), ObjectRenderableId(&objects.b, 9), a},
        // The element below the top is the hit object itself (any part of it): the top.
        {"belowIsTheHitObject", &inB, up, ObjectRenderableId(&objects.a, 5), b},
        {"onlyOneLevel", &inNothing, up, ObjectRenderableId(&objects.c), outermost},
        {"onlyOneLevelHitFromOutside", &inNothing, down, ObjectRenderableId(&objects.c),
         outermost}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outside, c.stack->getOutsideFor(c.direction, normal, c.hit));
    }
}

TEST(Medium, AttenuatesByTheExtinctionOfItsObject) {
    Objects objects;
    const Vector3f from(1.0f, 2.0f, 3.0f);
    const Light light(1.0f, 2.0f, 4.0f);

    struct Case {
        const char* name;
        float transparency;
        Vector3f to;
        float factor;
    };

    // The factor is the transparency raised to the distance: 0.5 over 2 units gives 0.25, and the
    // offset (3, 4, 0) has length 5, giving 0.03125. Transparency 0 over no distance must give 1,
    // although the logarithm of 0 is infinite and infinity times 0 is NaN.
    const Case cases[] = {// Transparency 0.5 per unit length: over 2 units a quarter passes.
                          {"halfPerUnitOverTwo", 0.5f, Vector3f(1.0f, 2.0f, 5.0f), 0.25f},
                          {"halfPerUnitOverThreeFour", 0.5f, Vector3f(4.0f, 6.0f, 3.0f), 0.03125f},
                          {"clear", 1.0f, Vector3f(100.0f, 2.0f, 3.0f), 1.0f},
                          {"opaque", 0.0f, Vector3f(1.0f, 2.0f, 3.001f), 0.0f},
                          {"opaqueOverNothing", 0.0f, from, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects.outermost.setMedium(c.transparency, 1.0f);
        const Medium medium{ObjectRenderableId(&objects.outermost)};
        // exp and ln in float: a few units in the last place.
        constexpr float tolerance = 1e-6f;
        const Light attenuated = medium.attenuate(from, c.to, light);
        EXPECT_NEAR(1.0f * c.factor, attenuated.getX(), tolerance);
        EXPECT_NEAR(2.0f * c.factor, attenuated.getY(), tolerance);
        // This component is the largest, up to 4, so its rounding error is larger too and the
        // tolerance is doubled.
        EXPECT_NEAR(4.0f * c.factor, attenuated.getZ(), 2.0f * tolerance);
        EXPECT_EQ(medium.attenuate(from, c.to, Light::one), medium.getTransmittance(from, c.to));
        // Exact equality in both directions: the transmittance may depend on the distance only,
        // not on which end comes first.
        EXPECT_EQ(medium.getTransmittance(from, c.to), medium.getTransmittance(c.to, from));
    }
}

TEST(Medium, TransmitsWhenTheRandomIsBelowTheTransmittance) {
    Objects objects;
    objects.a.transparency = 0.5f;
    const Medium medium{ObjectRenderableId(&objects.a)};
    const Vector3f from(0.0f, 0.0f, 0.0f);
    const Vector3f to(0.0f, 0.0f, 2.0f);
    // The computed value is kept instead of a literal 0.25, because the cases below need the exact
    // float on which the comparison turns.
    const float t = medium.getTransmittance(from, to).getY();
    ASSERT_NEAR(0.25f, t, 1e-6f);

    struct Case {
        float random;
        bool isTransmitted;
    };

    // The comparison is strict: the float just below t transmits and t itself doesn't. For a
    // random uniform in [0, 1) this gives a chance of t, and a transmittance of 0 would never
    // transmit, even for a random of 0.
    const Case cases[] = {{0.0f, true}, {0.2f, true},  {std::nextafter(t, 0.0f), true},
                          {t, false},   {0.3f, false}, {0.99999988f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.random);
        EXPECT_EQ(c.isTransmitted, medium.isTransmitted(from, to, c.random));
    }
}

TEST(Medium, NoObjectAbsorbsNothing) {
    const Medium medium;
    const Light light(1.0f, 2.0f, 3.0f);
    // The square of 1e30 exceeds the float range, so a length computed in float would be infinite,
    // and multiplying it by a zero extinction would give NaN. Without an object the light must
    // come back unchanged all the same.
    EXPECT_EQ(light, medium.attenuate(Vector3f(), Vector3f(0.0f, 0.0f, 1e30f), light));
    EXPECT_TRUE(medium.isTransmitted(Vector3f(), Vector3f(0.0f, 0.0f, 1e30f), 0.99999988f));
}

}  // namespace
}  // namespace lumicorder2::interaction
