/*
 * Checks the conversion between XYZ images with a separate alpha plane and packed RGBA words, in
 * both directions. The tests first pin down the conversion of single colours, against a reference
 * formula or by a round trip, and then hold the row and image conversions to those single results.
 * On the way forward the colour is divided by its coverage before tone mapping; on the way back it
 * is weighted by alpha again. Source and target must agree in width and height, or the conversion
 * throws and writes nothing.
 */
#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageRgba.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumicorder2::imaging {
namespace {

using korvane::graphics::CieXyz;
using korvane::graphics::Vector3f;
using korvane::utility::Exception;

// Its Y is 1, so a multiple is a white of that luminance: d65 * 30.0f has Y = 30.
constexpr CieXyz d65{0.951f, 1.0f, 1.089f};

ImageConverter srgbConverter(float adaptation) {
    ImageConverter converter;
    converter.setDefaultDisplay();
    converter.setAdaptationLuminance(adaptation);
    return converter;
}

/// The conversion of one colour written out in double precision: Ward's scale with the
/// exponent 1/2.2, the BT.709/D65 matrix, the sRGB curve.
std::array<int, 3> expectedSrgb(const Vector3f& xyz, float adaptation) {
    // The display side with its maximum of 85 gives a, the adaptation gives b, and m scales a
    // luminance to a fraction of the display maximum. For an adaptation of 30, a is about 4.615, b
    // about 5.117 and m about 0.00909, so luminance 30 becomes about 0.273.
    const double a = std::pow(85.0 / 4.0, 0.4) + 1.219;
    const double b = std::pow(static_cast<double>(adaptation), 0.4) + 1.219;
    const double m = std::pow(a / b, 2.5) / 85.0;
    // The power is applied before the matrix, and 0.273 becomes about 0.554. Components must not
    // be negative: std::pow would give NaN.
    const double c[3] = {std::pow(xyz.getX() * m, 1 / 2.2), std::pow(xyz.getY() * m, 1 / 2.2),
                         std::pow(xyz.getZ() * m, 1 / 2.2)};
    ColorTransformXyzToRgbFp transform;
    transform.setDefault();
    const Vector3f rgb = transform.toRgb(
        Vector3f(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])));
    std::array<int, 3> result{};
    for (int channel = 0; channel < 3; ++channel) {
        // Colours outside the gamut leave the matrix below 0 or above 1; the clamp keeps the
        // result within 0 to 255.
        double x = std::min(std::max(static_cast<double>(rgb[channel]), 0.0), 1.0);
        x = x > 0.00304 ? 1.055 * std::pow(x, 1 / 2.4) - 0.055 : 12.92 * x;
        result[static_cast<std::size_t>(channel)] = static_cast<int>(std::lround(255 * x));
    }
    return result;
}

// The lists run in parallel, so alphas needs at least as many entries as colors. Colours are
// stored as given; the caller applies the coverage.
ImageCieXyz oneRow(const std::vector<CieXyz>& colors, const std::vector<int>& alphas) {
    ImageCieXyz image;
    image.setSize(static_cast<int>(colors.size()), 1);
    for (std::size_t x = 0; x < colors.size(); ++x) {
        image.getMemory()[x] = colors[x];
        image.getAlphaMemory()[x] = static_cast<signed char>(alphas[x]);
    }
    return image;
}

// FAIL returns from the enclosing function, so this helper has to return void. The row and reverse
// conversions are expected to report the method name convertXYZtoRGB too.
void expectNotSameSize(const std::function<void()>& conversion) {
    try {
        conversion();
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_STREQ(exception.getMessage(), "images not the same size");
        EXPECT_STREQ(exception.getClassName(), "lumicorder2::imaging::ImageConverter");
        EXPECT_STREQ(exception.getMethodName(), "convertXYZtoRGB");
    }
}

// The sizes are 3 x 2 and 2 x 3. Both hold 6 pixels, so a comparison of lengths alone would accept
// them; width and height must each be compared.
TEST(ImageConverter, SizeMismatchConvertsNothing) {
    ImageCieXyz xyzImage;
    xyzImage.setSize(3, 2);
    std::vector<int> buffer(6, 0x12345678);
    ImageRgba rgbaImage;
    rgbaImage.set(buffer.data(), 2, 0, 3);
    const ImageConverter converter = srgbConverter(30.0f);
    expectNotSameSize([&] { converter.convertXYZtoRGB(xyzImage, false, rgbaImage); });
    expectNotSameSize([&] { converter.convertRowXYZtoRGB(xyzImage, 0, rgbaImage, false); });
    expectNotSameSize([&] { converter.convertRGBtoXYZ(rgbaImage, false, xyzImage, true); });
    EXPECT_EQ(buffer, std::vector<int>(6, 0x12345678));
    EXPECT_EQ(xyzImage.getMemory()[0], CieXyz());
}

