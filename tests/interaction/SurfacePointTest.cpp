/*
 * Checks a surface point from the hit that fills it to the rays, light and corrected directions it
 * gives back. Usually a test puts a record of qualities on the test object, has Surroundings turn
 * it into an intersection at (1, 2, 3), and reads the point that setHit builds from it. Medium and
 * solidity are set before that hit is made, so that the point reflects them. Two normals run
 * through the checks: the geometric one of the real surface and the shading one from the record.
 * Where they differ, a direction can lie between them, and several tests pin down which normal
 * decides.
 */
#include "interaction/SurfacePoint.hpp"
#include "interaction/SurfacePointTestSupport.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/ObjectMeshSphere.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace lumicorder2::interaction {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using modelling::Intersection;
using modelling::ObjectRenderableId;
using modelling::Ray;
using namespace test;

/// A hit on a grey diffuse surface (reflectivity 0.5) whose shading normal is the geometric +y.
struct PlainHit {
    // Declared before the point because members are initialised in declaration order and the
    // point's initialiser calls surroundings.hit. The point's ids are built from the addresses of
    // objects in here, so the two are kept together.
    Surroundings surroundings;
    const SurfacePoint point =
        surroundings.hit(surfaceQualities(UnitVector3f::yAxis, 0.5f, 0.0f, 1.0f));
};

/// What every ray made at the hit carries besides its direction.
struct LeavingRay {
    UnitVector3f originNormal;
    UnitVector3f previousDirection;
    // Inward means leaving on the side the geometric normal points away from; crossed means
    // leaving on the side opposite to the one the ray arrived on. The two agree in these tests
    // because the arriving rays come from above, the outer side.
    bool isInward;
    bool isCrossed;
};

/// Expects `ray` to start at the hit on `point`'s object, carrying what `expected` says.
void expectLeavesFrom(const SurfacePoint& point, const LeavingRay& expected, const Ray& ray) {
    // The ray has to start at the hit position itself, not at a point moved off the surface.
    EXPECT_EQ(hitPosition, ray.getOrigin());
    EXPECT_EQ(point.getObjectId(), ray.getOriginId());
    EXPECT_EQ(expected.originNormal, ray.getOriginNormal());
    EXPECT_EQ(expected.previousDirection, ray.getPreviousDirection());
    EXPECT_EQ(expected.isInward, ray.isInward());
    EXPECT_EQ(expected.isCrossed, ray.isCrossed());
}

TEST(SurfacePoint, SetHitTakesTheHitAndTheQualitiesThere) {
    Surroundings surroundings;
    // The shading normal is tilted 45° from the geometric +y, so a mix-up of the two normals
    // shows.
    modelling::Qualities qualities =
        surfaceQualities(UnitVector3f(0.0f, 1.0f, 1.0f), 0.4f, 0.2f, 0.25f, 0.3f, 1.5f);
    // The helper gives both directions the roughness 0.25. A different second value shows that X
    // reaches U and Y reaches V.
    qualities.setRoughnessY(0.5f);
    qualities.setEmitted(korvane::graphics::CieXyz(1.0f, 2.0f, 3.0f));
    surroundings.outside.setMedium(1.0f, 1.25f);
    const SurfacePoint point = surroundings.hit(qualities, UnitVector3f::yAxis);

    // The object counts the calls to its getQualities, so building the point has to ask for the
    // qualities exactly once.
    EXPECT_EQ(1, surroundings.object.qualityQueries);
    // Part 3 is the index that SurfaceTestScene::hit puts into the id; the whole id has to
    // survive, not just the object.
    EXPECT_EQ(ObjectRenderableId(&surroundings.object, 3), point.getObjectId());
    EXPECT_EQ(ObjectRenderableId(&surroundings.outside), point.getOutsideId());
    EXPECT_EQ(hitPosition, point.getPosition());
    EXPECT_EQ(UnitVector3f::yAxis, point.getGeometricNormal());
    EXPECT_EQ(Light(1.0f, 2.0f, 3.0f), point.getEmitted());
    const BssdfWard& scattering = point.getScattering();
    // The record's tangent field is the shading normal, its second direction the tangent.
    expectNear(UnitVector3f(0.0f, 1.0f, 1.0f), scattering.getNormal(), tolerance);
    // The record's +x is already perpendicular to the shading normal, so it comes through as the
    // tangent unchanged.
    expectNear(UnitVector3f::xAxis, scattering.getTangent(), tolerance);
    EXPECT_EQ(1.25f, scattering.getOutsideIndex());
    EXPECT_EQ(1.5f, scattering.getInsideIndex());
    EXPECT_EQ(0.3f, scattering.getTransparency());
    EXPECT_EQ(0.25f, scattering.getRoughnessU());
    EXPECT_EQ(0.5f, scattering.getRoughnessV());
    EXPECT_EQ(Light(0.4f, 0.4f, 0.4f), scattering.getDiffuseReflectivity());
    EXPECT_EQ(Light(0.2f, 0.2f, 0.2f), scattering.getSpecularReflectivity());
}

