/*
 * Checks what a Ray remembers about the surface it leaves. A newly built ray has no surface;
 * setContinuation then gives it a new origin, direction, object id and normal and settles two
 * flags, inward and crossed. Called without a crossing flag it derives both from the directions
 * and the normal; called with one, that flag takes precedence over the geometry when there is a
 * previous direction.
 */
#include "modelling/Ray.hpp"

#include <gtest/gtest.h>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

// The pointer serves as an identity to compare and must not be dereferenced, because an int lies
// behind it. The static gives it the same non-null address at every call.
const ObjectRenderable* tag() {
    static int object;
    return reinterpret_cast<const ObjectRenderable*>(&object);
}

TEST(Ray, FreshRayHasNoSurface) {
    const Ray ray(Vector3f(1, 2, 3), UnitVector3f(0, 0, 2));
    EXPECT_EQ(Vector3f(1, 2, 3), ray.getOrigin());
    // The direction given as (0, 0, 2) is normalised to length 1.
    EXPECT_EQ(Vector3f::zAxis, ray.getDirection());
    EXPECT_TRUE(ray.getOriginId().isEmpty());
    EXPECT_TRUE(ray.getOriginNormal().isZero());
    EXPECT_TRUE(ray.getPreviousDirection().isZero());
    EXPECT_FALSE(ray.isInward());
    EXPECT_FALSE(ray.isCrossed());
}

TEST(Ray, ContinuationDerivesTheFlags) {
    // Surface normal +Z; the first ray arrives from above, going down.
    struct Case {
        const char* name;
        Vector3f newDirection;
        bool isInward;
        bool isCrossed;
    };

    // Against the normal +Z, (0, 1, 1) points to the outer side and (0, 1, -1) to the inner one.
    // The arriving ray came from outside, so ending on the inner side means the surface was
    // crossed.
    const Case cases[] = {{"reflected", {0, 1, 1}, false, false},
                          {"transmitted", {0, 1, -1}, true, true}};
    for (const Case& entry : cases) {
        Ray ray(Vector3f(0, 0, 1), UnitVector3f(0, 0, -1));
        ray.setContinuation(Vector3f::zero, UnitVector3f(entry.newDirection),
                            ObjectRenderableId(tag(), 3), UnitVector3f::zAxis);
        // The direction the ray had before the call is kept as the previous one.
        EXPECT_EQ(Vector3f::zAxisNegative, ray.getPreviousDirection()) << entry.name;
        EXPECT_EQ(entry.isInward, ray.isInward()) << entry.name;
        EXPECT_EQ(entry.isCrossed, ray.isCrossed()) << entry.name;
        EXPECT_EQ(ObjectRenderableId(tag(), 3), ray.getOriginId()) << entry.name;
    }
    // No previous direction: never crossed.
    Ray fresh;
    // The new direction runs against the normal, so the ray is inward although nothing was
    // crossed.
    fresh.setContinuation(Vector3f::zero, UnitVector3f(0, 0, -1), ObjectRenderableId(tag()),
                          UnitVector3f::zAxis);
    EXPECT_TRUE(fresh.isInward());
    EXPECT_FALSE(fresh.isCrossed());
}

TEST(Ray, GivenCrossingDecidesTheSide) {
    // Arriving from above onto normal +Z; the sampled directions may sit on either side of
    // the geometric normal (a bent shading normal), the given crossing flag rules.
    struct Case {
        const char* name;
        Vector3f newDirection;
        bool isCrossed;
        bool isInward;
    };

    // All rays arrive from outside, so inward has to equal the given flag. The second and fourth
    // cases tell the rules apart: z = 0.1 lies above the surface but counts as inward, and z =
    // -0.1 lies below but counts as outside.
    const Case cases[] = {{"transmittedBelow", {0, 1, -1}, true, true},
                          {"transmittedButAbove", {0, 1, 0.1f}, true, true},
                          {"reflectedAbove", {0, 1, 1}, false, false},
                          {"reflectedButBelow", {0, 1, -0.1f}, false, false}};
    for (const Case& entry : cases) {
        Ray ray(Vector3f(0, 0, 1), UnitVector3f(0, 0, -1));
        ray.setContinuation(Vector3f::zero, UnitVector3f(entry.newDirection),
                            ObjectRenderableId(tag()), UnitVector3f::zAxis, entry.isCrossed);
        EXPECT_EQ(entry.isCrossed, ray.isCrossed()) << entry.name;
        EXPECT_EQ(entry.isInward, ray.isInward()) << entry.name;
    }
    // Leaving an emitter (no previous direction) without crossing: the geometric side.
    Ray emitted;
    // With no arriving side to start from, the flag alone cannot tell the side, so (0, 1, 1)
    // against +Z gives outside.
    emitted.setContinuation(Vector3f::zero, UnitVector3f(0, 1, 1), ObjectRenderableId(tag()),
                            UnitVector3f::zAxis, false);
    EXPECT_FALSE(emitted.isInward());
    EXPECT_FALSE(emitted.isCrossed());
}

}  // namespace
}  // namespace lumicorder2::modelling
