/*
 * Checks the accumulation that averages samples into an image and decides which pixels need more
 * of them. The usual cycle is setImage, then in each frame shouldSample and addSample for the
 * pixels, then analyse, which spreads differences to neighbours, marks the pixels again and
 * updates the completed ratio. The colours live in the image that the caller owns, while
 * statistics, marks and counters belong to the accumulation. Further tests save and restore that
 * state as bytes, feed in damaged states, and check the errors for a missing or resized image.
 */
#include "graphics/CieXyz.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PixelStats.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/Exception.hpp"
#include "utility/ParallelFor.hpp"
#include "utility/SerializerItems.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::imaging {
namespace {

using korvane::graphics::CieXyz;
using korvane::utility::ByteSerializerIn;
using korvane::utility::ByteSerializerOut;
using korvane::utility::Exception;

// What the tracer passes for an eye path that met a surface.
constexpr float hit = 0.99999988f;
// Coverage of an eye path that met nothing: the sample still counts, but it pulls alpha towards 0.
constexpr float miss = 0.0f;

// Y is exactly the luminance given, so expected differences can be worked out from the arguments
// alone.
CieXyz grey(float luminance) {
    return CieXyz(luminance * 0.95f, luminance, luminance * 1.09f);
}

// The bytes hold the size, the statistics of each pixel and the overall figures, but not the
// colours, which belong to the image. Tests also use them to compare two accumulations bit by bit.
std::string writeState(const ImageAccumulation& accumulation) {
    std::ostringstream stream(std::ios::binary);
    korvane::utility::writeObject<ByteSerializerOut>(stream, accumulation);
    return stream.str();
}

// The file name opens nothing; it turns up in the messages of reading errors, as in "(file:
// test.state.lx)".
void readState(const std::string& bytes, ImageAccumulation& accumulation) {
    std::istringstream stream(bytes, std::ios::binary);
    korvane::utility::readObject<ByteSerializerIn>(stream, "test.state.lx", accumulation);
}

// The header of a byte file of the accumulation alone: three lines, then padding to 4 bytes.
std::size_t stateHeaderLength() {
    // Each added 1 is the line end after a text.
    const std::size_t lines = std::string(ByteSerializerOut::versionText).size() + 1 +
                              std::string(ImageAccumulation::className).size() + 1 +
                              std::string(ImageAccumulation::classDescription).size() + 1;
    // Rounds up to a multiple of 4: 61 becomes 64 / 4 · 4 = 64, and 64 becomes 67 / 4 · 4 = 64, so
    // a header that already fits gets no padding.
    return (lines + 3) / 4 * 4;
}

// setImage alone sets up the statistics, the requirement and the marks; no analyse is needed
// before the first frame.
TEST(ImageAccumulation, NewAccumulationMarksEveryPixel) {
    ImageCieXyz image(4, 3);
    ImageAccumulation accumulation;
    accumulation.setImage(&image);

    EXPECT_EQ(4, accumulation.getWidth());
    EXPECT_EQ(3, accumulation.getHeight());
    EXPECT_EQ(12, accumulation.getPixelCount());
    // 12 pixels with the minimum of 200 samples each.
    EXPECT_EQ(2400, accumulation.getSamplesRequiredCount());
    EXPECT_EQ(0, accumulation.getSamplesCount());
    EXPECT_EQ(0.0f, accumulation.getCompletedRatio());
    EXPECT_EQ(0.0f, accumulation.getMaxDeviation());
    EXPECT_FALSE(accumulation.isComplete());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_TRUE(accumulation.shouldSample(x, y)) << x << ", " << y;
        }
    }
}

TEST(ImageAccumulation, TwoHundredSamplesPerPixelCompleteTheImage) {
    ImageCieXyz image(4, 3);
    ImageAccumulation accumulation;
    accumulation.setImage(&image);
    // Widely spread, non-negative luminances: however large the deviation, a pixel whose mean
    // is not negative never requires more than the minimum.
    for (int sample = 0; sample < 200; ++sample) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                // The luminance swings between 0 and a peak that depends on the pixel, from 1000
                // at (0, 0) to 6000 at (3, 2).
                const float luminance = (sample % 2 == 0) ? 0.0f : 1000.0f * float(x + y + 1);
                accumulation.addSample(x, y, hit, grey(luminance), 0.5f, 0.5f);
            }
        }
        accumulation.analyse();
        // The image becomes complete with the 200th sample, index 199, and not one frame earlier.
        EXPECT_EQ(sample == 199, accumulation.isComplete()) << sample;
    }

    EXPECT_TRUE(accumulation.isComplete());
    EXPECT_EQ(1.0f, accumulation.getCompletedRatio());
    EXPECT_EQ(2400, accumulation.getSamplesRequiredCount());
    EXPECT_EQ(2400, accumulation.getSamplesCount());
    EXPECT_GT(accumulation.getMaxDeviation(), 1000.0f);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_FALSE(accumulation.shouldSample(x, y)) << x << ", " << y;
        }
    }
}

