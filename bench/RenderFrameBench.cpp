// Frames of the default example (examples/cornell) with one worker, a few more, and one worker
// per core: the time of a frame, of its photon tracing and of its eye tracing, eye paths per
// second per worker, photon paths stored per second, photon gathers per second, and the
// allocations a frame makes after the first one, counted by the global operator new of this
// program. After the runs it prints the speed-up of each worker count over one worker against
// the target of 0.85 × the worker count.

#include "control/RenderKernel.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "modelling/Scene.hpp"
#include "transport/SamplingControl.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>

namespace {

std::atomic<std::int64_t> allocationCount{0};

void* allocate(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size != 0 ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* memory = std::aligned_alloc(align, rounded != 0 ? rounded : align)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}

void* operator new[](std::size_t size) {
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

namespace {

using lumicorder2::control::RenderingOptions;
using lumicorder2::control::RenderingState;
using lumicorder2::control::RenderKernel;
using Clock = std::chrono::steady_clock;

/// The default example at the default image size, read once.
struct Example {
    RenderingOptions options;
    lumicorder2::modelling::Scene scene;

    static Example& get() {
        static Example* const example = load();
        return *example;
    }

private:
    static Example* load() {
        const std::string stem = std::string(LUMICORDER2_SOURCE_DIR) + "/examples/cornell/cornell";
        auto example = std::make_unique<Example>();
        try {
            std::ifstream options(stem + ".options.lx.xml");
            std::ifstream scene(stem + ".scene.lx.xml");
            if (!options || !scene) {
                throw std::runtime_error("cannot open " + stem + ".options.lx.xml or " + stem +
                                         ".scene.lx.xml");
            }
            korvane::utility::readObject<korvane::utility::XmlSerializerIn>(
                options, stem + ".options.lx.xml", example->options);
            example->scene.setEmittanceThreshold(
                example->options.getLightsourceEmittanceThreshold());
            example->scene.readDocument(scene, stem + ".scene.lx.xml");
            // The example renders small so that it completes quickly; frames are measured at
            // the options' default image size.
            const RenderingOptions defaults;
            example->options.setImageSize(defaults.getImageWidth(), defaults.getImageHeight());
        } catch (const std::exception& exception) {
            std::cerr << "RenderFrameBench: the default example does not read: " << exception.what()
                      << "\n";
            std::exit(1);
        }
        return example.release();
    }
};

/// Mean seconds per frame of each worker count, for the summary.
std::map<int, double>& frameSeconds() {
    static std::map<int, double> seconds;
    return seconds;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Frames of the example with `state.range(0)` workers (0: one per core), each timed step by
/// step as RenderKernel::renderFrame runs them.
void BM_RenderFrame(benchmark::State& state) {
    Example& example = Example::get();
    lumicorder2::imaging::ImageCieXyz image(example.options.getImageWidth(),
                                            example.options.getImageHeight());
    RenderingState renderingState;
    renderingState.setOptions(example.options);
    renderingState.setImage(&image);
    RenderKernel kernel(example.scene, example.options, renderingState,
                        static_cast<int>(state.range(0)));
    lumicorder2::transport::SamplingControl& sampling = renderingState.getSamplingControl();
    lumicorder2::imaging::ImageAccumulation& accumulation = renderingState.getImageAccumulation();

    // The first frame reserves every worker's scratch; it is not measured.
    kernel.renderFrame();

    double prepareTotal = 0.0;
    double traceTotal = 0.0;
    double frameTotal = 0.0;
    // The eye passes' wall time, their workers' time in rows, the busiest worker's, and the
    // time the workers waited for the image.
    double eyeWallTotal = 0.0;
    double busyTotal = 0.0;
    double busiestTotal = 0.0;
    std::int64_t prepareAllocations = 0;
    std::int64_t traceAllocations = 0;
    std::int64_t otherAllocations = 0;
    const std::int64_t gathersBefore = kernel.getIllumination().getGatherCount();
    std::int64_t paths = 0;
    const std::int64_t photonPathsBefore = kernel.getIllumination().getTotalGeneralPathCount();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const std::int64_t allocationsAtStart = allocationCount.load();
        kernel.getSpacetimeIndex().setFrame(sampling);
        kernel.getIllumination().prepareFrame(kernel.getSpacetimeIndex(), sampling);
        const double prepared = secondsSince(start);
        const std::int64_t allocationsPrepared = allocationCount.load();
        const int pathsBefore = kernel.getRasterizer().getTotalEyePathCount();
        kernel.getRasterizer().traceFrame(sampling, kernel.getSpacetimeIndex(),
                                          kernel.getIllumination(), accumulation);
        const double traced = secondsSince(start);
        const std::int64_t allocationsTraced = allocationCount.load();
        const auto& times = kernel.getRasterizer().getLastFrameTimes();
        double busiest = 0.0;
        for (std::size_t worker = 0; worker < times.busySeconds.size(); ++worker) {
            busyTotal += times.busySeconds[worker];
            busiest = std::max(busiest, times.busySeconds[worker]);
        }
        busiestTotal += busiest;
        eyeWallTotal += times.wallSeconds;
        accumulation.analyse(&kernel.getRasterizer().getLoop());
        sampling.advanceFrame();
        const double frame = secondsSince(start);
        prepareTotal += prepared;
        traceTotal += traced - prepared;
        frameTotal += frame;
        prepareAllocations += allocationsPrepared - allocationsAtStart;
        traceAllocations += allocationsTraced - allocationsPrepared;
        otherAllocations += allocationCount.load() - allocationsTraced;
        paths += kernel.getRasterizer().getTotalEyePathCount() - pathsBefore;
    }
    const double frames = static_cast<double>(state.iterations());
    const double gathers =
        static_cast<double>(kernel.getIllumination().getGatherCount() - gathersBefore);
    const int workers = kernel.getRasterizer().getWorkerCount();
    frameSeconds()[workers] = frameTotal / frames;
    state.counters["workers"] = workers;
    state.counters["frame_ms"] = 1e3 * frameTotal / frames;
    state.counters["photon_ms"] = 1e3 * prepareTotal / frames;
    state.counters["eye_ms"] = 1e3 * traceTotal / frames;
    state.counters["photon_share"] = prepareTotal / frameTotal;
    state.counters["gathers_per_s"] = gathers / traceTotal;
    state.counters["eye_paths_per_s"] = static_cast<double>(paths) / traceTotal;
    state.counters["eye_paths_per_s_per_worker"] =
        static_cast<double>(paths) / traceTotal / static_cast<double>(workers);
    state.counters["photon_paths_per_s"] =
        static_cast<double>(kernel.getIllumination().getTotalGeneralPathCount() -
                            photonPathsBefore) /
        prepareTotal;
    // The share of the workers' time in the eye pass that they spent in rows (the rest is the
    // loop's hand-out and the wait for the last rows), the busiest worker's time over the mean,
    // and the share of row time spent waiting for the image.
    state.counters["eye_busy_share"] = busyTotal / (eyeWallTotal * static_cast<double>(workers));
    state.counters["eye_busiest_over_mean"] =
        busiestTotal / (busyTotal / static_cast<double>(workers));
    state.counters["allocs_photon"] = static_cast<double>(prepareAllocations) / frames;
    state.counters["allocs_eye"] = static_cast<double>(traceAllocations) / frames;
    state.counters["allocs_rest"] = static_cast<double>(otherAllocations) / frames;
}

BENCHMARK(BM_RenderFrame)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const std::map<int, double>& seconds = frameSeconds();
    if (seconds.size() >= 2 && seconds.begin()->first == 1) {
        const double oneWorker = seconds.begin()->second;
        for (const auto& [workers, frame] : seconds) {
            if (workers > 1) {
                std::printf("frame speed-up with %d workers: %.2f (target %.2f)\n", workers,
                            oneWorker / frame, 0.85 * workers);
            }
        }
    }
    return 0;
}
