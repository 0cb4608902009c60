/*
 * Checks the image file writers by writing to memory and examining the bytes. A test picks a
 * format by its index in the registry, writes an XYZ image through writeByIndex, and then either
 * splits the file into PNG chunks or reads it back to RGBA words. The sRGB and display formats
 * store tone-mapped colours with coverage as alpha, while the real format stores XYZ as
 * shared-exponent bytes and drops the coverage. The remaining tests make the stream or libpng fail
 * and check which message, class and method the exception carries.
 */
#include "graphics/XyzE.hpp"
#include "imaging/DisplayMeasures.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageRgba.hpp"
#include "imaging/ImageWriter.hpp"
#include "imaging/PngReader.hpp"
#include "imaging/PngTestSupport.hpp"
#include "imaging/PngWriter.hpp"
#include "imaging/RealPngWriter.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::imaging {
namespace {

using korvane::graphics::CieXyz;
using korvane::graphics::XyzE;
using korvane::utility::Exception;
using test::parseChunks;
using test::PngChunk;
using test::textOf;

// These indices are positions in the writer registry and must follow the order that the names test
// expects: srgb.png, png, rpng.
constexpr int srgbIndex = 0;
constexpr int displayIndex = 1;
constexpr int realIndex = 2;
/// The writers before the OpenEXR ones are the PNG writers.
constexpr int pngWriterCount = 3;

/// A small image with colours, partial coverage and an uncovered pixel.
ImageCieXyz sampleImage() {
    ImageCieXyz image;
    image.setSize(4, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Pixels (3, 0), (2, 1) and (1, 2) get alpha 0. Elsewhere alpha falls by column: 255,
            // 215, 175, 135.
            const int alpha = (x + y) % 4 == 3 ? 0 : 255 - 40 * x;
            const float coverage = static_cast<float>(alpha) / 255.0f;
            // Colours are stored multiplied by coverage, as the converter divides by it again; at
            // alpha 0 this leaves black.
            image.get(x, y) =
                CieXyz(10.0f + 8.0f * x, 12.0f + 5.0f * y, 30.0f - 6.0f * x) * coverage;
            image.getAlpha(x, y) = static_cast<signed char>(alpha);
        }
    }
    return image;
}

/// The converter of a window showing the default display description.
ImageConverter windowConverter(float adaptation) {
    const DisplayMeasures display;
    ImageConverter converter;
    converter.setDisplay(display.getBlackPoint(), display.getWhitePoint(),
                         display.getChromaticities());
    converter.setGamma(display.getGamma());
    converter.setAdaptationLuminance(adaptation);
    return converter;
}

std::string writeFormat(const ImageCieXyz& image, const ImageConverter& converter, int index) {
    std::ostringstream stream;
    writeByIndex(image, converter, index, stream);
    return stream.str();
}

// A failed read is recorded but does not stop the test, so a caller should check the length before
// it indexes the pixels.
ImageRgba readBack(const std::string& file) {
    std::istringstream stream(file);
    ImageRgba rgba;
    ImageConverter converter;
    EXPECT_TRUE(PngReader().readRgba(stream, rgba, converter));
    return rgba;
}

std::vector<std::string> chunkTypes(const std::vector<PngChunk>& chunks) {
    std::vector<std::string> types;
    for (const PngChunk& chunk : chunks) {
        types.push_back(chunk.type);
    }
    return types;
}

/// The form "Thu, 01 Jan 1970 00:00:00 GMT": A for a letter, 9 for a digit, anything else as is.
void expectCreationTime(const std::string& text) {
    const std::string form = "Aaa, 99 Aaa 9999 99:99:99 GMT";
    // The loop runs only when the lengths agree, so text can be indexed with positions of form.
    // Only the shape is checked: a weekday that does not exist would pass.
    bool isMatch = text.size() == form.size();
    for (std::size_t index = 0; isMatch && index < form.size(); ++index) {
        // The character functions are undefined for negative values, which a plain char can have.
        const unsigned char c = static_cast<unsigned char>(text[index]);
        switch (form[index]) {
        case 'A':
            isMatch = std::isupper(c) != 0;
            break;
        case 'a':
            isMatch = std::islower(c) != 0;
            break;
        case '9':
            isMatch = std::isdigit(c) != 0;
            break;
        default:
            isMatch = text[index] == form[index];
        }
    }
    EXPECT_TRUE(isMatch) << text;
}

