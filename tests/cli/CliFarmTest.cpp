#include "CliTestSupport.hpp"
#include "control/SavedStateBytes.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PixelMoments.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/Sha256.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::cli::test {
namespace {

namespace fs = std::filesystem;

const std::string frameIndexedItem =
    "\t<frameIndexedSampling type='boolean'>1</frameIndexedSampling>\n";
const std::string optionsEnd = "</lumicorder2__control__RenderingOptions>";

/// The tiny render in its own sub-folder, with frame-indexed sampling unless told otherwise.
std::string addFarmRender(const TestFolder& folder, const std::string& name,
                          bool isFrameIndexed = true, int width = 24, int height = 16) {
    const std::string stem = folder.addTinyRender(name, width, height);
    if (isFrameIndexed) {
        std::string options = readFile(stem + ".options.lx.xml");
        options.insert(options.find(optionsEnd), frameIndexedItem);
        writeFile(stem + ".options.lx.xml", options);
    }
    return stem;
}

imaging::ImageCieXyz readImage(const std::string& fileName) {
    std::istringstream stream(readFile(fileName), std::ios::in | std::ios::binary);
    imaging::ImageCieXyz image;
    korvane::utility::readObject<korvane::utility::ByteSerializerIn>(stream, fileName, image);
    return image;
}

/// The largest difference of the two images' colour components relative to the larger of the
/// two values (components both 0 agree).
double maxRelativeDifference(const imaging::ImageCieXyz& a, const imaging::ImageCieXyz& b) {
    double largest = 0.0;
    for (std::int64_t i = 0; i < a.getLength(); ++i) {
        const korvane::graphics::CieXyz& p = a.getMemory()[i];
        const korvane::graphics::CieXyz& q = b.getMemory()[i];
        const float pair[3][2] = {{p.getX(), q.getX()}, {p.getY(), q.getY()}, {p.getZ(), q.getZ()}};
        for (const auto& [u, v] : pair) {
            const double scale = std::max(std::fabs(u), std::fabs(v));
            if (scale > 0.0) {
                largest = std::max(largest, std::fabs(static_cast<double>(u) - v) / scale);
            }
        }
    }
    return largest;
}

/// Renders the shards of the stem, `frames` frames each.
void renderShards(const TestFolder& folder, const std::string& stem, int count, int frames) {
    for (int k = 0; k < count; ++k) {
        std::string err;
        ASSERT_EQ(
            runCli(folder,
                   {"render", stem, "--shard", std::to_string(k) + "/" + std::to_string(count),
                    "--frames", std::to_string(frames), "--quiet"},
                   nullptr, &err),
            0)
            << err;
    }
}

// Four shards of three frames each hold exactly the twelve frames of one run: with every pixel
// sampled in every frame (fewer than the 200 samples the sample-count rule asks for), the
// merged means are the one run's up to the rounding of single-precision running means.
TEST(CliFarm, MergedShardsEqualOneRunOfTheSameFrames) {
    TestFolder folder;
    const std::string one = addFarmRender(folder, "one");
    const std::string farm = addFarmRender(folder, "farm");
    ASSERT_EQ(runCli(folder, {"render", one, "--frames", "12", "--quiet"}), 0);
    renderShards(folder, farm, 4, 3);
    std::string out;
    std::string err;
    ASSERT_EQ(runCli(folder, {"merge", farm}, &out, &err), 0) << err;
    EXPECT_NE(out.find("merged 4 of 4 shards (0-3), 12 frames"), std::string::npos) << out;
    EXPECT_NE(out.find("goes on at frame 12"), std::string::npos) << out;

    const imaging::ImageCieXyz oneImage = readImage(one + ".image.lx");
    const imaging::ImageCieXyz merged = readImage(farm + ".image.lx");
    ASSERT_EQ(merged.getWidth(), oneImage.getWidth());
    ASSERT_EQ(merged.getHeight(), oneImage.getHeight());
    // A running mean of n samples rounds n times, at most 2^-24 relative each.
    EXPECT_LE(maxRelativeDifference(oneImage, merged), 1e-5);
    EXPECT_GT(merged.getLuminanceMeans().mean, 0.0f);

    // The merged set is an ordinary render set: its sample counts are the one run's, its
    // sampling control is where the one run's is, and it shows and writes as any other.
    const control::test::SavedStateBytes oneState(readFile(one + ".state.lx"));
    const control::test::SavedStateBytes mergedState(readFile(farm + ".state.lx"));
    const imaging::ImageAccumulation& a = oneState.getState().getImageAccumulation();
    const imaging::ImageAccumulation& b = mergedState.getState().getImageAccumulation();
    for (int y = 0; y < a.getHeight(); ++y) {
        for (int x = 0; x < a.getWidth(); ++x) {
            ASSERT_EQ(a.getStats(x, y).count, b.getStats(x, y).count) << x << ", " << y;
        }
    }
    EXPECT_EQ(mergedState.getState().getSamplingControl().getFrameCount(), 12);
    EXPECT_EQ(readFile(farm + ".moments.lx").size(), readFile(one + ".moments.lx").size());
    ASSERT_EQ(runCli(folder, {"info", farm, "--summary", "status"}, &out), 0);
    EXPECT_NE(out.find("12 frames"), std::string::npos) << out;
    EXPECT_NE(out.find("merged from shards 0-3 of 4"), std::string::npos) << out;
    const std::string picture = (folder.path() / "farm.srgb.png").string();
    ASSERT_EQ(runCli(folder, {"write", farm, "--output", picture}), 0);
    ASSERT_EQ(runCli(folder, {"info", picture}, &out), 0);
    EXPECT_NE(out.find("Shards: 0-3 of 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Samples Per Pixel: 12.0"), std::string::npos) << out;

    // Continued, the merged set renders the frames after the shards' as one run would.
    ASSERT_EQ(runCli(folder, {"render", one, "--frames", "2", "--quiet"}), 0);
    ASSERT_EQ(runCli(folder, {"render", farm, "--frames", "2", "--quiet"}), 0);
    EXPECT_LE(maxRelativeDifference(readImage(one + ".image.lx"), readImage(farm + ".image.lx")),
              1e-5);
}

/// The mean over the pixels of their mean luminance, and a bound on its standard error: the
/// mean of the pixels' standard errors, as if the pixels' errors were fully correlated (they
/// share every frame's numbers and photon map, so they are correlated).
struct ImageMean {
    double mean = 0.0;
    double error = 0.0;
};

ImageMean imageMean(const std::string& stem) {
    const imaging::ImageCieXyz image = readImage(stem + ".image.lx");
    imaging::PixelMoments moments;
    std::istringstream stream(readFile(stem + ".moments.lx"), std::ios::in | std::ios::binary);
    moments.readFile(stream);
    ImageMean result;
    for (std::int64_t i = 0; i < image.getLength(); ++i) {
        const imaging::PixelMoments::Pixel& pixel = moments.getPixel(static_cast<std::size_t>(i));
        result.mean += image.getMemory()[i].getY();
        if (pixel.count > 1) {
            const double n = pixel.count;
            const double variance =
                std::max(0.0, (pixel.sumOfSquares - pixel.sum * pixel.sum / n) / (n - 1.0));
            result.error += std::sqrt(variance / n);
        }
    }
    result.mean /= static_cast<double>(image.getLength());
    result.error /= static_cast<double>(image.getLength());
    return result;
}

// With a noise target, pixels stop taking samples once their error is low enough, in each
// shard on its own: the merged set holds other samples than one run, but the same picture.
TEST(CliFarm, MergedShardsWithANoiseTargetAgreeWithOneRunWithinTheNoise) {
    TestFolder folder;
    const std::string one = addFarmRender(folder, "one");
    const std::string farm = addFarmRender(folder, "farm");
    ASSERT_EQ(runCli(folder, {"render", one, "--frames", "160", "--noise", "0.05", "--quiet"}), 0);
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(runCli(folder, {"render", farm, "--shard", std::to_string(k) + "/4", "--frames",
                                  "40", "--noise", "0.05", "--quiet"}),
                  0);
    }
    ASSERT_EQ(runCli(folder, {"merge", farm}), 0);
    // The target decided: some pixels of each took fewer samples than there were frames.
    const control::test::SavedStateBytes state(readFile(farm + ".state.lx"));
    float fewest = 160.0f;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            fewest = std::min(fewest, state.getState().getImageAccumulation().getStats(x, y).count);
        }
    }
    EXPECT_LT(fewest, 160.0f);
    const ImageMean a = imageMean(one);
    const ImageMean b = imageMean(farm);
    ASSERT_GT(a.mean, 0.0);
    // Four standard errors: a false alarm about once in 15000 runs.
    EXPECT_LE(std::fabs(a.mean - b.mean), 4.0 * std::hypot(a.error, b.error))
        << a.mean << " " << b.mean << " " << a.error << " " << b.error;
}

