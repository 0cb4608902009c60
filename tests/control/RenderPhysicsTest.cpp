#include "control/OptionsItems.hpp"
#include "control/PhysicsView.hpp"
#include "control/RenderKernel.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "graphics/CieXyz.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "modelling/MeshLargeFile.hpp"
#include "modelling/Scene.hpp"
#include "support/ReferencePathTracer.hpp"
#include "support/TinyRender.hpp"
#include "transport/LightingTestScenes.hpp"
#include "transport/PhysicsTestScenes.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The photon-map renderer against its twin, the reference path tracer, and against the answers
// known in closed form, one row per case.
//
// Noise: every frame of the renderer draws fresh photon maps and fresh eye-path numbers, and
// every pixel of a region takes one sample per frame, so the region's means of the separate
// frames are independent samples of the renderer's estimate; their spread over the frames
// gives its standard error. The reference path tracer reports its own. A row passes when the
// renderer lies within four combined standard errors of the reference (a chance failure of
// 6e-5), and those four standard errors are within the accuracy the row claims, so that noise
// cannot hide an error as large as that.

namespace lumicorder2::control {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using lumicorder2::test::ReferencePathTracer;
using transport::test::LightingTestScenes;
using transport::test::PhysicsTestScenes;
using Surface = PhysicsTestScenes::Surface;

constexpr double pi = PhysicsTestScenes::pi;
constexpr double standardErrors = 4.0;

using test::projectionItem;
using test::View;

/// Pixels [x0, x1) × [y0, y1).
struct Region {
    int x0;
    int y0;
    int x1;
    int y1;
};

struct Case {
    const char* name;
    std::string scene;
    View view;
    int width;
    int height;
    Region region;
    int emitterPathNumber;  // 0: the direct photon map carries the direct light
    int photonMapSize;
    int frames;
    int referenceSamples;  // per pixel of the region
    double analytic;       // the region's mean radiance (Y), or 0 where none is known
    double accuracy;
    std::string photonRadiusAlpha = "";   // the options item, empty for its default
    std::string finalGatherBounces = "";  // the options item, empty to leave it out (none)
};

/// A mean and its standard error.
struct Measure {
    double mean = 0.0;
    double error = 0.0;
};

struct Render {
    explicit Render(const Case& c)
        : options(test::readOptions(test::optionsDocument(itemsOf(c)))),
          image(options.getImageWidth(), options.getImageHeight()) {
        scene.setEmittanceThreshold(0.0f);
        LightingTestScenes::read(scene, c.scene);
        state.setOptions(options);
        state.setImage(&image);
        kernel = std::make_unique<RenderKernel>(scene, options, state, 4);
        // A target no pixel whose samples differ can meet: every such pixel takes a sample in
        // every frame, as the standard error over the frames needs (without one, pixels stop
        // after their 200 samples, and later frames would only repeat their means).
        state.getImageAccumulation().setNoiseTarget(std::numeric_limits<float>::min());
    }

    static test::OptionsItems itemsOf(const Case& c) {
        test::OptionsItems items;
        items.projection = projectionItem(c.view);
        items.imageWidth = std::to_string(c.width);
        items.imageHeight = std::to_string(c.height);
        items.emitterPathNumber = std::to_string(c.emitterPathNumber);
        items.photonMapSize = std::to_string(c.photonMapSize);
        items.lightsourceEmittanceThreshold = "0";
        // Long enough that the light of longer paths is below 1e-9 of the furnace's.
        items.emitterPathLengthLimit = "100";
        items.eyePathLengthLimit = "100";
        items.photonRadiusAlpha = c.photonRadiusAlpha;
        if (!c.finalGatherBounces.empty()) {
            items.finalGatherBounces = c.finalGatherBounces;
        }
        return items;
    }

    /// The region's mean Y.
    double regionMean(const Region& region) const {
        double sum = 0.0;
        for (int y = region.y0; y < region.y1; ++y) {
            for (int x = region.x0; x < region.x1; ++x) {
                sum += image.get(x, y).getY();
            }
        }
        return sum / ((region.x1 - region.x0) * (region.y1 - region.y0));
    }

