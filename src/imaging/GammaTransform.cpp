/*
 * Applies gamma or sRGB curves to colours. Setting a gamma fills one table per direction, and the
 * colour functions then look their values up there, while the single-value functions compute the
 * curve directly. An exponent of 0 passed to the curve functions stands for sRGB. Setting and
 * looking up share the tables without locking.
 */
#include "imaging/GammaTransform.hpp"

#include "utility/Float01.hpp"

#include <cmath>

namespace lumicorder2::imaging {

using korvane::graphics::Vector3f;
using korvane::utility::Array;

namespace {

float clampUnit(float value) {
    // NaN fails both comparisons and goes to 0.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value < 1.0f ? value : 1.0f;
}

int toByte(float value) {
    return static_cast<int>(std::lround(255.0f * value));
}

}  // namespace

// Both tables are allocated first, then filled; inside a constructor the virtual call reaches this
// class's own version.
GammaTransform::GammaTransform() : encodingTable_(3 * tableSize), decodingTable_(3 * tableSize) {
    setGammaImplementation(Vector3f(1.0f, 1.0f, 1.0f));
}

GammaTransform::~GammaTransform() = default;

void GammaTransform::setSrgb() {
    setGamma(Vector3f(srgbGamma, srgbGamma, srgbGamma));
}

void GammaTransform::setGamma(const Vector3f& gamma) {
    setGammaImplementation(gamma);
}

float GammaTransform::encode(float value) const {
    return encodeValue(clampUnit(value), isSrgb_ ? 0.0f : inverseGamma_.average());
}

void GammaTransform::encodeColor(const Vector3f& rgb, std::array<int, 3>& encoded) const {
    lookup(encodingTable_, rgb, encoded);
}

float GammaTransform::decode(float value) const {
    return decodeValue(clampUnit(value), isSrgb_ ? 0.0f : gamma_.average());
}

void GammaTransform::decodeColor(const Vector3f& rgb, Vector3f& decoded) const {
    std::array<int, 3> values;
    lookup(decodingTable_, rgb, values);
    constexpr float byteScale = 1.0f / 255.0f;
    decoded = Vector3f(static_cast<float>(values[0]) * byteScale,
                       static_cast<float>(values[1]) * byteScale,
                       static_cast<float>(values[2]) * byteScale);
}

Vector3f GammaTransform::getGamma() const {
    return gamma_;
}

Vector3f GammaTransform::getInverseGamma() const {
    return inverseGamma_;
}

float GammaTransform::encodeValue(float x, float exponent) {
    x = clampUnit(x);
    if (exponent > 0.0f) {
        return std::pow(x, exponent);
    }
    // The linear piece and the power piece meet here: both give about 0.0393 at 0.00304.
    if (x > 0.00304f) {
        return 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
    }
    return 12.92f * x;
}

float GammaTransform::decodeValue(float x, float exponent) {
    x = clampUnit(x);
    if (exponent > 0.0f) {
        return std::pow(x, exponent);
    }
    // 0.03928 is the encoded value of the switch at 0.00304; the factors are 1/1.055 and 1/12.92,
    // so this undoes encodeValue.
    if (x > 0.03928f) {
        return std::pow((x + 0.055f) * 0.94786733f, 2.4f);
    }
    return x * 0.07739938f;
}

void GammaTransform::setGammaImplementation(const Vector3f& gamma) {
    gamma_ = gamma;
    // Keeps the division below finite: a component of 0 becomes 0.1 and its inverse 10.
    gamma_.clampMin(Vector3f(minimumGamma, minimumGamma, minimumGamma));
    inverseGamma_ = 1.0f / gamma_;
    isSrgb_ = gamma_ == Vector3f(srgbGamma, srgbGamma, srgbGamma);

    for (int n = tableSize - 1; n >= 0; --n) {
        // Samples the middle of the entry's interval: entry 1024 stands for 1024.5/2048, about
        // 0.50024, which with gamma 1 gives byte 128, held as -128 in the signed table.
        const float x = (static_cast<float>(n) + 0.5f) / static_cast<float>(tableSize);
        for (int channel = 0; channel < 3; ++channel) {
            const float encodingExponent = isSrgb_ ? 0.0f : inverseGamma_[channel];
            const float decodingExponent = isSrgb_ ? 0.0f : gamma_[channel];
            const int index = channel * tableSize + n;
            encodingTable_[index] =
                static_cast<signed char>(toByte(encodeValue(x, encodingExponent)));
            decodingTable_[index] =
                static_cast<signed char>(toByte(decodeValue(x, decodingExponent)));
        }
    }
}

void GammaTransform::lookup(const Array<signed char>& table, const Vector3f& rgb,
                            std::array<int, 3>& result) const {
    for (int channel = 0; channel < 3; ++channel) {
        // The upper bound has to stay below 1: 0.99999988 × 2048 cuts to 2047, whereas 1.0 would
        // give 2048, the next channel's first entry or, for blue, one past the table.
        const float value = korvane::utility::Float01::clamp(rgb[channel]);
        const int index =
            channel * tableSize + static_cast<int>(value * static_cast<float>(tableSize));
        result[static_cast<std::size_t>(channel)] = static_cast<unsigned char>(table[index]);
    }
}

}  // namespace lumicorder2::imaging
