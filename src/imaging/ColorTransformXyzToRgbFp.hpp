#pragma once

#include "graphics/Matrix3f.hpp"
#include "graphics/Vector3f.hpp"

#include <array>

namespace lumicorder2::imaging {

/// The x, y and z chromaticities of a display's red, green and blue primaries, as three rows:
/// the x row (x of red, green, blue), the y row and the z row.
using Chromaticities = std::array<korvane::graphics::Vector3f, 3>;

/// The linear map between CIE XYZ and a display's RGB, in single precision, built from the
/// primaries' chromaticities and the white point in the usual way (for example Hall,
/// "Illumination and Color in Computer Generated Imagery", Springer, 1989): the chromaticity
/// matrix with its columns scaled so that RGB (1, 1, 1) is the white with Y = 1.
/// The default uses the ITU-R BT.709 (sRGB) primaries with the white (1, 1, 1); `setDefault`
/// uses them with the D65 white. A matrix that cannot be inverted (degenerate chromaticities)
/// still gives finite, if huge, values. A plain value; one thread.
class ColorTransformXyzToRgbFp {
public:
    /// ITU-R BT.709 primaries.
    static const Chromaticities bt709;
    /// The D65 white with Y = 1.
    static constexpr korvane::graphics::Vector3f d65{0.951f, 1.0f, 1.089f};

    ColorTransformXyzToRgbFp() noexcept;

    /// The white is scaled to Y = 1; a white whose Y is 0 (or not a number) counts as D65.
    void setPrimaries(const Chromaticities& chromaticities,
                      const korvane::graphics::Vector3f& white) noexcept;
    /// BT.709 primaries with the D65 white.
    void setDefault() noexcept;

    korvane::graphics::Vector3f toRgb(const korvane::graphics::Vector3f& xyz) const noexcept {
        return xyzToRgb_.transformPoint(xyz);
    }

    korvane::graphics::Vector3f toXyz(const korvane::graphics::Vector3f& rgb) const noexcept {
        return rgbToXyz_.transformPoint(rgb);
    }

    const korvane::graphics::Matrix3f& getXyzToRgb() const noexcept { return xyzToRgb_; }

    const korvane::graphics::Matrix3f& getRgbToXyz() const noexcept { return rgbToXyz_; }

private:
    korvane::graphics::Matrix3f xyzToRgb_;
    korvane::graphics::Matrix3f rgbToXyz_;
};

}  // namespace lumicorder2::imaging
