#include "control/OptionsItems.hpp"
#include "control/PhysicsView.hpp"
#include "control/RenderKernel.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PixelMoments.hpp"
#include "modelling/Scene.hpp"
#include "support/ReferenceBlocks.hpp"
#include "support/TinyRender.hpp"
#include "transport/LightingTestScenes.hpp"
#include "transport/PhysicsTestScenes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Renders that converge: with progressive photon gathers an image approaches the right answer
// (the closed form, or the reference path tracer's image) as frames go on, along the edges
// too if slowly there, where the k-nearest gather of every frame keeps its bias.

namespace lumicorder2::control {
namespace {

using korvane::graphics::Vector3f;
using lumicorder2::test::BlockComparison;
using lumicorder2::test::BlockImage;
using lumicorder2::test::referenceBlocks;
using transport::test::LightingTestScenes;
using transport::test::PhysicsTestScenes;

/// A render through the kernel, four workers, in which every pixel takes one sample in every
/// frame (a noise target no pixel with any spread meets), so that frame k's sample of a pixel
/// is the growth of its luminance sum in that frame.
class FrameRender {
public:
    FrameRender(const std::string& sceneDocument, const test::OptionsItems& items)
        : options_(test::readOptions(test::optionsDocument(items))),
          image_(options_.getImageWidth(), options_.getImageHeight()) {
        scene_.setEmittanceThreshold(options_.getLightsourceEmittanceThreshold());
        LightingTestScenes::read(scene_, sceneDocument);
        state_.setOptions(options_);
        state_.setImage(&image_);
        state_.getImageAccumulation().setNoiseTarget(1e-9f);
        kernel_ = std::make_unique<RenderKernel>(scene_, options_, state_, 4);
    }

    void renderFrame() { kernel_->renderFrame(); }

    int getWidth() const { return options_.getImageWidth(); }

    int getHeight() const { return options_.getImageHeight(); }

    /// The sum of pixel (x, y)'s sample luminances and their count.
    const imaging::PixelMoments::Pixel& getPixel(int x, int y) const {
        return state_.getImageAccumulation().getMoments().getPixel(
            static_cast<std::size_t>(y * getWidth() + x));
    }

    double getMean(int x, int y) const {
        const imaging::PixelMoments::Pixel& pixel = getPixel(x, y);
        return pixel.count > 0 ? pixel.sum / pixel.count : 0.0;
    }

    const RenderKernel& getKernel() const { return *kernel_; }

private:
    RenderingOptions options_;
    modelling::Scene scene_;
    imaging::ImageCieXyz image_;
    RenderingState state_;
    std::unique_ptr<RenderKernel> kernel_;
};

/// The options of these tests: the view, the size, `emitterPoints` direct emitter points and
/// photon maps of 20 000 photons, every emitter counted, and paths long enough that the light
/// left out is below 1e-9 of a furnace's (as the reference path tracer's).
test::OptionsItems physicsItems(const test::View& view, int width, int height, int emitterPoints) {
    test::OptionsItems items;
    items.projection = test::projectionItem(view);
    items.imageWidth = std::to_string(width);
    items.imageHeight = std::to_string(height);
    items.emitterPathNumber = std::to_string(emitterPoints);
    items.photonMapSize = "20000";
    items.lightsourceEmittanceThreshold = "0";
    items.emitterPathLengthLimit = "100";
    items.eyePathLengthLimit = "100";
    return items;
}

/// The least-squares slope of log |value| against log frames.
double slopeOf(const std::vector<int>& frames, const std::vector<double>& values) {
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    const double n = static_cast<double>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = std::log(static_cast<double>(frames[i]));
        const double y = std::log(std::fabs(values[i]));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

struct FurnaceRow {
    float reflectivity;
    float alpha;
    int frames;
    int finalGathers = 0;
};

/// What a furnace render shows after its frames.
struct FurnaceFigures {
    /// The shares of all pixels and of the pixels off the image's border within 5 % of the
    /// answer.
    double allWithin = 0.0;
    double innerWithin = 0.0;
    /// The border pixels' mean relative error after a quarter, half and all of the frames.
    std::vector<int> checkpoints;
    std::vector<double> borderErrors;
};

/// The closed furnace (`PhysicsTestScenes::furnace`, radiance 1 emitted) seen from its centre
/// with a 90° view of one wall, so that the image's border pixels lie along the wall's four
/// edges and the corners (the neighbouring walls' light reaches them across the edge), 32 × 32
/// pixels of 1/8 of a unit. The photon maps carry all reflected light (no emitter points), so
/// that only the gathers' bias and noise are seen; paths are long enough that the light left
/// out is below 1e-9 of the answer 1 ÷ (1 − ρ).
FurnaceFigures renderFurnace(const FurnaceRow& row) {
    constexpr int size = 32;
    test::OptionsItems items = physicsItems(
        test::View{Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0, 0, 1), Vector3f(0, 1, 0), 1.0}, size,
        size, 0);
    items.photonRadiusAlpha = LightingTestScenes::number(row.alpha);
    items.finalGatherBounces = std::to_string(row.finalGathers);
    FrameRender render(
        PhysicsTestScenes::furnace(row.reflectivity, static_cast<float>(PhysicsTestScenes::pi)),
        items);
    const double expected = 1.0 / (1.0 - row.reflectivity);
    FurnaceFigures figures;
    figures.checkpoints = {row.frames / 4, row.frames / 2, row.frames};
    for (int k = 1; k <= row.frames; ++k) {
        render.renderFrame();
        if (k != figures.checkpoints[figures.borderErrors.size()]) {
            continue;
        }
        int all = 0;
        int inner = 0;
        double border = 0.0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const double error = render.getMean(x, y) / expected - 1.0;
                const bool isWithin = std::fabs(error) <= 0.05;
                all += isWithin ? 1 : 0;
                if (x == 0 || y == 0 || x == size - 1 || y == size - 1) {
                    border += error;
                } else {
                    inner += isWithin ? 1 : 0;
                }
            }
        }
        constexpr int innerCount = (size - 2) * (size - 2);
        figures.allWithin = static_cast<double>(all) / (size * size);
        figures.innerWithin = static_cast<double>(inner) / innerCount;
        figures.borderErrors.push_back(border / (size * size - innerCount));
    }
    return figures;
}

