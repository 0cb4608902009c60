// Error against time on the default example (examples/cornell) at a small size, 48 × 32 pixels,
// its own options otherwise, one worker per core, against two references over the same scene
// and camera:
//
// - the test suite's reference path tracer, the unbiased twin of the renderer
//   (LUMICORDER2_TWIN_SAMPLES samples a pixel, default 20 000, traced on every core): what a
//   render is off by, bias included;
// - a long render of the project's own with progressive gathers (LUMICORDER2_REFERENCE_FRAMES
//   frames, default 12 000): how far a render is from where the renderer goes, its noise and
//   the part of its bias that the long render has shed.
//
// Then a render with the k-nearest gather (photon radius alpha 1, the behaviour before
// progressive gathers), one with progressive gathers (alpha 2/3) and one with progressive
// gathers behind a final gather (the example's options) are timed, and at a few time points
// their errors are printed, with the time from which on each stays within 3 % (to the end of
// the run; every frame is measured). The long render uses the example's options; with
// frame-indexed sampling a run with those options draws the same numbers frame by frame, so its
// error against the long render measures only the frames the long render has beyond it (the twin
// is the independent reference for that run).
//
// The error is the relative RMSE of 4 × 4 pixel blocks of the luminance means (the RMS
// difference over the mean block; blocks, so that the references' own noise per pixel does not
// dominate), leaving out the blocks of the light (brighter than half the brightest); against the
// twin its own noise (about 1 % at 20 000 samples) is taken out. LUMICORDER2_RUN_SECONDS sets
// each timed run's length (default 60).

#include "control/RenderKernel.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PixelMoments.hpp"
#include "modelling/Scene.hpp"
#include "support/ReferenceBlocks.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using lumicorder2::control::RenderingOptions;
using lumicorder2::control::RenderingState;
using lumicorder2::control::RenderKernel;
using lumicorder2::test::BlockImage;
using Clock = std::chrono::steady_clock;

constexpr int imageWidth = 48;
constexpr int imageHeight = 32;
constexpr int blockSize = 4;
constexpr double errorGoal = 0.03;
constexpr double timePoints[] = {1, 2, 4, 8, 16, 32, 60, 120};

int fromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

/// Sets the value of the options item of that name, as a user would edit the file.
void setItem(std::string& options, const std::string& name, const std::string& value) {
    const std::size_t open = options.find("<" + name + " ");
    const std::size_t begin = open == std::string::npos ? open : options.find('>', open);
    const std::size_t end = begin == std::string::npos ? begin : options.find('<', begin);
    if (end == std::string::npos) {
        throw std::runtime_error("the example's options lack " + name);
    }
    options.replace(begin + 1, end - begin - 1, value);
}

/// The example at the bench's size with the given photon radius alpha, and a render of it that
/// samples every pixel until it is stopped.
class ExampleRender {
public:
    ExampleRender(float alpha, int finalGathers) {
        const std::string stem = std::string(LUMICORDER2_SOURCE_DIR) + "/examples/cornell/cornell";
        std::ifstream optionsFile(stem + ".options.lx.xml");
        std::ifstream sceneFile(stem + ".scene.lx.xml");
        if (!optionsFile || !sceneFile) {
            throw std::runtime_error("cannot open the example " + stem);
        }
        std::string options{std::istreambuf_iterator<char>(optionsFile),
                            std::istreambuf_iterator<char>()};
        setItem(options, "photonRadiusAlpha", std::to_string(alpha));
        setItem(options, "finalGatherBounces", std::to_string(finalGathers));
        setItem(options, "imageWidth", std::to_string(imageWidth));
        setItem(options, "imageHeight", std::to_string(imageHeight));
        std::istringstream optionsStream(options);
        korvane::utility::readObject<korvane::utility::XmlSerializerIn>(
            optionsStream, stem + ".options.lx.xml", options_);
        scene_.setEmittanceThreshold(options_.getLightsourceEmittanceThreshold());
        scene_.readDocument(sceneFile, stem + ".scene.lx.xml");
        image_ = std::make_unique<lumicorder2::imaging::ImageCieXyz>(options_.getImageWidth(),
                                                                     options_.getImageHeight());
        state_.setOptions(options_);
        state_.setImage(image_.get());
        // A target no pixel with any spread meets: every pixel is sampled in every frame.
        state_.getImageAccumulation().setNoiseTarget(1e-9f);
        kernel_ = std::make_unique<RenderKernel>(scene_, options_, state_, 0);
    }

    void renderFrame() { kernel_->renderFrame(); }

    int getFrames() const { return kernel_->getFramesCompleted(); }

    const RenderKernel& getKernel() const { return *kernel_; }

    /// The luminance means of the blocks.
    BlockImage getBlocks() const {
        const lumicorder2::imaging::PixelMoments& moments =
            state_.getImageAccumulation().getMoments();
        BlockImage blocks(blockSize, moments.getWidth(), moments.getHeight());
        for (int y = 0; y < blocks.down * blockSize; ++y) {
            for (int x = 0; x < blocks.across * blockSize; ++x) {
                const auto& pixel =
                    moments.getPixel(static_cast<std::size_t>(y * moments.getWidth() + x));
                const double mean = pixel.count > 0 ? pixel.sum / pixel.count : 0.0;
                blocks.means[blocks.blockOf(x, y)] += mean / (blockSize * blockSize);
            }
        }
        return blocks;
    }

private:
    RenderingOptions options_;
    lumicorder2::modelling::Scene scene_;
    std::unique_ptr<lumicorder2::imaging::ImageCieXyz> image_;
    RenderingState state_;
    std::unique_ptr<RenderKernel> kernel_;
};