TEST(ImageWriter, NamesThePngFormatsFirstThenTheExrVariants) {
    // Five entries go in and exactly the six names have to come out, so the old content must be
    // replaced and not appended to.
    std::vector<std::string> names = {"left", "over", "from", "before", "here"};
    getWriterNames(names);
    EXPECT_EQ(names,
              (std::vector<std::string>{"srgb.png", "png", "rpng", "exr", "float.exr", "xyz.exr"}));
}

TEST(ImageWriter, IndexOutsideTheRegistryIsAnError) {
    const ImageCieXyz image = sampleImage();
    const ImageConverter converter;
    // The value -1 lies just before the first valid index and writerCount just after the last. The
    // refusal must come before anything reaches the stream.
    for (const int index : {-1, ImageWriter::writerCount, 1000}) {
        std::ostringstream stream;
        try {
            writeByIndex(image, converter, index, stream);
            FAIL() << index;
        } catch (const Exception& exception) {
            EXPECT_STREQ(exception.getMessage(), "image file format not available");
            EXPECT_STREQ(exception.getClassName(), "lumicorder2::imaging::ImageWriter");
            EXPECT_STREQ(exception.getMethodName(), "write");
        }
        EXPECT_TRUE(stream.str().empty());
    }
}

TEST(RealPngWriter, BlackImageIsAllZeroWithAnEmptyXyzeChunkBeforeTheData) {
    ImageCieXyz image;
    image.setSize(5, 3);
    for (int index = 0; index < image.getLength(); ++index) {
        // Full coverage is set on purpose: if it reached the file, the fourth byte would be 255
        // and the check for all-zero words would fail.
        image.getAlphaMemory()[index] = static_cast<signed char>(255);
    }
    const std::string file = writeFormat(image, ImageConverter(), realIndex);

    const std::vector<PngChunk> chunks = parseChunks(file);
    EXPECT_EQ(chunkTypes(chunks),
              (std::vector<std::string>{"IHDR", "tEXt", "tEXt", "tEXt", "xyZe", "IDAT", "IEND"}));
    // IHDR: width 5, height 3, bit depth 8, colour type 6, compression, filter, no interlace.
    EXPECT_EQ(chunks[0].data, std::string("\0\0\0\5\0\0\0\3\x08\x06\0\0\0", 13));
    EXPECT_TRUE(textOf(chunks[1], "Comment")
                    .starts_with("real-png format: the 'xyZe' chunk indicates that the rgb "
                                 "channels contain mantissas of CIE XYZ values, and the alpha "
                                 "channel contains the shared exponent, as described in "));
    EXPECT_NE(textOf(chunks[1], "Comment").find("Real Pixels"), std::string::npos);
    EXPECT_EQ(textOf(chunks[2], "Software"), RealPngWriter::softwareText);
    EXPECT_TRUE(textOf(chunks[2], "Software").starts_with("Lumicorder2 renderer {"));
    expectCreationTime(textOf(chunks[3], "Creation Time"));
    EXPECT_TRUE(chunks[4].data.empty());
    // A PNG checksum covers the chunk's type and data, so for an empty chunk it is that of the
    // four type letters alone.
    EXPECT_EQ(chunks[4].crc, test::pngCrc("xyZe"));

    const ImageRgba rgba = readBack(file);
    ASSERT_EQ(rgba.getLength(), 15);
    for (int index = 0; index < rgba.getLength(); ++index) {
        EXPECT_EQ(rgba.getMemory()[index], 0) << index;
    }

    // An outside check of the file, made only where pngcheck is installed; without it the test
    // ends here and still passes.
    if (test::hasProgram("pngcheck")) {
        test::TemporaryFolder folder;
        const auto path = folder.getPath() / "black.rpng";
        test::writeFile(path, file);
        const std::string command = "pngcheck -v " + path.string() + " > " +
                                    (folder.getPath() / "report.txt").string() + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const std::string report = test::readFile(folder.getPath() / "report.txt");
        EXPECT_NE(report.find("chunk xyZe at offset"), std::string::npos) << report;
        EXPECT_NE(report.find(", length 0"), std::string::npos) << report;
        EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
    }
}

