/*
 * These tests pin down how an image of CIE XYZ float triples, with one alpha byte per pixel,
 * behaves in memory and as a byte file. The image is a resizable sheet with a second array beside
 * it, so the tests on sizing, copying and clearing check that alpha follows the colours. File
 * tests send an image through a string: the bytes are checked against fixed offsets, read back, or
 * cut and altered to provoke exceptions whose texts are compared exactly. Each test builds its own
 * images, so none relies on another having run.
 */
#include "graphics/CieXyz.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace lumicorder2::imaging {
namespace {

using korvane::graphics::CieXyz;
using korvane::utility::ByteSerializerIn;
using korvane::utility::ByteSerializerOut;
using korvane::utility::Exception;

// Gives the complete file as a string, header included, so that tests can index, cut or patch
// single bytes.
std::string writeImage(const ImageCieXyz& image) {
    std::ostringstream stream(std::ios::binary);
    korvane::utility::writeObject<ByteSerializerOut>(stream, image);
    return stream.str();
}

// The file name is only a label here, since nothing is opened on disk. It reappears as "(file:
// test.image.lx)" in the exception texts that the tests compare, so changing it means changing
// those too.
void readImage(const std::string& bytes, ImageCieXyz& image) {
    std::istringstream stream(bytes, std::ios::binary);
    korvane::utility::readObject<ByteSerializerIn>(stream, "test.image.lx", image);
}

// Reads four bytes with the highest first, so 00 00 02 80 gives 640. If the string is too short,
// at() throws instead of reading past its end.
std::uint32_t bigEndianWord(const std::string& bytes, std::size_t offset) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Without the cast to unsigned char, a byte such as 0x80 could be sign-extended to
        // 0xFFFFFF80 where char is signed, and the OR would overwrite the higher bytes already
        // collected.
        word = (word << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    }
    return word;
}

// An image with a distinct colour and alpha in every pixel.
ImageCieXyz patterned(int width, int height) {
    ImageCieXyz image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The base is the pixel's index in memory. In a 3 x 2 image, pixel (2, 1) has base 5,
            // hence colour (5.25, -7.5, 5e-20) and alpha 74 + 101 = 175, stored as -81 in a signed
            // char. Pixel (0, 0) has alpha 0.
            const float base = float(x + y * width);
            image.get(x, y) = CieXyz(base + 0.25f, -base * 1.5f, base * 1e-20f);
            image.getAlpha(x, y) = static_cast<signed char>((x * 37 + y * 101) & 0xFF);
        }
    }
    return image;
}

// Uses pixel (2, 1) of a 3 x 2 image, which is index 1 * 3 + 2 = 5, the last one. After the change
// to 2 x 3 the same colour is still at index 5, though its coordinates are now (1, 2).
TEST(ImageCieXyz, SetSizeClearsAlphaEvenWhenTheSizeIsUnchanged) {
    ImageCieXyz image(3, 2);
    image.get(2, 1) = CieXyz(1.0f, 2.0f, 3.0f);
    image.getAlpha(2, 1) = static_cast<signed char>(200);

    // Same pixel count in another shape: colours kept, alpha cleared.
    image.setSize(2, 3);
    EXPECT_EQ(2, image.getWidth());
    EXPECT_EQ(3, image.getHeight());
    EXPECT_EQ(6, image.getLength());
    EXPECT_EQ(CieXyz(1.0f, 2.0f, 3.0f), image.getMemory()[5]);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(0, image.getAlphaMemory()[i]) << i;
    }

    image.getAlpha(0, 0) = 9;
    // Growing from 6 to 16 pixels, unlike the reshaping above, must leave default colours. The row
    // pointer then has to follow the new width: row 3 starts at 3 * 4 = 12.
    image.setSize(4, 4);
    EXPECT_EQ(CieXyz(), image.get(3, 3));
    EXPECT_EQ(0, image.getAlpha(0, 0));
    EXPECT_EQ(image.getAlphaRow(3), image.getAlphaMemory() + 12);
}

TEST(ImageCieXyz, SizeOutOfRangeChangesNothing) {
    ImageCieXyz image(2, 2);
    image.getAlpha(1, 1) = 5;
    // Besides the negative sides, 65536 x 32768 is 2^31, one more than the largest int, and the
    // last pair overflows far beyond it. The limit therefore has to be tested without first
    // multiplying in int.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{
             {-1, 2}, {2, -1}, {65536, 32768}, {std::numeric_limits<int>::max(), 2}}) {
        try {
            image.setSize(width, height);
            ADD_FAILURE() << width << " x " << height;
        } catch (const Exception& exception) {
            EXPECT_STREQ(
                "Sheet<>::setSize()\nsize not within range\n\t[ korvane::utility::Sheet<>.setSize "
                "]",
                exception.what());
        }
        // A refused size must leave both the dimensions and the alpha as they were, so the check
        // has to come before any clearing or reallocation. Otherwise the 5 would be gone.
        EXPECT_EQ(2, image.getWidth());
        EXPECT_EQ(5, image.getAlpha(1, 1));
    }
}