const BlockImage& twinReference() {
    static const BlockImage blocks = [] {
        const int samples = fromEnvironment("LUMICORDER2_TWIN_SAMPLES", 20000);
        const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        const Clock::time_point start = Clock::now();
        // A render that is never run holds the scene and the camera the twin traces.
        const ExampleRender view(RenderingOptions::progressiveRadiusAlpha, 1);
        BlockImage image = lumicorder2::test::referenceBlocks(
            view.getKernel().getSpacetimeIndex(), view.getKernel().getRasterizer().getCamera(),
            imageWidth, imageHeight, blockSize, samples, threads);
        const lumicorder2::test::BlockComparison self =
            lumicorder2::test::compareBlocks(BlockImage(blockSize, imageWidth, imageHeight), image);
        std::printf(
            "reference: the twin, %d samples a pixel on %d threads in %.1f s, its own "
            "noise %.4f of the mean block\n",
            samples, threads, std::chrono::duration<double>(Clock::now() - start).count(),
            self.referenceNoise);
        std::fflush(stdout);
        return image;
    }();
    return blocks;
}

const BlockImage& ownReference() {
    static const BlockImage blocks = [] {
        const int frames = fromEnvironment("LUMICORDER2_REFERENCE_FRAMES", 12000);
        const Clock::time_point start = Clock::now();
        ExampleRender render(RenderingOptions::progressiveRadiusAlpha, 1);
        while (render.getFrames() < frames) {
            render.renderFrame();
        }
        const lumicorder2::test::BlockComparison against =
            lumicorder2::test::compareBlocks(render.getBlocks(), twinReference());
        std::printf(
            "reference: a render of %d frames with alpha 2/3 and a final gather in %.1f s, "
            "its error against the twin %.4f\n",
            frames, std::chrono::duration<double>(Clock::now() - start).count(),
            against.getOwnError());
        std::fflush(stdout);
        return render.getBlocks();
    }();
    return blocks;
}

/// The time from which on an error stays within the goal: set where it comes within, cleared
/// where it leaves it again (noise takes a render across the goal more than once).
void reachGoal(double error, double seconds, double& goalSeconds) {
    if (error > errorGoal) {
        goalSeconds = -1.0;
    } else if (goalSeconds < 0.0) {
        goalSeconds = seconds;
    }
}

/// One timed run with alpha = range(0) / 1000 and range(1) final gathers.
void BM_ErrorAgainstTime(benchmark::State& state) {
    const float alpha = static_cast<float>(state.range(0)) / 1000.0f;
    const int finalGathers = static_cast<int>(state.range(1));
    twinReference();
    ownReference();
    const double runSeconds = fromEnvironment("LUMICORDER2_RUN_SECONDS", 60);
    for (auto _ : state) {
        ExampleRender render(alpha, finalGathers);
        const Clock::time_point start = Clock::now();
        double twinGoalSeconds = -1.0;
        double ownGoalSeconds = -1.0;
        std::size_t nextPoint = 0;
        std::printf("alpha %.3f, %d final gathers:\n", alpha, finalGathers);
        for (;;) {
            render.renderFrame();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const bool isAtPoint =
                nextPoint < std::size(timePoints) && seconds >= timePoints[nextPoint];
            const BlockImage blocks = render.getBlocks();
            const double twinError =
                lumicorder2::test::compareBlocks(blocks, twinReference()).getOwnError();
            const double ownError =
                lumicorder2::test::compareBlocks(blocks, ownReference()).relativeRmse;
            reachGoal(twinError, seconds, twinGoalSeconds);
            reachGoal(ownError, seconds, ownGoalSeconds);
            if (isAtPoint) {
                std::printf(
                    "  %6.1f s  %6d frames  relative RMSE against the twin %.4f, "
                    "against the long render %.4f\n",
                    seconds, render.getFrames(), twinError, ownError);
                std::fflush(stdout);
                const std::string at = std::to_string(int(timePoints[nextPoint])) + "s";
                state.counters["twin_rmse_at_" + at] = twinError;
                state.counters["own_rmse_at_" + at] = ownError;
                ++nextPoint;
            }
            if (seconds >= runSeconds) {
                break;
            }
        }
        const auto shown = [](double seconds) {
            return seconds < 0.0 ? std::string("not reached") : std::to_string(seconds) + " s";
        };
        std::printf(
            "  time to %.0f %% relative RMSE: against the twin %s, against the long "
            "render %s\n",
            errorGoal * 100.0, shown(twinGoalSeconds).c_str(), shown(ownGoalSeconds).c_str());
        state.counters["twin_seconds_to_3_percent"] = twinGoalSeconds;
        state.counters["own_seconds_to_3_percent"] = ownGoalSeconds;
    }
}

BENCHMARK(BM_ErrorAgainstTime)
    ->ArgNames({"alpha_per_mille", "final_gathers"})
    ->Args({1000, 0})
    ->Args({667, 0})
    ->Args({667, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
