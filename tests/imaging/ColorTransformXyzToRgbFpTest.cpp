/*
 * Checks the conversion between CIE XYZ and linear RGB that is built from three primaries and a
 * white. The tests configure a transform with setDefault or setPrimaries, then compare toXyz,
 * toRgb or the two matrices with known colours, with a round trip or with a second transform. The
 * edge cases are a white with Y = 0 and primaries that coincide.
 */
#include "imaging/ColorTransformXyzToRgbFp.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace lumicorder2::imaging {
namespace {

using korvane::graphics::Vector3f;

void expectNear(const Vector3f& actual, const Vector3f& expected, float tolerance) {
    EXPECT_NEAR(actual.getX(), expected.getX(), tolerance);
    EXPECT_NEAR(actual.getY(), expected.getY(), tolerance);
    EXPECT_NEAR(actual.getZ(), expected.getZ(), tolerance);
}

bool isFinite(const Vector3f& v) {
    return std::isfinite(v.getX()) && std::isfinite(v.getY()) && std::isfinite(v.getZ());
}

TEST(ColorTransformXyzToRgbFp, RgbWhiteIsTheWhitePointWithUnitLuminance) {
    ColorTransformXyzToRgbFp transform;
    // The default white is (1, 1, 1). Single-precision 3 x 3 inverses: 1e-5.
    expectNear(transform.toXyz(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(1.0f, 1.0f, 1.0f), 1e-5f);
    transform.setDefault();
    expectNear(transform.toXyz(Vector3f(1.0f, 1.0f, 1.0f)), ColorTransformXyzToRgbFp::d65, 1e-5f);
    // A white of any luminance is scaled to Y = 1.
    transform.setPrimaries(ColorTransformXyzToRgbFp::bt709, ColorTransformXyzToRgbFp::d65 * 85.0f);
    // The white went in with Y = 85, so a matrix built without the scaling would return 85 times
    // d65 here.
    expectNear(transform.toXyz(Vector3f(1.0f, 1.0f, 1.0f)), ColorTransformXyzToRgbFp::d65, 1e-5f);
}

TEST(ColorTransformXyzToRgbFp, DefaultDisplayIsTheSrgbMatrix) {
    ColorTransformXyzToRgbFp transform;
    transform.setDefault();
    // The columns are the XYZ of the three primaries (IEC 61966-2-1 to four digits; its
    // white is (0.9505, 1, 1.089) where this one is (0.951, 1, 1.089), hence 1e-3).
    expectNear(transform.toXyz(Vector3f(1.0f, 0.0f, 0.0f)), Vector3f(0.4124f, 0.2126f, 0.0193f),
               1e-3f);
    expectNear(transform.toXyz(Vector3f(0.0f, 1.0f, 0.0f)), Vector3f(0.3576f, 0.7152f, 0.1192f),
               1e-3f);
    expectNear(transform.toXyz(Vector3f(0.0f, 0.0f, 1.0f)), Vector3f(0.1805f, 0.0722f, 0.9505f),
               1e-3f);
}

TEST(ColorTransformXyzToRgbFp, ToRgbInvertsToXyz) {
    ColorTransformXyzToRgbFp transform;
    // Each vector holds one coordinate for red, green and blue, so a primary is read down the
    // three: red is (0.61, 0.35, 0.04), which sums to 1.
    const Chromaticities display = {Vector3f(0.61f, 0.29f, 0.15f), Vector3f(0.35f, 0.59f, 0.063f),
                                    Vector3f(0.04f, 0.12f, 0.787f)};
    transform.setPrimaries(display, Vector3f(0.951f, 1.0f, 1.089f) * 85.0f);
    const Vector3f colors[] = {Vector3f(0.2f, 0.5f, 0.9f), Vector3f(1.0f, 0.0f, 0.0f),
                               Vector3f(0.01f, 0.02f, 0.03f)};
    for (const Vector3f& rgb : colors) {
        expectNear(transform.toRgb(transform.toXyz(rgb)), rgb, 1e-5f);
    }
}

TEST(ColorTransformXyzToRgbFp, WhiteWithoutLuminanceCountsAsD65) {
    ColorTransformXyzToRgbFp withD65;
    withD65.setPrimaries(ColorTransformXyzToRgbFp::bt709, ColorTransformXyzToRgbFp::d65);
    // Both whites have Y = 0, which cannot be scaled to 1. The second has X and Z above zero, so Y
    // alone must decide.
    const Vector3f whites[] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 1.0f)};
    for (const Vector3f& white : whites) {
        ColorTransformXyzToRgbFp transform;
        transform.setPrimaries(ColorTransformXyzToRgbFp::bt709, white);
        // Exact equality: the fallback has to give the very matrices of an explicit d65, not
        // merely close ones.
        EXPECT_EQ(transform.getRgbToXyz(), withD65.getRgbToXyz());
        EXPECT_EQ(transform.getXyzToRgb(), withD65.getXyzToRgb());
    }
}

TEST(ColorTransformXyzToRgbFp, DegenerateChromaticitiesStayFinite) {
    ColorTransformXyzToRgbFp transform;
    // Red, green and blue are all (0.3, 0.3, 0.4), so the matrix of primaries has three equal
    // columns and determinant 0; a plain inverse would divide by zero.
    const Chromaticities flat = {Vector3f(0.3f, 0.3f, 0.3f), Vector3f(0.3f, 0.3f, 0.3f),
                                 Vector3f(0.4f, 0.4f, 0.4f)};
    transform.setPrimaries(flat, ColorTransformXyzToRgbFp::d65);
    EXPECT_TRUE(isFinite(transform.toRgb(Vector3f(0.5f, 0.5f, 0.5f))));
    EXPECT_TRUE(isFinite(transform.toXyz(Vector3f(0.5f, 0.5f, 0.5f))));
}

}  // namespace
}  // namespace lumicorder2::imaging