TEST(ImageCieXyz, ZeroElementsCopyAndCloneCoverAlpha) {
    const ImageCieXyz original = patterned(3, 2);

    ImageCieXyz copy(original);
    EXPECT_EQ(original.getAlpha(2, 1), copy.getAlpha(2, 1));
    EXPECT_EQ(original.get(2, 1), copy.get(2, 1));

    // The clone is handed over as a pointer to the base sheet, which knows only colours. The cast
    // back shows that the whole image was copied, not just its sheet part.
    const std::unique_ptr<korvane::utility::Sheet<CieXyz>> clone = original.clone();
    const auto* clonedImage = dynamic_cast<const ImageCieXyz*>(clone.get());
    ASSERT_NE(nullptr, clonedImage);
    EXPECT_EQ(original.getAlpha(1, 1), clonedImage->getAlpha(1, 1));
    EXPECT_EQ(original.get(1, 1), clonedImage->get(1, 1));

    copy.zeroElements();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(CieXyz(), copy.getMemory()[i]) << i;
        EXPECT_EQ(0, copy.getAlphaMemory()[i]) << i;
    }
    // The original's alpha here is 37 + 101 = 138, so not zero. If the copy shared its alpha array
    // with the original, clearing the copy would have wiped this value as well.
    EXPECT_NE(0, original.getAlpha(1, 1));
}

TEST(ImageCieXyz, LuminanceStatistics) {
    // One row of the table: the luminances are written in memory order, so there must be no more
    // of them than width * height.
    struct Case {
        const char* name;
        int width;
        int height;
        std::vector<float> luminances;
        float mean;
        float logMean;
        float minimum;
        float maximum;
    };

    // For luminances 1 and 100 the mean is 101 / 2 = 50.5 and the log mean is 10^((0 + 2) / 2) =
    // 10. Values near zero drop out of the divisor too: 1e-8, 4 and -1e-8 average to 4, not 4 / 3.
    // When all pixels are left out, the range stays inverted at FLT_MAX and -FLT_MAX, whereas an
    // image without pixels gives 0 and 0.
    const Case cases[] = {
        {"twoPixels", 2, 1, {1.0f, 100.0f}, 50.5f, 10.0f, 1.0f, 100.0f},
        {"allBlack", 2, 2, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0001f, FLT_MAX, -FLT_MAX},
        {"nearZeroLeftOut", 3, 1, {1e-8f, 4.0f, -1e-8f}, 4.0f, 4.0f, 4.0f, 4.0f},
        {"noPixels", 0, 0, {}, 0.0f, 0.0001f, 0.0f, 0.0f},
        // A negative luminance counts for the mean and the range, but has no logarithm.
        {"negativeNotInLogMean", 2, 1, {-2.0f, 8.0f}, 3.0f, 8.0f, -2.0f, 8.0f},
    };
    for (const Case& c : cases) {
        ImageCieXyz image(c.width, c.height);
        for (std::size_t i = 0; i < c.luminances.size(); ++i) {
            // Only Y carries the luminance. X and Z are a constant 0.5, so statistics taken from
            // the wrong component would not match the table.
            image.getMemory()[i] = CieXyz(0.5f, c.luminances[i], 0.5f);
        }
        const ImageCieXyz::LuminanceMeans means = image.getLuminanceMeans();
        const ImageCieXyz::LuminanceRange range = image.getLuminanceRange();
        // Means within 4 float steps: the geometric mean goes through log10 and pow.
        EXPECT_FLOAT_EQ(c.mean, means.mean) << c.name;
        EXPECT_FLOAT_EQ(c.logMean, means.logMean) << c.name;
        EXPECT_FLOAT_EQ(c.logMean, image.getLogMeanLuminance()) << c.name;
        // The minimum and maximum are picked from the pixels and not calculated, so they can be
        // compared exactly.
        EXPECT_EQ(c.minimum, range.minimum) << c.name;
        EXPECT_EQ(c.maximum, range.maximum) << c.name;
    }
}

// The size shown corresponds to 34 / 1048576: 2 pixels of 13 bytes are 26, and 8 more bytes are
// counted on top. The luminances are those of the twoPixels case above.
TEST(ImageCieXyz, SummaryText) {
    ImageCieXyz image(2, 1);
    image.get(0, 0) = CieXyz(0.0f, 1.0f, 0.0f);
    image.get(1, 0) = CieXyz(0.0f, 100.0f, 0.0f);
    EXPECT_EQ(
        "\nimage CIE XYZ\n\n\n"
        "width:   2\n"
        "height:  1\n"
        "size:  3.24249e-05 MB\n"
        "\n"
        "mean luminance:  50.5 cd/m^2\n"
        "log mean luminance:  10 cd/m^2\n"
        "\n"
        "min luminance:  1 cd/m^2\n"
        "max luminance:  100 cd/m^2\n"
        "\n",
        image.getSummary());
}