// A flat wall with two noisy pixels (a caustic's): with a noise target, the flat pixels stop at
// the minimum sample count while the noisy ones go on until they too meet the target.
TEST(ImageAccumulation, NoiseTargetGivesNoisyPixelsMoreSamples) {
    constexpr int size = 10;
    constexpr float target = 0.05f;
    ImageCieXyz image(size, size);
    ImageAccumulation accumulation;
    accumulation.setImage(&image);
    accumulation.setNoiseTarget(target);
    // The noisy pixels lie apart, one in a corner and one inside, so each has only flat
    // neighbours. Those must still stop at the minimum, although analyse spreads differences to
    // them.
    const auto isNoisy = [](int x, int y) { return (x == 0 && y == 0) || (x == 5 && y == 5); };

    int frames = 0;
    // The limit of 2000 frames ends the loop if the target is never met; the assertion after it
    // then reports the failure.
    for (; frames < 2000 && !accumulation.isComplete(); ++frames) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // A pixel that is no longer marked gets no more samples, so its final count tells
                // when it was dropped.
                if (!accumulation.shouldSample(x, y)) {
                    continue;
                }
                // Noisy: 0 and 10 alternating (relative deviation 1, so about 400 samples);
                // flat: 1 with a per-mille ripple.
                const float luminance = isNoisy(x, y) ? (frames % 2 == 0 ? 0.0f : 10.0f)
                                                      : 1.0f + 0.001f * float(frames % 3);
                accumulation.addSample(x, y, hit, grey(luminance), 0.5f, 0.5f);
            }
        }
        accumulation.analyse();
    }

    ASSERT_TRUE(accumulation.isComplete());
    EXPECT_EQ(1.0f, accumulation.getCompletedRatio());
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float count = accumulation.getStats(x, y).count;
            if (isNoisy(x, y)) {
                // Values of 0 and 10 have mean 5 and deviation 5, a relative deviation of 1. The
                // relative error of the mean is then 1 / sqrt(n), which reaches 0.05 at n = 400.
                // The upper bound leaves 20 samples of room.
                EXPECT_GE(count, 400.0f) << x << ", " << y;
                EXPECT_LE(count, 420.0f) << x << ", " << y;
            } else {
                // Flat pixels stop exactly at the minimum: even a tiny deviation does not let them
                // end sooner.
                EXPECT_EQ(count, float(PixelMoments::minimumSamples)) << x << ", " << y;
            }
        }
    }
    // Both noisy pixels reach the target together, so the image needs both of them.
    EXPECT_LE(accumulation.getErrorPercentile(), target);
    // Index 0 is the pixel (0, 0), one of the two noisy ones.
    EXPECT_LE(accumulation.getMoments().getRelativeError(0), target);
}

TEST(ImageAccumulation, SamplesCountedLaterAreHeldAtTheLargestInt) {
    ImageCieXyz image(2, 1);
    ImageAccumulation accumulation;
    accumulation.setImage(&image);
    // Samples added pixel by pixel change the pixel but leave the count to countSamples.
    accumulation.addPixelSample(1, 0, hit, grey(2.0f));
    EXPECT_EQ(0, accumulation.getSamplesCount());
    EXPECT_EQ(1.0f, accumulation.getStats(1, 0).count);
    accumulation.countSamples(1);
    // A negative number is ignored, so the count stays at 1.
    accumulation.countSamples(-4);
    EXPECT_EQ(1, accumulation.getSamplesCount());
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    // The count goes from 1 to one below the largest int; the next addSample reaches the limit
    // exactly and the one after that must not wrap around.
    accumulation.countSamples(std::int64_t{largest} - 2);
    accumulation.addSample(0, 0, hit, grey(1.0f), 0.5f, 0.5f);
    EXPECT_EQ(largest, accumulation.getSamplesCount());
    accumulation.addSample(0, 0, hit, grey(1.0f), 0.5f, 0.5f);
    // The argument is 64 bits wide, so a number far beyond the range of the count arrives whole
    // and is limited only in the sum.
    accumulation.countSamples(std::int64_t{largest} * 4);
    EXPECT_EQ(largest, accumulation.getSamplesCount());
}

