/*
 * Sets up perspective projections and inverts general 4x4 matrices. Inversion copies the elements
 * to double, forms all sixteen cofactors, and writes back only once the determinant has been
 * accepted.
 */
#include "graphics/Matrix4f.hpp"

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace korvane::graphics {

namespace {

double determinant3(double a, double b, double c, double d, double e, double f, double g, double h,
                    double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

}  // namespace

Matrix4f Matrix4f::perspective(float fieldOfViewDegrees, float nearDistance,
                               float farDistance) noexcept {
    const float halfAngle = fieldOfViewDegrees * 0.5f * Matrix3f::radiansPerDegree;
    const float s = std::sin(halfAngle);
    const float c = std::cos(halfAngle);
    // Depth after division is a·(z − near) / (s·z), and this factor makes it 1 at the far
    // distance. With near 1 and far 2, a is 2s, so z = 2 gives 2s / 2s = 1. Without a far plane it
    // only approaches 1.
    const float a = farDistance >= FLT_MAX ? s : s / (1.0f - nearDistance / farDistance);
    Matrix4f result;
    result.m_[0] = c;
    result.m_[5] = c;
    result.m_[10] = a;
    result.m_[11] = -a * nearDistance;
    // Makes w = s·z, so x / w is x·c / (s·z): the cotangent scaling comes without dividing by s
    // here.
    result.m_[14] = s;
    result.m_[15] = 0.0f;
    return result;
}

bool Matrix4f::invert() noexcept {
    std::array<double, 16> m;
    for (std::size_t index = 0; index < 16; ++index) {
        m[index] = m_[index];
    }
    // cofactors[4r + c] belongs to element (r, c): the signed determinant of the 3x3 minor
    // without row r and column c.
    std::array<double, 16> cofactors;
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            double minor[9];
            std::size_t count = 0;
            // Gathers the minor in row-major order, as determinant3 expects: for r = 0, c = 1 it
            // takes elements 4, 6, 7, 8, 10, 11, 12, 14, 15.
            for (std::size_t i = 0; i < 4; ++i) {
                if (i == r) {
                    continue;
                }
                for (std::size_t j = 0; j < 4; ++j) {
                    if (j != c) {
                        minor[count++] = m[4 * i + j];
                    }
                }
            }
            const double value = determinant3(minor[0], minor[1], minor[2], minor[3], minor[4],
                                              minor[5], minor[6], minor[7], minor[8]);
            cofactors[4 * r + c] = (r + c) % 2 == 0 ? value : -value;
        }
    }
    const double determinant =
        m[0] * cofactors[0] + m[1] * cofactors[1] + m[2] * cofactors[2] + m[3] * cofactors[3];
    // Also refuses a determinant that is not a number.
    if (!(std::fabs(determinant) >= smallestDeterminant)) {
        // Nothing has been written to the elements yet, so they stay as they were. The limit is
        // absolute: scaling x, y and z by 0.001 gives about 1e-9 and is refused.
        return false;
    }
    const float reciprocal = static_cast<float>(1.0 / determinant);
    // The inverse is the adjugate (the transposed cofactors) times 1/det, rounded once.
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            m_[4 * r + c] = static_cast<float>(cofactors[4 * c + r] * reciprocal);
        }
    }
    return true;
}

}  // namespace korvane::graphics
