#include "graphics/CieXyz.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageMerge.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumicorder2::imaging {
namespace {

using korvane::graphics::CieXyz;

constexpr float hit = 0.99999988f;
constexpr float miss = 0.0f;

struct Sample {
    int x;
    float luminance;
    float coverage;
};

/// An accumulation of 2 x 1 pixels with its own image, given samples.
struct Shard {
    explicit Shard(const std::vector<Sample>& samples) {
        image.setSize(2, 1);
        accumulation.setImage(&image);
        for (const Sample& sample : samples) {
            accumulation.addSample(sample.x, 0, sample.coverage,
                                   CieXyz(sample.luminance, sample.luminance, 2 * sample.luminance),
                                   0.5f, 0.5f);
        }
    }

    ImageCieXyz image;
    ImageAccumulation accumulation;
};

// Pixel 0 has samples 1 and 3 in the first shard and 5 in the second; pixel 1 has samples only
// in the second.
TEST(ImageMerge, MeansAreWeightedByCountsAndTheRestAdds) {
    const Shard a({{0, 1.0f, hit}, {0, 3.0f, hit}});
    const Shard b({{0, 5.0f, miss}, {1, 2.0f, hit}});
    ImageMerge merge;
    merge.add(a.accumulation, a.image, a.accumulation.getMoments());
    merge.add(b.accumulation, b.image, b.accumulation.getMoments());
    ImageCieXyz image;
    ImageAccumulation merged;
    merge.finish(image, merged);

    EXPECT_FLOAT_EQ(image.get(0, 0).getY(), 3.0f);
    EXPECT_FLOAT_EQ(image.get(0, 0).getZ(), 6.0f);
    EXPECT_FLOAT_EQ(image.get(1, 0).getY(), 2.0f);
    EXPECT_EQ(merged.getStats(0, 0).count, 3.0f);
    EXPECT_EQ(merged.getStats(1, 0).count, 1.0f);
    // The first shard's largest difference (3 - 1)^2 is the larger.
    EXPECT_EQ(merged.getStats(0, 0).variance, 4.0f);
    EXPECT_EQ(merged.getSamplesCount(), 4);
    // Two of three samples hit: as one accumulation of the three would have it, 170 of 255.
    EXPECT_EQ(static_cast<unsigned char>(image.getAlpha(0, 0)), 170);
    EXPECT_EQ(static_cast<unsigned char>(image.getAlpha(1, 0)), 255);
    const PixelMoments::Pixel& moments = merged.getMoments().getPixel(0);
    EXPECT_EQ(moments.count, 3u);
    EXPECT_EQ(moments.sum, 9.0);
    EXPECT_EQ(moments.sumOfSquares, 35.0);
    // The merged image is attached and marked like a continued render's.
    EXPECT_TRUE(merged.shouldSample(0, 0));
}

TEST(ImageMerge, AShardOfAnotherSizeIsRefusedAndChangesNothing) {
    const Shard a({{0, 1.0f, hit}});
    ImageCieXyz wide;
    wide.setSize(3, 1);
    ImageAccumulation other;
    other.setImage(&wide);
    ImageMerge merge;
    merge.add(a.accumulation, a.image, a.accumulation.getMoments());
    try {
        merge.add(other, wide, other.getMoments());
        FAIL() << "no exception";
    } catch (const korvane::utility::Exception& exception) {
        EXPECT_STREQ(exception.getMessage(), "image size doesnt match the shards before");
    }
    EXPECT_EQ(merge.getShardCount(), 1);
    ImageCieXyz image;
    ImageAccumulation merged;
    merge.finish(image, merged);
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_FLOAT_EQ(image.get(0, 0).getY(), 1.0f);
}

}  // namespace
}  // namespace lumicorder2::imaging
