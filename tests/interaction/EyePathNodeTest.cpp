#include "interaction/EyePathNode.hpp"
#include "interaction/SurfaceTestObject.hpp"
#include "modelling/Ray.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace lumicorder2::interaction {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using modelling::Ray;
using test::surfaceQualities;

const Vector3f hitPosition(0.0f, 1.0f, 0.0f);
const UnitVector3f downAt45(1.0f, -1.0f, 0.0f);
const UnitVector3f sixtyDegreesDown(0.8660254f, -0.5f, 0.0f);

void expectLightNear(const Light& expected, const Light& actual, float within) {
    EXPECT_NEAR(expected.getX(), actual.getX(), within);
    EXPECT_NEAR(expected.getY(), actual.getY(), within);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), within);
}

/// The test scene, with a way to make eye path nodes on its object, facing (0, 1, 0).
struct Surroundings : test::SurfaceTestScene {
    EyePathNode node(const modelling::Qualities& qualities) {
        EyePathNode result;
        result.setHit(hit(qualities, hitPosition, UnitVector3f::yAxis), getOutsideId());
        return result;
    }
};

TEST(EyePathNode, ScatterEyeIsScatterWithoutFlags) {
    Surroundings surroundings;
    const EyePathNode node =
        surroundings.node(surfaceQualities(UnitVector3f::yAxis, 0.3f, 0.3f, 0.2f));
    const SurfacePoint::Randoms cases[] = {{0.3f, 0.7f, 0.9f, 0.2f, 0.5f, 0.5f, 0.9f, 0.0f},
                                           {0.3f, 0.7f, 0.9f, 0.2f, 0.0f, 0.5f, 0.9f, 0.0f},
                                           {0.6f, 0.1f, 0.1f, 0.8f, 0.5f, 0.5f, 0.1f, 0.0f},
                                           {0.6f, 0.1f, 0.1f, 0.8f, 0.95f, 0.5f, 0.1f, 0.0f}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const SurfacePoint::Randoms& randoms = cases[i];
        Ray eyeRay(Vector3f(-4.0f, 5.0f, 0.0f), downAt45);
        Ray plainRay = eyeRay;
        const SurfacePoint::ScatterResult eye = node.scatterEye(randoms, downAt45, eyeRay);
        const SurfacePoint::ScatterResult plain = node.scatter(0, randoms, downAt45, plainRay);
        EXPECT_EQ(plain.isContinued, eye.isContinued);
        EXPECT_EQ(plain.classification, eye.classification);
        EXPECT_EQ(plain.weight, eye.weight);
        EXPECT_EQ(plainRay.getDirection(), eyeRay.getDirection());
        EXPECT_EQ(plainRay.isCrossed(), eyeRay.isCrossed());
        // A diffuse bounce ends an eye path there.
        if (eye.isDiffuseBounce()) {
            EXPECT_FALSE(eye.isContinued);
        }
    }
}

TEST(EyePathNode, EstimateOfADiffuseSurface) {
    Surroundings surroundings;
    // Diffuse 0.5 alone: weights (1, 0); the result is Σ power (× cosine) × 0.5 ÷ π, the
    // diffuse BRDF.
    const EyePathNode node =
        surroundings.node(surfaceQualities(UnitVector3f::yAxis, 0.5f, 0.0f, 1.0f));
    const std::vector<LightStream> photons = {
        LightStream(UnitVector3f::yAxisNegative, Light(1.0f, 2.0f, 3.0f)),
        LightStream(sixtyDegreesDown, Light(2.0f, 2.0f, 2.0f)),
        // Arriving from behind the surface: no contribution.
        LightStream(UnitVector3f::yAxis, Light(5.0f, 5.0f, 5.0f))};
    // Products with 1/π: within a few units in the last place.
    constexpr float tolerance = 1e-6f;
    constexpr float inversePi = 0.31830987f;
    for (const UnitVector3f& outgoing : {UnitVector3f::yAxis, UnitVector3f(1.0f, 1.0f, 0.0f)}) {
        expectLightNear(Light(1.0f, 1.5f, 2.0f) * inversePi,
                        node.estimateWithCosine(photons, outgoing, 1.0f), tolerance);
        expectLightNear(Light(1.5f, 2.0f, 2.5f) * inversePi, node.estimate(photons, outgoing, 1.0f),
                        tolerance);
        EXPECT_EQ(node.estimateWithCosine(photons, outgoing, 1.0f),
                  node.estimateFromPhotons(photons, outgoing, true, 1.0f));
        EXPECT_EQ(node.estimate(photons, outgoing, 1.0f),
                  node.estimateFromPhotons(photons, outgoing, false, 1.0f));
    }
}