TEST(ImageCieXyz, FileLayoutOf640x480Image) {
    ImageCieXyz image(640, 480);
    image.get(0, 0) = CieXyz(1.0f, 2.0f, -2.0f);
    image.get(639, 479) = CieXyz(0.5f, 0.25f, 0.125f);
    image.getAlpha(0, 0) = static_cast<signed char>(0x80);
    image.getAlpha(639, 479) = static_cast<signed char>(0xFF);
    const std::string bytes = writeImage(image);

    // The later checks index into the string directly, so a wrong length has to end the test here.
    // The sum is 588 bytes before the pixels, then 12 colour bytes and 1 alpha byte for each of
    // 307200 pixels.
    ASSERT_EQ(3994188u, bytes.size());
    EXPECT_EQ(588u + 13u * 640u * 480u, bytes.size());
    const std::string header = std::string("korvane:utility:ByteSerializer version1\n") +
                               "lumicorder2::imaging::ImageCieXyz\n" +
                               "IMAGE-CIEXYZ-96BIT-ALPHA-8BIT data starts at the first dword "
                               "alignment after this description text,  first dword is width "
                               "in pixels, next dword is height,  following dwords are IEEE "
                               "single floats, each pixel being an adjacent triple, first X, "
                               "then Y, then Z.  first pixel is top left in the image, first "
                               "(width) pixels is top line in the image. immediately following "
                               "all the xyz pixels are alpha values, each 1 byte, "
                               "non-premultiplied.  multi byte values are in network byte "
                               "order: higher bytes first.  \n";
    ASSERT_EQ(578u, header.size());
    EXPECT_EQ(header, bytes.substr(0, 578));
    // The text ends at 578, which is not a multiple of 4, so two zero bytes bring the width to
    // 580. Any change to the length of the class name or description can move this padding and the
    // offsets used throughout these tests.
    EXPECT_EQ(std::string(2, '\0'), bytes.substr(578, 2));
    EXPECT_EQ(640u, bigEndianWord(bytes, 580));
    EXPECT_EQ(480u, bigEndianWord(bytes, 584));
    EXPECT_EQ(0x3F800000u, bigEndianWord(bytes, 588));  // X of the top left pixel, 1.0
    EXPECT_EQ(0x40000000u, bigEndianWord(bytes, 592));  // Y, 2.0
    EXPECT_EQ(0xC0000000u, bigEndianWord(bytes, 596));  // Z, -2.0
    const std::size_t lastPixel = 588 + 12 * (640 * 480 - 1);
    EXPECT_EQ(0x3E000000u, bigEndianWord(bytes, lastPixel + 8));  // Z of the last pixel, 0.125
    // Alpha is one block after all the colours, not interleaved with them. The first and last
    // alpha bytes have their high bit set, to show that they are stored unchanged.
    const std::size_t alpha = 588 + 12 * 640 * 480;
    EXPECT_EQ(0x80, static_cast<unsigned char>(bytes[alpha]));
    EXPECT_EQ(0xFF, static_cast<unsigned char>(bytes.back()));
}

TEST(ImageCieXyz, FileRoundTripIsBitExact) {
    ImageCieXyz original = patterned(3, 2);
    // Values whose bits must survive: negative zero, a denormal, infinity, a not-a-number.
    original.get(0, 0) = CieXyz(-0.0f, std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::infinity());
    original.get(1, 0) = CieXyz(std::bit_cast<float>(0x7FC01234u), FLT_MAX, -FLT_MAX);
    const std::string bytes = writeImage(original);

    // The target starts with another size and an alpha of 1 where the original has 0, so leftovers
    // from before the read would be noticed.
    ImageCieXyz restored(5, 5);
    restored.getAlpha(0, 0) = 1;
    readImage(bytes, restored);
    ASSERT_EQ(3, restored.getWidth());
    ASSERT_EQ(2, restored.getHeight());
    for (int i = 0; i < 6; ++i) {
        const CieXyz& a = original.getMemory()[i];
        const CieXyz& b = restored.getMemory()[i];
        // Bits are compared because float equality would fail on a not-a-number, which never
        // equals itself, and would let negative zero pass as positive zero.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.getX()), std::bit_cast<std::uint32_t>(b.getX()));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.getY()), std::bit_cast<std::uint32_t>(b.getY()));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.getZ()), std::bit_cast<std::uint32_t>(b.getZ()));
        EXPECT_EQ(original.getAlphaMemory()[i], restored.getAlphaMemory()[i]) << i;
    }
    EXPECT_EQ(bytes, writeImage(restored));
}