// Frame-indexed frames, like the others, do not depend on the number of threads.
TEST(CliFarm, FrameIndexedShardsDoNotDependOnTheThreads) {
    TestFolder folder;
    const std::string one = addFarmRender(folder, "one");
    const std::string many = addFarmRender(folder, "many");
    ASSERT_EQ(runCli(folder, {"render", one, "--shard", "1/2", "--frames", "2", "--threads", "1",
                              "--quiet"}),
              0);
    ASSERT_EQ(runCli(folder, {"render", many, "--shard", "1/2", "--frames", "2", "--threads", "3",
                              "--quiet"}),
              0);
    for (const char* ending : {".state.lx", ".image.lx", ".moments.lx"}) {
        EXPECT_EQ(readFile(one + ".shard-1-of-2" + ending),
                  readFile(many + ".shard-1-of-2" + ending))
            << ending;
    }
}

// The merge reads the shards in the order of their numbers, whatever order the files come in.
TEST(CliFarm, MergeBytesDoNotDependOnTheOrderOfTheShardFiles) {
    TestFolder folder;
    const std::string first = addFarmRender(folder, "first");
    renderShards(folder, first, 3, 2);
    const std::string second = addFarmRender(folder, "second");
    // The same shards, their files made in the opposite order.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder.path() / "first")) {
        if (entry.path().filename().string().find(".shard-") != std::string::npos) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.rbegin(), files.rend());
    for (const fs::path& file : files) {
        fs::copy_file(file, folder.path() / "second" / file.filename());
    }
    ASSERT_EQ(runCli(folder, {"merge", first}), 0);
    ASSERT_EQ(runCli(folder, {"merge", second}), 0);
    for (const char* ending : {".state.lx", ".image.lx", ".moments.lx"}) {
        EXPECT_EQ(readFile(first + ending), readFile(second + ending)) << ending;
    }
}

