#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/Light.hpp"
#include "modelling/Ray.hpp"
#include "transport/EmitterPath.hpp"
#include "transport/EyePath.hpp"
#include "transport/EyePathTestScenes.hpp"
#include "transport/Illumination.hpp"
#include "transport/IlluminationBuffers.hpp"
#include "transport/LightingTestScenes.hpp"
#include "transport/SamplingControl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Whole renders of small scenes whose answer is known analytically, each pixel an eye ray,
// averaged over frames. Grey materials and emitters: every XYZ component carries the same
// value, and the mean is compared.
namespace lumicorder2::transport {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using test::EyePathTestScenes;
using test::LightingTestScenes;
using test::LitScene;

constexpr double pi = 3.14159265358979;

struct EyeRay {
    Vector3f origin;
    Vector3f direction;
};

struct Settings {
    std::int32_t emitterPoints = 0;
    std::int32_t photonMapSize = 0;
    std::int32_t photonPathLength = 1;
    std::int32_t eyePathLength = 16;
    int frames = 100;
};

/// The mean of each eye ray's light over the frames, the renderer's own passes in their order:
/// the illumination prepared, then the eye paths traced, then the next frame.
std::vector<double> render(const std::string& document, const Settings& settings,
                           const std::vector<EyeRay>& rays) {
    const LitScene lit(document);
    Illumination illumination(settings.emitterPoints, settings.photonMapSize, false, 0.0f,
                              settings.photonPathLength, 0.0f);
    SamplingControl control;
    IlluminationBuffers buffers;
    EyePath path(settings.eyePathLength, 0.0f);
    std::vector<double> sums(rays.size(), 0.0);
    for (int frame = 0; frame < settings.frames; ++frame) {
        illumination.prepareFrame(*lit.index, control);
        for (std::size_t i = 0; i < rays.size(); ++i) {
            modelling::Ray ray(rays[i].origin, UnitVector3f(rays[i].direction));
            path.trace(control.getEyePathControl(), control.getDiffuseControl(), *lit.index,
                       illumination, ray, buffers);
            sums[i] += path.getLight().mean();
        }
        control.advanceFrame();
    }
    for (double& sum : sums) {
        sum /= settings.frames;
    }
    return sums;
}

double mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (const double value : values) {
        sum += value;
    }
    return sum / static_cast<double>(values.size());
}

Vector3f grey(double value) {
    const auto v = static_cast<float>(value);
    return Vector3f(v, v, v);
}

/// A closed room, inside from (−2, 0, −2) to (2, 4, 2), whose six slabs all reflect
/// diffusely with reflectivity ρ and emit the exitance M: every point inside sees the radiance
/// M ÷ π ÷ (1 − ρ).
std::string furnace(double reflectivity, double exitance) {
    const std::vector<std::string> materials = {
        EyePathTestScenes::matte("wall", grey(reflectivity), grey(exitance))};
    const std::vector<std::string> objects = {
        LightingTestScenes::block("slabY", Vector3f(4.2f, 0.1f, 4.2f), "wall"),
        LightingTestScenes::block("slabX", Vector3f(0.1f, 4.0f, 4.0f), "wall"),
        LightingTestScenes::block("slabZ", Vector3f(4.0f, 4.0f, 0.1f), "wall"),
        LightingTestScenes::instance("root", {{"slabY", Vector3f(-2.1f, -0.1f, -2.1f)},
                                              {"slabY", Vector3f(-2.1f, 4.0f, -2.1f)},
                                              {"slabX", Vector3f(-2.1f, 0.0f, -2.0f)},
                                              {"slabX", Vector3f(2.0f, 0.0f, -2.0f)},
                                              {"slabZ", Vector3f(-2.0f, 0.0f, -2.1f)},
                                              {"slabZ", Vector3f(-2.0f, 0.0f, 2.0f)}})};
    return LightingTestScenes::document(materials, objects);
}

/// Rays from the room's middle toward each wall, away from its edges.
std::vector<EyeRay> furnaceRays() {
    const Vector3f middle(0.0f, 2.0f, 0.0f);
    std::vector<EyeRay> rays;
    for (const Vector3f& direction :
         {Vector3f(1.0f, 0.1f, 0.2f), Vector3f(-1.0f, -0.3f, 0.1f), Vector3f(0.2f, 1.0f, -0.3f),
          Vector3f(-0.1f, -1.0f, 0.4f), Vector3f(0.3f, 0.2f, 1.0f), Vector3f(-0.4f, 0.1f, -1.0f)}) {
        rays.push_back({middle, direction});
    }
    return rays;
}