TEST(ImageAccumulation, AnalysisOnWorkersIsTheSameToTheLastBit) {
    // More pixels than one task of the marking holds, and rows that end inside a word of
    // flags; luminances that vary widely, with some negative means, over a few frames.
    constexpr int width = 150;
    constexpr int height = 101;
    for (const float target : {0.0f, 0.05f}) {
        SCOPED_TRACE(target);
        ImageCieXyz inTurnImage(width, height);
        ImageCieXyz onWorkersImage(width, height);
        ImageAccumulation inTurn;
        ImageAccumulation onWorkers;
        inTurn.setImage(&inTurnImage);
        onWorkers.setImage(&onWorkersImage);
        inTurn.setNoiseTarget(target);
        onWorkers.setNoiseTarget(target);
        korvane::utility::ParallelFor loop(4);
        // The fixed seed makes a failure repeatable.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> luminance(-0.5f, 20.0f);
        for (int frame = 0; frame < 5; ++frame) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Only the position decides which fifth of the pixels is noisy, so the same
                    // ones vary in each frame. The number is drawn before the mark is tested, so
                    // the random sequence does not depend on which pixels are skipped.
                    const float value = (x * 7 + y) % 5 == 0 ? luminance(random) : 1.0f;
                    ASSERT_EQ(inTurn.shouldSample(x, y), onWorkers.shouldSample(x, y));
                    // Both accumulations get the same value in the same order, which leaves
                    // analyse as the only difference between them.
                    if (inTurn.shouldSample(x, y)) {
                        inTurn.addSample(x, y, hit, grey(value), 0.5f, 0.5f);
                        onWorkers.addSample(x, y, hit, grey(value), 0.5f, 0.5f);
                    }
                }
            }
            inTurn.analyse();
            onWorkers.analyse(&loop);
            // Comparing bytes is stricter than comparing floats: 0 and -0 are equal as floats but
            // differ here.
            ASSERT_EQ(writeState(inTurn), writeState(onWorkers)) << "frame " << frame;
            EXPECT_EQ(inTurn.isComplete(), onWorkers.isComplete());
        }
        // The marks are not part of the saved state, so they need a comparison of their own after
        // the last frame.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(inTurn.shouldSample(x, y), onWorkers.shouldSample(x, y))
                    << x << ", " << y;
            }
        }
    }
}

TEST(ImageAccumulation, HalfTheSamplesGiveHalfTheCompletedRatio) {
    ImageCieXyz image(2, 2);
    ImageAccumulation accumulation;
    accumulation.setImage(&image);
    for (int sample = 0; sample < 100; ++sample) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                accumulation.addSample(x, y, hit, grey(2.0f), 0.5f, 0.5f);
            }
        }
    }
    // The ratio is brought up to date by analyse, so it has to run before the figures are checked.
    accumulation.analyse();
    EXPECT_FALSE(accumulation.isComplete());
    // 100 / 200 is exact in float.
    EXPECT_EQ(0.5f, accumulation.getCompletedRatio());
    EXPECT_EQ(400, accumulation.getSamplesCount());
}

