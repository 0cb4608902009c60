/*
 * Writes a small image as OpenEXR through writeByIndex and checks what ExrLibrary reads back:
 * channel values, header entries and errors. sampleImage supplies the pixels, writeAndRead makes
 * the trip through a memory stream, and channelOf picks a channel by name. rec709Of computes the
 * expected colours from a published matrix, independently of the writer. The remaining tests feed
 * in a failed stream, an empty image and damaged files and expect exceptions that name the writer
 * or the reader.
 */
#include "imaging/ExrLibrary.hpp"
#include "imaging/ExrWriter.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageWriter.hpp"
#include "imaging/PictureProvenance.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::imaging {
namespace {

using korvane::graphics::CieXyz;
using korvane::utility::Exception;

// writeByIndex selects the format by these numbers: half channels, float channels, and float
// channels with raw X, Y and Z added. They have to follow any renumbering of the formats.
constexpr int halfIndex = 3;
constexpr int floatIndex = 4;
constexpr int xyzIndex = 5;

/// Colours over four decades of luminance, one beyond half's range, partial coverage and an
/// uncovered pixel.
ImageCieXyz sampleImage() {
    ImageCieXyz image;
    image.setSize(5, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Alpha falls by 30 per column, from 255 to 135, and is 0 where x + y = 4, which is at
            // (4, 0), (3, 1) and (2, 2).
            const int alpha = (x + y) % 5 == 4 ? 0 : 255 - 30 * x;
            // The columns run through 0.1, 1, 10, 100 and 1000, and each row adds another 30 % of
            // that.
            const float scale = std::pow(10.0f, static_cast<float>(x) - 1.0f) * (1.0f + 0.3f * y);
            // The colour is multiplied by its coverage, so an uncovered pixel is black as well as
            // transparent.
            image.get(x, y) = CieXyz(0.9f * scale, 1.0f * scale, 0.6f * scale) *
                              (static_cast<float>(alpha) / 255.0f);
            // Alpha is kept in a signed char, where 255 becomes -1. Whoever reads it has to cast
            // to unsigned char first.
            image.getAlpha(x, y) = static_cast<signed char>(alpha);
        }
    }
    // In Rec. 709 this is about (98000, 103700, 69200), so all three channels exceed the largest
    // half, 65504.
    image.get(4, 2) = CieXyz(90000.0f, 100000.0f, 80000.0f);
    image.getAlpha(4, 2) = static_cast<signed char>(255);
    return image;
}

ExrLibrary::Decoding writeAndRead(const ImageCieXyz& image, int index,
                                  const PictureProvenance& provenance = PictureProvenance()) {
    std::stringstream stream;
    writeByIndex(image, ImageConverter(), index, provenance, stream);
    stream.seekg(0);
    // The check runs on the same stream just before read, so it must not keep read from starting
    // at the beginning of the file.
    EXPECT_TRUE(ExrLibrary::isExr(stream));
    ExrLibrary::Decoding decoding;
    ExrLibrary::read(stream, true, decoding);
    return decoding;
}

// The result refers into the decoding, which therefore has to outlive it.
const ExrLibrary::Channel& channelOf(const ExrLibrary::Decoding& decoding, const char* name) {
    for (const ExrLibrary::Channel& channel : decoding.channels) {
        if (channel.name == name) {
            return channel;
        }
    }
    static const ExrLibrary::Channel missing;
    ADD_FAILURE() << "no channel " << name;
    return missing;
}

