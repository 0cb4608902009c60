#include "interaction/ConcentricMapping.hpp"

#include <algorithm>
#include <cmath>

namespace lumicorder2::interaction {

using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;
using korvane::utility::Float01c;

Vector2<float> ConcentricMapping::squareToDisk(float a, float b) noexcept {
    const float p = 2.0f * Float01c::clamp(a) - 1.0f;
    const float q = 2.0f * Float01c::clamp(b) - 1.0f;
    float r;
    float phi;
    // The four triangular sectors of the square between its diagonals each become a quarter
    // of the disk; the branch conditions guarantee that the divisor is never 0.
    if (p > -q) {
        if (p > q) {
            r = p;
            phi = quarterPi * q / p;
        } else {
            r = q;
            phi = quarterPi * (2.0f - p / q);
        }
    } else {
        if (q <= p) {
            r = -q;
            phi = q != 0.0f ? quarterPi * (6.0f - p / q) : 0.0f;
        } else {
            r = -p;
            phi = quarterPi * (4.0f + q / p);
        }
    }
    return Vector2<float>(r * std::cos(phi), r * std::sin(phi));
}

Vector2<Float01> ConcentricMapping::diskToSquare(float x, float y) noexcept {
    const float r = std::sqrt(x * x + y * y);
    float phi = std::atan2(y, x);
    // The forward mapping gives angles in [-π/4, 7π/4); the sector follows from the angle.
    if (phi < -quarterPi) {
        phi += 6.2831855f;
    }
    const float sector = phi / quarterPi;
    float p;
    float q;
    if (sector < 1.0f) {
        p = r;
        q = r * sector;
    } else if (sector < 3.0f) {
        q = r;
        p = r * (2.0f - sector);
    } else if (sector < 5.0f) {
        p = -r;
        q = -r * (sector - 4.0f);
    } else {
        q = -r;
        p = -r * (6.0f - sector);
    }
    return Vector2<Float01>(Float01((p + 1.0f) * 0.5f), Float01((q + 1.0f) * 0.5f));
}

Vector3f ConcentricMapping::squareToHemisphere(const Vector2<Float01>& point) noexcept {
    const Vector2<float> disk = squareToDisk(point.getX(), point.getY());
    const float x = disk.getX();
    const float y = disk.getY();
    const float r2 = std::min(x * x + y * y, 1.0f);
    const float z = 1.0f - r2;
    const float scale = r2 == 0.0f ? 0.0f : std::sqrt((1.0f - z * z) / r2);
    return Vector3f(x * scale, y * scale, z);
}

Vector2<Float01> ConcentricMapping::hemisphereToSquare(const Vector3f& direction) noexcept {
    const float z = std::fabs(direction.getZ());
    // For a unit direction r² = 1 − z and x² + y² = 1 − z² = (1 − z)(1 + z), so the disk point
    // is (x, y) / sqrt(1 + z). This form keeps its precision near the pole, where 1 − z does
    // not.
    const float scale = 1.0f / std::sqrt(1.0f + z);
    return diskToSquare(direction.getX() * scale, direction.getY() * scale);
}

}  // namespace lumicorder2::interaction
