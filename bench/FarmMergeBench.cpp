// The merge of a render's shards (`lumicorder2-cli merge`): 64 shards of a 1920 × 1080 image,
// each with one sample in every pixel, are written into a temporary folder as shards save them
// (state, image, moments and status with its shard record), and `RenderMerge::merge` is timed.
// The merge runs in a child process, whose peak resident memory is reported beside the time (the
// counter "peak_MB"); the merge reads a few shards at a time, so it stays a fixed multiple of one
// image whatever the number of shards. LUMICORDER2_MERGE_SHARDS sets the shard count. A second
// benchmark times what frame-indexed sampling adds to a frame.

#include "control/RenderKernel.hpp"
#include "control/RenderMerge.hpp"
#include "control/RenderShard.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "control/RenderingStatus.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PixelMoments.hpp"
#include "transport/SamplingControl.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/Sha256.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using lumicorder2::control::RenderingOptions;
using lumicorder2::control::RenderingState;
using lumicorder2::control::RenderingStatus;
using lumicorder2::control::RenderShard;

constexpr int width = 1920;
constexpr int height = 1080;

template <typename Serializer, typename T>
void writeFile(const std::string& fileName, const T& object) {
    std::ofstream stream(fileName, std::ios::out | std::ios::binary | std::ios::trunc);
    korvane::utility::writeObject<Serializer>(stream, object);
    if (!stream) {
        throw std::runtime_error("couldnt write " + fileName);
    }
}

int shardCount() {
    const char* text = std::getenv("LUMICORDER2_MERGE_SHARDS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 64;
}

/// The shards of one render in a temporary folder, removed at the end.
class ShardFolder {
public:
    explicit ShardFolder(int count)
        : folder_(fs::temp_directory_path() / ("lumicorder2-merge-" + std::to_string(::getpid()))) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        stem_ = (folder_ / "still").string();
        // Written by a child process, so that the memory it takes is not counted in the
        // merge's, which runs in a child of this process.
        const pid_t child = ::fork();
        if (child == 0) {
            writeShards(count);
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            throw std::runtime_error("couldnt write the shards");
        }
    }

    ~ShardFolder() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    ShardFolder(const ShardFolder&) = delete;
    ShardFolder& operator=(const ShardFolder&) = delete;

    const std::string& getStem() const noexcept { return stem_; }

private:
    void writeShards(int count) const {
        const RenderingOptions options;
        writeFile<korvane::utility::XmlSerializerOut>(stem_ + ".options.lx.xml", options);
        std::ofstream(stem_ + ".scene.lx.xml") << "<!-- the shards' scene -->\n";
        RenderingStatus::ShardRecord record;
        record.count = count;
        record.sceneSha256 = korvane::utility::Sha256::hashFile(stem_ + ".scene.lx.xml");
        record.optionsSha256 = korvane::utility::Sha256::hashFile(stem_ + ".options.lx.xml");
        for (int k = 0; k < count; ++k) {
            const RenderShard shard{k, count};
            lumicorder2::imaging::ImageCieXyz image;
            image.setSize(width, height);
            RenderingState state;
            state.setImage(&image);
            lumicorder2::imaging::ImageAccumulation& accumulation = state.getImageAccumulation();
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const float value = 0.001f * static_cast<float>((x + 3 * y + 7 * k) % 997);
                    accumulation.addSample(x, y, 0.99999988f,
                                           korvane::graphics::CieXyz(value, 2 * value, value), 0.5f,
                                           0.5f);
                }
            }
            accumulation.analyse();
            // The shard after its first frame.
            const std::int32_t frame = k + count;
            lumicorder2::control::RenderKernel::placeAtFrame(state.getSamplingControl(), options,
                                                             frame);
            const std::string shardStem = shard.getSavedStem(stem_);
            writeFile<korvane::utility::ByteSerializerOut>(shardStem + ".state.lx", state);
            writeFile<korvane::utility::ByteSerializerOut>(shardStem + ".image.lx", image);
            lumicorder2::imaging::PixelMoments moments = accumulation.getMoments();
            moments.setFrameCount(frame);
            std::ofstream(shardStem + ".moments.lx", std::ios::binary) << moments.toBytes();
            RenderingStatus status;
            status.setFramesCompleted(1);
            record.index = k;
            status.setShardRecord(record);
            writeFile<korvane::utility::XmlSerializerOut>(shardStem + ".status.lx.xml", status);
        }
    }

    fs::path folder_;
    std::string stem_;
};

void mergeShards(benchmark::State& state) {
    const int count = shardCount();
    const ShardFolder folder(count);
    for (auto _ : state) {
        // In a child process of its own, so that its peak memory is the merge's alone.
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            const lumicorder2::control::RenderMerge::Report report =
                lumicorder2::control::RenderMerge::merge(folder.getStem(), false);
            ::_exit(static_cast<int>(report.merged.size()) == count ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the merge failed");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["shards"] = count;
        // ru_maxrss is in kilobytes on Linux.
        state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
}

BENCHMARK(mergeShards)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// What frame-indexed sampling adds to every frame: placing the sampling control at the frame's
// numbers, twice (before the frame and for the next one).
void placeSamplingControl(benchmark::State& state) {
    lumicorder2::transport::SamplingControl control;
    const lumicorder2::transport::SamplingControl::EmitterPathBlocks blocks{1, 50000};
    std::int32_t frame = 0;
    for (auto _ : state) {
        control.setFrame(frame++, blocks);
        benchmark::DoNotOptimize(control.getTime());
    }
}

BENCHMARK(placeSamplingControl)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
