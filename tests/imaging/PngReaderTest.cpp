/*
 * Feeds PngReader with fixture files, with PNG files put together byte by byte, and with the
 * output of the project's own writers, and compares pixels, converter settings, stream positions
 * and exceptions with worked values. Pixels are compared as lists of numbers, four per pixel for
 * colour reads and one for grey sheets. The building helpers do not check their input, so the same
 * ones make valid and broken files. Files that must be refused go through readFailure, which also
 * checks that the stream was put back.
 */
#include "graphics/XyzE.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageReader.hpp"
#include "imaging/ImageRgba.hpp"
#include "imaging/ImageWriter.hpp"
#include "imaging/PngReader.hpp"
#include "imaging/PngTestSupport.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::imaging {
namespace {

using korvane::graphics::CieXyz;
using korvane::graphics::Vector3f;
using korvane::utility::Exception;
using test::fixturePath;
using test::makeChunk;
using test::parseChunks;
using test::PngChunk;

using Pixel = std::array<int, 4>;

// Goes through toWord and unpack, so the tests compare channel values in the order red, green,
// blue, alpha and do not depend on how a pixel is packed in memory.
std::vector<Pixel> pixelsOf(const ImageRgba& rgba) {
    std::vector<Pixel> pixels;
    for (int index = 0; index < rgba.getLength(); ++index) {
        pixels.push_back(rgba.unpack(ImageRgba::toWord(rgba.getMemory()[index])));
    }
    return pixels;
}

// The caller passes the converter in, because reading may change it according to the file's colour
// chunks, and some tests look only at that. The checks are non-fatal since a fatal one cannot be
// used in a function that returns a value.
ImageRgba readRgbaFile(const std::string& name, ImageConverter& converter) {
    std::ifstream stream(fixturePath(name), std::ios::binary);
    ImageRgba rgba;
    EXPECT_TRUE(PngReader().readRgba(stream, rgba, converter)) << name;
    EXPECT_EQ(rgba.getLayout(), 1);
    EXPECT_TRUE(rgba.isOwnStorage());
    return rgba;
}

std::vector<Pixel> readRgbaPixels(const std::string& name) {
    ImageConverter converter;
    return pixelsOf(readRgbaFile(name, converter));
}

std::vector<int> readGrey(const std::string& file) {
    std::istringstream stream(file);
    ByteSheet sheet;
    EXPECT_TRUE(PngReader().readSheet(stream, sheet));
    // Widens each byte to int, one per pixel, so that the lists compare directly with plain
    // numbers.
    return std::vector<int>(sheet.getMemory(), sheet.getMemory() + sheet.getLength());
}

std::vector<int> readGreyFile(const std::string& name) {
    return readGrey(test::readFile(fixturePath(name)));
}

/// Reading must fail with an Exception and leave the stream where it was.
Exception readFailure(const std::string& file, bool isSheet) {
    // The file starts at offset 6, so a reader that goes back to the start of the stream instead
    // of to its own starting point is caught.
    std::istringstream stream("prefix" + file);
    stream.seekg(6);
    try {
        if (isSheet) {
            ByteSheet sheet;
            PngReader().readSheet(stream, sheet);
        } else {
            ImageRgba rgba;
            ImageConverter converter;
            PngReader().readRgba(stream, rgba, converter);
        }
    } catch (const Exception& exception) {
        // Running into the end of a stream sets its error flags, and tellg gives -1 while the
        // stream is failed. The reader therefore has to clear the flags as well as seek back.
        EXPECT_TRUE(stream.good());
        EXPECT_EQ(stream.tellg(), 6);
        return exception;
    }
    ADD_FAILURE() << "no exception";
    return Exception();
}

/// A zlib stream of stored (uncompressed) blocks, so a test can make image data of any
/// length without a compressor.
std::string storedZlib(const std::string& data) {
    // The two-byte zlib header: deflate with a 32 KB window. Read as one number, 0x7801 is a
    // multiple of 31, as the format demands.
    std::string stream = "\x78\x01";
    std::size_t offset = 0;
    // The body runs at least once, so empty data still yields the one final block a valid stream
    // needs.
    do {
        // A stored block keeps its length in 16 bits, so longer data is split: 70000 bytes become
        // blocks of 65535 and 4465.
        const std::size_t length = std::min<std::size_t>(data.size() - offset, 65535);
        const bool isLast = offset + length == data.size();
        // Bit 0 marks the last block and the zero bits above it mean "stored". The block's data is
        // byte-aligned, so a whole byte can be written.
        stream += static_cast<char>(isLast ? 1 : 0);
        // The length goes in low byte first, followed by its bitwise complement, which a decoder
        // compares with it.
        stream += static_cast<char>(length & 0xFF);
        stream += static_cast<char>(length >> 8);
        stream += static_cast<char>(~length & 0xFF);
        stream += static_cast<char>((~length >> 8) & 0xFF);
        stream += data.substr(offset, length);
        offset += length;
    } while (offset < data.size());
    // The Adler-32 checksum over the uncompressed bytes: a sums the bytes starting from 1, and b
    // sums the values of a. Two zero bytes give a = 1 and b = 2, stored as 0x00020001.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char byte : data) {
        // Where char is signed, 0xF0 would count as -16 without the cast and spoil the sum.
        a = (a + static_cast<unsigned char>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return stream + test::bigEndian(b << 16 | a);
}

// The 13 data bytes are width, height, bit depth, colour type and three zeros for compression,
// filter and interlace, so these images are never interlaced. Values are not checked, which lets
// the tests ask for a zero width or a bit depth of 7.
std::string ihdr(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType) {
    return makeChunk("IHDR", test::bigEndian(width) + test::bigEndian(height) +
                                 static_cast<char>(bitDepth) + static_cast<char>(colorType) +
                                 std::string(3, '\0'));
}

/// An 8-bit grey file whose image data holds the given rows (filter byte included).
std::string greyFile(std::uint32_t width, std::uint32_t height, const std::string& rows) {
    // The colour type 0 is grey. The rows are taken as they are, even if their number or length
    // does not match the size in the header.
    return test::pngSignature + ihdr(width, height, 8, 0) + makeChunk("IDAT", storedZlib(rows)) +
           makeChunk("IEND", "");
}

ImageCieXyz gradient(int width, int height) {
    ImageCieXyz image;
    image.setSize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Greys and gentle tints, inside the sRGB gamut, so that they survive a round trip.
            const float level = 5.0f + 2.0f * static_cast<float>(x) + 3.0f * static_cast<float>(y);
            // The factors 0.951 and 1.089 are close to the X and Z of the D65 white at Y = 1, so
            // pixel (0, 0) is nearly neutral. X then gains 3 percent per column and Z 3 percent
            // per row.
            image.get(x, y) = CieXyz(0.951f * level * (1.0f + 0.03f * static_cast<float>(x)), level,
                                     1.089f * level * (1.0f + 0.03f * static_cast<float>(y)));
            image.getAlpha(x, y) = static_cast<signed char>(255);
        }
    }
    return image;
}