TEST(PhysicsFurnace, EveryPixelShowsTheEmittedRadianceOverOneMinusTheReflectivity) {
    constexpr double exitance = 1.0;

    struct Case {
        double reflectivity;
        std::int32_t photonPathLength;
        double tolerance;
    };

    // Photons are stored from the second surface a path reaches, so a path length limit L
    // truncates the series Σ ρ^k after k = L: the expectation is M ÷ π × (1 − ρ^(L+1)) ÷ (1 − ρ).
    // The tolerances are about three standard deviations of the frame means.
    constexpr Case cases[] = {{0.0, 1, 1e-6}, {0.3, 12, 0.01}, {0.5, 16, 0.01}, {0.8, 40, 0.015}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reflectivity);
        Settings settings;
        settings.emitterPoints = 16;
        settings.photonMapSize = 8000;
        settings.photonPathLength = c.photonPathLength;
        settings.frames = 40;
        const std::vector<double> light =
            render(furnace(c.reflectivity, exitance), settings, furnaceRays());
        const double expected = exitance / pi *
                                (1.0 - std::pow(c.reflectivity, c.photonPathLength + 1)) /
                                (1.0 - c.reflectivity);
        EXPECT_NEAR(1.0, mean(light) / expected, c.tolerance);
        for (std::size_t i = 0; i < light.size(); ++i) {
            EXPECT_NEAR(1.0, light[i] / expected, 3.0 * c.tolerance) << "ray " << i;
        }
    }
}

/// A black 1 × 1 emitter of exitance M, its bottom face at height h = 2 over a grey diffuse
/// floor of reflectivity ρ (8 × 8, top at y = 0). The emitter is 0.001 thick, so its sides add
/// under 0.1 % to the floor's light, and black, so nothing is reflected back.
constexpr double squareExitance = 4.0;
constexpr double floorReflectivity = 0.5;
constexpr double squareHeight = 2.0;

std::string squareOverFloor() {
    const std::vector<std::string> materials = {
        EyePathTestScenes::matte("floor", grey(floorReflectivity)),
        EyePathTestScenes::matte("lamp", grey(0.0), grey(squareExitance))};
    const std::vector<std::string> objects = {
        LightingTestScenes::block("floor", Vector3f(8.0f, 0.1f, 8.0f), "floor"),
        LightingTestScenes::block("lamp", Vector3f(1.0f, 0.001f, 1.0f), "lamp"),
        LightingTestScenes::instance(
            "root", {{"floor", Vector3f(-4.0f, -0.1f, -4.0f)},
                     {"lamp", Vector3f(-0.5f, static_cast<float>(squareHeight), -0.5f)}})};
    return LightingTestScenes::document(materials, objects);
}

/// The irradiance at floor point (x, 0, z) from the emitter's bottom face, radiance M ÷ π:
/// E = ∫ (M ÷ π) cos θ_y cos θ_x ÷ r² dA = (M ÷ π) ∫ h² ÷ r⁴ dA, by the midpoint rule.
double squareIrradiance(double x, double z) {
    constexpr int steps = 400;
    constexpr double cell = 1.0 / steps;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i) {
        for (int j = 0; j < steps; ++j) {
            const double dx = -0.5 + (i + 0.5) * cell - x;
            const double dz = -0.5 + (j + 0.5) * cell - z;
            const double r2 = dx * dx + dz * dz + squareHeight * squareHeight;
            sum += squareHeight * squareHeight / (r2 * r2);
        }
    }
    return squareExitance / pi * sum * cell * cell;
}

TEST(PhysicsSquareEmitter, FloorRadianceIsTheReflectivityTimesTheIrradianceOverPi) {
    const std::vector<double> xs = {0.0, 0.3, 0.6, 0.9, 1.2, 1.5, 2.0};
    constexpr double z = 0.15;
    std::vector<EyeRay> rays;
    for (const double x : xs) {
        rays.push_back({Vector3f(static_cast<float>(x), 1.0f, static_cast<float>(z)),
                        Vector3f(0.0f, -1.0f, 0.0f)});
    }

    struct Case {
        const char* name;
        std::int32_t emitterPoints;
        std::int32_t photonMapSize;
        int frames;
        // About three standard deviations of one pixel's frame mean.
        double pixelTolerance;
    };

    // Direct light from emitter points, or from the direct photon map where there are none
    // (the points lie farther than a gather radius from the floor's border).
    const Case cases[] = {{"emitterPoints", 64, 0, 100, 0.01},
                          {"directPhotonMap", 0, 20000, 120, 0.05}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.emitterPoints = c.emitterPoints;
        settings.photonMapSize = c.photonMapSize;
        settings.photonPathLength = 2;
        settings.frames = c.frames;
        const std::vector<double> light = render(squareOverFloor(), settings, rays);
        std::vector<double> ratios;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double expected = floorReflectivity * squareIrradiance(xs[i], z) / pi;
            ratios.push_back(light[i] / expected);
            EXPECT_NEAR(1.0, ratios.back(), c.pixelTolerance) << "x " << xs[i];
        }
        EXPECT_NEAR(1.0, mean(ratios), 0.02);
    }
}