TEST(RealPngWriter, PixelsAreSharedExponentBytesAndCoverageIsLeftOut) {
    ImageCieXyz image;
    image.setSize(3, 1);
    image.get(0, 0) = CieXyz(1.0f, 0.5f, 0.25f);
    // The largest component sets the exponent for all three. 3000 lies between 2^11 and 2^12, so
    // one mantissa step is 4096 / 256 = 16; 20 is then little more than one step, and 0.001 is
    // lost.
    image.get(1, 0) = CieXyz(3000.0f, 20.0f, 0.001f);
    image.get(2, 0) = CieXyz(-1.0f, -2.0f, -3.0f);
    // This coverage must not appear in the file: the fourth byte of this pixel is the exponent,
    // 129, and not 17.
    image.getAlpha(0, 0) = 17;
    const ImageRgba rgba = readBack(writeFormat(image, ImageConverter(), realIndex));
    ASSERT_EQ(rgba.getLength(), 3);
    // (1, 0.5, 0.25) = 0.5 × 2^1: mantissas 128, 64, 32 and exponent 1 + 128.
    EXPECT_EQ(rgba.unpack(ImageRgba::toWord(rgba.getMemory()[0])),
              (std::array<int, 4>{128, 64, 32, 129}));
    for (int x = 0; x < 3; ++x) {
        const auto bytes = rgba.unpack(ImageRgba::toWord(rgba.getMemory()[x]));
        // The file's red, green, blue and alpha have to carry the encoder's four bytes in this
        // order.
        const auto expected = XyzE(image.get(x, 0)).getBytes();
        for (std::size_t channel = 0; channel < 4; ++channel) {
            EXPECT_EQ(bytes[channel], expected[channel]) << x << " " << channel;
        }
    }
}

TEST(PngWriter, SrgbAndDisplayFilesDifferOnlyInColourChunksAndPixels) {
    const ImageCieXyz image = sampleImage();
    const ImageConverter converter = windowConverter(25.0f);
    const std::string srgbFile = writeFormat(image, converter, srgbIndex);
    const std::string displayFile = writeFormat(image, converter, displayIndex);

    std::vector<PngChunk> srgbChunks = parseChunks(srgbFile);
    const std::vector<PngChunk> displayChunks = parseChunks(displayFile);
    EXPECT_EQ(chunkTypes(srgbChunks), (std::vector<std::string>{"IHDR", "gAMA", "sRGB", "cHRM",
                                                                "tEXt", "tEXt", "IDAT", "IEND"}));
    // gAMA 0.45455 and rendering intent perceptual.
    EXPECT_EQ(srgbChunks[1].data, test::bigEndian(45455));
    EXPECT_EQ(srgbChunks[2].data, std::string(1, '\0'));
    // Takes out gAMA, sRGB and cHRM at positions 1 to 3. What is left of the sRGB file must match
    // the display file chunk by chunk, so the loop can compare equal positions.
    srgbChunks.erase(srgbChunks.begin() + 1, srgbChunks.begin() + 4);
    ASSERT_EQ(chunkTypes(srgbChunks), chunkTypes(displayChunks));
    for (std::size_t index = 0; index < srgbChunks.size(); ++index) {
        const std::string& type = srgbChunks[index].type;
        if (type == "IDAT") {
            // The same scene has to give different pixels for the two displays; equal data would
            // mean that both formats used one converter.
            EXPECT_NE(srgbChunks[index].data, displayChunks[index].data);
        } else if (textOf(srgbChunks[index], "Creation Time").empty()) {
            EXPECT_EQ(srgbChunks[index].data, displayChunks[index].data) << type;
        } else {
            // The two files may be written in different seconds.
            expectCreationTime(textOf(srgbChunks[index], "Creation Time"));
            expectCreationTime(textOf(displayChunks[index], "Creation Time"));
        }
    }
    EXPECT_EQ(textOf(srgbChunks[1], "Software"), PngWriter::softwareText);
    EXPECT_TRUE(textOf(srgbChunks[1], "Software").starts_with("Lumicorder2 renderer ("));

    // Both carry the coverage as alpha.
    const ImageRgba srgb = readBack(srgbFile);
    const ImageRgba display = readBack(displayFile);
    ASSERT_EQ(srgb.getLength(), image.getLength());
    for (int index = 0; index < image.getLength(); ++index) {
        const int coverage = static_cast<unsigned char>(image.getAlphaMemory()[index]);
        EXPECT_EQ(srgb.unpack(ImageRgba::toWord(srgb.getMemory()[index]))[3], coverage);
        EXPECT_EQ(display.unpack(ImageRgba::toWord(display.getMemory()[index]))[3], coverage);
    }
}