    modelling::Scene scene;
    RenderingOptions options;
    imaging::ImageCieXyz image;
    RenderingState state;
    std::unique_ptr<RenderKernel> kernel;
};

/// The renderer's mean over the frames in each region, with the standard error of the frames'
/// spread.
std::vector<Measure> renderRegions(Render& render, int frameCount,
                                   const std::vector<Region>& regions) {
    // Each pixel holds the running mean of its samples, one per frame: frame k's own value
    // is k × mean_k − (k − 1) × mean_(k−1).
    std::vector<std::vector<double>> frames(regions.size());
    std::vector<Measure> measures(regions.size());
    for (int k = 1; k <= frameCount; ++k) {
        render.kernel->renderFrame();
        for (std::size_t r = 0; r < regions.size(); ++r) {
            const double mean = render.regionMean(regions[r]);
            frames[r].push_back(k * mean - (k - 1) * measures[r].mean);
            measures[r].mean = mean;
        }
    }
    for (std::size_t r = 0; r < regions.size(); ++r) {
        double squares = 0.0;
        for (const double value : frames[r]) {
            squares += (value - measures[r].mean) * (value - measures[r].mean);
        }
        measures[r].error = std::sqrt(squares / (frameCount - 1) / frameCount);
    }
    return measures;
}

/// The reference path tracer's region mean, with its standard error. Each pixel has a tracer
/// seeded by its place in the image, so the estimate is the same on any number of threads;
/// rows of pixels share out over a few threads.
Measure referenceRegion(Render& render, const Case& c) {
    constexpr int threadCount = 4;
    const transport::Camera& camera = render.kernel->getRasterizer().getCamera();
    const int width = c.region.x1 - c.region.x0;
    const int pixels = width * (c.region.y1 - c.region.y0);
    std::vector<ReferencePathTracer::Estimate> estimates(static_cast<std::size_t>(pixels));
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < pixels; i = next++) {
            const int x = c.region.x0 + i % width;
            const int y = c.region.y0 + i / width;
            ReferencePathTracer tracer(render.kernel->getSpacetimeIndex(),
                                       777u + static_cast<std::uint32_t>(y * c.width + x));
            estimates[static_cast<std::size_t>(i)] =
                tracer.estimatePixel(camera, x, y, c.referenceSamples);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < threadCount; ++t) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    double sum = 0.0;
    double variance = 0.0;
    for (const ReferencePathTracer::Estimate& estimate : estimates) {
        sum += estimate.mean.getY();
        variance += estimate.standardError.getY() * estimate.standardError.getY();
    }
    return Measure{sum / pixels, std::sqrt(variance) / pixels};
}

void expectAgreement(const char* against, const Measure& render, const Measure& reference,
                     double accuracy) {
    // Float sums of exact values (a furnace that only emits) still round.
    const double tolerance = standardErrors * std::sqrt(render.error * render.error +
                                                        reference.error * reference.error) +
                             1e-6 * reference.mean;
    EXPECT_NEAR(reference.mean, render.mean, tolerance)
        << against << ": ratio " << render.mean / reference.mean << ", standard errors "
        << render.error << " and " << reference.error;
    EXPECT_LT(tolerance, accuracy * reference.mean) << against << ": too noisy";
}

/// Whether two rows render the same image, so that one render serves both.
bool isSameRender(const Case& a, const Case& b) {
    return a.scene == b.scene && a.frames == b.frames &&
           test::optionsDocument(Render::itemsOf(a)) == test::optionsDocument(Render::itemsOf(b));
}

void checkRows(const std::vector<Case>& cases) {
    for (std::size_t first = 0; first < cases.size();) {
        std::size_t end = first + 1;
        while (end < cases.size() && isSameRender(cases[first], cases[end])) {
            ++end;
        }
        std::vector<Region> regions;
        for (std::size_t i = first; i < end; ++i) {
            regions.push_back(cases[i].region);
        }
        Render render(cases[first]);
        const std::vector<Measure> rendered = renderRegions(render, cases[first].frames, regions);
        for (std::size_t i = first; i < end; ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.name);
            const Measure& measure = rendered[i - first];
            const Measure reference = referenceRegion(render, c);
            std::printf("%-28s render %.5f ± %.5f  twin %.5f ± %.5f  closed form %.5f\n", c.name,
                        measure.mean, measure.error, reference.mean, reference.error, c.analytic);
            expectAgreement("twin", measure, reference, c.accuracy);
            if (c.analytic > 0.0) {
                expectAgreement("closed form", measure, Measure{c.analytic, 0.0}, c.accuracy);
            }
        }
        first = end;
    }
}

