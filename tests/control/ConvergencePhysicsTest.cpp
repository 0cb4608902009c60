#include "control/OptionsItems.hpp"
#include "control/PhysicsView.hpp"
#include "control/RenderKernel.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PixelMoments.hpp"
#include "modelling/Scene.hpp"
#include "transport/LightingTestScenes.hpp"
#include "transport/PhysicsTestScenes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Renders that converge: with progressive photon gathers the whole image, edges included,
// approaches the right answer as frames go on, where the k-nearest gather of every frame
// keeps its bias.

namespace lumicorder2::control {
namespace {

using korvane::graphics::Vector3f;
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

    RenderKernel& getKernel() { return *kernel_; }

private:
    RenderingOptions options_;
    modelling::Scene scene_;
    imaging::ImageCieXyz image_;
    RenderingState state_;
    std::unique_ptr<RenderKernel> kernel_;
};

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
    test::OptionsItems items;
    items.projection = test::projectionItem(
        test::View{Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0, 0, 1), Vector3f(0, 1, 0), 1.0});
    items.imageWidth = std::to_string(size);
    items.imageHeight = std::to_string(size);
    items.emitterPathNumber = "0";
    items.photonMapSize = "20000";
    items.lightsourceEmittanceThreshold = "0";
    items.emitterPathLengthLimit = "100";
    items.eyePathLengthLimit = "100";
    items.photonRadiusAlpha = LightingTestScenes::number(row.alpha);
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
// border is 12 % of this image; see docs/radiometry.md). The k-nearest gather shows that the
// scene does measure that bias: its inner pixels stay off and its border does not improve.
// Measured (inner share / all pixels / border slope): ρ 0.5, α 2/3: 1.000 / 0.879 / −0.11;
// ρ 0.8: 1.000 / 0.879 / −0.14; α 1: 0.871 / 0.766 / +0.01 and 0.940 / 0.826 / +0.01.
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

}  // namespace
}  // namespace lumicorder2::control