// As used below, index 0 is the sRGB form, 1 the display PNG and 2 the shared-exponent form.
std::string writeFormat(const ImageCieXyz& image, const ImageConverter& converter, int index) {
    std::ostringstream stream;
    writeByIndex(image, converter, index, stream);
    return stream.str();
}

TEST(PngReader, SixteenBitGreyWithAlpha) {
    // Alpha stays separate from colour here: the last pixel keeps its white although it is fully
    // transparent. 16-bit samples shrink to 8 bits, 0x1234 to 0x12.
    EXPECT_EQ(readRgbaPixels("grey16-alpha.png"),
              (std::vector<Pixel>{
                  {0x12, 0x12, 0x12, 0xFF}, {0x80, 0x80, 0x80, 0x80}, {0xFF, 0xFF, 0xFF, 0}}));
    // Composited over black: 0x1234 × 1, 0x8000 × 0.5, anything × 0; one level for rounding.
    const std::vector<int> grey = readGreyFile("grey16-alpha.png");
    ASSERT_EQ(grey.size(), 3u);
    EXPECT_NEAR(grey[0], 0x12, 1);
    EXPECT_NEAR(grey[1], 0x40, 1);
    EXPECT_EQ(grey[2], 0);
}

TEST(PngReader, LowBitDepthGreyIsExpanded) {
    struct Case {
        const char* name;
        std::vector<int> values;
    };

    // Samples are scaled so that the highest code becomes 255: by 255 for 1 bit, by 85 for 2 bits
    // (3 × 85) and by 17 for 4 bits (15 × 17).
    const Case cases[] = {
        {"grey1.png", {0, 255, 0, 255, 255, 0, 255, 0}},
        {"grey2.png", {0, 85, 170, 255}},
        {"grey4.png", {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}}};
    for (const Case& c : cases) {
        std::vector<Pixel> expected;
        for (const int value : c.values) {
            expected.push_back({value, value, value, 255});
        }
        EXPECT_EQ(readRgbaPixels(c.name), expected) << c.name;
        EXPECT_EQ(readGreyFile(c.name), c.values) << c.name;
    }
}

