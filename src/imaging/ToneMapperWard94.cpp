/*
 * Maps CIE XYZ values to display values and back, component by component, with a scale factor
 * followed by a power. The scale and its inverse are cached and depend on the display maximum and
 * the adaptation luminance, so the constructor and both setters end in updateScale, and map and
 * unmap just read the cache.
 */
#include "imaging/ToneMapperWard94.hpp"

#include <cmath>

namespace lumicorder2::imaging {

using korvane::graphics::Vector3f;

namespace {

float mapComponent(float component, float scale) {
    // A negative or not-a-number product becomes 0, since a fractional power of a negative number
    // would be not a number.
    const float scaled = component * scale;
    return std::pow(scaled > 0.0f ? scaled : 0.0f, ToneMapperWard94::mapExponent);
}

float unmapComponent(float value, float scaleInverse) {
    return std::pow(value > 0.0f ? value : 0.0f, ToneMapperWard94::unmapExponent) * scaleInverse;
}

}  // namespace

ToneMapperWard94::ToneMapperWard94() noexcept
    : displayMaximum_(defaultDisplayMaximum), adaptationLuminance_(defaultAdaptationLuminance) {
    updateScale();
}

void ToneMapperWard94::setDisplay(float displayMaximum, float) noexcept {
    displayMaximum_ = atLeastMinimum(displayMaximum);
    updateScale();
}

void ToneMapperWard94::setAdaptationLuminance(float adaptationLuminance) noexcept {
    adaptationLuminance_ = atLeastMinimum(adaptationLuminance);
    updateScale();
}

Vector3f ToneMapperWard94::map(const Vector3f& xyz) const noexcept {
    return Vector3f(mapComponent(xyz.getX(), scale_), mapComponent(xyz.getY(), scale_),
                    mapComponent(xyz.getZ(), scale_));
}

Vector3f ToneMapperWard94::unmap(const Vector3f& value) const noexcept {
    return Vector3f(unmapComponent(value.getX(), scaleInverse_),
                    unmapComponent(value.getY(), scaleInverse_),
                    unmapComponent(value.getZ(), scaleInverse_));
}

float ToneMapperWard94::atLeastMinimum(float luminance) noexcept {
    // Also catches not a number, which fails the comparison.
    return luminance >= minimumLuminance ? luminance : minimumLuminance;
}

void ToneMapperWard94::updateScale() noexcept {
    constexpr float jndOffset = 1.219f;
    constexpr float exponent = 0.4f;
    constexpr float power = 2.5f;
    // The display adaptation luminance is taken as a quarter of the display maximum.
    const float a = std::pow(displayMaximum_ * 0.5f * 0.5f, exponent) + jndOffset;
    const float b = std::pow(adaptationLuminance_, exponent) + jndOffset;
    // With the defaults a is about 4.615 and b about 5.117, so the scale is 0.902^2.5 / 85, about
    // 0.00909. The minimum on both luminances keeps the division by the display maximum finite.
    scale_ = std::pow(a / b, power) / displayMaximum_;
    scaleInverse_ = 1.0f / scale_;
}

}  // namespace lumicorder2::imaging
