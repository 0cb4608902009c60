#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/Ray.hpp"
#include "transport/EyePath.hpp"
#include "transport/Illumination.hpp"
#include "transport/IlluminationBuffers.hpp"
#include "transport/LightingTestScenes.hpp"
#include "transport/PhysicsTestScenes.hpp"
#include "transport/SamplingControl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Progressive photon gathers against analytic answers: the error of the frame means must fall
// as frames go on, bias included, where the k-nearest gather of every frame keeps its bias.
namespace lumicorder2::transport {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using test::LitScene;
using test::PhysicsTestScenes;

constexpr double pi = 3.14159265358979;
constexpr int checkpoints[] = {16, 64, 256};

struct Probe {
    Vector3f origin;
    Vector3f direction;
    double expected;
};

struct Scene {
    const char* name;
    std::string document;
    std::vector<Probe> probes;
    std::int32_t photonMapSize;
    std::int32_t photonPathLength;
    /// The steepest fitted slope of the error over the checkpoints that the scene must reach.
    double slopeLimit;
    /// The eye paths' final gathers.
    std::int32_t finalGathers = 0;
};

/// A black 1 × 1 emitter of exitance 4 at height 2 over a grey plane of reflectivity 0.5, lit
/// by the direct photon map alone. Probes on a line from below the emitter's centre outward,
/// where the irradiance bends most and a wide gather blurs it most: L = ρ E ÷ π with E from the
/// form factor.
Scene squareOverFloor() {
    constexpr double exitance = 4.0;
    constexpr double reflectivity = 0.5;
    constexpr double height = 2.0;
    Scene scene{"square emitter over a plane",
                PhysicsTestScenes::emitterOverPlane(exitance, reflectivity, height),
                {},
                600,
                1,
                -1.0 / 3.0 + 0.05};
    for (int i = 0; i < 12; ++i) {
        const double x = 0.1 * i;
        const double irradiance = exitance * PhysicsTestScenes::squareFormFactor(x, 0.05, height);
        scene.probes.push_back({Vector3f(static_cast<float>(x), 1.0f, 0.05f),
                                Vector3f(0.0f, -1.0f, 0.0f), reflectivity * irradiance / pi});
    }
    return scene;
}

/// The closed room of `PhysicsTestScenes::furnace` (walls reflecting 0.5 and emitting 1): every
/// point shows M ÷ π ÷ (1 − ρ) (up to the series cut by the photon path length). Probes look at
/// points of the floor near one of its corners, where a gather's disk reaches past the floor's
/// edge and finds photons on part of it only. That bias is proportional to the share of the disk
/// beyond the edge, which shrinks with the radius r (∝ frames^(−1/6)) rather than with r², and
/// it ends only once the radius is below the probe's distance to the edge: the error falls more
/// slowly than in the open plane over these frames, so the limit asks only that it falls.
Scene furnaceCorner() {
    constexpr double reflectivity = 0.5;
    constexpr double exitance = 1.0;
    constexpr std::int32_t pathLength = 12;
    Scene scene{"furnace corner",
                PhysicsTestScenes::furnace(reflectivity, exitance),
                {},
                3000,
                pathLength,
                -0.05};
    const double expected =
        exitance / pi * (1.0 - std::pow(reflectivity, pathLength + 1)) / (1.0 - reflectivity);
    for (const double d : {0.05, 0.1, 0.2, 0.3}) {
        for (const double e : {0.05, 0.15, 0.3}) {
            const Vector3f target(static_cast<float>(-2.0 + d), 0.0f, static_cast<float>(-2.0 + e));
            scene.probes.push_back(
                {Vector3f(0.0f, 2.0f, 0.0f), target - Vector3f(0.0f, 2.0f, 0.0f), expected});
        }
    }
    return scene;
}

/// The furnace corner seen through two final gathers (docs/radiometry.md R16c): the photon
/// estimates are made where the gathers land, mostly farther from the edges.
Scene furnaceCornerGathered() {
    Scene scene = furnaceCorner();
    scene.name = "furnace corner behind two final gathers";
    scene.finalGathers = 2;
    return scene;
}

/// The RMS over the probes of the relative error of their frame means, at each checkpoint.
std::vector<double> errorsAtCheckpoints(const Scene& scene, float alpha) {
    const LitScene lit(scene.document);
    Illumination illumination(0, scene.photonMapSize, false, 0.0f, scene.photonPathLength, 0.0f);
    illumination.setPhotonRadiusAlpha(alpha);
    SamplingControl control;
    IlluminationBuffers buffers;
    EyePath path(16, 0.0f);
    path.setFinalGatherBounces(scene.finalGathers);
    std::vector<double> sums(scene.probes.size(), 0.0);
    std::vector<double> errors;
    for (int frame = 1; frame <= checkpoints[std::size(checkpoints) - 1]; ++frame) {
        illumination.prepareFrame(*lit.index, control);
        for (std::size_t i = 0; i < scene.probes.size(); ++i) {
            const Probe& probe = scene.probes[i];
            modelling::Ray ray(probe.origin, UnitVector3f(probe.direction));
            path.setPixel(static_cast<int>(i), 0);
            path.trace(control.getEyePathControl(), control.getDiffuseControl(), *lit.index,
                       illumination, ray, buffers);
            sums[i] += path.getLight().mean();
        }
        control.advanceFrame();
        for (const int checkpoint : checkpoints) {
            if (frame == checkpoint) {
                double squares = 0.0;
                for (std::size_t i = 0; i < sums.size(); ++i) {
                    const double relative = sums[i] / frame / scene.probes[i].expected - 1.0;
                    squares += relative * relative;
                }
                errors.push_back(std::sqrt(squares / static_cast<double>(sums.size())));
            }
        }
    }
    return errors;
}

/// The least-squares slope of log error against log frames.
double slopeOf(const std::vector<double>& errors) {
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    const double n = static_cast<double>(errors.size());
    for (std::size_t i = 0; i < errors.size(); ++i) {
        const double x = std::log(static_cast<double>(checkpoints[i]));
        const double y = std::log(errors[i]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// With α = 2/3 bias and noise both fall like frames^(−1/3) (Knaus & Zwicker 2011): in the open
// plane the fitted slope over 16, 64 and 256 frames is to be −1/3 or steeper, with 0.05 of room
// for the noise of a fit through three points of one sequence (measured: −0.47). The k-nearest
// gather of every frame (α = 1) keeps its bias: its error levels off (slope above −0.2), which
// shows that the scenes do measure bias, and ends above the progressive one.
TEST(PhysicsProgressiveGather, ErrorFallsLikeFramesToTheMinusOneThird) {
    for (const Scene& scene : {squareOverFloor(), furnaceCorner()}) {
        SCOPED_TRACE(scene.name);
        const std::vector<double> progressive = errorsAtCheckpoints(scene, 2.0f / 3.0f);
        const std::vector<double> kept = errorsAtCheckpoints(scene, 1.0f);
        const double progressiveSlope = slopeOf(progressive);
        const double keptSlope = slopeOf(kept);
        RecordProperty(std::string(scene.name) + " slopes",
                       std::to_string(progressiveSlope) + " / " + std::to_string(keptSlope));
        EXPECT_LE(progressiveSlope, scene.slopeLimit)
            << progressive[0] << " " << progressive[1] << " " << progressive[2];
        EXPECT_GT(keptSlope, -0.2) << kept[0] << " " << kept[1] << " " << kept[2];
        EXPECT_LT(progressive[2], kept[2]);
    }
}

// Behind final gathers the corner's probes take their photon estimates where the gathers land:
// the bias left is that of the gathers that land near an edge, in the share of the light that
// arrives after more bounces than the gathers take, so the error is a fraction of the plain
// progressive gather's at every checkpoint. What is left of it still shrinks like the radius
// (it is boundary bias too), so the error falls more slowly than frames^(−1/3) (measured with
// two gathers: 3.0 %, 2.4 %, 2.0 % at 16, 64 and 256 frames, slope −0.14, against 25 %, 23 %,
// 19 % without; with 20 000 photons 1.4 %, 1.3 %, 1.0 %; with three, four and six gathers 0.72 %,
// 0.27 % and 0.05 % at 256 frames, each falling like frames^(−0.2): the radius's first power).
TEST(PhysicsProgressiveGather, FinalGathersTakeMostOfTheCornersBias) {
    const std::vector<double> plain = errorsAtCheckpoints(furnaceCorner(), 2.0f / 3.0f);
    const std::vector<double> gathered = errorsAtCheckpoints(furnaceCornerGathered(), 2.0f / 3.0f);
    std::printf("furnace corner: plain %.4f %.4f %.4f, behind two final gathers %.4f %.4f %.4f\n",
                plain[0], plain[1], plain[2], gathered[0], gathered[1], gathered[2]);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_LT(gathered[i], 0.25 * plain[i]) << checkpoints[i];
    }
    EXPECT_LT(slopeOf(gathered), -0.05);
}

}  // namespace
}  // namespace lumicorder2::transport