TEST(RenderPhysics, FurnaceShowsTheEmittedRadianceOverOneMinusRho) {
    // Every wall emits M = π (radiance 1) and reflects ρ: 1 ÷ (1 − ρ) everywhere.
    // Seen at the middle of a wall, farther than a gather radius from its edges.
    const View view{Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0.1f, -0.1f, 1.0f), Vector3f(0, 1, 0),
                    0.3};
    std::vector<Case> cases;
    for (const float rho : {0.0f, 0.3f, 0.5f, 0.8f}) {
        cases.push_back(Case{"furnace", PhysicsTestScenes::furnace(rho, static_cast<float>(pi)),
                             view, 8, 6, Region{0, 0, 8, 6}, 16, 8000, 80, 2000, 1.0 / (1.0 - rho),
                             0.06});
    }
    checkRows(cases);
}

TEST(RenderPhysics, DiffusePlaneUnderASquareEmitter) {
    // Direct light from emitter points and from the direct photon map, seen on the plane well
    // inside its border.
    const std::string scene = PhysicsTestScenes::emitterOverPlane(10.0f, 0.5f, 1.0f);
    const View view{Vector3f(0.0f, 0.5f, -2.0f), Vector3f(0.0f, -0.35f, 1.0f), Vector3f(0, 1, 0),
                    0.6};
    std::vector<Case> cases;
    for (const Region& region : {Region{6, 8, 10, 10}, Region{12, 8, 15, 10}}) {
        cases.push_back(Case{"plane, emitter points", scene, view, 16, 12, region, 256, 10, 200,
                             20000, 0.0, 0.03});
        cases.push_back(
            Case{"plane, photon map", scene, view, 16, 12, region, 0, 4000, 200, 20000, 0.0, 0.08});
    }
    checkRows(cases);
}

TEST(RenderPhysics, OpenPlaneShowsTheSideItsWindingTurnsAwayFrom) {
    // A thin surface's winding names no outside: lit and seen from the side its normal points
    // away from, the open plane shows the same ρ E ÷ π as the solid plane above.
    const auto [positions, triangles] = PhysicsTestScenes::openSquare();
    const std::filesystem::path companion =
        std::filesystem::temp_directory_path() /
        ("lumicorder2-open-plane-" + std::to_string(::getpid()) + ".l2mesh");
    {
        std::ofstream out(companion, std::ios::binary);
        out << modelling::MeshLargeFile::encode(positions, triangles);
    }
    const std::string scene =
        PhysicsTestScenes::emitterOverOpenPlane(10.0f, 0.5f, 1.0f, companion.string());
    const View view{Vector3f(0.0f, 0.5f, -2.0f), Vector3f(0.0f, -0.35f, 1.0f), Vector3f(0, 1, 0),
                    0.6};
    const Region region{6, 8, 10, 10};
    checkRows({Case{"open plane, emitter points", scene, view, 16, 12, region, 256, 10, 200, 20000,
                    0.0, 0.03},
               Case{"open plane, photon map", scene, view, 16, 12, region, 0, 4000, 200, 20000, 0.0,
                    0.08}});
    std::filesystem::remove(companion);
}

TEST(RenderPhysics, MirrorAndDielectricSlabsPassTheEmittedRadiance) {
    const Surface mirror = PhysicsTestScenes::mirror(0.9f);
    const Surface glass = PhysicsTestScenes::glass(0.96f, false);
    const Surface fresnel = PhysicsTestScenes::glass(0.96f, true);
    const double f60 = PhysicsTestScenes::fresnelReflectance(60.0, 1.5);
    const auto scene = [](const Surface& surface) {
        return PhysicsTestScenes::emitterOverSurface(static_cast<float>(pi), surface, 1e-3f);
    };
    const float sin30 = 0.5f;
    const float cos30 = 0.8660254f;
    const View down{Vector3f(0.0f, 0.75f, 0.0f), Vector3f(sin30, -cos30, 0.0f), Vector3f(0, 0, 1),
                    0.1};
    const View up{Vector3f(), Vector3f(0, 1, 0), Vector3f(0, 0, 1), 0.1};
    const View up60{Vector3f(), Vector3f(cos30, sin30, 0.0f), Vector3f(0, 0, 1), 0.02};
    const std::vector<Case> cases = {
        {"mirror", scene(mirror), down, 4, 4, Region{0, 0, 4, 4}, 4, 10, 200, 500, 0.9, 0.015},
        {"slab", scene(glass), up, 4, 4, Region{0, 0, 4, 4}, 4, 10, 200, 500, 0.96 / 1.04, 0.1},
        {"Fresnel slab at 60 degrees", scene(fresnel), up60, 4, 4, Region{0, 0, 4, 4}, 4, 10, 200,
         500, (1.0 - f60) / (1.0 + f60), 0.12}};
    checkRows(cases);
}