// The length 6 is passed with the row bytes because they start with a zero, where a plain C string
// would already end.
TEST(PngReader, EightBitGreyIsCopied) {
    // Two rows of two pixels, each row after its filter byte 0.
    const std::string file = greyFile(2, 2, std::string("\0\x10\x20\0\xF0\xFF", 6));
    std::istringstream stream(file);
    ImageRgba rgba;
    ImageConverter converter;
    ASSERT_TRUE(PngReader().readRgba(stream, rgba, converter));
    EXPECT_EQ(pixelsOf(rgba), (std::vector<Pixel>{{0x10, 0x10, 0x10, 255},
                                                  {0x20, 0x20, 0x20, 255},
                                                  {0xF0, 0xF0, 0xF0, 255},
                                                  {0xFF, 0xFF, 0xFF, 255}}));
    EXPECT_EQ(readGrey(file), (std::vector<int>{0x10, 0x20, 0xF0, 0xFF}));
}

TEST(PngReader, PaletteTransparencyBecomesAlpha) {
    EXPECT_EQ(readRgbaPixels("palette-trns.png"),
              (std::vector<Pixel>{
                  {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 0, 0}, {255, 255, 255, 255}}));
    // As grey, over the file's white bKGD, with the weights 0.2126, 0.7152, 0.0722: red 54;
    // green half over white (127, 255, 127) 219; one level for rounding.
    const std::vector<int> grey = readGreyFile("palette-trns.png");
    ASSERT_EQ(grey.size(), 4u);
    EXPECT_NEAR(grey[0], 54, 1);
    EXPECT_NEAR(grey[1], 219, 1);
    // The third pixel is fully transparent, so the grey sheet shows the white background, while
    // the colour read above returns its stored black with alpha 0.
    EXPECT_EQ(grey[2], 255);
    EXPECT_EQ(grey[3], 255);
}

TEST(PngReader, RgbWithoutAlphaGetsOpaqueAlpha) {
    EXPECT_EQ(readRgbaPixels("rgb.png"),
              (std::vector<Pixel>{{255, 0, 0, 255}, {0, 128, 255, 255}, {10, 20, 30, 255}}));
    const std::vector<int> grey = readGreyFile("rgb.png");
    ASSERT_EQ(grey.size(), 3u);
    EXPECT_NEAR(grey[0], 54, 1);
    EXPECT_NEAR(grey[1], 110, 1);  // 0.7152 × 128 + 0.0722 × 255
    EXPECT_NEAR(grey[2], 19, 1);   // 2.1 + 14.3 + 2.2
}

TEST(PngReader, InterlacedRowsComeOutInPlace) {
    ImageConverter converter;
    const ImageRgba rgba = readRgbaFile("interlaced.png", converter);
    // A width of 9 and a height of 7 are not multiples of the 8 × 8 interlace pattern, so partly
    // filled passes are covered too.
    ASSERT_EQ(rgba.getWidth(), 9);
    ASSERT_EQ(rgba.getHeight(), 7);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            // The largest values are 28 × 8 = 224, 36 × 6 = 216 and 10 × 14 = 140, so nothing
            // wraps at 256. Red tells the column and green the row, so any misplaced pixel is
            // found.
            EXPECT_EQ(rgba.unpack(ImageRgba::toWord(rgba.get(x, y))),
                      (Pixel{28 * x, 36 * y, 10 * (x + y), 255}))
                << x << ", " << y;
        }
    }
}