/// A black emitter of exitance M and the given size, its bottom face at y = 2 and centred over
/// the origin, and one more object below it: a floor slab with its top at y = 0 or a thin
/// slab from y = 1 to 1.01.
std::string emitterOver(double emitterSize, const std::string& belowMaterial, bool isThinSlab) {
    const auto size = static_cast<float>(emitterSize);
    const std::vector<std::string> materials = {
        belowMaterial, EyePathTestScenes::matte("lamp", grey(0.0), grey(squareExitance))};
    const std::vector<std::string> objects = {
        LightingTestScenes::block("below", Vector3f(8.0f, isThinSlab ? 0.01f : 0.1f, 8.0f),
                                  "below"),
        LightingTestScenes::block("lamp", Vector3f(size, 0.001f, size), "lamp"),
        LightingTestScenes::instance("root",
                                     {{"below", Vector3f(-4.0f, isThinSlab ? 1.0f : -0.1f, -4.0f)},
                                      {"lamp", Vector3f(-0.5f * size, 2.0f, -0.5f * size)}})};
    return LightingTestScenes::document(materials, objects);
}

TEST(PhysicsSmoothSurfaces, MirrorsGlossyLobesAndThinGlassPassTheEmittersRadiance) {
    constexpr double reflectivity = 0.8;
    constexpr double transparency = 0.96;
    const double radiance = squareExitance / pi;
    const std::string mirror =
        EyePathTestScenes::material("below", Vector3f(), grey(reflectivity), 0.001);
    // Specularity 0.95 (ideal, always followed) and 0.88 (followed in 88 % of the bounces,
    // the rest estimated where the path ends).
    const std::string glossy =
        EyePathTestScenes::material("below", Vector3f(), grey(reflectivity), 0.05);
    const std::string wider =
        EyePathTestScenes::material("below", Vector3f(), grey(reflectivity), 0.12);
    // Glass of index 1.5 reflecting all it does not transmit, 1 cm thick in a scene in
    // metres: its interior keeps 99.96 % of the light.
    const std::string glass = EyePathTestScenes::material("below", Vector3f(), grey(1.0), 0.001,
                                                          Vector3f(), transparency, 1.5);
    // Rays that meet the surfaces off the diagonals of their faces' triangles.
    const std::vector<EyeRay> fromAbove = {
        {Vector3f(0.2f, 1.0f, -0.1f), Vector3f(0.0f, -1.0f, 0.0f)},
        {Vector3f(0.1f, 1.0f, -0.1f), Vector3f(0.05f, -1.0f, 0.1f)}};
    const std::vector<EyeRay> fromBelow = {
        {Vector3f(0.2f, 0.5f, -0.1f), Vector3f(0.0f, 1.0f, 0.0f)},
        {Vector3f(-0.1f, 0.5f, 0.1f), Vector3f(0.1f, 1.0f, 0.05f)}};

    struct Case {
        const char* name;
        std::string document;
        const std::vector<EyeRay>* rays;
        std::int32_t emitterPoints;
        double expected;
        double tolerance = 0.02;
    };

    // A mirror shows ρ × M ÷ π; a slab of transparency t, reflecting 1 − t at either face,
    // passes t² Σ (1 − t)^(2k) = t ÷ (2 − t) of it (inter-reflections included). With emitter
    // points the emission met behind the bounce shares its light with their estimate at the
    // bounce; without them it counts whole. The glossy lobes lie well inside the emitter; the
    // wider one's evaluated lobe holds 97 % where its sampled one holds all, so the part of
    // its light estimated at the bounce comes out about 2 % low.
    const Case cases[] = {
        {"mirror", emitterOver(1.0, mirror, false), &fromAbove, 16, reflectivity * radiance},
        {"mirrorWithoutEmitterPoints", emitterOver(1.0, mirror, false), &fromAbove, 0,
         reflectivity * radiance},
        {"glossy", emitterOver(4.0, glossy, false), &fromAbove, 16, reflectivity * radiance},
        {"glossyWithoutEmitterPoints", emitterOver(4.0, glossy, false), &fromAbove, 0,
         reflectivity * radiance},
        {"partlyFollowedGlossy", emitterOver(4.0, wider, false), &fromAbove, 16,
         reflectivity * radiance, 0.04},
        {"thinGlass", emitterOver(1.0, glass, true), &fromBelow, 16,
         transparency / (2.0 - transparency) * radiance},
        {"thinGlassWithoutEmitterPoints", emitterOver(1.0, glass, true), &fromBelow, 0,
         transparency / (2.0 - transparency) * radiance}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.emitterPoints = c.emitterPoints;
        settings.eyePathLength = 40;
        settings.frames = 1000;
        const std::vector<double> light = render(c.document, settings, *c.rays);
        for (std::size_t i = 0; i < light.size(); ++i) {
            EXPECT_NEAR(1.0, light[i] / c.expected, c.tolerance) << "ray " << i;
        }
    }
}

