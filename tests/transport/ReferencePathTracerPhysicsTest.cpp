#include "support/ReferencePathTracer.hpp"
#include "transport/LightingTestScenes.hpp"
#include "transport/PhysicsTestScenes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// The reference path tracer against answers known in closed form. Each row's tolerance is its
// noise: four standard errors of its own estimate (a row outside that fails by chance with
// probability 6e-5), and the sample count is chosen so that those four standard errors stay
// within the accuracy the row claims (1 % for the furnace, 1.5 % for the others), which the
// row checks too, so that a noisy estimate cannot pass by being vague.

namespace lumicorder2::transport::test {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using lumicorder2::test::ReferencePathTracer;
using Surface = PhysicsTestScenes::Surface;

constexpr double pi = PhysicsTestScenes::pi;
constexpr double standardErrors = 4.0;

/// The tracer's estimate along a ray against the expected radiance (the Y component).
void expectRadiance(const std::string& document, const Vector3f& origin,
                    const UnitVector3f& direction, int samples, double expected, double accuracy) {
    const LitScene lit(document);
    ReferencePathTracer tracer(*lit.index, 12345u);
    const ReferencePathTracer::Estimate estimate =
        tracer.estimate(ReferencePathTracer::makeRay(origin, direction), samples);
    const double error = estimate.standardError.getY();
    // Float sums of exact values (the mirror's paths all carry the same light) still round.
    EXPECT_NEAR(expected, estimate.mean.getY(), standardErrors * error + 1e-6 * expected)
        << "standard error " << error;
    EXPECT_LT(standardErrors * error, accuracy * expected) << "too few samples";
}

TEST(ReferencePathTracerPhysics, WhiteFurnaceShowsTheEmittedRadianceOverOneMinusRho) {
    // Every wall emits M = π and reflects ρ: L = 1 ÷ (1 − ρ) everywhere inside. Paths end by
    // Russian roulette, not by a length limit (the limit of 400 bounces leaves out ρ^401).
    struct Case {
        float reflectivity;
        int samples;
    };

    const Case cases[] = {{0.0f, 200}, {0.3f, 20000}, {0.5f, 40000}, {0.8f, 400000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reflectivity);
        expectRadiance(PhysicsTestScenes::furnace(c.reflectivity, static_cast<float>(pi)),
                       Vector3f(0.3f, 1.5f, -0.4f), UnitVector3f(Vector3f(0.3f, -1.0f, 0.2f)),
                       c.samples, 1.0 / (1.0 - c.reflectivity), 0.01);
    }
}

TEST(ReferencePathTracerPhysics, DiffusePlaneUnderASquareEmitterShowsRhoEOverPi) {
    // E = M × the form factor of the square seen from the point; L = ρ E ÷ π. Seen straight
    // down from just above the plane, so that the eye blocks nothing.
    constexpr float exitance = 10.0f;
    constexpr float reflectivity = 0.5f;
    constexpr float height = 1.0f;
    for (const float x : {0.0f, 0.4f, 0.8f, 1.5f}) {
        SCOPED_TRACE(x);
        const double irradiance = exitance * PhysicsTestScenes::squareFormFactor(x, 0.25, height);
        expectRadiance(PhysicsTestScenes::emitterOverPlane(exitance, reflectivity, height),
                       Vector3f(x, 0.01f, 0.25f), UnitVector3f::yAxisNegative, 120000,
                       reflectivity * irradiance / pi, 0.015);
    }
}

TEST(ReferencePathTracerPhysics, MirrorAndDielectricSlabsPassTheEmittedRadiance) {
    // An emitter of M = π (radiance 1) seen in a mirror of specular reflectivity 0.9, and
    // through a thin slab of glass: transparency t at each face gives t ÷ (2 − t) with every
    // inter-reflection, the Fresnel reflectance F (1 − F) ÷ (1 + F). The slab is 1e-3 thick,
    // so that its medium (extinction −ln t per unit length) keeps all but 5e-5 of the light.
    struct Case {
        const char* name;
        Surface surface;
        Vector3f eye;
        float degrees;  // from the vertical, looking up (down for the eye above the mirror)
        double expected;
    };

    constexpr float thickness = 1e-3f;
    const Surface mirror = PhysicsTestScenes::mirror(0.9f);
    const Surface glass = PhysicsTestScenes::glass(0.96f, false);
    const Surface fresnel = PhysicsTestScenes::glass(0.96f, true);
    const double f0 = PhysicsTestScenes::fresnelReflectance(0.0, 1.5);
    const double f60 = PhysicsTestScenes::fresnelReflectance(60.0, 1.5);
    const Case cases[] = {
        {"mirror", mirror, Vector3f(0.0f, 0.75f, 0.0f), 30.0f, 0.9},
        {"slab", glass, Vector3f(), 0.0f, 0.96 / (2.0 - 0.96)},
        {"slab at 60 degrees", glass, Vector3f(), 60.0f, 0.96 / (2.0 - 0.96)},
        {"Fresnel slab", fresnel, Vector3f(), 0.0f, (1.0 - f0) / (1.0 + f0)},
        {"Fresnel slab at 60 degrees", fresnel, Vector3f(), 60.0f, (1.0 - f60) / (1.0 + f60)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float radians = c.degrees * 0.017453292f;
        const bool isAbove = c.eye.getY() > 0.5f;
        const UnitVector3f direction(
            Vector3f(std::sin(radians), isAbove ? -std::cos(radians) : std::cos(radians), 0.0f));
        expectRadiance(
            PhysicsTestScenes::emitterOverSurface(static_cast<float>(pi), c.surface, thickness),
            c.eye, direction, 20000, c.expected, 0.015);
    }
}

}  // namespace
}  // namespace lumicorder2::transport::test