TEST(SurfacePoint, AThinSurfaceHasTheOutsideMediumOnBothSides) {
    Surroundings surroundings;
    surroundings.outside.setMedium(1.0f, 1.25f);
    // Without solidity the object has no inside of its own: the record's index 1.5 gives way to
    // the outside's 1.25.
    surroundings.object.isSolidObject = false;
    const SurfacePoint point = surroundings.hit(
        surfaceQualities(UnitVector3f::yAxis, 0.4f, 0.2f, 0.25f, 0.3f, 1.5f), UnitVector3f::yAxis);
    // What it transmits goes on unbent, into the medium it came from.
    EXPECT_EQ(1.25f, point.getScattering().getOutsideIndex());
    EXPECT_EQ(1.25f, point.getScattering().getInsideIndex());
    // Even the direction pointing below the surface leads to the outside id, where a solid object
    // would give its own.
    for (const UnitVector3f& direction : {UnitVector3f::yAxis, UnitVector3f::yAxisNegative}) {
        UnitVector3f normal;
        EXPECT_EQ(point.getOutsideId(), point.getSideIds(direction, normal));
    }
}

TEST(SurfacePoint, SetQualitiesWithoutOutsideObjectUsesIndexOne) {
    Surroundings surroundings;
    SurfacePoint point;
    // This route takes the record directly, with no intersection and no query to the object. The
    // empty outside id offers no medium to read an index from, so 1 stands in for it, while the
    // inside keeps the record's 2.
    point.setQualities(ObjectRenderableId(&surroundings.object, 7), ObjectRenderableId(),
                       surfaceQualities(UnitVector3f::zAxis, 0.5f, 0.0f, 1.0f, 0.5f, 2.0f),
                       Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(ObjectRenderableId(&surroundings.object, 7), point.getObjectId());
    EXPECT_TRUE(point.getOutsideId().isEmpty());
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), point.getPosition());
    EXPECT_EQ(1.0f, point.getScattering().getOutsideIndex());
    EXPECT_EQ(2.0f, point.getScattering().getInsideIndex());
}

TEST(SurfacePoint, SetHitOnAMeshTakesItsShadingNormal) {
    modelling::Scene scene;
    modelling::ObjectMeshSphere sphere(&scene);
    sphere.set(2.0f, 2, 0);
    const ObjectRenderableId sphereId(&sphere);
    const Ray ray(Vector3f(0.3f, 5.0f, 0.2f), UnitVector3f::yAxisNegative);
    Intersection intersection;
    float distance = 0.0f;
    // An assertion that stops the test, since after a miss the intersection would hold nothing
    // worth checking.
    ASSERT_TRUE(sphere.intersect(sphereId, ray, intersection, distance));

    SurfacePoint point;
    point.setHit(intersection, scene.getDefaultId());
    EXPECT_EQ(intersection.getId(), point.getObjectId());
    EXPECT_EQ(intersection.getNormal(), point.getGeometricNormal());
    EXPECT_EQ(scene.getDefaultId(), point.getOutsideId());
    // Interpolated vertex normals of a 32-triangle sphere stay within a few degrees of the
    // radial direction.
    const UnitVector3f radial(point.getPosition());
    // The position serves as the radial direction because the sphere is centred on the origin. A
    // cosine of 0.99 allows about 8° between the two.
    EXPECT_GT(point.getScattering().getNormal().dot(radial), 0.99f);
    EXPECT_NEAR(0.0f, point.getScattering().getTangent().dot(point.getScattering().getNormal()),
                tolerance);
    // The default material: both reflectivities 0.5, so the mean sum 1 is scaled below 1.
    EXPECT_NEAR(0.99999988f, point.getScattering().getReflectivity(), tolerance);
}