TEST(PhysicsEmissionModes, CosineAndUniformEmissionCarryTheSamePowerOnward) {
    // The mean power that reaches the first and the second surface per emitter path: with
    // importance (cosine-distributed emission, Russian roulette at the bounce) and without
    // (uniform emission weighted by 2 cos θ, weights at the bounce), in a closed matte room
    // around a light slab.
    const LitScene lit(LightingTestScenes::litRoom());
    std::vector<float> scratch;
    constexpr int paths = 20000;
    double arriving[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    for (const bool isImportance : {true, false}) {
        SamplingControl control;
        EmitterPath path(2, isImportance, 0.0f);
        for (int p = 0; p < paths; ++p) {
            path.trace(*lit.index, control.getEmitterControl1(), 1.0f, scratch);
            control.advanceEmitterControl1();
            for (int node = 1; node < path.getNodeCount() && node <= 2; ++node) {
                arriving[isImportance ? 0 : 1][node - 1] +=
                    path.getPath()[static_cast<std::size_t>(node)].getIncoming().getLight().mean();
            }
        }
    }
    // The quasi-random means agree within 1e-4 at the first surface and 3e-3 at the second
    // (a uniform weight of 1.995 instead of 2 would put the first 0.27 % apart).
    EXPECT_NEAR(1.0, arriving[1][0] / arriving[0][0], 0.001);
    EXPECT_NEAR(1.0, arriving[1][1] / arriving[0][1], 0.006);
}

/// A glass slab 0.01 thick (top at y = 0) under a black emitter of exitance M, 1 × 1 with its
/// bottom at y = 2, all lengths times `scale`.
std::string glassUnderEmitter(float scale, double transparency) {
    const std::vector<std::string> materials = {
        EyePathTestScenes::material("glass", Vector3f(), grey(1.0), 0.001, Vector3f(), transparency,
                                    1.5),
        EyePathTestScenes::matte("lamp", grey(0.0), grey(squareExitance))};
    const std::vector<std::string> objects = {
        LightingTestScenes::block("glass", Vector3f(8.0f, 0.01f, 8.0f) * scale, "glass"),
        LightingTestScenes::block("lamp", Vector3f(1.0f, 0.001f, 1.0f) * scale, "lamp"),
        LightingTestScenes::instance("root", {{"glass", Vector3f(-4.0f, -0.01f, -4.0f) * scale},
                                              {"lamp", Vector3f(-0.5f, 2.0f, -0.5f) * scale}})};
    return LightingTestScenes::document(materials, objects);
}

TEST(PhysicsMedia, GlassReflectsTheSameAtEveryScaleAndAbsorbsOnlyInside) {
    // Seen from above, the slab shows the emitter by its top face's reflection 1 − t and by
    // the light that enters, reflects at the bottom and leaves: t² (1 − t) T² ÷ (1 − (1 − t)²
    // T²), T = exp(−k d) the interior's transmittance over the thickness d, k = −ln t per unit
    // length. In metres T is 0.9996; in millimetres the slab is 10 units thick and T = 0.665,
    // but the reflection off the top, which never enters the glass, stays whole.
    constexpr double transparency = 0.96;
    const double radiance = squareExitance / pi;

    struct Case {
        const char* name;
        float scale;
        std::int32_t emitterPoints;
    };

    constexpr Case cases[] = {{"metres", 1.0f, 16},
                              {"millimetres", 1000.0f, 16},
                              {"millimetresWithoutEmitterPoints", 1000.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double thickness = 0.01 * c.scale;
        const double interior = std::exp(std::log(transparency) * thickness);
        const double r = 1.0 - transparency;
        const double expected = radiance * (r + transparency * transparency * r * interior *
                                                    interior / (1.0 - r * r * interior * interior));
        Settings settings;
        settings.emitterPoints = c.emitterPoints;
        settings.eyePathLength = 40;
        settings.frames = 20000;
        const std::vector<EyeRay> rays = {
            {Vector3f(0.2f, 1.0f, -0.1f) * c.scale, Vector3f(0.0f, -1.0f, 0.0f)}};
        const std::vector<double> light =
            render(glassUnderEmitter(c.scale, transparency), settings, rays);
        // One frame in 25 takes the reflection: the tolerance is three standard deviations.
        EXPECT_NEAR(1.0, light[0] / expected, 0.03);
    }
}

}  // namespace
}  // namespace lumicorder2::transport