TEST(ImageAccumulation, SamplesMakeARunningMeanAndTheLargestSquaredDifference) {
    ImageCieXyz image(1, 1);
    ImageAccumulation accumulation;
    accumulation.setImage(&image);

    // The first sample becomes the mean as it is; there is nothing to compare it with yet, so the
    // difference stays 0.
    accumulation.addSample(0, 0, hit, CieXyz(1.0f, 2.0f, 4.0f), 0.1f, 0.9f);
    EXPECT_EQ(CieXyz(1.0f, 2.0f, 4.0f), image.get(0, 0));
    EXPECT_EQ(0.0f, accumulation.getStats(0, 0).variance);
    EXPECT_EQ(1.0f, accumulation.getStats(0, 0).count);

    // 3 cd/m^2 above the first: the squared difference to the mean is 9.
    accumulation.addSample(0, 0, hit, CieXyz(3.0f, 5.0f, 0.0f), 0.3f, 0.2f);
    // Each component is averaged on its own: (1 + 3) / 2, (2 + 5) / 2 and (4 + 0) / 2.
    EXPECT_EQ(CieXyz(2.0f, 3.5f, 2.0f), image.get(0, 0));
    // The difference is taken to the mean before the sample joins it: (5 - 2)^2 = 9. Against the
    // new mean of 3.5 it would be 2.25. Despite its name, variance holds the largest such square,
    // not an average.
    EXPECT_EQ(9.0f, accumulation.getStats(0, 0).variance);
    EXPECT_EQ(2.0f, accumulation.getStats(0, 0).count);
    // The square root of the largest stored value, here of 9.
    EXPECT_EQ(3.0f, accumulation.getMaxDeviation());

    // A sample close to the mean leaves the largest difference as it was.
    accumulation.addSample(0, 0, hit, CieXyz(2.0f, 3.5f, 2.0f), 0.5f, 0.5f);
    // The sample equals the mean, so its difference is 0. An average would sink with it; the
    // maximum stays.
    EXPECT_EQ(9.0f, accumulation.getStats(0, 0).variance);
    EXPECT_EQ(3, accumulation.getSamplesCount());
}

TEST(ImageAccumulation, AlphaIsTheMeanCoverageInABytes) {
    struct Case {
        const char* name;
        std::vector<float> coverages;
        int alpha;
    };

    // The expected values fit 256 times the mean coverage with the fraction cut off: hit alone
    // gives 255.99997 and so 255, one hit in two gives 127.99998 and so 127, one in four gives
    // 63.99999 and so 63. The order of hits and misses must not matter.
    const Case cases[] = {
        {"hitEveryTime", {hit, hit, hit, hit, hit, hit, hit}, 255},
        {"neverHit", {miss, miss, miss}, 0},
        {"hitThenMiss", {hit, miss}, 127},
        {"missThenHit", {miss, hit}, 127},
        {"oneHitInFour", {miss, hit, miss, miss}, 63},
        {"coverageAboveOneIsClamped", {1.5f}, 255},
        {"coverageNotANumberIsNone", {std::numeric_limits<float>::quiet_NaN()}, 0},
    };
    for (const Case& c : cases) {
        ImageCieXyz image(1, 1);
        ImageAccumulation accumulation;
        accumulation.setImage(&image);
        for (const float coverage : c.coverages) {
            accumulation.addSample(0, 0, coverage, grey(1.0f), 0.5f, 0.5f);
        }
        // The cast undoes the signed storage, in which 255 would read as -1.
        EXPECT_EQ(c.alpha, static_cast<unsigned char>(image.getAlpha(0, 0))) << c.name;
    }
}

TEST(ImageAccumulation, AnalyseSpreadsDifferencesToTheFourNeighbours) {
    struct Case {
        const char* name;
        int width;
        int height;
    };

    // The two pixels side by side, then one above the other.
    const Case cases[] = {{"horizontal", 2, 1}, {"vertical", 1, 2}};
    for (const Case& c : cases) {
        ImageCieXyz image(c.width, c.height);
        ImageAccumulation accumulation;
        accumulation.setImage(&image);
        accumulation.addSample(0, 0, hit, grey(1.0f), 0.5f, 0.5f);
        // In both shapes this is the other one of the two pixels: (1, 0) or (0, 1).
        accumulation.addSample(c.width - 1, c.height - 1, hit, grey(4.0f), 0.5f, 0.5f);
        accumulation.analyse();
        // One sample per pixel leaves no difference within a pixel, so the 9 comes from the
        // neighbour alone: (4 - 1)^2.
        EXPECT_EQ(9.0f, accumulation.getStats(0, 0).variance) << c.name;
        EXPECT_EQ(9.0f, accumulation.getStats(c.width - 1, c.height - 1).variance) << c.name;
    }

    // A bright centre in a 3 x 3 image reaches its four neighbours, not the corners.
    ImageCieXyz image(3, 3);
    ImageAccumulation accumulation;
    accumulation.setImage(&image);
    accumulation.addSample(1, 1, hit, grey(5.0f), 0.5f, 0.5f);
    accumulation.analyse();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const bool isCorner = (x != 1) && (y != 1);
            // The pixels around the centre have no samples and count as luminance 0, so the centre
            // differs from them by 5 and the square is 25. The corners touch only black pixels and
            // stay at 0, which also shows that the spreading goes one step and no further.
            EXPECT_EQ(isCorner ? 0.0f : 25.0f, accumulation.getStats(x, y).variance)
                << x << ", " << y;
        }
    }
}

