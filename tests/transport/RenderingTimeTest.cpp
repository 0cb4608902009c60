/*
 * Checks that a time span begins at its start and that a sample moves the instant linearly from
 * start to end. Samples outside 0 to 1 are held to the nearer end, and NaN gives the start.
 */
#include "transport/RenderingTime.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace lumicorder2::transport {
namespace {

TEST(RenderingTime, ConstructionStartsAtTheStart) {
    const RenderingTime time(2.0f, 6.0f);
    EXPECT_EQ(time.getInstant(), 2.0f);
    EXPECT_EQ(time.getStart(), 2.0f);
    EXPECT_EQ(time.getEnd(), 6.0f);
}

TEST(RenderingTime, InstantIsTheClampedSampleBetweenStartAndEnd) {
    const struct {
        const char* name;
        float sample;
        float instant;
    } cases[] = {
        {"belowZero", -0.5f, 2.0f},
        {"zero", 0.0f, 2.0f},
        {"quarter", 0.25f, 3.0f},
        {"almostOne", 0.99999988f, 2.0f + 4.0f * 0.99999988f},
        {"one", 1.0f, 6.0f},
        {"aboveOne", 7.0f, 6.0f},
        {"notANumber", std::numeric_limits<float>::quiet_NaN(), 2.0f},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderingTime time(2.0f, 6.0f);
        // Moves the instant to 4 first, so that a sample which has to give the start, 2, cannot
        // pass merely because the second call changed nothing.
        time.setInstant(0.5f);
        time.setInstant(c.sample);
        EXPECT_EQ(time.getInstant(), c.instant);
    }
}

TEST(RenderingTime, ShotWithoutDurationStaysAtItsInstant) {
    RenderingTime time(1.5f, 1.5f);
    for (const float sample : {0.0f, 0.3f, 0.99999988f, 1.0f}) {
        time.setInstant(sample);
        EXPECT_EQ(time.getInstant(), 1.5f);
    }
}

}  // namespace
}  // namespace lumicorder2::transport