TEST(RenderPhysics, EmitterInsideGlassMatchesTheReferencePathTracer) {
    // The eye path enters the glass on its way to the emitter, so the continuation it follows
    // is a lobe direction refracted into the glass, weighed by multiple importance sampling
    // against the emitter points' direct estimate at the entry point, and the radiance it
    // brings out is that inside over 1.5² (at index 1.5). Smooth glass, glass so nearly smooth
    // (roughness 0.05) that its lobe is followed almost always but not always, and rough glass
    // (roughness 0.2), whose paths end at the entry point one time in five and take the light
    // there from the emitter points, or from the photons that came up through the glass.
    const auto scene = [](float roughness, float index) {
        Surface surface = PhysicsTestScenes::glass(0.96f, false);
        surface.roughness = roughness;
        surface.refractiveIndex = index;
        return PhysicsTestScenes::emitterInsideSurface(static_cast<float>(pi), surface, 0.5f, 0.2f);
    };
    const float sin30 = 0.5f;
    const float cos30 = 0.8660254f;
    const View down{Vector3f(0.0f, 0.75f, 0.0f), Vector3f(sin30, -cos30, 0.0f), Vector3f(0, 0, 1),
                    0.1};
    const Region region{0, 0, 4, 4};

    struct Glass {
        const char* name;
        float roughness;
        float index;
    };

    // Rough glass ends one path in five at the entry point, where the light comes through a
    // lobe that few of the emitter points (all the pixels' in a frame) or photons fall in: a
    // thousand points keep four standard errors within 8 %.
    const Glass glasses[] = {{"smooth glass", 0.0f, 1.5f},
                             {"glass of roughness 0.05", 0.05f, 1.5f},
                             {"glass of roughness 0.2", 0.2f, 1.5f},
                             {"smooth, index 1", 0.0f, 1.0f},
                             {"roughness 0.05, index 1", 0.05f, 1.0f},
                             {"roughness 0.2, index 1", 0.2f, 1.0f}};
    std::vector<Case> cases;
    std::vector<std::string> names;
    names.reserve(2 * std::size(glasses));
    for (const Glass& g : glasses) {
        const bool isRough = g.roughness > 0.1f;
        names.push_back(std::string(g.name) + ", points");
        cases.push_back(Case{names.back().c_str(), scene(g.roughness, g.index), down, 4, 4, region,
                             isRough ? 1024 : 16, 10, isRough ? 2000 : 1000, 4000, 0.0,
                             isRough ? 0.08 : 0.03});
        names.push_back(std::string(g.name) + ", photon map");
        cases.push_back(Case{names.back().c_str(), scene(g.roughness, g.index), down, 4, 4, region,
                             0, 4000, 1000, 4000, 0.0, isRough ? 0.08 : 0.03});
    }
    checkRows(cases);
}

