#include "imaging/ColorTransformXyzToRgbFp.hpp"

namespace lumicorder2::imaging {

using korvane::graphics::Matrix3f;
using korvane::graphics::Vector3f;

const Chromaticities ColorTransformXyzToRgbFp::bt709 = {
    Vector3f(0.64f, 0.30f, 0.15f), Vector3f(0.33f, 0.60f, 0.06f), Vector3f(0.03f, 0.10f, 0.79f)};

ColorTransformXyzToRgbFp::ColorTransformXyzToRgbFp() noexcept {
    setPrimaries(bt709, Vector3f(1.0f, 1.0f, 1.0f));
}

void ColorTransformXyzToRgbFp::setPrimaries(const Chromaticities& chromaticities,
                                            const Vector3f& white) noexcept {
    // Columns red, green, blue; rows x, y, z.
    const Matrix3f primaries(chromaticities[0], chromaticities[1], chromaticities[2],
                             Vector3f::zero);
    // A white with Y = 0 cannot be scaled to Y = 1 (it would give infinities), so it counts
    // as no white at all.
    const bool hasWhite = white.getY() != 0.0f && white.getY() == white.getY();
    Vector3f normalWhite = d65;
    if (hasWhite) {
        normalWhite = white;
        normalWhite /= white.getY();
    }
    Matrix3f inverse = primaries;
    inverse.invert();
    const Vector3f scale = inverse.transformPoint(normalWhite);

    rgbToXyz_ = primaries;
    rgbToXyz_.scaleColumns(scale);
    xyzToRgb_ = rgbToXyz_;
    xyzToRgb_.invert();
}

void ColorTransformXyzToRgbFp::setDefault() noexcept {
    setPrimaries(bt709, d65);
}

}  // namespace lumicorder2::imaging