TEST(PngReader, ChromaticitiesAndGammaSetUpTheConverter) {
    ImageConverter converter;
    // The pixels are ignored; the test looks only at what the read did to the converter.
    readRgbaFile("chrm-gama.png", converter);
    // gAMA 0.5: gamma 2 in every channel, power laws.
    EXPECT_EQ(converter.getGammaTransform().getGamma(), Vector3f(2.0f, 2.0f, 2.0f));
    EXPECT_FALSE(converter.getGammaTransform().isSrgb());
    // cHRM: the BT.709 primaries and the white (0.3127, 0.329); five decimals in the file.
    ColorTransformXyzToRgbFp expected;
    expected.setPrimaries(ColorTransformXyzToRgbFp::bt709,
                          Vector3f(0.3127f, 0.329f, 1.0f - 0.3127f - 0.329f));
    // Applies both transforms to one colour and allows a small difference, because primaries
    // rounded to five decimals cannot give an identical matrix.
    const Vector3f probe(0.3f, 0.5f, 0.7f);
    const Vector3f actualRgb = converter.getColorTransform().toRgb(probe);
    const Vector3f expectedRgb = expected.toRgb(probe);
    EXPECT_NEAR(actualRgb.getX(), expectedRgb.getX(), 1e-5f);
    EXPECT_NEAR(actualRgb.getY(), expectedRgb.getY(), 1e-5f);
    EXPECT_NEAR(actualRgb.getZ(), expectedRgb.getZ(), 1e-5f);
}

TEST(PngReader, SrgbChunkSetsTheDefaultDisplayWhateverElseTheFileSays) {
    // Made here: this ImageMagick writes sRGB chunks only for known ICC profiles. One file from
    // the sRGB writer, one the gAMA 0.5 / cHRM fixture with an sRGB chunk put in after IHDR.
    const std::string written = writeFormat(gradient(3, 2), ImageConverter(), 0);
    std::vector<PngChunk> chunks = parseChunks(test::readFile(fixturePath("chrm-gama.png")));
    // The checksum covers type and data, so it is computed over both. The zero is added as a
    // single character, since a zero inside a literal would end the string.
    PngChunk srgb{"sRGB", std::string(1, '\0'), test::pngCrc(std::string("sRGB") + '\0')};
    // Chunk 0 is IHDR, so this places sRGB directly after it and ahead of the file's own gAMA and
    // cHRM.
    chunks.insert(chunks.begin() + 1, srgb);
    const std::string tagged = test::joinChunks(chunks);

    ImageConverter expected;
    expected.setDefaultDisplay();
    for (const std::string& file : {written, tagged}) {
        ImageConverter converter;
        // Starts from a gamma and primaries far from the default, so the default display found
        // afterwards must have been set by the read.
        converter.setGamma(Vector3f(1.5f, 1.5f, 1.5f));
        converter.setPrimaries(
            Vector3f(1.0f, 1.0f, 1.0f),
            {Vector3f(0.7f, 0.2f, 0.1f), Vector3f(0.3f, 0.7f, 0.1f), Vector3f(0.0f, 0.1f, 0.8f)});
        std::istringstream stream(file);
        ImageRgba rgba;
        ASSERT_TRUE(PngReader().readRgba(stream, rgba, converter));
        EXPECT_TRUE(converter.getGammaTransform().isSrgb());
        // Compared exactly: the matrix has to be the one setDefaultDisplay gives, not one worked
        // out from the rounded numbers in the file.
        EXPECT_EQ(converter.getColorTransform().getXyzToRgb(),
                  expected.getColorTransform().getXyzToRgb());
    }
}

