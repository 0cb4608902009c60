#include "utility/Histogram.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace korvane::utility {
namespace {

Histogram& addAll(Histogram& histogram, const std::vector<float>& weights) {
    for (const float weight : weights) {
        histogram.add(weight);
    }
    return histogram;
}

TEST(Histogram, NegativeAndUndefinedWeightsCountAsZero) {
    std::vector<float> totals;
    Histogram histogram(totals);
    addAll(histogram, {1.0f, -5.0f, 3.0f, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ((std::vector<float>{1.0f, 1.0f, 4.0f, 4.0f}), totals);
    EXPECT_EQ(4, histogram.getLength());
    EXPECT_EQ(4.0f, histogram.getTotal());

    int index = -2;
    EXPECT_TRUE(histogram.pick(Float01(0.2499f), index));
    EXPECT_EQ(0, index);
    // 0.25 x 4 = 1 is the end of entry 0; entry 1 has no weight, so entry 2 follows.
    EXPECT_TRUE(histogram.pick(Float01(0.25f), index));
    EXPECT_EQ(2, index);
    EXPECT_TRUE(histogram.pick(Float01(1.0f), index));
    EXPECT_EQ(2, index);
}

TEST(Histogram, BinarySearchFindsTheEdgesOfEveryEntry) {
    std::vector<float> totals;
    Histogram histogram(totals);
    addAll(histogram, {0.0f, 0.0f, 2.0f, 0.0f, 2.0f, 0.0f});  // totals 0 0 2 2 4 4

    struct Case {
        float sample;
        int index;
        float rescaled;
    };

    const Case cases[] = {
        {0.0f, 2, 0.0f},  {0.25f, 2, 0.5f},       {0.4999f, 2, 0.9998f}, {0.5f, 4, 0.0f},
        {0.75f, 4, 0.5f}, {1.0f, 4, 0.99999976f},  // the sample is held at Float01::maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        int index = -2;
        Float01 rescaled;
        EXPECT_TRUE(histogram.pick(Float01(c.sample), index, rescaled));
        EXPECT_EQ(c.index, index);
        // A subtraction and a division of floats of about 1: a few units in the last place.
        EXPECT_NEAR(c.rescaled, rescaled, 1e-6f);
    }
}

TEST(Histogram, NothingIsPickedWithoutWeight) {
    const std::vector<std::vector<float>> cases = {{}, {0.0f}, {0.0f, -1.0f, 0.0f}};
    for (const std::vector<float>& weights : cases) {
        SCOPED_TRACE(weights.size());
        std::vector<float> totals;
        Histogram histogram(totals);
        addAll(histogram, weights);
        int index = 5;
        Float01 rescaled(0.5f);
        EXPECT_FALSE(histogram.pick(Float01(0.5f), index, rescaled));
        EXPECT_EQ(-1, index);
        EXPECT_EQ(0.0f, rescaled);
    }
}

// With a total of the smallest float, sample x total rounds up to the total itself; the pick
// must still land in the weighted entry, not past it.
TEST(Histogram, ProductRoundingToTheTotalStaysInsideTheWeightedEntries) {
    std::vector<float> totals;
    Histogram histogram(totals);
    addAll(histogram, {0.0f, std::numeric_limits<float>::denorm_min(), 0.0f});
    int index = -2;
    EXPECT_TRUE(histogram.pick(Float01(1.0f), index));
    EXPECT_EQ(1, index);
}

TEST(Histogram, StartsOverOnTheCallersVector) {
    std::vector<float> totals = {7.0f, 8.0f, 9.0f};
    Histogram histogram(totals);
    EXPECT_EQ(0, histogram.getLength());
    EXPECT_EQ(0.0f, histogram.getTotal());
    histogram.add(2.0f);
    EXPECT_EQ((std::vector<float>{2.0f}), totals);
}

// Checked against a linear scan over the running totals: the first entry whose total
// exceeds sample x total.
TEST(Histogram, AgreesWithALinearScan) {
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<float> weightOf(-0.5f, 2.0f);
    std::uniform_real_distribution<float> sampleOf(0.0f, 1.0f);
    std::vector<float> totals;
    for (int round = 0; round < 50; ++round) {
        Histogram histogram(totals);
        const int count = 1 + round % 17;
        for (int i = 0; i < count; ++i) {
            histogram.add(weightOf(random));
        }
        if (!(histogram.getTotal() > 0.0f)) {
            continue;
        }
        for (int s = 0; s < 40; ++s) {
            const Float01 sample(sampleOf(random));
            const float scaled = sample * histogram.getTotal();
            int expected = 0;
            while (expected < count && !(totals[expected] > scaled)) {
                ++expected;
            }
            int index = -2;
            ASSERT_TRUE(histogram.pick(sample, index));
            ASSERT_EQ(expected, index) << "round " << round << " sample " << sample;
        }
    }
}

}  // namespace
}  // namespace korvane::utility