TEST(ImageAccumulation, OnlyANegativeMeanRaisesTheRequirement) {
    // Pixel 0 has mean -1 and, after spreading, deviation 1.05 from its neighbour of 0.05, so
    // (1 - Y / (Y + deviation)) / 0.00975 = 21 / 0.00975, about 2153.8; the neighbour stays
    // at the minimum. Float rounding moves the quotient by far less than the 0.15 that would
    // change its ceiling.
    ImageCieXyz image(2, 1);
    ImageAccumulation accumulation;
    accumulation.setImage(&image);
    accumulation.addSample(0, 0, hit, grey(-1.0f), 0.5f, 0.5f);
    accumulation.addSample(1, 0, hit, grey(0.05f), 0.5f, 0.5f);
    accumulation.analyse();
    // The ceiling of 2153.8 for the negative pixel plus the minimum of 200 for its neighbour.
    EXPECT_EQ(2154 + 200, accumulation.getSamplesRequiredCount());
    EXPECT_TRUE(accumulation.shouldSample(0, 0));
    EXPECT_TRUE(accumulation.shouldSample(1, 0));
    // (1 / 2153.8 + 1 / 200) / 2; relative tolerance 1e-4 covers the quotient's rounding.
    const float expected = (1.0f / 2153.846f + 1.0f / 200.0f) / 2.0f;
    // The ratio is the mean of the pixels' own ratios, about 0.0027, not all samples divided by
    // all required ones, which would be 2 / 2354, about 0.0008. A demanding pixel thus weighs no
    // more than the others.
    EXPECT_NEAR(expected, accumulation.getCompletedRatio(), expected * 1e-4f);
}

TEST(ImageAccumulation, FailuresNameTheOperation) {
    // Runs the action and checks both texts of the exception: the bare message, and the full one
    // with the class and the method appended on a line of their own.
    const auto expectException = [](const std::function<void()>& action, const char* message,
                                    const char* method) {
        try {
            action();
            // Does not end the test, so the remaining operations are still checked after a missing
            // exception.
            ADD_FAILURE() << "no exception for " << method;
        } catch (const Exception& exception) {
            EXPECT_STREQ(message, exception.getMessage());
            EXPECT_EQ(std::string(message) + "\n\t[ lumicorder2::imaging::ImageAccumulation." +
                          method + " ]",
                      exception.what());
        }
    };

    ImageAccumulation unset;
    // The refused null pointer leaves the accumulation without an image, as the next three calls
    // show.
    expectException([&] { unset.setImage(nullptr); }, "null pointer to image given", "setImage");
    expectException([&] { unset.shouldSample(0, 0); }, "pointer to image isnt set", "shouldSample");
    expectException([&] { unset.addSample(0, 0, hit, grey(1.0f), 0.5f, 0.5f); },
                    "pointer to image isnt set", "addSample");
    expectException([&] { unset.analyse(); }, "pointer to image isnt set", "analyse");

    // The image changes size behind the accumulation's back.
    ImageCieXyz image(4, 3);
    ImageAccumulation accumulation;
    accumulation.setImage(&image);
    // The new shape has 12 pixels like the old one, so comparing pixel counts would miss the
    // change; width and height have to be compared separately.
    image.setSize(3, 4);
    const char* mismatch = "image size doesnt match pixel stats";
    expectException([&] { accumulation.shouldSample(0, 0); }, mismatch, "shouldSample");
    expectException([&] { accumulation.addSample(0, 0, hit, grey(1.0f), 0.5f, 0.5f); }, mismatch,
                    "addSample");
    expectException([&] { accumulation.analyse(); }, mismatch, "analyse");

    // Setting the image again rebuilds statistics and flags for the new size.
    accumulation.setImage(&image);
    // The pixel (2, 3) exists only in the new shape.
    EXPECT_TRUE(accumulation.shouldSample(2, 3));
    EXPECT_EQ(2400, accumulation.getSamplesRequiredCount());
}

TEST(ImageAccumulation, ReadingAStateOfAnotherSizeNeedsTheImageSetAgain) {
    ImageCieXyz small(2, 2);
    ImageAccumulation other;
    other.setImage(&small);
    const std::string bytes = writeState(other);

    ImageCieXyz image(4, 3);
    ImageAccumulation accumulation;
    accumulation.setImage(&image);
    // Reading replaces the 4 x 3 statistics with 2 x 2 ones, which no longer fit the image set
    // before.
    readState(bytes, accumulation);
    EXPECT_THROW(accumulation.shouldSample(0, 0), Exception);
}