// Boundary bias: a gather's disk near an edge lies partly beyond the wall and finds photons on
// part of it only (the photons of the neighbouring wall do not count), so the k-nearest gather
// of every frame reads low along every edge, and more at the corners, however many frames are
// averaged. Progressive gathers shrink the disk frame by frame: once it is narrower than a
// pixel's distance to the edge, that pixel is right. Within the test's frames that holds for
// every pixel but the border row, whose disk still reaches past the edge: there the error
// falls, slowly (like the radius, frames^(−1/6), once the radius is below the pixel's width,
// and slower before), and 99 % of all the pixels within 5 % would take far more frames (the
// border is 12 % of this image; see docs/radiometry.md) without final gathers (next test). The
// k-nearest gather shows that the scene does measure that bias: its inner pixels stay off and its
// border does not improve. Measured (inner share / all pixels / border slope): ρ 0.5, α 2/3: 1.000
// / 0.879 / −0.11; ρ 0.8: 1.000 / 0.879 / −0.14; α 1: 0.871 / 0.766 / +0.01 and 0.940 / 0.826 /
// +0.01.
TEST(FurnacePhysics, ProgressiveGathersConvergeUpToTheBorderWhereTheKeptOnesStayBiased) {
    constexpr float progressive = RenderingOptions::progressiveRadiusAlpha;
    constexpr float kept = RenderingOptions::keptRadiusAlpha;
    for (const FurnaceRow& row :
         {FurnaceRow{0.5f, progressive, 256}, FurnaceRow{0.8f, progressive, 256},
          FurnaceRow{0.5f, kept, 64}, FurnaceRow{0.8f, kept, 64}}) {
        SCOPED_TRACE("reflectivity " + std::to_string(row.reflectivity) + ", alpha " +
                     std::to_string(row.alpha));
        const FurnaceFigures figures = renderFurnace(row);
        const double slope = slopeOf(figures.checkpoints, figures.borderErrors);
        std::printf(
            "furnace rho %.1f alpha %.3f: inner %.4f, all %.4f, border %.4f %.4f %.4f "
            "(slope %.3f)\n",
            row.reflectivity, row.alpha, figures.innerWithin, figures.allWithin,
            figures.borderErrors[0], figures.borderErrors[1], figures.borderErrors[2], slope);
        if (row.alpha < kept) {
            EXPECT_GE(figures.innerWithin, 0.99);
            EXPECT_LT(slope, -0.08);
        } else {
            EXPECT_LT(figures.innerWithin, 0.99);
            EXPECT_GT(slope, -0.04);
        }
    }
}

