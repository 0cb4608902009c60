/*
 * Checks a small table of probabilities that is built from all entries but the last and then
 * picked from with a sample in Float01's range. The constructor limits the count to 1 to 8 and
 * gives the last entry whatever is missing to 1. pick finds the entry whose share of the range
 * contains the sample and can also return the sample's position inside that share.
 */
#include "utility/HistogramSmall.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace korvane::utility {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct BuildCase {
    const char* name;
    std::vector<float> given;
    int count;
    std::vector<float> expected;
};

// Sums of a few floats are off by a few units in the last place at most.
constexpr float tolerance = 1e-6f;

TEST(HistogramSmall, ProbabilitiesAlwaysAddUpToOne) {
    // For a count n the first n - 1 given values are used. With 0.6, 0.7, 0.1 the second is cut to
    // 0.4 as the sum reaches 1, and the rest become 0. With a count of 9, limited to 8, seven
    // values of 0.1 are taken and the last entry gets 0.3.
    const BuildCase cases[] = {
        {"countZeroIsOne", {}, 0, {1.0f}},
        {"countNegativeIsOne", {}, -3, {1.0f}},
        {"oneEntry", {0.3f}, 1, {1.0f}},
        {"twoEntries", {0.3f}, 2, {0.3f, 0.7f}},
        {"twoEntriesNegativeP", {-0.5f}, 2, {0.0f, 1.0f}},
        {"twoEntriesLargeP", {2.0f}, 2, {1.0f, 0.0f}},
        {"twoEntriesNotANumber", {nan}, 2, {0.0f, 1.0f}},
        {"threeEntries", {0.2f, 0.3f}, 3, {0.2f, 0.3f, 0.5f}},
        {"sumCrossesOne", {0.6f, 0.7f, 0.1f}, 4, {0.6f, 0.4f, 0.0f, 0.0f}},
        {"sumReachesOneExactly", {0.5f, 0.5f, 0.3f}, 4, {0.5f, 0.5f, 0.0f, 0.0f}},
        {"negativeCountsAsZero", {-0.5f, 0.5f, 0.25f}, 4, {0.0f, 0.5f, 0.25f, 0.25f}},
        {"countAboveEightIsEight",
         {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f},
         9,
         {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.3f}},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HistogramSmall histogram(c.given.empty() ? nullptr : c.given.data(), c.count);
        ASSERT_EQ(static_cast<int>(c.expected.size()), histogram.getCount());
        for (int i = 0; i < histogram.getCount(); ++i) {
            EXPECT_NEAR(c.expected[i], histogram.getProbability(i), tolerance) << "entry " << i;
        }
        // Indices outside the table are allowed and have probability 0.
        EXPECT_EQ(0.0f, histogram.getProbability(-1));
        EXPECT_EQ(0.0f, histogram.getProbability(histogram.getCount()));
    }
}

TEST(HistogramSmall, DefaultAndTwoEntryForms) {
    const HistogramSmall single;
    EXPECT_EQ(1, single.getCount());
    EXPECT_EQ(1.0f, single.getProbability(0));
    EXPECT_EQ(0, single.pick(Float01(0.7f)));

    const HistogramSmall pair(0.25f);
    EXPECT_EQ(2, pair.getCount());
    // Exact comparison works because 0.25 and 0.75 are both exact in a float.
    EXPECT_EQ(0.25f, pair.getProbability(0));
    EXPECT_EQ(0.75f, pair.getProbability(1));
}

TEST(HistogramSmall, SamplePicksTheEntryItFallsInto) {
    const float given[] = {0.25f, 0.0f, 0.5f};
    const HistogramSmall histogram(given, 4);  // 0.25, 0, 0.5, 0.25

    struct Case {
        float sample;
        int index;
        float rescaled;
    };

    // The shares begin at 0, 0.25, 0.25 and 0.75. A sample on a border belongs to the later entry,
    // and 0.25 goes to entry 2 because entry 1 is empty. The rescaled value is the distance from
    // the start of the share divided by its probability: 0.875 gives (0.875 - 0.75) / 0.25 = 0.5.
    const Case cases[] = {
        {0.0f, 0, 0.0f},   {0.125f, 0, 0.5f},      {0.2499f, 0, 0.9996f},
        {0.25f, 2, 0.0f},  {0.5f, 2, 0.5f},        {0.75f, 3, 0.0f},
        {0.875f, 3, 0.5f}, {1.0f, 3, 0.99999952f},  // the sample is held at Float01::maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        // Starts at a value that no case expects, so a pick that failed to set it would be
        // noticed.
        Float01 rescaled(0.3f);
        EXPECT_EQ(c.index, histogram.pick(Float01(c.sample), rescaled));
        EXPECT_NEAR(c.rescaled, rescaled, tolerance);
        EXPECT_EQ(c.index, histogram.pick(Float01(c.sample)));
    }
}

TEST(HistogramSmall, EntriesOfProbabilityZeroAreNeverPicked) {
    const float leadingZero[] = {0.0f};
    const HistogramSmall first(leadingZero, 2);  // 0, 1
    // Sample 0 lies on the border where the empty entry 0 ends, so it must move on to entry 1.
    EXPECT_EQ(1, first.pick(Float01(0.0f)));

    const float trailingZero[] = {0.5f, 0.5f};
    const HistogramSmall last(trailingZero, 3);  // 0.5, 0.5, 0
    // The sample is held just below 1, inside the second half, so the empty last entry is not
    // reached.
    EXPECT_EQ(1, last.pick(Float01(1.0f)));

    // Thirds do not add up to 1 exactly in floats; the top of the range still lands in the
    // last entry.
    const float thirds[] = {1.0f / 3.0f, 1.0f / 3.0f};
    const HistogramSmall three(thirds, 3);
    EXPECT_EQ(2, three.pick(Float01(1.0f)));
}

}  // namespace
}  // namespace korvane::utility
