#pragma once

#include "graphics/CieXyz.hpp"
#include "graphics/Vector3f.hpp"
#include "imaging/ColorTransformXyzToRgbFp.hpp"
#include "imaging/GammaTransform.hpp"
#include "imaging/ToneMapperWard94.hpp"

#include <array>

namespace lumicorder2::imaging {

class ImageCieXyz;
class ImageRgba;

/// Converts between the rendered CIE XYZ image (Y in cd/m^2, with coverage) and 8-bit RGBA for
/// a described display: Ward's tone mapping for the adaptation luminance (which also applies
/// the exponent 1/2.2), the display's XYZ to RGB matrix, then its transfer curve through
/// lookup tables; and the same steps backwards for images read from files. Runs of identical
/// pixels reuse the previous result. At construction: Ld_max 85, L_wa 30, BT.709 primaries
/// with the white (1, 1, 1), gamma 1. Conversions change nothing in the converter, so one
/// configured converter may convert on several threads at once; configuring it may not
/// overlap a conversion.
class ImageConverter {
public:
    static constexpr const char* className = "lumicorder2::imaging::ImageConverter";
    /// The per-byte coverage weight 1/255.
    static constexpr float alphaScale = 0.0039215689f;

    ImageConverter() = default;
    ImageConverter(const ImageConverter&) = default;
    ImageConverter& operator=(const ImageConverter&) = default;

    virtual ~ImageConverter();
    /// BT.709 primaries with the D65 white and the sRGB transfer curve.
    virtual void setDefaultDisplay();
    virtual void setPrimaries(const korvane::graphics::Vector3f& white,
                              const Chromaticities& chromaticities);
    /// The tone mapper's display maximum becomes the white's Y; then `setPrimaries`.
    virtual void setDisplay(const korvane::graphics::Vector3f& blackPoint,
                            const korvane::graphics::Vector3f& whitePoint,
                            const Chromaticities& chromaticities);
    virtual void setGamma(const korvane::graphics::Vector3f& gamma);
    virtual void setAdaptationLuminance(float adaptationLuminance);
    /// Every row; throws `Exception` "images not the same size" (method "convertXYZtoRGB")
    /// before converting anything when the sizes differ.
    virtual void convertXYZtoRGB(const ImageCieXyz& xyzImage, bool isPremultiplied,
                                 ImageRgba& rgbaImage) const;
    /// Row |row| mod height, into the same row of the RGBA image.
    virtual void convertRowXYZtoRGB(const ImageCieXyz& xyzImage, int row, ImageRgba& rgbaImage,
                                    bool isPremultiplied) const;
    /// The reverse, for images read from files: every pixel to coverage-weighted XYZ and its
    /// alpha. The XYZ image must already have the RGBA image's size.
    virtual void convertRGBtoXYZ(const ImageRgba& rgbaImage, bool isPremultiplied,
                                 ImageCieXyz& xyzImage, bool isUntonemapped) const;
    /// One colour in [0, 1] with its alpha 0..255 to XYZ weighted by the alpha.
    virtual void rgbToXyz(const korvane::graphics::Vector3f& rgb, int alpha,
                          korvane::graphics::CieXyz& xyz, bool isUntonemapped,
                          bool isPremultiplied) const;
    virtual float getAdaptationLuminance() const;
    /// Throws `Exception` "images not the same size" unless widths and heights are equal.
    virtual void checkSizes(const ImageCieXyz& xyzImage, const ImageRgba& rgbaImage) const;
    /// One colour to three ints 0..255; a Y of exactly 0 is black.
    virtual void xyzToRgb(const korvane::graphics::CieXyz& xyz, std::array<int, 3>& rgb) const;
    /// Four ints 0..255 (R, G, B, A) to XYZ weighted by the alpha.
    virtual void rgbaToXyz(const std::array<int, 4>& rgba, bool isPremultiplied,
                           korvane::graphics::CieXyz& xyz, bool isUntonemapped) const;

    const ToneMapperWard94& getToneMapper() const noexcept { return toneMapper_; }

    const ColorTransformXyzToRgbFp& getColorTransform() const noexcept { return colorTransform_; }

    const GammaTransform& getGammaTransform() const noexcept { return gammaTransform_; }

private:
    ToneMapperWard94 toneMapper_;
    ColorTransformXyzToRgbFp colorTransform_;
    GammaTransform gammaTransform_;
};

}  // namespace lumicorder2::imaging