TEST(ImageCieXyz, TruncatedFileIsAStreamFailure) {
    const std::string bytes = writeImage(patterned(3, 2));
    // Inside the height, inside a pixel, between the pixels and the alpha, the last byte.
    for (const std::size_t cut : {586u, 600u, 588u + 72u, 588u + 77u}) {
        ImageCieXyz image;
        try {
            readImage(bytes.substr(0, cut), image);
            ADD_FAILURE() << "no exception at " << cut;
        } catch (const Exception& exception) {
            EXPECT_STREQ(
                "serialization stream failure - iostream object has failbit set\n(file: "
                "test.image.lx)",
                exception.getMessage())
                << cut;
            EXPECT_STREQ("korvane::utility::SerializerIn", exception.getClassName());
        }
        // The stream's length is known, so a short one is refused before the image is sized.
        EXPECT_EQ(0, image.getLength()) << cut;
    }
}

// A stream that cannot seek, so that nothing can be learnt about its length in advance.
class UnseekableBuffer : public std::streambuf {
public:
    explicit UnseekableBuffer(std::string bytes) : bytes_(std::move(bytes)) {
        // The get area points straight into bytes_, which must therefore stay unchanged while the
        // buffer is in use. Seeking and refilling are left to std::streambuf, whose defaults
        // report failure and end of file.
        setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
    }

private:
    std::string bytes_;
};

TEST(ImageCieXyz, TruncatedUnseekableStreamIsAStreamFailure) {
    const std::string bytes = writeImage(patterned(3, 2));
    // Inside a pixel and inside the alpha, found only by reading up to the end.
    for (const std::size_t cut : {600u, 588u + 75u}) {
        UnseekableBuffer buffer(bytes.substr(0, cut));
        std::istream stream(&buffer);
        ImageCieXyz image;
        try {
            korvane::utility::readObject<ByteSerializerIn>(stream, "pipe", image);
            ADD_FAILURE() << "no exception at " << cut;
        } catch (const Exception& exception) {
            EXPECT_STREQ(
                "serialization stream failure - iostream object has failbit set\n(file: pipe)",
                exception.getMessage())
                << cut;
        }
        // Here the size is accepted before the shortage shows, so the image already has the new
        // width. Its length must still agree with its dimensions after the exception.
        EXPECT_EQ(3, image.getWidth());
        EXPECT_EQ(image.getLength(), image.getWidth() * image.getHeight());
    }
}

TEST(ImageCieXyz, AbsurdSizeFailsBeforeTakingMemory) {
    // 46340 x 46340 is within the sheet's limit, but would take 28 GB; the file holds 1 pixel.
    const std::string bytes = writeImage(patterned(1, 1));
    std::string claimed = bytes;
    // Overwrites width and height, at 580 and 584, with 00 00 B5 04, which is 46340. The square,
    // 2147395600, just fits in an int, so only comparing it with the 601 bytes present can refuse
    // it.
    for (const std::size_t offset : {580u, 584u}) {
        claimed[offset] = 0;
        claimed[offset + 1] = 0;
        claimed[offset + 2] = static_cast<char>(0xB5);
        claimed[offset + 3] = static_cast<char>(0x04);
    }
    ImageCieXyz image(2, 2);
    try {
        readImage(claimed, image);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_STREQ(
            "serialization stream failure - iostream object has failbit set\n(file: test.image.lx)",
            exception.getMessage());
    }
    EXPECT_EQ(2, image.getWidth());

    // A negative size is the sheet's error, naming the file.
    std::string negative = bytes;
    // Turns the width from 00 00 00 01 into FF 00 00 01, which is -16777215 as a signed number.
    // The file name is inserted between the sheet's own message and the trailing method name.
    negative[580] = static_cast<char>(0xFF);
    try {
        readImage(negative, image);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_STREQ(
            "Sheet<>::setSize()\nsize not within range\n(file: test.image.lx)\n\t[ "
            "korvane::utility::Sheet<>.setSize ]",
            exception.what());
    }
}

TEST(ImageCieXyz, FileOfAnotherClassIsRefused) {
    std::ostringstream stream(std::ios::binary);
    {
        ByteSerializerOut out(stream);
        out.writeHeader("lumicorder2::imaging::ImageAccumulation", "something else");
        // These two words could pass for a width and height of 1, so the refusal has to come from
        // the class name in the header.
        out << 1 << 1;
    }
    ImageCieXyz image;
    try {
        readImage(stream.str(), image);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_STREQ("byte file doesnt match object type\n(file: test.image.lx)",
                     exception.getMessage());
    }
}

}  // namespace
}  // namespace lumicorder2::imaging
