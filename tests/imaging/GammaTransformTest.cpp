#include "imaging/GammaTransform.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace lumicorder2::imaging {
namespace {

using korvane::graphics::Vector3f;

std::array<int, 3> encodeColor(const GammaTransform& transform, const Vector3f& rgb) {
    std::array<int, 3> result{};
    transform.encodeColor(rgb, result);
    return result;
}

int roundByte(double value) {
    return static_cast<int>(std::lround(255.0 * value));
}

double srgbEncode(double x) {
    return x > 0.00304 ? 1.055 * std::pow(x, 1 / 2.4) - 0.055 : 12.92 * x;
}

double srgbDecode(double x) {
    return x > 0.03928 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92;
}

TEST(GammaTransform, DefaultIsLinear) {
    const GammaTransform transform;
    EXPECT_EQ(transform.getGamma(), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(transform.isSrgb());
    for (int n = 0; n < 2048; n += 97) {
        const float x = (static_cast<float>(n) + 0.5f) / 2048.0f;
        const auto encoded = encodeColor(transform, Vector3f(x, x, x));
        EXPECT_EQ(encoded[0], roundByte(x)) << n;
        EXPECT_EQ(encoded[2], roundByte(x)) << n;
    }
}

TEST(GammaTransform, ExactlyTwoPointTwoSelectsTheSrgbCurve) {
    GammaTransform transform;
    transform.setSrgb();
    EXPECT_TRUE(transform.isSrgb());
    EXPECT_EQ(transform.getGamma(), Vector3f(2.2f, 2.2f, 2.2f));
    // Table entries at bin centres against the curve in double precision: the float curve
    // may land on the other side of a rounding boundary, hence one level.
    for (int n = 0; n < 2048; n += 31) {
        const double x = (n + 0.5) / 2048.0;
        const auto encoded = encodeColor(transform, Vector3f(static_cast<float>(x), 0.0f, 1.0f));
        EXPECT_NEAR(encoded[0], roundByte(srgbEncode(x)), 1) << n;
        Vector3f decoded;
        transform.decodeColor(Vector3f(static_cast<float>(x), 0.0f, 0.0f), decoded);
        EXPECT_NEAR(decoded.getX() * 255.0f, roundByte(srgbDecode(x)), 1.0f) << n;
    }
    // The linear toe near black: 12.92 x, which a power law 1/2.2 would not give.
    EXPECT_EQ(encodeColor(transform, Vector3f(0.001f, 0.001f, 0.001f))[1],
              roundByte(12.92 * (2.5 / 2048)));
    // Single values use the curve itself, without tables.
    EXPECT_NEAR(transform.encode(0.5f), srgbEncode(0.5), 1e-6);
    EXPECT_NEAR(transform.decode(0.5f), srgbDecode(0.5), 1e-6);
}

TEST(GammaTransform, AnyOtherGammaUsesPowerLawsInEveryChannel) {
    GammaTransform transform;
    transform.setGamma(Vector3f(2.2f, 2.2f, 2.21f));
    EXPECT_FALSE(transform.isSrgb());
    const double x = (1000 + 0.5) / 2048.0;
    const auto encoded = encodeColor(
        transform, Vector3f(static_cast<float>(x), static_cast<float>(x), static_cast<float>(x)));
    EXPECT_NEAR(encoded[0], roundByte(std::pow(x, 1 / 2.2)), 1);
    EXPECT_NEAR(encoded[2], roundByte(std::pow(x, 1 / 2.21)), 1);
    // Near black the power law and the sRGB toe differ by far more than one level.
    const auto dark = encodeColor(transform, Vector3f(0.001f, 0.001f, 0.001f));
    EXPECT_NEAR(dark[0], roundByte(std::pow(2.5 / 2048, 1 / 2.2)), 1);
    EXPECT_GT(dark[0], roundByte(12.92 * (2.5 / 2048)) + 5);
    // The single-value forms use the mean exponent.
    const double meanInverse = (1 / 2.2 + 1 / 2.2 + 1 / 2.21) / 3;
    EXPECT_NEAR(transform.encode(0.25f), std::pow(0.25, meanInverse), 1e-5);
}

TEST(GammaTransform, GammaIsRaisedToOneTenth) {
    GammaTransform zero;
    zero.setGamma(Vector3f(0.0f, -3.0f, 0.05f));
    GammaTransform tenth;
    tenth.setGamma(Vector3f(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(zero.getGamma(), Vector3f(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(zero.getInverseGamma(), tenth.getInverseGamma());
    for (int n = 0; n < 2048; n += 11) {
        const float x = (static_cast<float>(n) + 0.5f) / 2048.0f;
        EXPECT_EQ(encodeColor(zero, Vector3f(x, x, x)), encodeColor(tenth, Vector3f(x, x, x)));
    }
}

TEST(GammaTransform, LookupClampsItsInput) {
    GammaTransform transform;
    transform.setGamma(Vector3f(1.8f, 2.0f, 2.4f));
    const auto low = encodeColor(transform, Vector3f(-1.0f, std::nanf(""), -0.0f));
    const auto high = encodeColor(transform, Vector3f(1.0f, 7.0f, 1e30f));
    // Both ends land in the first and the last table entry.
    EXPECT_EQ(low, encodeColor(transform, Vector3f(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(low, encodeColor(transform, Vector3f(0.0001f, 0.0001f, 0.0001f)));
    EXPECT_EQ(high, (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(transform.encode(2.0f), 1.0f);
    EXPECT_EQ(transform.decode(-2.0f), 0.0f);
}

TEST(GammaTransform, DecodeTableRoughlyUndoesEncodeTable) {
    constexpr float gammas[] = {1.0f, 1.8f, 2.2f, 2.6f};
    for (const float gamma : gammas) {
        GammaTransform transform;
        transform.setGamma(Vector3f(gamma, gamma, gamma));
        for (int level = 0; level < 256; level += 5) {
            const float x = static_cast<float>(level) / 255.0f;
            Vector3f decoded;
            transform.decodeColor(Vector3f(x, x, x), decoded);
            const auto encoded = encodeColor(transform, decoded);
            // 8-bit decoding loses detail in the dark part of the curve; elsewhere it comes
            // back to within a few levels.
            if (level > 64) {
                EXPECT_NEAR(encoded[0], level, 3) << gamma << " " << level;
            }
        }
    }
}

}  // namespace
}  // namespace lumicorder2::imaging