/// Linear Rec. 709 from CIE XYZ with the D65 white, as IEC 61966-2-1 publishes the matrix.
std::array<double, 3> rec709Of(const CieXyz& xyz) {
    const double x = xyz.getX();
    const double y = xyz.getY();
    const double z = xyz.getZ();
    return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
            -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
            0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

TEST(ExrWriter, RoundTripKeepsLinearRec709AndCoverageWithinTheChannelsPrecision) {
    const ImageCieXyz image = sampleImage();

    struct Case {
        int index;
        bool isHalf;
        // Half keeps 11 significant bits (relative step 2^-11, half of it by rounding); the
        // published matrix has 7 digits and the image's D65 white 4, so float agrees to 1e-3.
        double relativeTolerance;
    };

    // The half format gets both errors added: 0.001 + 0.00049, about 0.0015.
    const Case cases[] = {{halfIndex, true, 1.0e-3 + std::ldexp(1.0, -11)},
                          {floatIndex, false, 1.0e-3},
                          {xyzIndex, false, 1.0e-3}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.index);
        const ExrLibrary::Decoding decoding = writeAndRead(image, testCase.index);
        ASSERT_EQ(decoding.width, 5);
        ASSERT_EQ(decoding.height, 3);
        const char* names[] = {"R", "G", "B"};
        // Channel values and image memory run in the same pixel order, so one index serves both.
        for (int pixel = 0; pixel < image.getLength(); ++pixel) {
            const CieXyz& xyz = image.getMemory()[pixel];
            const std::array<double, 3> expected = rec709Of(xyz);
            for (int c = 0; c < 3; ++c) {
                const ExrLibrary::Channel& channel = channelOf(decoding, names[c]);
                EXPECT_EQ(channel.isHalf, testCase.isHalf);
                const double value = channel.values.at(static_cast<std::size_t>(pixel));
                // The expected value chooses the branch, not the one read, so a value that was
                // wrongly clamped within the range still fails below.
                if (testCase.isHalf && std::abs(expected[c]) > 65504.0) {
                    // Beyond half's range the value stays at the largest finite half.
                    EXPECT_EQ(std::abs(value), 65504.0) << pixel;
                    continue;
                }
                // Around zero the absolute error of the matrix's digits counts.
                const double scale =
                    std::abs(xyz.getX()) + std::abs(xyz.getY()) + std::abs(xyz.getZ());
                // The tolerance follows the size of X, Y and Z because a channel is a difference
                // of larger terms. For (0.9, 1, 0.6) red is 2.916 - 1.537 - 0.299 = 1.080, and the
                // tolerance for float is 0.001 · 2.5 = 0.0025.
                EXPECT_NEAR(value, expected[c], testCase.relativeTolerance * scale + 1e-7)
                    << pixel << " channel " << names[c];
            }
            const double alpha = static_cast<unsigned char>(image.getAlphaMemory()[pixel]) / 255.0;
            EXPECT_NEAR(channelOf(decoding, "A").values.at(static_cast<std::size_t>(pixel)), alpha,
                        testCase.isHalf ? std::ldexp(1.0, -11) : 1e-7);
        }
    }
}

TEST(ExrWriter, XyzVariantAddsTheRawValuesExactly) {
    const ImageCieXyz image = sampleImage();
    const ExrLibrary::Decoding decoding = writeAndRead(image, xyzIndex);
    std::vector<std::string> names;
    for (const ExrLibrary::Channel& channel : decoding.channels) {
        names.push_back(channel.name);
    }
    // The channels come back in alphabetical order, the order an EXR channel list keeps, not in
    // the order of R, G, B, A.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "G", "R", "X", "Y", "Z"}));
    for (int pixel = 0; pixel < image.getLength(); ++pixel) {
        const CieXyz& xyz = image.getMemory()[pixel];
        const auto at = static_cast<std::size_t>(pixel);
        // Exact comparison is right here: the raw values are stored as 32-bit floats and pass
        // through no matrix.
        EXPECT_EQ(channelOf(decoding, "X").values.at(at), xyz.getX());
        EXPECT_EQ(channelOf(decoding, "Y").values.at(at), xyz.getY());
        EXPECT_EQ(channelOf(decoding, "Z").values.at(at), xyz.getZ());
    }
    // The half format has R, G, B and A and nothing else.
    EXPECT_EQ(writeAndRead(image, halfIndex).channels.size(), 4u);
}