TEST(EyePathNode, EstimateTakesComponentsBelowTheLimit) {
    Surroundings surroundings;
    // Diffuse 0.3 and a sharp specular 0.3 (specularity 0.999): weights (0.5, 0.5), r 0.6.
    // The sharp lobe is ideal: eye paths follow all of its light, so the estimate takes none
    // of it.
    const EyePathNode node =
        surroundings.node(surfaceQualities(UnitVector3f::yAxis, 0.3f, 0.3f, 0.001f));
    const std::vector<LightStream> photons = {
        LightStream(UnitVector3f::yAxisNegative, Light(1.0f, 1.0f, 1.0f))};
    // Leaving at 60°, far from the mirror direction, where the sharp lobe gives nothing.
    const UnitVector3f outgoing(0.8660254f, 0.5f, 0.0f);

    struct Case {
        const char* name;
        float limit;
        float expected;
    };

    const Case cases[] = {
        // The diffuse component alone, its weight renormalised to 1: 0.6 × cosine 1 ÷ π.
        {"diffuseOnly", 0.5f, 0.6f * 0.31830987f},
        // Both components, total weight 1: 0.6 × 0.5 × 1 ÷ π.
        {"both", 1.0f, 0.3f * 0.31830987f},
        // No component below the limit.
        {"none", 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectLightNear(Light(c.expected, c.expected, c.expected),
                        node.estimateWithCosine(photons, outgoing, c.limit), 2e-6f);
    }
}

TEST(EyePathNode, EstimateWithoutChoosableComponentsIsZero) {
    Surroundings surroundings;
    // A sharp mirror: the diffuse component (specularity 0) has weight 0 and the specular
    // one is at or above every limit below 0.999.
    const EyePathNode node =
        surroundings.node(surfaceQualities(UnitVector3f::yAxis, 0.0f, 0.9f, 0.001f));
    const std::vector<LightStream> photons = {
        LightStream(downAt45, Light(1.0f, 1.0f, 1.0f)),
        LightStream(UnitVector3f::yAxisNegative, Light(3.0f, 3.0f, 3.0f))};
    const UnitVector3f mirrored(1.0f, 1.0f, 0.0f);
    EXPECT_EQ(Light::zero, node.estimateWithCosine(photons, mirrored, 0.5f));
    EXPECT_EQ(Light::zero, node.estimate(photons, mirrored, 0.5f));
    EXPECT_EQ(Light::zero, node.estimate(std::vector<LightStream>(), mirrored, 1.0f));
}

TEST(EyePathNode, AssignmentFromASurfacePointTakesItsHit) {
    Surroundings surroundings;
    SurfacePoint point;
    point.setHit(surroundings.hit(surfaceQualities(UnitVector3f::zAxis, 0.2f, 0.1f, 0.5f, 0.3f),
                                  Vector3f(7.0f, 8.0f, 9.0f), UnitVector3f::zAxis),
                 surroundings.getOutsideId());
    EyePathNode node = surroundings.node(surfaceQualities(UnitVector3f::yAxis, 0.5f, 0.0f, 1.0f));
    node = point;
    EXPECT_EQ(point.getPosition(), node.getPosition());
    EXPECT_EQ(point.getObjectId(), node.getObjectId());
    EXPECT_EQ(point.getGeometricNormal(), node.getGeometricNormal());
    EXPECT_EQ(point.getScattering().getNormal(), node.getScattering().getNormal());
    EXPECT_EQ(point.getScattering().getTransparency(), node.getScattering().getTransparency());
    const EyePathNode built(point);
    EXPECT_EQ(point.getPosition(), built.getPosition());
}

}  // namespace
}  // namespace lumicorder2::interaction