TEST(PngReader, FileWithoutColourChunksLeavesTheConverterAlone) {
    ImageConverter converter;
    // Three different gammas, so a reader that resets the converter or makes the channels equal
    // would be noticed.
    converter.setGamma(Vector3f(1.5f, 1.6f, 1.7f));
    readRgbaFile("rgb.png", converter);
    EXPECT_EQ(converter.getGammaTransform().getGamma(), Vector3f(1.5f, 1.6f, 1.7f));
}

TEST(PngReader, OtherFormatsReturnFalseAndConsumeNothing) {
    const std::string jpeg = test::readFile(fixturePath("not-png.jpg"));
    // Makes sure that the fixture really starts with the JPEG marker, without which the refusals
    // below would prove little.
    ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    std::istringstream stream("abc" + jpeg);
    stream.seekg(3);
    ImageRgba rgba;
    ImageConverter converter;
    converter.setGamma(Vector3f(1.5f, 1.5f, 1.5f));
    ByteSheet sheet;
    ImageCieXyz xyz;
    const PngReader reader;
    // All five calls use the same stream, so each has to leave it untouched for the next, and one
    // position check at the end covers them all.
    EXPECT_FALSE(reader.readRgba(stream, rgba, converter));
    EXPECT_FALSE(reader.readSheet(stream, sheet));
    EXPECT_FALSE(reader.readImage(stream, xyz, 30.0f));
    EXPECT_FALSE(readRgbaAny(stream, rgba, converter));
    EXPECT_FALSE(readSheetAny(stream, sheet));
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(stream.tellg(), 3);
    EXPECT_EQ(rgba.getLength(), 0);
    EXPECT_EQ(converter.getGammaTransform().getGamma(), Vector3f(1.5f, 1.5f, 1.5f));
}

TEST(PngReader, ReadsFromTheStreamsPosition) {
    const std::string file = test::readFile(fixturePath("rgb.png"));
    std::istringstream stream("xyz" + file + "tail");
    stream.seekg(3);
    ImageRgba rgba;
    ImageConverter converter;
    EXPECT_TRUE(readRgbaAny(stream, rgba, converter));
    EXPECT_EQ(rgba.getLength(), 3);
    // The position ends right behind the file, with "tail" unread, so data that follows a PNG in
    // the same stream is not swallowed.
    EXPECT_EQ(stream.tellg(), static_cast<std::streamoff>(3 + file.size()));
    std::istringstream again(file);
    ByteSheet sheet;
    EXPECT_TRUE(readSheetAny(again, sheet));
    EXPECT_EQ(sheet.getWidth(), 3);
}

TEST(PngReader, NothingToReadIntoIsAnError) {
    std::istringstream stream(test::readFile(fixturePath("rgb.png")));
    Vector3f gamma;
    Chromaticities primaries;
    CieXyz white;
    int flags = 0;
    try {
        // The file is valid and both pointers are null, so the missing target is the only possible
        // cause of the exception.
        PngReader().readPng(stream, nullptr, gamma, primaries, white, flags, nullptr);
        FAIL();
    } catch (const Exception& exception) {
        EXPECT_STREQ(exception.getMessage(), "no image sheet to read into");
        EXPECT_STREQ(exception.getClassName(), "PngReader");
        EXPECT_STREQ(exception.getMethodName(), "readPng");
    }
}

TEST(PngReader, TruncatedFilesEndInStreamReadFailure) {
    const std::string file = test::readFile(fixturePath("interlaced.png"));
    // Inside the signature, inside IHDR, after IHDR, inside IDAT, just before IEND.
    const std::size_t lengths[] = {5, 20, 33, 60, file.size() - 12};
    // The signature is 8 bytes and the IHDR chunk 25, so 33 bytes end exactly between two chunks.
    // An IEND chunk is 12 bytes, so the last case lacks nothing but the end marker, and that too
    // must be an error.
    for (const std::size_t length : lengths) {
        for (const bool isSheet : {false, true}) {
            const Exception exception = readFailure(file.substr(0, length), isSheet);
            EXPECT_STREQ(exception.getMessage(), "stream read failure") << length;
            EXPECT_STREQ(exception.getClassName(), "PngReader");
            // Only the 5-byte case fails within the signature, which is reported by readPng; the
            // other lengths fail in readPngData, where the rest of the file is fetched.
            EXPECT_STREQ(exception.getMethodName(), length < 8 ? "readPng" : "readPngData")
                << length;
        }
    }
}