TEST(ImageConverter, ConvertsForTheSrgbDisplay) {
    const ImageConverter converter = srgbConverter(30.0f);
    const CieXyz colors[] = {d65 * 30.0f, d65 * 3.0f, CieXyz(20.0f, 10.0f, 2.0f),
                             CieXyz(5.0f, 12.0f, 30.0f)};
    for (const CieXyz& color : colors) {
        std::array<int, 3> rgb{};
        converter.xyzToRgb(color, rgb);
        const auto expected = expectedSrgb(color, 30.0f);
        // Tables of 2048 entries against the exact curve: one level.
        for (std::size_t channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(rgb[channel], expected[channel], 1) << color.getY() << " " << channel;
        }
    }
}

// The array starts at 1, so the call itself has to write the zeros.
TEST(ImageConverter, ZeroLuminanceIsBlackWhateverXAndZ) {
    const ImageConverter converter = srgbConverter(30.0f);
    std::array<int, 3> rgb{1, 1, 1};
    converter.xyzToRgb(CieXyz(40.0f, 0.0f, 70.0f), rgb);
    EXPECT_EQ(rgb, (std::array<int, 3>{0, 0, 0}));
}

// The XYZ pixels hold colour times coverage. Dividing pixel 1 by 128 / 255 gives the colour of
// pixel 0 again, so their words differ in alpha alone. Pixels 3 and 4 are both black, and only
// their alpha tells them apart.
TEST(ImageConverter, CoverageIsUndoneAndBecomesAlpha) {
    const ImageConverter converter = srgbConverter(30.0f);
    const CieXyz color(20.0f, 25.0f, 30.0f);
    const ImageCieXyz xyzImage =
        oneRow({color, color * (128.0f / 255.0f), color * 0.3f, CieXyz(), CieXyz()},
               {255, 128, 0, 255, 0});
    ImageRgba rgbaImage;
    rgbaImage.setSize(5, 1, 1);
    converter.convertXYZtoRGB(xyzImage, false, rgbaImage);

    std::array<int, 3> rgb{};
    converter.xyzToRgb(color, rgb);
    const int* words = rgbaImage.getMemory();
    EXPECT_EQ(ImageRgba::toWord(words[0]), rgbaImage.pack(rgb[0], rgb[1], rgb[2], 255));
    EXPECT_EQ(ImageRgba::toWord(words[1]), rgbaImage.pack(rgb[0], rgb[1], rgb[2], 128));
    // No coverage: black and transparent, whatever the colour.
    EXPECT_EQ(ImageRgba::toWord(words[2]), 0u);
    EXPECT_EQ(ImageRgba::toWord(words[3]), rgbaImage.pack(0, 0, 0, 255));
    EXPECT_EQ(ImageRgba::toWord(words[4]), 0u);

    converter.convertXYZtoRGB(xyzImage, true, rgbaImage);
    EXPECT_EQ(ImageRgba::toWord(words[1]),
              rgbaImage.premultiply(rgbaImage.pack(rgb[0], rgb[1], rgb[2], 128)));
}

TEST(ImageConverter, RunsOfEqualPixelsGiveEqualWords) {
    const ImageConverter converter = srgbConverter(10.0f);
    const CieXyz a(5.0f, 6.0f, 7.0f);
    const CieXyz b(50.0f, 6.0f, 0.5f);
    // The first pixel equals the cache's starting input; a returns after b; alpha alone changes.
    const ImageCieXyz xyzImage = oneRow({CieXyz(), a, a, b, a, a}, {255, 255, 255, 255, 255, 60});
    ImageRgba rgbaImage;
    rgbaImage.setSize(6, 1, 0);
    converter.convertRowXYZtoRGB(xyzImage, 0, rgbaImage, false);
    for (int x = 0; x < 6; ++x) {
        std::array<int, 3> rgb{};
        const int alpha = static_cast<unsigned char>(xyzImage.getAlphaMemory()[x]);
        CieXyz color = xyzImage.getMemory()[x];
        // The expected word is worked out afresh for each pixel, so a stale cached result shows.
        // For pixel 5, alpha 60 makes the colour 255 / 60 = 4.25 times as bright as in pixel 4.
        color /= static_cast<float>(alpha) * ImageConverter::alphaScale;
        converter.xyzToRgb(color, rgb);
        EXPECT_EQ(ImageRgba::toWord(rgbaImage.getMemory()[x]),
                  rgbaImage.pack(rgb[0], rgb[1], rgb[2], alpha))
            << x;
    }
    EXPECT_NE(rgbaImage.getMemory()[4], rgbaImage.getMemory()[5]);
}

TEST(ImageConverter, ReverseUndoesTheToneMapping) {
    const ImageConverter converter = srgbConverter(30.0f);
    // Colours inside the display's gamut, which alone come back.
    const CieXyz colors[] = {d65 * 30.0f, CieXyz(20.0f, 25.0f, 30.0f), CieXyz(25.0f, 22.0f, 15.0f)};
    for (const CieXyz& color : colors) {
        std::array<int, 3> rgb{};
        converter.xyzToRgb(color, rgb);
        CieXyz back;
        converter.rgbaToXyz({rgb[0], rgb[1], rgb[2], 255}, false, back, true);
        // 8-bit encoding and 8-bit decoding tables: within a few percent.
        EXPECT_NEAR(back.getX(), color.getX(), 0.06f * color.getX());
        EXPECT_NEAR(back.getY(), color.getY(), 0.06f * color.getY());
        EXPECT_NEAR(back.getZ(), color.getZ(), 0.06f * color.getZ());
    }
}