TEST(ImageAccumulation, PersistenceRoundTripIsBitExact) {
    ImageCieXyz image(3, 2);
    ImageAccumulation original;
    original.setImage(&image);
    for (int sample = 0; sample < 7; ++sample) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // The values start at -0.3 and are multiples of 0.1, which has no exact binary
                // form, so negative means and rounded digits take part in the comparison.
                const float luminance = 0.1f * float(sample * 7 + x * 3 + y) - 0.3f;
                // Samples 0, 3 and 6 miss, so the mixed coverage runs through the same frames.
                original.addSample(x, y, sample % 3 == 0 ? miss : hit, grey(luminance), 0.5f, 0.5f);
            }
        }
        original.analyse();
    }
    const std::string bytes = writeState(original);
    // Header, width and height, two floats per pixel, two counts and the ratio.
    EXPECT_EQ(stateHeaderLength() + 8 + 6 * 8 + 12, bytes.size());

    // No image is set here: a state can be read, written again and queried without one.
    ImageAccumulation restored;
    readState(bytes, restored);
    EXPECT_EQ(bytes, writeState(restored));
    EXPECT_EQ(3, restored.getWidth());
    EXPECT_EQ(2, restored.getHeight());
    EXPECT_EQ(original.getSamplesCount(), restored.getSamplesCount());
    EXPECT_EQ(original.getSamplesRequiredCount(), restored.getSamplesRequiredCount());
    // Comparing the bits demands the identical float, where an ordinary comparison would accept 0
    // for -0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(original.getCompletedRatio()),
              std::bit_cast<std::uint32_t>(restored.getCompletedRatio()));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(original.getStats(x, y).variance),
                      std::bit_cast<std::uint32_t>(restored.getStats(x, y).variance));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(original.getStats(x, y).count),
                      std::bit_cast<std::uint32_t>(restored.getStats(x, y).count));
        }
    }

    // Continuing: setting the image again starts the samples count afresh and re-marks from
    // the restored statistics.
    restored.setImage(&image);
    // Only the overall count starts again. The counts per pixel are kept because the size matches,
    // and the requirement and the ratio below are worked out from them.
    EXPECT_EQ(0, restored.getSamplesCount());
    EXPECT_EQ(original.getSamplesRequiredCount(), restored.getSamplesRequiredCount());
    EXPECT_EQ(original.getCompletedRatio(), restored.getCompletedRatio());
    EXPECT_TRUE(restored.shouldSample(1, 1));
}