TEST(PngReader, BadChecksumsAreErrors) {
    const std::vector<PngChunk> original = parseChunks(test::readFile(fixturePath("rgb.png")));
    // Stops before the last chunk, so the checksum of IEND is not tested.
    for (std::size_t index = 0; index + 1 < original.size(); ++index) {
        std::vector<PngChunk> chunks = original;
        // Flips one bit of the stored checksum and leaves the data intact, so nothing but the
        // checksum can be the reason for the refusal.
        chunks[index].crc ^= 0x00010000u;
        const Exception exception = readFailure(test::joinChunks(chunks), false);
        EXPECT_NE(std::string(exception.getMessage()).find("CRC error"), std::string::npos)
            << exception.getMessage();
        EXPECT_STREQ(exception.getClassName(), "PngReader");
        EXPECT_STREQ(exception.getMethodName(), "readPng");
    }
}

TEST(PngReader, HostileFilesEndInExceptions) {
    struct Case {
        const char* name;
        std::string file;
    };

    // One row of a 16-pixel grey image: the filter byte and 16 samples, 17 bytes.
    const std::string row = std::string(1, '\0') + std::string(16, '\x55');
    // Sizes are tried one side at a time and as a product: 60000 × 60000 is 3.6 billion pixels,
    // more than a signed 32-bit int can hold. The text chunk announces 2147483632 bytes but brings
    // three, so the announced length must not be relied on.
    const Case cases[] = {
        {"width beyond the limit", greyFile(70000, 1, row)},
        {"height beyond the limit", greyFile(16, 0x7FFFFFFF, row)},
        {"too many pixels in all", greyFile(60000, 60000, row)},
        {"zero width", greyFile(0, 1, row)},
        {"short image data", greyFile(16, 16, row + row)},
        {"no image data", test::pngSignature + ihdr(16, 16, 8, 0) + makeChunk("IEND", "")},
        {"corrupt image data", test::pngSignature + ihdr(4, 4, 8, 0) +
                                   makeChunk("IDAT", "\x78\x01garbage") + makeChunk("IEND", "")},
        {"huge text chunk",
         test::pngSignature + ihdr(1, 1, 8, 0) + test::bigEndian(0x7FFFFFF0u) + "tEXt" + "key"},
        {"palette image without palette", test::pngSignature + ihdr(1, 1, 8, 3) +
                                              makeChunk("IDAT", storedZlib(std::string(2, '\0'))) +
                                              makeChunk("IEND", "")},
        {"bad bit depth", test::pngSignature + ihdr(1, 1, 7, 0) +
                              makeChunk("IDAT", storedZlib(std::string(2, '\0'))) +
                              makeChunk("IEND", "")},
    };
    for (const Case& c : cases) {
        for (const bool isSheet : {false, true}) {
            const Exception exception = readFailure(c.file, isSheet);
            // The wording is left open, as the causes differ. What counts is that there is a
            // message and that the exception names PngReader, whichever way the file is broken.
            EXPECT_STRNE(exception.getMessage(), "") << c.name;
            EXPECT_STREQ(exception.getClassName(), "PngReader") << c.name;
        }
    }
}

TEST(PngReader, ThrowingStreamGivesTheSameException) {
    const std::string file = test::readFile(fixturePath("rgb.png"));
    // 40 bytes reach past the signature and IHDR, 33 bytes, and end 7 bytes into the next chunk's
    // 8-byte head.
    std::istringstream stream(file.substr(0, 40));
    // With this mask the stream itself throws a standard library exception when it runs dry, so
    // the reader has to turn that into its own Exception with the usual message.
    stream.exceptions(std::ios::badbit | std::ios::failbit | std::ios::eofbit);
    ImageRgba rgba;
    ImageConverter converter;
    try {
        PngReader().readRgba(stream, rgba, converter);
        FAIL();
    } catch (const Exception& exception) {
        EXPECT_STREQ(exception.getMessage(), "stream read failure");
        EXPECT_STREQ(exception.getMethodName(), "readPngData");
    }
    // The mask belongs to the caller and must be the same after the failure as before.
    EXPECT_EQ(stream.exceptions(), std::ios::badbit | std::ios::failbit | std::ios::eofbit);
}

