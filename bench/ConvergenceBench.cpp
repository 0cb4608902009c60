// Error against time on the default example (examples/cornell at its own size, one worker per
// core): first a long render of the project's own is made as the reference, then renders with
// the k-nearest gather (photon radius alpha 1, the behaviour before progressive gathers) and
// with progressive gathers (alpha 2/3) are timed, and at a few time points their relative RMSE
// against the reference is printed, with the time each needs to reach 3 %.
//
// The error is the RMS difference of 4 × 4 pixel blocks of the luminance means (the reference's
// own noise per pixel would otherwise dominate) over the mean block, leaving out the blocks of
// the light (brighter than half the brightest). LUMICORDER2_REFERENCE_FRAMES sets the reference's
// length (default 2000) and LUMICORDER2_RUN_SECONDS each timed run's (default 60).

#include "control/RenderKernel.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PixelMoments.hpp"
#include "modelling/Scene.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lumicorder2::control::RenderingOptions;
using lumicorder2::control::RenderingState;
using lumicorder2::control::RenderKernel;
using Clock = std::chrono::steady_clock;

constexpr int blockSize = 4;
constexpr double errorGoal = 0.03;
constexpr double timePoints[] = {1, 2, 4, 8, 16, 32, 60, 120};

int fromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

/// The example with the given photon radius alpha (the options' text gets the item, as a user
/// would write it), and a render of it that samples every pixel until it is stopped.
class ExampleRender {
public:
    explicit ExampleRender(float alpha) {
        const std::string stem = std::string(LUMICORDER2_SOURCE_DIR) + "/examples/cornell/cornell";
        std::ifstream optionsFile(stem + ".options.lx.xml");
        std::ifstream sceneFile(stem + ".scene.lx.xml");
        if (!optionsFile || !sceneFile) {
            throw std::runtime_error("cannot open the example " + stem);
        }
        std::string options{std::istreambuf_iterator<char>(optionsFile),
                            std::istreambuf_iterator<char>()};
        const std::string item = "<photonRadiusAlpha type='floatingpointsingle'>";
        const std::size_t at = options.find(item);
        if (at == std::string::npos) {
            throw std::runtime_error("the example's options lack photonRadiusAlpha");
        }
        const std::size_t valueEnd = options.find('<', at + item.size());
        options.replace(at + item.size(), valueEnd - at - item.size(), std::to_string(alpha));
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

    /// The luminance means of the blocks.
    std::vector<double> getBlockMeans() const {
        const lumicorder2::imaging::PixelMoments& moments =
            state_.getImageAccumulation().getMoments();
        const int width = moments.getWidth();
        const int height = moments.getHeight();
        const int blocksAcross = width / blockSize;
        const int blocksDown = height / blockSize;
        std::vector<double> means(static_cast<std::size_t>(blocksAcross * blocksDown), 0.0);
        for (int y = 0; y < blocksDown * blockSize; ++y) {
            for (int x = 0; x < blocksAcross * blockSize; ++x) {
                const auto& pixel = moments.getPixel(static_cast<std::size_t>(y * width + x));
                const double mean = pixel.count > 0 ? pixel.sum / pixel.count : 0.0;
                means[static_cast<std::size_t>((y / blockSize) * blocksAcross + x / blockSize)] +=
                    mean / (blockSize * blockSize);
            }
        }
        return means;
    }

private:
    RenderingOptions options_;
    lumicorder2::modelling::Scene scene_;
    std::unique_ptr<lumicorder2::imaging::ImageCieXyz> image_;
    RenderingState state_;
    std::unique_ptr<RenderKernel> kernel_;
};

const std::vector<double>& reference() {
    static const std::vector<double> means = [] {
        const int frames = fromEnvironment("LUMICORDER2_REFERENCE_FRAMES", 2000);
        const Clock::time_point start = Clock::now();
        ExampleRender render(RenderingOptions::progressiveRadiusAlpha);
        while (render.getFrames() < frames) {
            render.renderFrame();
        }
        std::printf("reference: %d frames with alpha 2/3 in %.1f s\n", frames,
                    std::chrono::duration<double>(Clock::now() - start).count());
        return render.getBlockMeans();
    }();
    return means;
}

/// The RMS difference of the blocks from the reference's over the reference's mean block (so
/// that dark blocks, whose own relative differences are large, do not dominate).
double relativeRmse(const std::vector<double>& means) {
    const std::vector<double>& expected = reference();
    const double brightest = *std::max_element(expected.begin(), expected.end());
    double squares = 0.0;
    double sum = 0.0;
    int count = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] < 0.5 * brightest) {
            const double difference = means[i] - expected[i];
            squares += difference * difference;
            sum += expected[i];
            ++count;
        }
    }
    return count > 0 && sum > 0.0 ? std::sqrt(squares / count) / (sum / count) : 0.0;
}

/// One timed run with alpha = range(0) / 1000.
void BM_ErrorAgainstTime(benchmark::State& state) {
    const float alpha = static_cast<float>(state.range(0)) / 1000.0f;
    reference();
    const double runSeconds = fromEnvironment("LUMICORDER2_RUN_SECONDS", 60);
    for (auto _ : state) {
        ExampleRender render(alpha);
        const Clock::time_point start = Clock::now();
        double goalSeconds = -1.0;
        std::size_t nextPoint = 0;
        std::printf("alpha %.3f:\n", alpha);
        for (;;) {
            render.renderFrame();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const bool isAtPoint =
                nextPoint < std::size(timePoints) && seconds >= timePoints[nextPoint];
            if (goalSeconds < 0.0 || isAtPoint) {
                const double error = relativeRmse(render.getBlockMeans());
                if (goalSeconds < 0.0 && error <= errorGoal) {
                    goalSeconds = seconds;
                }
                if (isAtPoint) {
                    std::printf("  %6.1f s  %6d frames  relative RMSE %.4f\n", seconds,
                                render.getFrames(), error);
                    state.counters["rmse_at_" + std::to_string(int(timePoints[nextPoint])) + "s"] =
                        error;
                    ++nextPoint;
                }
            }
            if (seconds >= runSeconds) {
                break;
            }
        }
        std::printf(
            "  time to %.0f %% relative RMSE: %s\n", errorGoal * 100.0,
            goalSeconds < 0.0 ? "not reached" : (std::to_string(goalSeconds) + " s").c_str());
        state.counters["seconds_to_3_percent"] = goalSeconds;
    }
}

BENCHMARK(BM_ErrorAgainstTime)
    ->ArgName("alpha_per_mille")
    ->Arg(1000)
    ->Arg(667)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