TEST(ImageConverter, ReverseWeightsByAlphaAndHandlesPremultiplied) {
    ImageConverter converter;
    CieXyz xyz(1.0f, 1.0f, 1.0f);
    converter.rgbaToXyz({0, 0, 0, 255}, false, xyz, true);
    EXPECT_EQ(xyz, CieXyz());

    // Default converter: gamma 1, white (1, 1, 1), so white RGB is XYZ (1, 1, 1) before the
    // clamp to [0, 1); 1e-6 allows for the single-precision matrix.
    converter.rgbaToXyz({255, 255, 255, 255}, false, xyz, false);
    EXPECT_NEAR(xyz.getY(), 1.0f, 1e-6f);
    EXPECT_LT(xyz.getY(), 1.0f);
    CieXyz half;
    converter.rgbaToXyz({255, 255, 255, 51}, false, half, false);
    EXPECT_NEAR(half.getY(), 0.2f, 1e-6f);
    CieXyz premultiplied;
    // A premultiplied 51 at alpha 51 stands for a straight 255, so this is the same white at
    // coverage 51 / 255 = 0.2 as above.
    converter.rgbaToXyz({51, 51, 51, 51}, true, premultiplied, false);
    EXPECT_NEAR(premultiplied.getY(), 0.2f, 1e-6f);
    CieXyz transparent(1.0f, 1.0f, 1.0f);
    // Alpha 0 leaves nothing to divide by; the result has to be zero, not infinity or NaN.
    converter.rgbaToXyz({51, 51, 51, 0}, true, transparent, false);
    EXPECT_EQ(transparent, CieXyz());
}

// Words 0 and 1 form a run. Word 2 differs from them in alpha alone, so reuse must compare the
// whole word. Word 3 is black, yet its alpha of 7 must arrive.
TEST(ImageConverter, ReverseImageCarriesAlphaAndReusesRuns) {
    ImageConverter converter = srgbConverter(30.0f);
    ImageRgba rgbaImage;
    rgbaImage.setSize(2, 2, 1);
    int* words = rgbaImage.getMemory();
    words[0] = ImageRgba::toElement(rgbaImage.pack(10, 200, 30, 255));
    words[1] = words[0];
    words[2] = ImageRgba::toElement(rgbaImage.pack(10, 200, 30, 100));
    words[3] = ImageRgba::toElement(rgbaImage.pack(0, 0, 0, 7));
    ImageCieXyz xyzImage;
    xyzImage.setSize(2, 2);
    converter.convertRGBtoXYZ(rgbaImage, false, xyzImage, true);
    CieXyz expected;
    converter.rgbaToXyz({10, 200, 30, 255}, false, expected, true);
    EXPECT_EQ(xyzImage.getMemory()[0], expected);
    EXPECT_EQ(xyzImage.getMemory()[1], expected);
    converter.rgbaToXyz({10, 200, 30, 100}, false, expected, true);
    EXPECT_EQ(xyzImage.getMemory()[2], expected);
    EXPECT_EQ(xyzImage.getMemory()[3], CieXyz());
    const signed char* alphas = xyzImage.getAlphaMemory();
    EXPECT_EQ(static_cast<unsigned char>(alphas[0]), 255);
    EXPECT_EQ(static_cast<unsigned char>(alphas[1]), 255);
    EXPECT_EQ(static_cast<unsigned char>(alphas[2]), 100);
    EXPECT_EQ(static_cast<unsigned char>(alphas[3]), 7);
}

TEST(ImageConverter, SetDisplayTakesTheWhiteLuminanceAsDisplayMaximum) {
    ImageConverter converter;
    const Chromaticities primaries = ColorTransformXyzToRgbFp::bt709;
    // The white is passed unnormalised, and its Y of 120 becomes the tone mapper's maximum.
    converter.setDisplay(d65 * 2.5f, d65 * 120.0f, primaries);
    EXPECT_FLOAT_EQ(converter.getToneMapper().getDisplayMaximum(), 120.0f);
    ColorTransformXyzToRgbFp expected;
    expected.setPrimaries(primaries, d65 * 120.0f);
    EXPECT_EQ(converter.getColorTransform().getXyzToRgb(), expected.getXyzToRgb());
    converter.setGamma(Vector3f(2.222f, 2.222f, 2.222f));
    EXPECT_EQ(converter.getGammaTransform().getGamma(), Vector3f(2.222f, 2.222f, 2.222f));
    // The value -1 is replaced by a small positive one; a negative base under the exponent 0.4
    // would give NaN.
    converter.setAdaptationLuminance(-1.0f);
    EXPECT_EQ(converter.getAdaptationLuminance(), 0.0001f);
}

}  // namespace
}  // namespace lumicorder2::imaging
