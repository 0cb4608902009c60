/*
 * Checks per-pixel sample statistics, which tell how noisy a pixel still is, and their binary file
 * form. Samples enter through add once setSize has fixed the pixel count; relative error, target
 * decision and percentile are all derived from them. The file tests take the bytes of toBytes,
 * whole or damaged, back through readFile.
 */
#include "imaging/PixelMoments.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace lumicorder2::imaging {
namespace {

using korvane::utility::Exception;

// Starts from empty moments, so the result holds only what the bytes carry. An exception from
// readFile passes on to the caller.
PixelMoments readBytes(const std::string& bytes) {
    std::istringstream stream(bytes, std::ios::binary);
    PixelMoments moments;
    moments.readFile(stream);
    return moments;
}

TEST(PixelMoments, RelativeErrorIsTheStandardErrorOverTheMean) {
    PixelMoments moments;
    moments.setSize(3, 1);
    // Pixel 0: samples 1 and 3 alternating, 8 of them: mean 2, unbiased variance 8/7.
    for (int i = 0; i < 8; ++i) {
        moments.add(0, i % 2 == 0 ? 1.0f : 3.0f);
    }
    // Pixel 1: equal samples have no error; pixel 2 has one sample and no estimate yet.
    for (int i = 0; i < 20; ++i) {
        moments.add(1, 0.25f);
    }
    moments.add(2, 5.0f);

    // The variance 8/7 over 8 samples is 1/7, its root about 0.378, and divided by the mean 2 the
    // error is about 0.189.
    EXPECT_NEAR(moments.getRelativeError(0), std::sqrt(8.0 / 7.0 / 8.0) / 2.0, 1e-12);
    EXPECT_EQ(moments.getRelativeError(1), 0.0);
    // An unbiased variance divides by the count less one, which is zero here. Infinity keeps such
    // a pixel from looking converged.
    EXPECT_EQ(moments.getRelativeError(2), std::numeric_limits<double>::infinity());

    EXPECT_FALSE(moments.meetsTarget(0, 1.0, true));  // below the minimum sample count
    // Equal samples of a pixel that sees the scene have shown no noise yet: they meet a target
    // only after many more; a pixel whose paths all missed the scene is black for certain.
    EXPECT_FALSE(moments.meetsTarget(1, 0.001, true));
    EXPECT_TRUE(moments.meetsTarget(1, 0.001, false));
    // Pixel 1 already has 20 samples, so counting from 20 ends at exactly equalSamplesMinimum, and
    // that count must already be enough.
    for (std::uint32_t i = 20; i < PixelMoments::equalSamplesMinimum; ++i) {
        moments.add(1, 0.25f);
    }
    EXPECT_TRUE(moments.meetsTarget(1, 0.001, true));
    // The sorted errors are 0, about 0.189 and infinity. Fractions 1/3 and 2/3 pick the first and
    // second unblended, and 0.99 reaches the third.
    EXPECT_EQ(moments.getErrorPercentile(1.0 / 3.0), 0.0);
    EXPECT_NEAR(moments.getErrorPercentile(2.0 / 3.0), moments.getRelativeError(0), 1e-15);
    EXPECT_EQ(moments.getErrorPercentile(0.99), std::numeric_limits<double>::infinity());
}

TEST(PixelMoments, FileRoundTripIsBitExact) {
    PixelMoments moments;
    moments.setSize(2, 3);
    moments.setFrameCount(77);
    for (int i = 0; i < 6; ++i) {
        for (int sample = 0; sample <= i; ++sample) {
            // Pixel i gets i + 1 samples with values from 0.1 × i to 0.2 × i, so counts and sums
            // differ between pixels, and most values have no exact binary form.
            moments.add(static_cast<std::size_t>(i), 0.1f * static_cast<float>(sample + i));
        }
    }
    const std::string bytes = moments.toBytes();
    // After the magic come 16 header bytes and 20 bytes for each of the 6 pixels, 136 in all. The
    // magic is stored without its terminating zero.
    ASSERT_EQ(bytes.size(), std::strlen(PixelMoments::fileMagic) + 16 + 6 * 20);
    EXPECT_EQ(bytes.substr(0, std::strlen(PixelMoments::fileMagic)), PixelMoments::fileMagic);

    const PixelMoments read = readBytes(bytes);
    EXPECT_TRUE(read == moments);
    EXPECT_EQ(read.getFrameCount(), 77);
    EXPECT_EQ(read.toBytes(), bytes);
}

TEST(PixelMoments, BadFilesFailAndLeaveTheMomentsUnchanged) {
    PixelMoments good;
    good.setSize(2, 2);
    good.add(1, 2.0f);
    const std::string bytes = good.toBytes();
    const std::size_t header = std::strlen(PixelMoments::fileMagic);

    std::string otherVersion = bytes;
    otherVersion[header] = 2;
    std::string hugeSize = bytes;
    // Fills both size fields with 0x7F, giving 2139062143 each: still positive as signed 32-bit
    // numbers, but far too large when multiplied.
    for (std::size_t i = header + 4; i < header + 12; ++i) {
        hugeSize[i] = static_cast<char>(0x7F);
    }
    std::string largeButTruncated = bytes;  // 40 000 × 40 000 pixels, none of them there
    // The fields are little-endian: 0x40 then 0x9C is 0x9C40, or 40000. This size passes the
    // limit, so the missing data must be what is reported.
    largeButTruncated[header + 4] = largeButTruncated[header + 8] = 0x40;
    largeButTruncated[header + 5] = largeButTruncated[header + 9] = static_cast<char>(0x9C);

    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "pixel moments file has an unknown format or version"},
        {"other magic", "lumicorder2 pixel moment\n" + bytes.substr(header - 1),
         "pixel moments file has an unknown format or version"},
        {"other version", otherVersion, "pixel moments file has an unknown format or version"},
        {"truncated", bytes.substr(0, bytes.size() - 1), "pixel moments file is truncated"},
        {"huge size", hugeSize, "image size too large"},
        {"large and truncated", largeButTruncated, "pixel moments file is truncated"},
    };

    for (const auto& badCase : cases) {
        SCOPED_TRACE(badCase.name);
        // Starts as a copy of the good moments, so even a partly applied read shows in the
        // comparison after the catch.
        PixelMoments moments = good;
        std::istringstream stream(badCase.bytes, std::ios::binary);
        try {
            moments.readFile(stream);
            // Not fatal, so the comparison below and the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& exception) {
            EXPECT_STREQ(exception.getMessage(), badCase.message);
        }
        EXPECT_TRUE(moments == good);
    }
}

}  // namespace
}  // namespace lumicorder2::imaging
