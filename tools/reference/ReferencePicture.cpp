// lumicorder2-reference: the reference path tracer's picture of a render's scene and options,
// written like the command-line renderer's pictures, so that the two can be laid side by side.
//
//   lumicorder2-reference FILE --samples N --output PICTURE... [--threads N] [--seed N]
//                         [--adaptation CD_PER_M2]
//
// FILE is a scene or options file or their stem, as for lumicorder2-cli. Every pixel takes N
// samples through uniform points of the pixel, spread over the shot's instants when it lasts a
// while; rows are traced in parallel, each with its own random engine seeded from the seed, the
// instant and the row, so the picture is the same for any thread count. The tone mapping is
// the options' display with the adaptation luminance given, or else the image's geometric mean
// luminance, as lumicorder2-cli's pictures at the end of a render: pass both programs the same
// --adaptation to compare their pictures.

#include "cli/FileNaming.hpp"
#include "control/RenderKernel.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageWriter.hpp"
#include "modelling/Scene.hpp"
#include "support/ReferencePathTracer.hpp"
#include "transport/RasterizerTracing.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lumicorder2;

struct Request {
    std::string stem;
    int samples = 0;
    int threads = 0;
    std::uint32_t seed = 1;
    float adaptation = 0.0f;
    std::vector<std::string> outputs;
};

constexpr const char* usage =
    "usage: lumicorder2-reference FILE --samples N --output PICTURE... [--threads N] [--seed N]\n"
    "                             [--adaptation CD_PER_M2]\n";

/// A number above 0 (a whole one where asked), or an exception naming the option.
double positive(const std::string& option, const std::string& text, bool isWhole) {
    std::size_t end = 0;
    double value = 0.0;
    try {
        value = std::stod(text, &end);
    } catch (const std::exception&) {
        end = 0;
    }
    const bool isWholeEnough = !isWhole || (value == std::floor(value) && value < 2147483648.0);
    if (end != text.size() || !(value > 0.0) || !isWholeEnough) {
        throw std::invalid_argument(option + " needs a " + (isWhole ? "whole " : "") +
                                    "number above 0, not '" + text + "'");
    }
    return value;
}

Request parse(int argc, char** argv) {
    Request request;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--samples" && hasValue) {
            request.samples = static_cast<int>(positive(argument, argv[++i], true));
        } else if (argument == "--threads" && hasValue) {
            request.threads = static_cast<int>(positive(argument, argv[++i], true));
        } else if (argument == "--seed" && hasValue) {
            request.seed = static_cast<std::uint32_t>(positive(argument, argv[++i], true));
        } else if (argument == "--adaptation" && hasValue) {
            request.adaptation = static_cast<float>(positive(argument, argv[++i], false));
        } else if (argument == "--output" && hasValue) {
            request.outputs.emplace_back(argv[++i]);
        } else if (request.stem.empty() && !argument.starts_with("--")) {
            request.stem = cli::FileNaming::findStem(argument);
        } else {
            throw std::invalid_argument("unexpected argument '" + argument + "'");
        }
    }
    if (request.stem.empty() || request.samples < 1 || request.outputs.empty()) {
        throw std::invalid_argument("a file, --samples and --output are needed");
    }
    return request;
}

void readOptions(const std::string& stem, control::RenderingOptions& options) {
    const std::string fileName = stem + cli::FileNaming::optionsExtension;
    std::ifstream input(fileName);
    if (!input.is_open()) {
        throw std::runtime_error("cannot open " + fileName);
    }
    korvane::utility::readObject<korvane::utility::XmlSerializerIn>(input, fileName, options);
}

// As a render reads its scene: the options' emittance threshold, images beside the file.
void readScene(const std::string& stem, const control::RenderingOptions& options,
               modelling::Scene& scene) {
    const std::string fileName = stem + cli::FileNaming::sceneExtension;
    std::ifstream input(fileName);
    if (!input.is_open()) {
        throw std::runtime_error("cannot open " + fileName);
    }
    scene.setEmittanceThreshold(options.getLightsourceEmittanceThreshold());
    scene.setImageDirectory(modelling::Scene::getFolderOf(fileName));
    scene.readDocument(input, fileName);
}