// Final gathers move the photon estimate off the points seen (docs/radiometry.md R16c): a
// border pixel's light then comes from gathers spread over the walls, of which only a few lie
// near an edge, and what remains of their bias is the share of the light that arrives after
// more bounces than the gathers take (ρ of the reflected light per gather: 0.5 and 0.8 here).
// Measured after 256 frames (all pixels within 5 % / border row's mean error): ρ 0.5, one
// gather 0.998 / −2.6 %; ρ 0.8, one gather 0.923 / −5.5 %, two gathers 0.996 / −2.4 %; without
// them 0.879 / −12 % and −15 %.
TEST(FurnacePhysics, FinalGathersBringAllButAFewPixelsWithinFivePercent) {
    constexpr float progressive = RenderingOptions::progressiveRadiusAlpha;

    const struct {
        FurnaceRow row;
        double leastWithin;
    } cases[] = {
        {FurnaceRow{0.5f, progressive, 256, 1}, 0.99},
        {FurnaceRow{0.8f, progressive, 256, 1}, 0.9},
        {FurnaceRow{0.8f, progressive, 256, 2}, 0.99},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE("reflectivity " + std::to_string(c.row.reflectivity) + ", final gathers " +
                     std::to_string(c.row.finalGathers));
        const FurnaceFigures figures = renderFurnace(c.row);
        std::printf(
            "furnace rho %.1f, %d final gathers: inner %.4f, all %.4f, border %.4f %.4f "
            "%.4f\n",
            c.row.reflectivity, c.row.finalGathers, figures.innerWithin, figures.allWithin,
            figures.borderErrors[0], figures.borderErrors[1], figures.borderErrors[2]);
        EXPECT_GE(figures.allWithin, c.leastWithin);
        EXPECT_GE(figures.innerWithin, 0.99);
        EXPECT_LT(std::fabs(figures.borderErrors.back()), 0.06);
    }
}

constexpr int cornellWidth = 24;
constexpr int cornellHeight = 16;

std::string cornellScene() {
    return lumicorder2::test::TinyRender::readFile(lumicorder2::test::TinyRender::exampleFolder() /
                                                   "cornell.scene.lx.xml");
}

/// The options of the Cornell example's comparison with the twin (the example's camera).
test::OptionsItems cornellItems() {
    return physicsItems(
        test::View{Vector3f(0.0f, 1.0f, -2.2f), Vector3f(0, 0, 1), Vector3f(0, 1, 0), 0.5},
        cornellWidth, cornellHeight, 4);
}

constexpr int blockSize = 4;

/// A render's blocks over its frames: every frame's block values (the growth of the sums), so
/// that the spread over the frames gives each block's standard error.
class RenderBlocks {
public:
    explicit RenderBlocks(const FrameRender& render)
        : render_(render),
          layout_(blockSize, render.getWidth(), render.getHeight()),
          sums_(layout_.means.size(), 0.0),
          squares_(sums_.size(), 0.0),
          previous_(sums_.size(), 0.0) {}

    /// Takes the frame just rendered.
    void addFrame() {
        std::vector<double> totals(sums_.size(), 0.0);
        for (int y = 0; y < layout_.down * blockSize; ++y) {
            for (int x = 0; x < layout_.across * blockSize; ++x) {
                totals[layout_.blockOf(x, y)] +=
                    render_.getPixel(x, y).sum / (blockSize * blockSize);
            }
        }
        for (std::size_t b = 0; b < totals.size(); ++b) {
            const double value = totals[b] - previous_[b];
            sums_[b] += value;
            squares_[b] += value * value;
            previous_[b] = totals[b];
        }
        ++frames_;
    }

    /// The blocks' means and their standard errors from the spread of the frames.
    BlockImage getImage() const {
        BlockImage image(blockSize, render_.getWidth(), render_.getHeight());
        const double n = frames_;
        for (std::size_t b = 0; b < sums_.size(); ++b) {
            const double mean = sums_[b] / n;
            const double variance = std::max(0.0, (squares_[b] - n * mean * mean) / (n - 1.0));
            image.means[b] = mean;
            image.errors[b] = std::sqrt(variance / n);
        }
        return image;
    }

private:
    const FrameRender& render_;
    BlockImage layout_;
    std::vector<double> sums_;
    std::vector<double> squares_;
    std::vector<double> previous_;
    int frames_ = 0;
};

/// A render of the example at its checkpoints: its own error there (the relative RMSE of the
/// blocks against the twin's with the twin's noise taken out), and the last comparison.
struct CornellRun {
    std::vector<int> checkpoints;
    std::vector<double> ownErrors;
    BlockComparison last;
};