TEST(PngReader, WrittenFilesReadBack) {
    const ImageCieXyz image = gradient(6, 4);
    ImageConverter converter;
    converter.setAdaptationLuminance(20.0f);

    // "png" through a linear converter: the reader gives the converted pixels exactly.
    ImageRgba expected;
    expected.setSize(6, 4, 1);
    // Uses the same converter as the writer, so the expected pixels are already rounded to 8 bits
    // and can be compared exactly.
    converter.convertXYZtoRGB(image, false, expected);
    std::istringstream display(writeFormat(image, converter, 1));
    ImageRgba rgba;
    ImageConverter readConverter;
    ASSERT_TRUE(PngReader().readRgba(display, rgba, readConverter));
    EXPECT_EQ(pixelsOf(rgba), pixelsOf(expected));

    // "rpng": the shared-exponent words come back and unpack to the colours, 8-bit mantissas.
    std::istringstream real(writeFormat(image, converter, 2));
    ASSERT_TRUE(PngReader().readRgba(real, rgba, readConverter));
    for (int index = 0; index < image.getLength(); ++index) {
        // In this form the four channels are no colour and alpha but the bytes of an XyzE, so they
        // are put back together before comparing.
        const auto bytes = rgba.unpack(ImageRgba::toWord(rgba.getMemory()[index]));
        const CieXyz back =
            korvane::graphics::XyzE::fromBytes(
                {static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]),
                 static_cast<std::uint8_t>(bytes[2]), static_cast<std::uint8_t>(bytes[3])})
                .getCieXyz();
        const CieXyz& color = image.getMemory()[index];
        // All three components share the exponent of the largest, whose 8-bit mantissa is at least
        // 128, so one step is at most 1/128 of it: 0.25 for a largest value of 32. Small
        // components have the same absolute error, hence the tolerance is not taken from each one.
        const float tolerance = color.largest() / 128.0f;
        EXPECT_NEAR(back.getX(), color.getX(), tolerance) << index;
        EXPECT_NEAR(back.getY(), color.getY(), tolerance) << index;
        EXPECT_NEAR(back.getZ(), color.getZ(), tolerance) << index;
    }

    // "srgb.png" read as XYZ with the adaptation it was written for: the tone mapping is
    // undone and the image is sized to the file; 8-bit tables, so within 6 percent.
    std::istringstream srgb(writeFormat(image, converter, 0));
    ImageCieXyz xyz;
    // The image starts out empty and takes its size from the file. The 20 must equal the
    // adaptation luminance set on the writing converter, or the brightness would come back scaled.
    ASSERT_TRUE(PngReader().readImage(srgb, xyz, 20.0f));
    ASSERT_EQ(xyz.getWidth(), 6);
    ASSERT_EQ(xyz.getHeight(), 4);
    for (int index = 0; index < image.getLength(); ++index) {
        const CieXyz& color = image.getMemory()[index];
        EXPECT_NEAR(xyz.getMemory()[index].getY(), color.getY(), 0.06f * color.getY()) << index;
        // Alpha is held as signed char, where 255 reads as -1, so it is cast back before
        // comparing.
        EXPECT_EQ(static_cast<unsigned char>(xyz.getAlphaMemory()[index]), 255);
    }
    // Without an adaptation luminance the values stay display-relative, below 1.
    std::istringstream again(writeFormat(image, converter, 0));
    ASSERT_TRUE(PngReader().readImage(again, xyz, 0.0f));
    for (int index = 0; index < xyz.getLength(); ++index) {
        // The original luminances start at 5, so values below 1 show clearly that the tone mapping
        // was not undone.
        EXPECT_LT(xyz.getMemory()[index].largest(), 1.0f);
    }
}

}  // namespace
}  // namespace lumicorder2::imaging