TEST(SurfacePoint, GetSideIdsFollowsTheGeometricNormal) {
    Surroundings surroundings;
    const SurfacePoint point =
        surroundings.hit(surfaceQualities(UnitVector3f(1.0f, 1.0f, 0.0f), 0.5f, 0.0f, 1.0f));

    struct Case {
        const char* name;
        Vector3f direction;
        bool isOutside;
    };

    // A direction in the surface plane has cosine 0 and counts as outside. The last case has the
    // product −0.1 with the geometric normal but 0.9 with (1, 1, 0), so getting the object's own
    // id proves that the geometric normal decides.
    const Case cases[] = {{"alongNormal", Vector3f(0.0f, 1.0f, 0.0f), true},
                          {"againstNormal", Vector3f(0.0f, -1.0f, 0.0f), false},
                          {"inThePlane", Vector3f(1.0f, 0.0f, 0.0f), true},
                          // Above the shading normal's plane, below the geometric one.
                          {"acrossTheNormals", Vector3f(1.0f, -0.1f, 0.0f), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitVector3f normal;
        const ObjectRenderableId& id = point.getSideIds(c.direction, normal);
        EXPECT_EQ(c.isOutside ? point.getOutsideId() : point.getObjectId(), id);
        // The normal handed back is the geometric one on both sides; it is not turned to face the
        // direction.
        EXPECT_EQ(UnitVector3f::yAxis, normal);
    }
}

TEST(SurfacePoint, MakeRayToLeavesFromThisSurfaceTowardThePoint) {
    PlainHit hit;
    const SurfacePoint& point = hit.point;

    struct Case {
        const char* name;
        Vector3f target;
        Vector3f direction;
        bool isInward;
        bool isCrossed;
    };

    // From the hit at (1, 2, 3) the first target is (0, 3, 4) away, length 5, which gives (0, 0.6,
    // 0.8). The second is (0, −3, 0) away, which gives straight down.
    const Case cases[] = {
        // The arriving ray came from above: leaving above turns back, leaving below crosses.
        {"above", Vector3f(1.0f, 5.0f, 7.0f), Vector3f(0.0f, 0.6f, 0.8f), false, false},
        {"below", Vector3f(1.0f, -1.0f, 3.0f), Vector3f(0.0f, -1.0f, 0.0f), true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ray is both input and output: makeRayTo reads the arriving direction from it and
        // then overwrites it, so each case starts with a new one.
        Ray ray = arriving(UnitVector3f::yAxisNegative);
        point.makeRayTo(c.target, ray);
        expectNear(c.direction, ray.getDirection(), tolerance);
        expectLeavesFrom(
            point,
            {point.getGeometricNormal(), UnitVector3f::yAxisNegative, c.isInward, c.isCrossed},
            ray);
    }
}

TEST(SurfacePoint, MakeRayUsesTheGivenCrossing) {
    PlainHit hit;
    const SurfacePoint& point = hit.point;

    struct Case {
        const char* name;
        UnitVector3f direction;
        bool isTransmitted;
        bool isInward;
    };

    const Case cases[] = {{"reflected", UnitVector3f(0.0f, 1.0f, 1.0f), false, false},
                          {"transmitted", UnitVector3f(0.0f, -1.0f, 1.0f), true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ray ray = arriving(downAt45);
        // Unlike makeRayTo, which works out the crossing from the target's side, makeRay is told
        // it by the caller and records it as given.
        point.makeRay(c.direction, c.isTransmitted, ray);
        // The direction is already a unit vector and is compared exactly, because it should be
        // passed on without being recomputed.
        EXPECT_EQ(c.direction, ray.getDirection());
        expectLeavesFrom(point, {UnitVector3f::yAxis, downAt45, c.isInward, c.isTransmitted}, ray);
    }
}

// The cosine is part of the returned value: 0.159155 along the normal and half of that at 60°.
// Below the surface |N · outgoing| is 0.7071, so the zero there comes from the side of this opaque
// surface, not from the cosine.
TEST(SurfacePoint, ReflectionOfADiffuseSurface) {
    PlainHit hit;
    const SurfacePoint& point = hit.point;

    struct Case {
        const char* name;
        UnitVector3f outgoing;
        float expected;
    };

    // r × weight 1 × (1/π) × |N · outgoing|.
    const Case cases[] = {
        {"alongNormal", UnitVector3f::yAxis, 0.5f * 0.31830987f},
        {"at60Degrees", UnitVector3f(0.8660254f, 0.5f, 0.0f), 0.5f * 0.31830987f * 0.5f},
        {"belowTheSurface", UnitVector3f(0.0f, -1.0f, 1.0f), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Light reflection = point.getReflection(UnitVector3f::yAxisNegative, c.outgoing);
        expectLightNear(Light(c.expected, c.expected, c.expected), reflection, tolerance);
    }
}

TEST(SurfacePoint, EmissionIsTheRadianceOfALambertianEmitter) {
    Surroundings surroundings;
    modelling::Qualities qualities = surfaceQualities(UnitVector3f::yAxis, 0.5f, 0.0f, 1.0f);
    qualities.setEmitted(korvane::graphics::CieXyz(1.0f, 2.0f, 3.0f));
    const SurfacePoint point = surroundings.hit(qualities);
    // Emitted (1, 2, 3) divided by π gives about (0.3183, 0.6366, 0.9549).
    const Light radiance = Light(1.0f, 2.0f, 3.0f) * 0.31830987f;

    // The radiance M ÷ π is the same toward every direction in front and zero behind; the
    // intensity of a point carrying power Φ follows Φ cos θ ÷ π and is zero behind too.
    struct Case {
        const char* name;
        UnitVector3f direction;
        bool isInFront;
        float cosine;
    };

    const Case cases[] = {
        {"alongNormal", UnitVector3f::yAxis, true, 1.0f},
        {"at60Degrees", UnitVector3f(0.8660254f, 0.5f, 0.0f), true, 0.5f},
        {"behind", UnitVector3f::yAxisNegative, false, 0.0f},
        {"behindAt60Degrees", UnitVector3f(0.8660254f, -0.5f, 0.0f), false, 0.0f}};
    // Unequal components, one of them zero, show that the power is scaled per component. At 60°
    // the result is (4, 0, 1) × 0.159155, or about (0.6366, 0, 0.1592).
    const Light power(4.0f, 0.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectLightNear(c.isInFront ? radiance : Light::zero, point.getEmission(c.direction),
                        3e-6f);
        expectLightNear(power * (0.31830987f * c.cosine), point.getEmissionOf(power, c.direction),
                        3e-6f);
    }
}

TEST(SurfacePoint, EmissionBetweenTheNormalsCountsAsInFront) {
    Surroundings surroundings;
    modelling::Qualities qualities =
        surfaceQualities(UnitVector3f(0.5f, 0.8660254f, 0.0f), 0.5f, 0.0f, 1.0f);
    // The emitted value is 1 in each component, so the Y read below is simply 1 ÷ π.
    qualities.setEmitted(korvane::graphics::CieXyz(1.0f, 1.0f, 1.0f));
    const SurfacePoint point = surroundings.hit(qualities);
    // Above the surface but behind the shading normal: the emitter's light leaves there (its
    // sampled directions are moved onto the real surface), so the radiance is whole, while
    // the intensity, adjusted to 1.7e-5 off the shading plane, is almost zero.
    const UnitVector3f between(-1.0f, 0.2f, 0.0f);
    EXPECT_NEAR(0.31830987f, point.getEmission(between).getY(), 1e-7f);
    // The expected value is about 5.6e-6, so the tolerance has to stay well below that to tell it
    // from zero.
    EXPECT_NEAR(0.31830987f * 1.7453292e-5f, point.getEmissionOf(Light::one, between).getY(),
                1e-7f);
}

TEST(SurfacePoint, SideCorrectionsMoveDirectionsBetweenTheNormals) {
    Surroundings surroundings;
    // Geometric normal (0, 1, 0), shading normal 30° toward +x, U = (cos 30°, −sin 30°, 0).
    const UnitVector3f tilted(0.5f, 0.8660254f, 0.0f);
    const SurfacePoint point = surroundings.hit(surfaceQualities(tilted, 0.5f, 0.0f, 1.0f));

    struct Case {
        const char* name;
        UnitVector3f direction;
        // True when the two normals see the direction on opposite sides. For (−1, 0.2, 0) the
        // products are 0.2 with the geometric normal and −0.327 with the shading normal.
        bool isAcross;
        // A direction between the normals is projected onto the plane of the normal in question
        // and made a unit vector again. For (−1, 0.2, 0), removing the part along the shading
        // normal leaves (−0.837, 0.483, 0), which normalises to (−0.866, 0.5, 0); removing y
        // leaves (−1, 0, 0).
        Vector3f shadingSide;
        Vector3f geometricSide;
        // The sign follows the real surface: a direction above it ends just in front of the
        // shading plane, one below it just behind.
        float adjustedShadingCosine;
    };

    const Case cases[] = {
        {"aboveBoth", UnitVector3f::yAxis, false, UnitVector3f::yAxis, UnitVector3f::yAxis,
         0.8660254f},
        {"belowBoth", UnitVector3f::yAxisNegative, false, UnitVector3f::yAxisNegative,
         UnitVector3f::yAxisNegative, -0.8660254f},
        {"aboveSurfaceBehindShading", UnitVector3f(-1.0f, 0.2f, 0.0f), true,
         Vector3f(-0.8660254f, 0.5f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f), 1.7453292e-5f},
        {"belowSurfaceInFrontOfShading", UnitVector3f(1.0f, -0.2f, 0.0f), true,
         Vector3f(0.8660254f, -0.5f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), -1.7453292e-5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.isAcross, point.isAcross(c.direction));
        // The corrections work in place, so each gets its own copy of the case's direction.
        UnitVector3f shading = c.direction;
        point.toShadingSide(shading);
        expectNear(c.shadingSide, shading, tolerance);
        UnitVector3f geometric = c.direction;
        point.toGeometricSide(geometric);
        expectNear(c.geometricSide, geometric, tolerance);
        UnitVector3f adjusted = c.direction;
        // The return value says whether the direction was changed, which has to match isAcross.
        EXPECT_EQ(c.isAcross, point.adjust(adjusted));
        if (c.isAcross) {
            EXPECT_NEAR(c.adjustedShadingCosine, adjusted.dot(tilted), 1e-7f);
            EXPECT_NEAR(1.0f, adjusted.length(), tolerance);
        } else {
            EXPECT_EQ(c.direction, adjusted);
        }
    }
}

TEST(SurfacePoint, SideCorrectionsFallBackToTheTangent) {
    Surroundings surroundings;
    // A shading normal opposite the geometric one: the geometric normal itself projects to
    // zero on either plane and becomes U = (1, 0, 0).
    const SurfacePoint point =
        surroundings.hit(surfaceQualities(UnitVector3f::yAxisNegative, 0.5f, 0.0f, 1.0f));
    // The expectations below rest on this exact tangent, so the test stops here if it differs.
    ASSERT_EQ(UnitVector3f::xAxis, point.getScattering().getTangent());
    UnitVector3f shading = UnitVector3f::yAxis;
    point.toShadingSide(shading);
    EXPECT_EQ(UnitVector3f::xAxis, shading);
    UnitVector3f geometric = UnitVector3f::yAxis;
    point.toGeometricSide(geometric);
    EXPECT_EQ(UnitVector3f::xAxis, geometric);
    UnitVector3f adjusted = UnitVector3f::yAxis;
    // +y has product 1 with the geometric normal and −1 with the shading one, so it lies across
    // them and is adjusted.
    EXPECT_TRUE(point.adjust(adjusted));
    // Above the surface, so tilted toward +N = (0, −1, 0).
    expectNear(Vector3f(1.0f, -1.7453292e-5f, 0.0f), adjusted, 1e-7f);
}

TEST(SurfacePoint, SquaredDistanceHasAFloor) {
    PlainHit hit;
    const SurfacePoint& point = hit.point;

    struct Case {
        const char* name;
        Vector3f point;
        float expected;
    };

    // The differences from (1, 2, 3) are (0, 0, 2), giving 4, and (1, 1, 1), giving 3. At 0.0001
    // away the square is 1e-8, which the floor raises to 1e-6, so the result never reaches zero
    // for a caller that divides by it.
    const Case cases[] = {{"twoAway", Vector3f(1.0f, 2.0f, 5.0f), 4.0f},
                          {"diagonal", Vector3f(2.0f, 3.0f, 4.0f), 3.0f},
                          {"samePoint", hitPosition, 1e-6f},
                          {"veryClose", Vector3f(1.0f, 2.0f, 3.0001f), 1e-6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, point.getDistance2(c.point));
    }
}

TEST(SurfacePoint, CopiesAreIndependentValues) {
    PlainHit hit;
    const SurfacePoint& first = hit.point;
    // This hit replaces the qualities stored on the shared test object, so the first point must be
    // holding its own values.
    SurfacePoint second =
        hit.surroundings.hit(surfaceQualities(UnitVector3f::zAxis, 0.1f, 0.3f, 0.2f, 0.4f));
    second = first;
    EXPECT_EQ(first.getObjectId(), second.getObjectId());
    // The second point was made with normal +z and transparency 0.4; both have to be replaced by
    // the assignment.
    EXPECT_EQ(UnitVector3f::yAxis, second.getScattering().getNormal());
    EXPECT_EQ(0.0f, second.getScattering().getTransparency());
    EXPECT_EQ(first.getScattering().getReflectivity(), second.getScattering().getReflectivity());
}

}  // namespace
}  // namespace lumicorder2::interaction
