/*
 * Converts both ways between slider positions and luminances on a logarithmic scale, bringing each
 * input into range first.
 */
#include "platform_ui/LuminanceScale.hpp"

#include <algorithm>
#include <cmath>

namespace lumicorder2::platform_ui {

float LuminanceScale::clamp(float luminance) noexcept {
    // std::clamp would hand a NaN back, as its comparisons are all false.
    if (std::isnan(luminance)) {
        return minimumLuminance;
    }
    return std::clamp(luminance, minimumLuminance, maximumLuminance);
}

float LuminanceScale::positionToLuminance(int position) noexcept {
    const int p = std::clamp(position, 0, maximumPosition);
    const double exponent = static_cast<double>(maximumPosition - p) / positionsPerDecade - 4.0;
    return static_cast<float>(std::pow(10.0, exponent));
}

int LuminanceScale::luminanceToPosition(float luminance) noexcept {
    // Clamped first so that log10 gets a positive number; 100 gives 2 decades, position 2500.
    const double decades = 4.0 - std::log10(static_cast<double>(clamp(luminance)));
    const int position = static_cast<int>(decades * positionsPerDecade);
    return std::clamp(position, 0, maximumPosition);
}

}  // namespace lumicorder2::platform_ui
