#include "transport/ProgressiveRadius.hpp"

#include <cmath>

namespace lumicorder2::transport {

float ProgressiveRadius::getSquaredScale(float alpha, std::int32_t frameIndex) noexcept {
    if (!(alpha < 1.0f) || frameIndex <= 0) {
        return 1.0f;
    }
    // The product of (j + α) / (j + 1) for j = 1 … frameIndex, through log-gamma so that it
    // costs the same at frame 10 and at frame 10⁶.
    const double a = alpha;
    const double n = static_cast<double>(frameIndex) + 1.0;
    return static_cast<float>(
        std::exp(std::lgamma(n + a) - std::lgamma(1.0 + a) - std::lgamma(n + 1.0)));
}

}  // namespace lumicorder2::transport
