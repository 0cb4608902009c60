/*
 * Checks how an RGBA image packs four channels into one 32-bit word, how it premultiplies such
 * words, and who owns the pixels. The layout chosen with the size decides which byte holds which
 * channel, and packing, unpacking and premultiplying have to agree on it. Storage comes in two
 * kinds: setSize gives the image its own pixels, which copies duplicate, while set makes it a view
 * of the caller's buffer, which copies share. Sizes out of range throw and leave the image as it
 * was.
 */
#include "imaging/ImageRgba.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lumicorder2::imaging {
namespace {

using korvane::utility::Exception;

ImageRgba imageInLayout(int layout) {
    ImageRgba image;
    image.setSize(1, 1, layout);
    return image;
}

TEST(ImageRgba, LayoutsPlaceTheChannels) {
    struct Case {
        int layout;
        std::uint32_t word;
        std::array<std::uint8_t, 4> littleEndianBytes;
    };

    // R = 0x11, G = 0x22, B = 0x33, A = 0x44.
    constexpr Case cases[] = {{0, 0x44112233u, {0x33, 0x22, 0x11, 0x44}},
                              {1, 0x44332211u, {0x11, 0x22, 0x33, 0x44}},
                              {2, 0x11223344u, {0x44, 0x33, 0x22, 0x11}},
                              {3, 0x33221144u, {0x44, 0x11, 0x22, 0x33}}};
    for (const Case& c : cases) {
        ImageRgba image = imageInLayout(c.layout);
        EXPECT_EQ(image.getLayout(), c.layout);
        const std::uint32_t word = image.pack(0x11, 0x22, 0x33, 0x44);
        EXPECT_EQ(word, c.word) << c.layout;
        EXPECT_EQ(image.unpack(word), (std::array<int, 4>{0x11, 0x22, 0x33, 0x44}));
        // Shifts take the bytes out lowest first, so the comparison gives the same result on a
        // big-endian machine.
        const std::array<std::uint8_t, 4> bytes = {
            static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
        EXPECT_EQ(bytes, c.littleEndianBytes) << c.layout;
    }
}

// Layout 7 falls back to 0, with alpha in the top byte. There 300 and 1000 clamp to 255 and -4 to
// 0, which gives FF FF 00 FF.
TEST(ImageRgba, PackClampsChannelsAndUnknownLayoutIsZero) {
    ImageRgba image = imageInLayout(7);
    EXPECT_EQ(image.getLayout(), 0);
    EXPECT_EQ(image.pack(300, -4, 255, 1000), 0xFFFF00FFu);
}

TEST(ImageRgba, PremultiplyRoundsColourByAlpha) {
    struct Case {
        int layout;
        std::uint32_t word;
        std::uint32_t expected;
    };

    constexpr Case cases[] = {
        {0, 0xFF102030u, 0xFF102030u},  // opaque: unchanged
        {0, 0x80FF0000u, 0x80800000u},  // half: 255 becomes 128, alpha stays
        {0, 0x00FFFFFFu, 0x00000000u},  // transparent: everything 0
        {0, 0x01FFFFFFu, 0x01010101u},  // 255 × 1 / 255
        {0, 0x7F808080u, 0x7F404040u},  // 128 × 127 / 255 = 63.75
        {2, 0xFF000080u, 0x80000080u},  // layout 2 keeps alpha in the low byte
        {3, 0x10203040u, 0x04080C40u},  // alpha 0x40 in the low byte: 0x20 × 64 / 255 = 8.03
    };
    for (const Case& c : cases) {
        const ImageRgba image = imageInLayout(c.layout);
        EXPECT_EQ(image.premultiply(c.word), c.expected) << std::hex << c.word;
    }
}

TEST(ImageRgba, PremultiplyMatchesRoundedProductForEveryByte) {
    const ImageRgba image = imageInLayout(1);
    // Steps of 3 reach both alpha 0 and alpha 255; steps of 7 take the value from 0 to 252.
    for (int alpha = 0; alpha < 256; alpha += 3) {
        for (int value = 0; value < 256; value += 7) {
            const std::uint32_t word = image.pack(value, 255 - value, value / 2, alpha);
            const auto result = image.unpack(image.premultiply(word));
            if (alpha == 0) {
                EXPECT_EQ(image.premultiply(word), 0u);
                continue;
            }
            // Adding 127 before the integer division rounds to the nearest value. For 126 at alpha
            // 129 the product is 16254, and 16381 / 255 gives 64, where the exact quotient is
            // 63.74.
            const int expected = (value * alpha + 127) / 255;
            // The shift form is a rounded division by 255 and matches it exactly.
            EXPECT_EQ(result[0], expected) << value << " " << alpha;
            EXPECT_EQ(result[3], alpha);
        }
    }
}

TEST(ImageRgba, SetViewsTheCallersBuffer) {
    std::vector<int> buffer(6, 0);
    ImageRgba image;
    image.setSize(4, 4, 0);
    image.set(buffer.data(), 3, 1, 2);
    EXPECT_FALSE(image.isOwnStorage());
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getLength(), 6);
    EXPECT_EQ(image.getMemory(), buffer.data());
    EXPECT_EQ(image.getRow(1), buffer.data() + 3);
    // Row numbers wrap around the height of 2: -1 is the last row and 2 is the first again.
    EXPECT_EQ(image.getRow(-1), buffer.data() + 3);
    EXPECT_EQ(image.getRow(2), buffer.data());
    // With a width of 3, column 2 of row 1 is element 1 * 3 + 2 = 5 of the caller's buffer.
    image.get(2, 1) = 42;
    EXPECT_EQ(buffer[5], 42);
    image.zeroElements();
    EXPECT_EQ(buffer[5], 0);

    // A copy views the same buffer.
    ImageRgba copy(image);
    EXPECT_EQ(copy.getMemory(), buffer.data());
}

TEST(ImageRgba, SetRejectsSizesOutOfRange) {
    struct Case {
        int width;
        int height;
    };

    // The last two products do not fit in 32 bits: 65536 * 65536 wraps to 0 and 2147483647 * 2 to
    // -2 as a signed value. The range check therefore has to hold for the true product, not the
    // wrapped one.
    constexpr Case cases[] = {{-1, 1}, {1, -1}, {65536, 65536}, {2147483647, 2}};
    int word = 0;
    for (const Case& c : cases) {
        ImageRgba image;
        image.setSize(2, 2, 0);
        try {
            image.set(&word, c.width, 0, c.height);
            FAIL() << c.width << " x " << c.height;
        } catch (const Exception& exception) {
            EXPECT_STREQ(exception.getMessage(),
                         "width and/or height are not within allowable range");
            EXPECT_STREQ(exception.getClassName(), "lumicorder2::imaging::ImageRgba");
            EXPECT_STREQ(exception.getMethodName(), "set");
        }
        // Nothing changed.
        EXPECT_EQ(image.getWidth(), 2);
        EXPECT_TRUE(image.isOwnStorage());
    }
    ImageRgba image;
    // A huge width is accepted with height 0, since the image then has no pixels.
    EXPECT_NO_THROW(image.set(&word, 2147483647, 0, 0));
    EXPECT_NO_THROW(image.set(&word, 1, 0, 1));
}

TEST(ImageRgba, OwnStorageIsCopiedWithTheImage) {
    ImageRgba image;
    image.setSize(2, 3, 2);
    EXPECT_TRUE(image.isOwnStorage());
    EXPECT_EQ(image.getLength(), 6);
    image.get(1, 2) = 7;

    // A copy of an owning image gets its own pixels, so the 8 written to it below must not reach
    // the original.
    ImageRgba copy(image);
    EXPECT_NE(copy.getMemory(), image.getMemory());
    EXPECT_EQ(copy.get(1, 2), 7);
    EXPECT_EQ(copy.getLayout(), 2);
    copy.get(1, 2) = 8;
    EXPECT_EQ(image.get(1, 2), 7);

    ImageRgba assigned;
    assigned = image;
    EXPECT_EQ(assigned.getMemory()[5], 7);
    EXPECT_NE(assigned.getMemory(), image.getMemory());

    const auto cloned = image.clone();
    EXPECT_EQ(cloned->getWidth(), 2);
    EXPECT_EQ(cloned->getMemory()[5], 7);
}

TEST(ImageRgba, SetSizeOutOfRangeThrowsTheSheetError) {
    ImageRgba image;
    EXPECT_THROW(image.setSize(-1, 2, 0), korvane::utility::Exception);
    EXPECT_THROW(image.setSize(65536, 65536), korvane::utility::Exception);
    // Neither failed call may leave a partial size behind; the image stays empty.
    EXPECT_EQ(image.getLength(), 0);
}

}  // namespace
}  // namespace lumicorder2::imaging