TEST(ExrWriter, HeaderSaysRec709AndCarriesTheProvenance) {
    PictureProvenance provenance;
    provenance.set(PictureProvenance::framesKey, "12");
    // The two escaped bytes are an e with an acute accent in UTF-8, so the text must pass through
    // the header byte by byte.
    provenance.set(PictureProvenance::commandLineKey, "lumicorder2-cli render 'caf\xc3\xa9'");
    const ExrLibrary::Decoding decoding = writeAndRead(sampleImage(), halfIndex, provenance);
    ASSERT_TRUE(decoding.hasChromaticities);
    // Pairs of x and y for red, green, blue and the D65 white.
    const std::array<float, 8> rec709 = {0.64f, 0.33f, 0.30f,   0.60f,
                                         0.15f, 0.06f, 0.3127f, 0.3290f};
    for (std::size_t i = 0; i < rec709.size(); ++i) {
        EXPECT_FLOAT_EQ(decoding.chromaticities[i], rec709[i]) << i;
    }
    ASSERT_TRUE(decoding.hasWhiteLuminance);
    // A white luminance of 1 says that the channel value 1 stands for 1 cd/m^2, so the pixels keep
    // their absolute scale.
    EXPECT_EQ(decoding.whiteLuminance, 1.0f);
    EXPECT_EQ(decoding.texts.find(PictureProvenance::framesKey), "12");
    EXPECT_EQ(decoding.texts.find(PictureProvenance::commandLineKey),
              "lumicorder2-cli render 'caf\xc3\xa9'");
}

TEST(ExrWriter, SameImageGivesTheSameBytes) {
    const ImageCieXyz image = sampleImage();
    // Nothing that changes from one call to the next, such as the time of writing, may get into
    // the file.
    for (const int index : {halfIndex, floatIndex, xyzIndex}) {
        std::ostringstream first;
        std::ostringstream second;
        writeByIndex(image, ImageConverter(), index, first);
        writeByIndex(image, ImageConverter(), index, second);
        EXPECT_EQ(first.str(), second.str()) << index;
    }
}

TEST(ExrWriter, FailuresBecomeExceptionsOfTheWriter) {
    const ImageCieXyz image = sampleImage();
    std::ostringstream failed;
    // The stream is bad before the first byte, so no output reaches it and the writer has to
    // notice by its state.
    failed.setstate(std::ios::badbit);
    const ImageCieXyz empty;
    std::ostringstream forEmpty;

    struct Case {
        const char* name;
        const ImageCieXyz& image;
        std::ostringstream& stream;
        const char* message;
    };

    // A null message means that the text is left open; the exception must still name the writer's
    // class and method.
    const Case cases[] = {{"failedStream", image, failed, "stream write failure"},
                          {"emptyImage", empty, forEmpty, nullptr}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            writeByIndex(testCase.image, ImageConverter(), halfIndex, testCase.stream);
            FAIL();
        } catch (const Exception& exception) {
            if (testCase.message != nullptr) {
                EXPECT_STREQ(exception.getMessage(), testCase.message);
            }
            EXPECT_STREQ(exception.getClassName(), "ExrWriter");
            EXPECT_STREQ(exception.getMethodName(), "write");
        }
    }
}

TEST(ExrLibrary, DamagedFilesAreReportedNotCrashedOn) {
    std::ostringstream written;
    writeByIndex(sampleImage(), ImageConverter(), floatIndex, written);
    const std::string file = written.str();
    // In turn: a file without the EXR signature, the four signature bytes alone, a file cut in
    // half, and a genuine beginning followed by bytes of 0xFF where the rest of the header should
    // be.
    const std::string cases[] = {std::string("not an exr"), file.substr(0, 4),
                                 file.substr(0, file.size() / 2),
                                 file.substr(0, 40) + std::string(200, '\xff')};
    for (const std::string& bytes : cases) {
        std::istringstream stream(bytes);
        ExrLibrary::Decoding decoding;
        try {
            ExrLibrary::read(stream, true, decoding);
            ADD_FAILURE() << bytes.size();
        } catch (const Exception& exception) {
            // The exception names ExrReader although the call went to ExrLibrary::read.
            EXPECT_STREQ(exception.getClassName(), "ExrReader");
        }
    }
}

}  // namespace
}  // namespace lumicorder2::imaging