TEST(RenderPhysics, FinalGathersKeepTheAnswers) {
    // With a final gather the path follows the diffuse light of the first diffuse node
    // (radiometry.md R16c): direct light there comes from the emitter points weighted against
    // the emission the gather meets, or from that emission alone without points; the photon
    // estimates are made one node later. The diffuse rows of the tests above, again with one
    // gather (and the furnace of ρ 0.8 with two).
    const std::string plane = PhysicsTestScenes::emitterOverPlane(10.0f, 0.5f, 1.0f);
    const View planeView{Vector3f(0.0f, 0.5f, -2.0f), Vector3f(0.0f, -0.35f, 1.0f),
                         Vector3f(0, 1, 0), 0.6};
    const View furnaceView{Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0.1f, -0.1f, 1.0f),
                           Vector3f(0, 1, 0), 0.3};
    const Region planeRegion{6, 8, 10, 10};
    // A glossy lobe beside the diffuse one: the gather follows the diffuse light, and the path
    // still ends on the glossy lobe's unfollowed share at the same node.
    Surface glossy = PhysicsTestScenes::diffuse(0.3f);
    glossy.specular = Vector3f(0.4f, 0.4f, 0.4f);
    glossy.roughness = 0.3f;
    const std::string glossyScene =
        PhysicsTestScenes::emitterOverSurface(static_cast<float>(pi), glossy, 1e-3f);
    const View down{Vector3f(0.0f, 0.75f, 0.0f), Vector3f(0.5f, -0.8660254f, 0.0f),
                    Vector3f(0, 0, 1), 0.1};
    std::vector<Case> cases = {
        {"furnace, gathered", PhysicsTestScenes::furnace(0.5f, static_cast<float>(pi)), furnaceView,
         8, 6, Region{0, 0, 8, 6}, 16, 8000, 200, 2000, 2.0, 0.06},
        {"furnace rho 0.8, gathered twice",
         PhysicsTestScenes::furnace(0.8f, static_cast<float>(pi)), furnaceView, 8, 6,
         Region{0, 0, 8, 6}, 16, 8000, 200, 2000, 5.0, 0.06},
        {"plane, points, gathered", plane, planeView, 16, 12, planeRegion, 256, 10, 200, 20000, 0.0,
         0.03},
        // Without emitter points the gather meets the lamp on one path in twelve or so: many
        // more samples for the same accuracy.
        {"plane, photon map, gathered", plane, planeView, 16, 12, Region{4, 7, 12, 12}, 0, 4000,
         1000, 4000, 0.0, 0.08},
        // The glossy share seen through few points is noisy, as in the rough glass rows.
        {"glossy, points, gathered", glossyScene, down, 4, 4, Region{0, 0, 4, 4}, 1024, 4000, 400,
         4000, 0.0, 0.08},
        {"glossy, photon map, gathered", glossyScene, down, 4, 4, Region{0, 0, 4, 4}, 0, 4000, 400,
         4000, 0.0, 0.06},
    };
    for (Case& c : cases) {
        c.finalGatherBounces = std::string(c.name).find("twice") != std::string::npos ? "2" : "1";
    }
    checkRows(cases);
}

TEST(RenderCornellSlow, ExampleRegionsMatchTheReferencePathTracer) {
    // The example's scene, camera and progressive gathers (its α), region by region: the back
    // wall, the upper side walls, the floor between the blocks and the ceiling. Direct light
    // comes from emitter points and agrees with the reference path tracer at any photon count;
    // the indirect light, read from the general photon map, is biased low beside other
    // surfaces, where a gather's disk is partly empty (radiometry.md R14, R21, and the table
    // of its checks). That bias falls with the gather radius, like photons^(−1/2) but only like
    // frames^(−1/6): on the floor between the blocks it is 0.9 % with 640 000 photons a frame
    // (at 100 frames as at 200) and 0.5 % with 1 280 000. All pixels of a frame share its point
    // within the pixel, its emitter points and one map's photons, so a region's frames spread
    // more than its pixels' own noise would make them, most of it from the shared point where
    // the light changes across the region: at 48 × 36 pixels the frames spread by 6 % on the
    // floor, and neither four times the emitter points nor four times the photons narrow it much.
    // Pixels of half the size halve that part, so the image is 96 × 72 (the regions keep off
    // silhouettes) with a quarter of the emitter points: four standard errors of 100 frames
    // come to 0.7-1.3 % of a region's light.
    const std::string scene = lumicorder2::test::TinyRender::readFile(
        lumicorder2::test::TinyRender::exampleFolder() / "cornell.scene.lx.xml");
    const RenderingOptions example = test::readOptions(lumicorder2::test::TinyRender::readFile(
        lumicorder2::test::TinyRender::exampleFolder() / "cornell.options.lx.xml"));
    const View view{Vector3f(0.0f, 1.0f, -2.2f), Vector3f(0, 0, 1), Vector3f(0, 1, 0), 0.5};

    struct Row {
        const char* name;
        Region region;  // of the 96 × 72 image
        int referenceSamples;
    };

    const Row rows[] = {{"Cornell back wall", {32, 18, 64, 32}, 2125},
                        {"Cornell left wall", {6, 18, 16, 36}, 13750},
                        {"Cornell right wall", {80, 18, 90, 36}, 10000},
                        {"Cornell floor", {42, 52, 52, 64}, 12500},
                        {"Cornell ceiling", {62, 0, 76, 8}, 22500}};
    std::vector<Case> cases;
    for (const Row& row : rows) {
        cases.push_back(Case{row.name, scene, view, 96, 72, row.region, 256, 1280000, 100,
                             row.referenceSamples, 0.0, 0.02,
                             LightingTestScenes::number(example.getPhotonRadiusAlpha())});
    }
    checkRows(cases);
}

}  // namespace
}  // namespace lumicorder2::control