TEST(PngWriter, PixelsComeFromTheRightConverter) {
    const ImageCieXyz image = sampleImage();
    const ImageConverter converter = windowConverter(12.0f);

    ImageRgba expectedDisplay;
    // The pixels are compared as raw words further down, so the expected images need the same
    // layout as the image that the reader returns.
    expectedDisplay.setSize(image.getWidth(), image.getHeight(), 1);
    converter.convertXYZtoRGB(image, false, expectedDisplay);
    // The sRGB format ignores the display of the converter it is given but keeps its adaptation
    // luminance, so the reference is a default display adapted to the same 12.
    ImageConverter srgbConverter;
    srgbConverter.setDefaultDisplay();
    srgbConverter.setAdaptationLuminance(12.0f);
    ImageRgba expectedSrgb;
    expectedSrgb.setSize(image.getWidth(), image.getHeight(), 1);
    srgbConverter.convertXYZtoRGB(image, false, expectedSrgb);

    const ImageRgba display = readBack(writeFormat(image, converter, displayIndex));
    const ImageRgba srgb = readBack(writeFormat(image, converter, srgbIndex));
    for (int index = 0; index < image.getLength(); ++index) {
        EXPECT_EQ(display.getMemory()[index], expectedDisplay.getMemory()[index]) << index;
        EXPECT_EQ(srgb.getMemory()[index], expectedSrgb.getMemory()[index]) << index;
    }
}

TEST(PngWriter, StreamFailuresBecomeExceptions) {
    const ImageCieXyz image = sampleImage();
    for (int index = 0; index < pngWriterCount; ++index) {
        for (const bool isThrowing : {false, true}) {
            std::ostringstream stream;
            // The stream is broken before the first byte. Both the silent and the throwing stream
            // have to end in the same exception.
            stream.setstate(std::ios::badbit);
            if (isThrowing) {
                // A stream that throws on failure must not throw through libpng.
                try {
                    // Setting the mask on a stream that is already bad throws at once. The mask is
                    // in force by then, so the exception is swallowed here and the writer meets a
                    // stream that throws.
                    stream.exceptions(std::ios::badbit | std::ios::failbit);
                } catch (const std::ios::failure&) {
                }
            }
            try {
                writeByIndex(image, ImageConverter(), index, stream);
                FAIL() << index;
            } catch (const Exception& exception) {
                EXPECT_STREQ(exception.getMessage(), "stream write failure");
                // Stream errors carry the class text PngWriter for the real format too, unlike the
                // libpng errors tested below.
                EXPECT_STREQ(exception.getClassName(), "PngWriter");
                EXPECT_STREQ(exception.getMethodName(), "writePngData");
            }
        }
    }
}

TEST(PngWriter, FlushFailureIsReported) {
    /// Takes every byte but cannot flush them, as a full disk behind a buffer.
    struct UnflushableBuffer : std::stringbuf {
        // A result of -1 makes the stream's flush set badbit. Every write before it succeeds, so
        // only a writer that flushes and then looks at the stream can notice the loss.
        int sync() override { return -1; }
    };

    const ImageCieXyz image = sampleImage();
    for (int index = 0; index < pngWriterCount; ++index) {
        UnflushableBuffer buffer;
        std::ostream stream(&buffer);
        try {
            writeByIndex(image, ImageConverter(), index, stream);
            FAIL() << index;
        } catch (const Exception& exception) {
            EXPECT_STREQ(exception.getMessage(), "stream flush failure");
            EXPECT_STREQ(exception.getClassName(), "PngWriter");
            EXPECT_STREQ(exception.getMethodName(), "flushPngData");
        }
    }
}

TEST(PngWriter, LibpngErrorsCarryTheWritersClassText) {
    // An image without a size is 0 x 0, which libpng refuses when the header is set.
    const ImageCieXyz empty;
    // Indexed by format: the sRGB and display formats share one class text, and the real format
    // has its own.
    const char* classTexts[] = {"PngWriter", "PngWriter", "RealPngWriter"};
    for (int index = 0; index < pngWriterCount; ++index) {
        std::ostringstream stream;
        try {
            writeByIndex(empty, ImageConverter(), index, stream);
            FAIL() << index;
        } catch (const Exception& exception) {
            // libpng's own message for a zero-sized header.
            EXPECT_STRNE(exception.getMessage(), "");
            EXPECT_STREQ(exception.getClassName(), classTexts[index]);
            EXPECT_STREQ(exception.getMethodName(), "write");
        }
    }
}

}  // namespace
}  // namespace lumicorder2::imaging
