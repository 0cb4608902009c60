/*
 * Converts pixels in both directions between coverage-weighted XYZ and packed RGBA words by
 * chaining three stages: tone mapper, colour matrix and transfer curve. The forward path divides
 * out the coverage, runs the stages in that order and packs the result; the reverse path unpacks,
 * runs them backwards and multiplies the coverage in again. The setters change only these stages
 * and the conversions only read them, so the converter must be configured for the display before a
 * conversion starts.
 */
#include "imaging/ImageConverter.hpp"

#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageRgba.hpp"
#include "utility/Exception.hpp"

#include <bit>
#include <cstdint>

namespace lumicorder2::imaging {

using korvane::graphics::CieXyz;
using korvane::graphics::Vector3f;
using korvane::utility::Exception;

namespace {

/// 1/255 rounded down (0x3B808080), the scale of 8-bit channel values read from files.
const float channelScale = std::bit_cast<float>(std::uint32_t{0x3B808080});

// The image stores alpha as signed bytes, so full coverage 255 is held as -1. Going through
// unsigned char restores 0..255; a direct cast to int would give negative coverage for alphas from
// 128 up.
int alphaOf(signed char alpha) {
    return static_cast<unsigned char>(alpha);
}

}  // namespace

ImageConverter::~ImageConverter() = default;

void ImageConverter::setDefaultDisplay() {
    colorTransform_.setDefault();
    gammaTransform_.setSrgb();
}

void ImageConverter::setPrimaries(const Vector3f& white, const Chromaticities& chromaticities) {
    colorTransform_.setPrimaries(chromaticities, white);
}

// The tone mapper receives only the Y of the two points, maximum first, while the matrix needs the
// whole white point. The transfer curve is left as it was, so a new gamma has to be set
// separately.
void ImageConverter::setDisplay(const Vector3f& blackPoint, const Vector3f& whitePoint,
                                const Chromaticities& chromaticities) {
    toneMapper_.setDisplay(whitePoint.getY(), blackPoint.getY());
    setPrimaries(whitePoint, chromaticities);
}

void ImageConverter::setGamma(const Vector3f& gamma) {
    gammaTransform_.setGamma(gamma);
}

void ImageConverter::setAdaptationLuminance(float adaptationLuminance) {
    toneMapper_.setAdaptationLuminance(adaptationLuminance);
}

void ImageConverter::convertXYZtoRGB(const ImageCieXyz& xyzImage, bool isPremultiplied,
                                     ImageRgba& rgbaImage) const {
    // Checked here as well as for each row, so that a mismatch throws before any pixel is written
    // and also for an image without rows.
    checkSizes(xyzImage, rgbaImage);
    for (int y = 0; y < xyzImage.getHeight(); ++y) {
        convertRowXYZtoRGB(xyzImage, y, rgbaImage, isPremultiplied);
    }
}

void ImageConverter::convertRowXYZtoRGB(const ImageCieXyz& xyzImage, int row, ImageRgba& rgbaImage,
                                        bool isPremultiplied) const {
    checkSizes(xyzImage, rgbaImage);
    const int width = xyzImage.getWidth();
    // Must come before the row lookups, because asking an RGBA image of height 0 for a row throws.
    if (width == 0 || xyzImage.getHeight() == 0) {
        return;
    }
    const CieXyz* colors = xyzImage.getRow(row);
    const signed char* alphas = xyzImage.getAlphaRow(row);
    int* output = rgbaImage.getRow(row);

    // The last input and its word: large areas of one colour (background) cost one
    // conversion. The start value is what black with full coverage converts to.
    CieXyz cachedColor;
    int cachedAlpha = 255;
    std::uint32_t cachedWord = rgbaImage.pack(0, 0, 0, 255);

    for (int x = 0; x < width; ++x) {
        const CieXyz& color = colors[x];
        const int alpha = alphaOf(alphas[x]);
        // Both values are compared because the same weighted colour means different things at
        // different coverage: a weighted Y of 10 stands for 10 at alpha 255 but for 50 at alpha
        // 51.
        if (color != cachedColor || alpha != cachedAlpha) {
            cachedColor = color;
            cachedAlpha = alpha;
            CieXyz uncovered;
            // Alpha 0 would divide by zero, so the colour keeps its initial value and the pixel is
            // packed with alpha 0.
            if (alpha != 0) {
                // Undoes the coverage weighting of the accumulation.
                uncovered = color;
                uncovered /= static_cast<float>(alpha) * alphaScale;
            }
            std::array<int, 3> rgb;
            xyzToRgb(uncovered, rgb);
            cachedWord = rgbaImage.pack(rgb[0], rgb[1], rgb[2], alpha);
            // The multiplication acts on the encoded 8-bit channels, after the transfer curve,
            // which is why the reverse path divides by the coverage before decoding.
            if (isPremultiplied) {
                cachedWord = rgbaImage.premultiply(cachedWord);
            }
        }
        output[x] = ImageRgba::toElement(cachedWord);
    }
}

void ImageConverter::convertRGBtoXYZ(const ImageRgba& rgbaImage, bool isPremultiplied,
                                     ImageCieXyz& xyzImage, bool isUntonemapped) const {
    checkSizes(xyzImage, rgbaImage);
    const int length = rgbaImage.getLength();
    const int* words = rgbaImage.getMemory();
    CieXyz* colors = xyzImage.getMemory();
    signed char* alphas = xyzImage.getAlphaMemory();
    for (int index = 0; index < length; ++index) {
        // Equal words give equal results, alpha included, so the previous output is copied. The
        // index test keeps the first pixel from reading before the buffer.
        if (index > 0 && words[index] == words[index - 1]) {
            colors[index] = colors[index - 1];
            alphas[index] = alphas[index - 1];
            continue;
        }
        const std::array<int, 4> rgba = rgbaImage.unpack(ImageRgba::toWord(words[index]));
        rgbaToXyz(rgba, isPremultiplied, colors[index], isUntonemapped);
        alphas[index] = static_cast<signed char>(rgba[3]);
    }
}

// Undoes the forward steps in reverse order: coverage division, transfer curve, matrix, tone
// mapping. The coverage is applied last, whether or not the input was premultiplied, since the XYZ
// image holds weighted colours.
void ImageConverter::rgbToXyz(const Vector3f& rgb, int alpha, CieXyz& xyz, bool isUntonemapped,
                              bool isPremultiplied) const {
    if (rgb.isZero()) {
        xyz = CieXyz();
        return;
    }
    const float coverage = static_cast<float>(alpha) * alphaScale;
    Vector3f color;
    if (isPremultiplied) {
        // A premultiplied 0.2 at alpha 102 (coverage 0.4) becomes 0.5. At alpha 0 the division is
        // skipped, and the multiplication by zero coverage at the end removes the colour.
        if (alpha != 0) {
            color = rgb;
            color /= coverage;
        }
    } else {
        color = rgb;
    }
    gammaTransform_.decodeColor(color, color);
    Vector3f linear = colorTransform_.toXyz(color);
    if (isUntonemapped) {
        // Negative matrix results are cut off before the tone mapping is undone; the upper end is
        // not limited here, unlike in the display-relative branch.
        linear.clampMin(Vector3f::zero);
        linear = toneMapper_.unmap(linear);
    } else {
        linear.clamp01();
    }
    xyz = CieXyz(linear * coverage);
}

float ImageConverter::getAdaptationLuminance() const {
    return toneMapper_.getAdaptationLuminance();
}

void ImageConverter::checkSizes(const ImageCieXyz& xyzImage, const ImageRgba& rgbaImage) const {
    if (xyzImage.getWidth() != rgbaImage.getWidth() ||
        xyzImage.getHeight() != rgbaImage.getHeight()) {
        throw Exception("images not the same size", className, "convertXYZtoRGB");
    }
}

// The test on Y alone means that X and Z are ignored for such a colour, and the tone mapper is not
// asked to map zero luminance.
void ImageConverter::xyzToRgb(const CieXyz& xyz, std::array<int, 3>& rgb) const {
    if (xyz.getY() == 0.0f) {
        rgb = {0, 0, 0};
        return;
    }
    // The tone mapper's exponent 1/2.2 and the display's transfer curve are both applied, in
    // that order, with the colour matrix between them.
    const Vector3f mapped = toneMapper_.map(xyz);
    gammaTransform_.encodeColor(colorTransform_.toRgb(mapped), rgb);
}

void ImageConverter::rgbaToXyz(const std::array<int, 4>& rgba, bool isPremultiplied, CieXyz& xyz,
                               bool isUntonemapped) const {
    // With this scale 255 becomes the float just below 1, whereas the slightly larger alphaScale
    // makes alpha 255 a coverage of exactly 1, leaving opaque colours unweighted.
    const Vector3f rgb(static_cast<float>(rgba[0]) * channelScale,
                       static_cast<float>(rgba[1]) * channelScale,
                       static_cast<float>(rgba[2]) * channelScale);
    rgbToXyz(rgb, rgba[3], xyz, isUntonemapped, isPremultiplied);
}

}  // namespace lumicorder2::imaging