/// Every pixel's mean radiance, with the share of its samples whose camera ray hit something
/// as its coverage, in the image's layout (colour weighted by coverage as the accumulation
/// leaves it, coverage 1 as 255). A scene whose shot lasts a while is seen at evenly spread
/// instants, an equal share of the samples at each, as frames of a render see it at
/// instants spread over the shot.
void trace(const control::RenderKernel& kernel, modelling::Scene& scene, const Request& request,
           imaging::ImageCieXyz& image) {
    constexpr int mostInstants = 64;
    const transport::Camera& camera = kernel.getRasterizer().getCamera();
    const int width = image.getWidth();
    const int height = image.getHeight();
    const float begin = scene.getTimeBegin();
    const float end = scene.getTimeEnd();
    const int instants = end > begin ? std::min(request.samples, mostInstants) : 1;
    std::vector<interaction::Light> sums(static_cast<std::size_t>(width) * height);
    std::vector<int> counts(sums.size(), 0);
    std::vector<int> hits(sums.size(), 0);
    const int threadCount =
        request.threads > 0 ? request.threads
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int instant = 0; instant < instants; ++instant) {
        scene.setTime(begin + (end - begin) * (static_cast<float>(instant) + 0.5f) /
                                  static_cast<float>(instants));
        // The samples left over by an even share go to the first instants.
        const int samples =
            request.samples / instants + (instant < request.samples % instants ? 1 : 0);
        std::atomic<int> nextRow{0};
        const auto work = [&] {
            for (int y = nextRow++; y < height; y = nextRow++) {
                test::ReferencePathTracer tracer(
                    kernel.getSpacetimeIndex(),
                    request.seed * 2654435761u + static_cast<unsigned>(instant * height + y));
                for (int x = 0; x < width; ++x) {
                    const test::ReferencePathTracer::Estimate estimate =
                        tracer.estimatePixel(camera, x, y, samples);
                    const std::size_t i = static_cast<std::size_t>(y) * width + x;
                    sums[i] += estimate.mean * static_cast<float>(estimate.count);
                    counts[i] += estimate.count;
                    hits[i] += estimate.hitCount;
                }
            }
        };
        std::vector<std::thread> threads;
        for (int i = 1; i < std::min(threadCount, height); ++i) {
            threads.emplace_back(work);
        }
        work();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            const interaction::Light mean = sums[i] / static_cast<float>(counts[i]);
            const float coverage = static_cast<float>(hits[i]) / static_cast<float>(counts[i]);
            image.get(x, y) = korvane::graphics::CieXyz(mean.getX(), mean.getY(), mean.getZ());
            image.getAlpha(x, y) = static_cast<signed char>(
                static_cast<unsigned char>(std::min(255, static_cast<int>(coverage * 256.0f))));
        }
    }
}

void write(const imaging::ImageCieXyz& image, const control::RenderingOptions& options,
           float adaptation, const std::string& fileName) {
    std::vector<std::string> names;
    imaging::getWriterNames(names);
    const std::optional<int> format = cli::FileNaming::findFormat(fileName, names);
    if (!format) {
        throw std::invalid_argument("no picture format has the extension of " + fileName);
    }
    imaging::ImageConverter converter;
    const imaging::DisplayMeasures& display = options.getDisplayCharacteristics();
    converter.setDisplay(display.getBlackPoint(), display.getWhitePoint(),
                         display.getChromaticities());
    converter.setGamma(display.getGamma());
    converter.setAdaptationLuminance(adaptation > 0.0f ? adaptation : image.getLogMeanLuminance());
    std::ofstream output(fileName, std::ios::out | std::ios::binary | std::ios::trunc);
    output.exceptions(std::ios::failbit | std::ios::badbit);
    imaging::writeByIndex(image, converter, *format, output);
}

}  // namespace

int main(int argc, char** argv) {
    Request request;
    try {
        request = parse(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n%s", e.what(), usage);
        return 2;
    }
    try {
        control::RenderingOptions options;
        readOptions(request.stem, options);
        modelling::Scene scene;
        readScene(request.stem, options, scene);
        imaging::ImageCieXyz image(options.getImageWidth(), options.getImageHeight());
        control::RenderingState state;
        state.setOptions(options);
        state.setImage(&image);
        // The renderer's own camera and spacetime index; no frame is rendered.
        const control::RenderKernel kernel(scene, options, state, 1);
        trace(kernel, scene, request, image);
        for (const std::string& output : request.outputs) {
            write(image, options, request.adaptation, output);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