// A missing shard and a shard of other options files refuse the merge, naming both, and change
// nothing; --allow-partial merges the others and the set says which shards it holds.
TEST(CliFarm, MissingAndForeignShardsAreRefusedUnlessPartialIsAllowed) {
    TestFolder folder;
    const std::string stem = addFarmRender(folder, "farm");
    renderShards(folder, stem, 4, 1);
    fs::remove(stem + ".shard-2-of-4.state.lx");
    fs::remove(stem + ".shard-2-of-4.image.lx");
    // Shard 1 rendered again with other options, as a machine with a stale copy would.
    const std::string stale = addFarmRender(folder, "stale");
    std::string options = readFile(stale + ".options.lx.xml");
    options.replace(options.find("<photonMapSize type='dwordsigned'>2000"), 38,
                    "<photonMapSize type='dwordsigned'>1000");
    writeFile(stale + ".options.lx.xml", options);
    ASSERT_EQ(runCli(folder, {"render", stale, "--shard", "1/4", "--frames", "1", "--quiet"}), 0);
    for (const char* ending : {".state.lx", ".image.lx", ".status.lx.xml", ".moments.lx"}) {
        fs::copy_file(stale + ".shard-1-of-4" + ending, stem + ".shard-1-of-4" + ending,
                      fs::copy_options::overwrite_existing);
    }

    std::string out;
    std::string err;
    EXPECT_EQ(runCli(folder, {"merge", stem}, &out, &err), 1);
    EXPECT_NE(err.find("missing shards 2 of 4"), std::string::npos) << err;
    EXPECT_NE(
        err.find("foreign shard " + stem + ".shard-1-of-4 (it rendered another options file)"),
        std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(stem + ".state.lx"));
    EXPECT_FALSE(fs::exists(stem + ".image.lx"));

    ASSERT_EQ(runCli(folder, {"merge", stem, "--allow-partial"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("left out: shard 2 of 4 (missing)"), std::string::npos) << out;
    EXPECT_NE(out.find("merged 2 of 4 shards (0, 3), 2 frames"), std::string::npos) << out;
    ASSERT_EQ(runCli(folder, {"info", stem, "--summary", "status"}, &out), 0);
    EXPECT_NE(out.find("merged from shards 0, 3 of 4"), std::string::npos) << out;
    const std::string picture = (folder.path() / "partial.png").string();
    ASSERT_EQ(runCli(folder, {"write", stem, "--output", picture}), 0);
    ASSERT_EQ(runCli(folder, {"info", picture}, &out), 0);
    EXPECT_NE(out.find("Shards: 0, 3 of 4 (partial"), std::string::npos) << out;
}

// A merge replaces an earlier merge, never a render the user made in the render's own files.
TEST(CliFarm, MergeNeverReplacesARenderOfItsOwn) {
    TestFolder folder;
    const std::string stem = addFarmRender(folder, "farm");
    renderShards(folder, stem, 2, 1);
    ASSERT_EQ(runCli(folder, {"merge", stem}), 0);
    ASSERT_EQ(runCli(folder, {"merge", stem}), 0);
    for (const char* ending : {".state.lx", ".image.lx", ".status.lx.xml", ".moments.lx"}) {
        fs::remove(stem + ending);
    }
    ASSERT_EQ(runCli(folder, {"render", stem, "--frames", "1", "--quiet"}), 0);
    const std::string state = readFile(stem + ".state.lx");
    std::string err;
    EXPECT_EQ(runCli(folder, {"merge", stem}, nullptr, &err), 1);
    EXPECT_NE(err.find("holds a render that was not merged from shards"), std::string::npos) << err;
    EXPECT_EQ(readFile(stem + ".state.lx"), state);
}

// A shard stopped and continued in a later run renders what it renders uninterrupted.
TEST(CliFarm, AShardStoppedAndContinuedEqualsOneRunOfTheShard) {
    TestFolder folder;
    const std::string whole = addFarmRender(folder, "whole");
    const std::string parts = addFarmRender(folder, "parts");
    ASSERT_EQ(runCli(folder, {"render", whole, "--shard", "2/3", "--frames", "3", "--quiet"}), 0);
    ASSERT_EQ(runCli(folder, {"render", parts, "--shard", "2/3", "--frames", "1", "--quiet"}), 0);
    ASSERT_EQ(runCli(folder, {"render", parts, "--shard", "2/3", "--frames", "2", "--quiet"}), 0);
    const std::string wholeStem = whole + ".shard-2-of-3";
    const std::string partsStem = parts + ".shard-2-of-3";
    EXPECT_EQ(readFile(wholeStem + ".image.lx"), readFile(partsStem + ".image.lx"));
    EXPECT_EQ(readFile(wholeStem + ".moments.lx"), readFile(partsStem + ".moments.lx"));
    control::test::SavedStateBytes wholeState(readFile(wholeStem + ".state.lx"));
    control::test::SavedStateBytes partsState(readFile(partsStem + ".state.lx"));
    EXPECT_EQ(partsState.withoutSessionCount(), wholeState.withoutSessionCount());
    // Frames 2, 5 and 8 rendered; frame 11 is next.
    EXPECT_EQ(partsState.getState().getSamplingControl().getFrameCount(), 11);
}

// A shard whose machine died is run again and goes on from its last save: the frames it had
// rendered after that save are rendered again, exactly as before.
TEST(CliFarm, AKilledShardRunAgainEqualsAShardThatWasNeverKilled) {
    TestFolder folder;
    const std::string killed = addFarmRender(folder, "killed", true, 96, 64);
    {
        CliProcess render(
            folder, {"render", killed, "--shard", "1/3", "--threads", "1", "--save-interval", "0"});
        ASSERT_TRUE(render.waitForOutput("frame 3 rendered")) << render.getOut();
        // Saves come at every new second: this one falls after at least one of them.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        render.signal(SIGKILL);
        render.wait();
    }
    ASSERT_EQ(runCli(folder, {"render", killed, "--shard", "1/3", "--frames", "2", "--quiet"}), 0);
    const std::string killedStem = killed + ".shard-1-of-3";
    const control::test::SavedStateBytes killedState(readFile(killedStem + ".state.lx"));
    const std::int32_t frame = killedState.getState().getSamplingControl().getFrameCount();
    ASSERT_EQ((frame - 1) % 3, 0);

    const std::string whole = addFarmRender(folder, "whole", true, 96, 64);
    ASSERT_EQ(runCli(folder, {"render", whole, "--shard", "1/3", "--frames",
                              std::to_string((frame - 1) / 3), "--quiet"}),
              0);
    const std::string wholeStem = whole + ".shard-1-of-3";
    EXPECT_EQ(readFile(wholeStem + ".image.lx"), readFile(killedStem + ".image.lx"));
    EXPECT_EQ(readFile(wholeStem + ".moments.lx"), readFile(killedStem + ".moments.lx"));
    EXPECT_EQ(
        control::test::SavedStateBytes(readFile(wholeStem + ".state.lx")).withoutSessionCount(),
        killedState.withoutSessionCount());
}

TEST(CliFarm, AShardNeedsFrameIndexedSamplingItsOwnFramesAndUnchangedFiles) {
    TestFolder folder;
    const std::string stem = addFarmRender(folder, "plain", false);
    std::string err;
    EXPECT_EQ(runCli(folder, {"render", stem, "--shard", "0/2", "--quiet"}, nullptr, &err), 1);
    EXPECT_NE(err.find("a shard needs frame-indexed sampling"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(stem + ".shard-0-of-2.state.lx"));

    // A shard's files taken for another shard's, and a shard whose options changed.
    const std::string farm = addFarmRender(folder, "farm");
    renderShards(folder, farm, 2, 1);
    for (const char* ending : {".state.lx", ".image.lx", ".status.lx.xml", ".moments.lx"}) {
        fs::copy_file(farm + ".shard-0-of-2" + ending, farm + ".shard-0-of-3" + ending);
    }
    EXPECT_EQ(runCli(folder, {"render", farm, "--shard", "0/3", "--quiet"}, nullptr, &err), 1);
    EXPECT_NE(err.find("the saved state of shard 0 of 3 is at frame 2, which is not one of the "
                       "shard's frames"),
              std::string::npos)
        << err;
    std::string options = readFile(farm + ".options.lx.xml");
    options.replace(options.find("<photonMapSize type='dwordsigned'>2000"), 38,
                    "<photonMapSize type='dwordsigned'>1000");
    writeFile(farm + ".options.lx.xml", options);
    const std::string state = readFile(farm + ".shard-1-of-2.state.lx");
    EXPECT_EQ(runCli(folder, {"render", farm, "--shard", "1/2", "--quiet"}, nullptr, &err), 1);
    EXPECT_NE(err.find("the options file has changed since shard 1 of 2 began"), std::string::npos)
        << err;
    EXPECT_EQ(readFile(farm + ".shard-1-of-2.state.lx"), state);
}

// Options files without the frame-indexed item render exactly as before the item existed: the
// digests are those of the files the program wrote for this render before it had the item.
TEST(CliFarm, OptionsWithoutFrameIndexedSamplingRenderAsBefore) {
    TestFolder folder;
    const std::string stem = addFarmRender(folder, "old", false);
    ASSERT_EQ(runCli(folder, {"render", stem, "--frames", "3", "--quiet"}), 0);
    using korvane::utility::Sha256;
    EXPECT_EQ(Sha256::hashFile(stem + ".state.lx"),
              "cfab7b03d39481d676289c2f4bfb35233c61c184e79a33f8f746222bd67f3eff");
    EXPECT_EQ(Sha256::hashFile(stem + ".image.lx"),
              "67f4d1b868961036ebc5e4ee79a9dae58a775492af0dcdeca7877d2f11f044dc");
    EXPECT_EQ(Sha256::hashFile(stem + ".moments.lx"),
              "6fc5051b0e6964464c0c5780dec587756a59d0678fc8e72ab86bc2184183abe3");
}

}  // namespace
}  // namespace lumicorder2::cli::test