TEST(ImageAccumulation, ReadingClampsTheFigures) {
    struct Case {
        const char* name;
        float completedRatioWritten;
        float completedRatioRead;
    };

    const Case cases[] = {
        {"aboveOne", 1.5f, 1.0f},
        {"negative", -0.5f, 0.0f},
        {"notANumber", std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"inRange", 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        std::ostringstream stream(std::ios::binary);
        {
            // The inner block ends the serializer's life before the stream's content is used.
            ByteSerializerOut out(stream);
            out.writeHeader(ImageAccumulation::className, ImageAccumulation::classDescription);
            // Written by hand in the order of the saved state, so the test has to follow any
            // change of that order.
            out << 2 << 1;                                            // width, height
            // Each pair is the variance, then the count. The -4 is read as 0, while the valid
            // count of 5 next to it is kept.
            out << -4.0f << 5.0f;                                     // stats (0, 0)
            // Not a number and a negative count both become 0.
            out << std::numeric_limits<float>::quiet_NaN() << -3.0f;  // stats (1, 0)
            // Two negative counts, each read as 0, and then the ratio, which is limited to the
            // range from 0 to 1.
            out << -7 << -1 << c.completedRatioWritten;
        }
        ImageAccumulation accumulation;
        readState(stream.str(), accumulation);
        EXPECT_EQ(c.completedRatioRead, accumulation.getCompletedRatio()) << c.name;
        EXPECT_EQ(0, accumulation.getSamplesCount()) << c.name;
        EXPECT_EQ(0, accumulation.getSamplesRequiredCount()) << c.name;
        EXPECT_EQ(0.0f, accumulation.getStats(0, 0).variance) << c.name;
        EXPECT_EQ(5.0f, accumulation.getStats(0, 0).count) << c.name;
        EXPECT_EQ(0.0f, accumulation.getStats(1, 0).variance) << c.name;
        EXPECT_EQ(0.0f, accumulation.getStats(1, 0).count) << c.name;
    }
}

TEST(ImageAccumulation, TruncatedStateIsAStreamFailure) {
    ImageCieXyz image(3, 2);
    ImageAccumulation original;
    original.setImage(&image);
    const std::string bytes = writeState(original);
    // Measured from here the size takes 8 bytes and the statistics 6 · 8 = 48. The cuts therefore
    // fall inside the height, inside the third pixel and one byte before the end of the ratio.
    const std::size_t header = stateHeaderLength();
    // Inside the size, inside the statistics, inside the last figure.
    for (const std::size_t cut : {header + 6, header + 8 + 20, bytes.size() - 1}) {
        // Each cut starts with a fresh object, so nothing left by an earlier failure can influence
        // the next one.
        ImageAccumulation accumulation;
        try {
            readState(bytes.substr(0, cut), accumulation);
            ADD_FAILURE() << "no exception at " << cut;
        } catch (const Exception& exception) {
            // Only the beginning of the message is compared; a result of 0 means that the text
            // starts with these words.
            EXPECT_EQ(0, std::string(exception.getMessage()).rfind("serialization stream failure"))
                << exception.getMessage();
        }
    }
}

TEST(ImageAccumulation, AbsurdSizeFailsBeforeTakingMemory) {
    // 46340 x 46340 pixels is within the sheet's limit but would take 17 GB of statistics; the
    // file holds none of them.
    std::ostringstream stream(std::ios::binary);
    {
        ByteSerializerOut out(stream);
        out.writeHeader(ImageAccumulation::className, ImageAccumulation::classDescription);
        // 46340 is the largest number whose square, 2147395600, still fits into a signed 32-bit
        // int. At 8 bytes per pixel the file would need 17 GB of statistics, but it holds just one
        // pair.
        out << 46340 << 46340 << 0.0f << 0.0f;
    }
    ImageAccumulation accumulation;
    try {
        readState(stream.str(), accumulation);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_STREQ(
            "serialization stream failure - iostream object has failbit set\n(file: test.state.lx)",
            exception.getMessage());
    }
    // The failed reading must not leave the announced size behind.
    EXPECT_EQ(0, accumulation.getPixelCount());

    // A size beyond the sheet's limit is refused by the sheet itself.
    std::ostringstream negative(std::ios::binary);
    {
        ByteSerializerOut out(negative);
        out.writeHeader(ImageAccumulation::className, ImageAccumulation::classDescription);
        // Unlike the case above, this size is rejected for its value, before any lack of data
        // matters, hence the different message.
        out << -1 << 3;
    }
    try {
        readState(negative.str(), accumulation);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_STREQ(
            "Sheet<>::setSize()\nsize not within range\n\t[ korvane::utility::Sheet<>.setSize ]",
            exception.what());
    }
}

TEST(ImageAccumulation, CopiesShareTheImageAndKeepTheirOwnFigures) {
    ImageCieXyz image(2, 1);
    ImageAccumulation original;
    original.setImage(&image);
    // The copy points to the same image but gets its own statistics, marks and counters.
    ImageAccumulation copy(original);
    // 200 equal samples are exactly the minimum, so the copy is complete after a single analyse.
    for (int sample = 0; sample < 200; ++sample) {
        copy.addSample(0, 0, hit, grey(1.0f), 0.5f, 0.5f);
        copy.addSample(1, 0, hit, grey(1.0f), 0.5f, 0.5f);
    }
    copy.analyse();
    EXPECT_TRUE(copy.isComplete());
    // The original has seen none of the samples, although the image it points to has changed.
    EXPECT_FALSE(original.isComplete());
    EXPECT_EQ(0, original.getSamplesCount());
    // The colour went into the one shared image. A running mean of equal samples may drift
    // by a few float steps, hence the tolerance of 1e-5.
    EXPECT_NEAR(1.0f, image.get(1, 0).getY(), 1e-5f);
    // Assignment carries the figures over as well, so the original is complete without an analyse
    // of its own.
    original = copy;
    EXPECT_TRUE(original.isComplete());
}

}  // namespace
}  // namespace lumicorder2::imaging