CornellRun renderCornell(const BlockImage& twin, float alpha, const std::vector<int>& checkpoints,
                         int finalGathers = 0) {
    test::OptionsItems items = cornellItems();
    items.photonRadiusAlpha = LightingTestScenes::number(alpha);
    items.finalGatherBounces = std::to_string(finalGathers);
    FrameRender render(cornellScene(), items);
    RenderBlocks blocks(render);
    CornellRun run;
    run.checkpoints = checkpoints;
    for (int k = 1; k <= checkpoints.back(); ++k) {
        render.renderFrame();
        blocks.addFrame();
        if (k == checkpoints[run.ownErrors.size()]) {
            run.last = lumicorder2::test::compareBlocks(blocks.getImage(), twin);
            run.ownErrors.push_back(run.last.getOwnError());
            std::printf(
                "alpha %.3f, final gathers %d, frame %5d: relative RMSE %.4f (noise %.4f, "
                "twin's %.4f), own %.4f, largest block %.1f standard errors\n",
                alpha, finalGathers, k, run.last.relativeRmse, run.last.relativeNoise,
                run.last.referenceNoise, run.ownErrors.back(), run.last.largestStandardErrors);
        }
    }
    return run;
}

/// The twin's image of the Cornell comparison, 20 000 samples a pixel.
BlockImage cornellTwin() {
    // A render that is never run holds the scene and the camera the twin traces.
    const FrameRender view(cornellScene(), cornellItems());
    return referenceBlocks(view.getKernel().getSpacetimeIndex(),
                           view.getKernel().getRasterizer().getCamera(), cornellWidth,
                           cornellHeight, blockSize, 20000, 4);
}

// The Cornell example (its scene and camera, 24 × 16 pixels, four emitter points, a general
// map of 20 000 photons, paths long enough for the twin's light) in 4 × 4 pixel blocks against
// the twin's image of 20 000 samples a pixel. The renderer's own error against the twin's
// image (the relative RMSE with the twin's noise, 1.2 %, taken out) falls with the frames
// under progressive gathers, at least like frames^(−0.2) (measured −0.31 over 16 to 1024
// frames: bias and noise both fall like frames^(−1/3) in the open, the bias slower along the
// edges and in the narrow places between the blocks), and ends within 3 % (measured 2.4 %).
// Without final gathers (the next test has one) it does not end within the noise of both
// images: after 1024 frames two blocks of the
// floor at the image's foot are 9 % darker than the twin's, 6 standard errors, and most others
// 1-3 %. The gap shrinks with frames and with photons (those blocks are 15-20 % dark with the
// example's 5000 photons, 24-28 % with those and the kept gather), as the gathers' boundary bias
// does (docs/radiometry.md R21a), falling like the radius, frames^(−1/6). The k-nearest gather of
// every frame keeps its bias: its error levels off (measured 6.1 %, 5.7 % at 64 and 256 frames,
// where the progressive one's is 2.9 %).
TEST(CornellConvergenceSlow, BlocksApproachTheTwinsImageWithProgressiveGathers) {
    const BlockImage twin = cornellTwin();
    const CornellRun progressive =
        renderCornell(twin, RenderingOptions::progressiveRadiusAlpha, {16, 64, 256, 1024});
    const CornellRun kept = renderCornell(twin, RenderingOptions::keptRadiusAlpha, {64, 128, 256});
    const double progressiveSlope = slopeOf(progressive.checkpoints, progressive.ownErrors);
    const double keptSlope = slopeOf(kept.checkpoints, kept.ownErrors);
    std::printf("slopes: progressive %.3f, kept %.3f\n", progressiveSlope, keptSlope);
    EXPECT_LT(progressiveSlope, -0.2);
    EXPECT_LE(progressive.last.relativeRmse, 0.03);
    EXPECT_GT(keptSlope, -0.1);
    EXPECT_GT(kept.ownErrors.back(), 1.5 * progressive.ownErrors[2]);
}

// The same comparison with one final gather (docs/radiometry.md R16c), the setting of new
// options: the photon estimates are made one bounce behind the points seen, so the floor
// between the blocks and the contact shadows lose the gathers' boundary bias. The error falls
// like frames^(−0.3) and ends within the noise of the two images (measured after 1024 frames:
// relative RMSE 1.41 % against a noise of 1.44 %, no block off by more than 1.7 standard
// errors; slope −0.38). The noise is larger frame for frame than without the gather (the
// indirect light is sampled by one ray per path and frame).
TEST(CornellConvergenceSlow, WithAFinalGatherTheBlocksEndWithinTheNoise) {
    const BlockImage twin = cornellTwin();
    const CornellRun gathered =
        renderCornell(twin, RenderingOptions::progressiveRadiusAlpha, {16, 64, 256, 1024}, 1);
    const double slope = slopeOf(gathered.checkpoints, gathered.ownErrors);
    std::printf("slope with a final gather: %.3f\n", slope);
    EXPECT_LT(slope, -0.2);
    EXPECT_LE(gathered.last.relativeRmse,
              1.25 * std::hypot(gathered.last.relativeNoise, gathered.last.referenceNoise));
}

}  // namespace
}  // namespace lumicorder2::control
