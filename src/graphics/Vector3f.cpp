/*
 * Handles the vectors whose squared length is no normal float, which the inline normalisation
 * passes on, and reads, writes and prints components.
 */
#include "graphics/Vector3f.hpp"

#include "utility/SerializerItems.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace korvane::graphics {

void Vector3f::normaliseOutOfRange(float& x, float& y, float& z) noexcept {
    // Tested before the infinities, whose branch would turn a not-a-number into 0 and still return
    // a direction.
    if (std::isnan(x) || std::isnan(y) || std::isnan(z)) {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
        return;
    }
    // Infinities become 1 or -1 first, since dividing infinity by infinity gives not-a-number:
    // (inf, 5, -inf) becomes (1, 0, -1), then about (0.707, 0, -0.707).
    if (std::isinf(x) || std::isinf(y) || std::isinf(z)) {
        const auto direction = [](float c) {
            return std::isinf(c) ? std::copysign(1.0f, c) : 0.0f;
        };
        x = direction(x);
        y = direction(y);
        z = direction(z);
    }
    const float largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
    if (largest == 0.0f) {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
        return;
    }
    // Exact enough: the division keeps each component's relative precision, and the largest
    // becomes 1, so the squared length lies in [1, 3].
    x /= largest;
    y /= largest;
    z /= largest;
    // For (3e30, 4e30, 0) the scaled vector is (0.75, 1, 0) with length 1.25, giving (0.6, 0.8,
    // 0).
    const float reciprocal = 1.0f / std::sqrt(x * x + y * y + z * z);
    x *= reciprocal;
    y *= reciprocal;
    z *= reciprocal;
}

void Vector3f::write(utility::SerializerOut& out) const {
    utility::writeItem(out, "x", x_);
    utility::writeItem(out, "y", y_);
    utility::writeItem(out, "z", z_);
}

void Vector3f::read(utility::SerializerIn& in) {
    utility::readItem(in, "x", x_);
    utility::readItem(in, "y", y_);
    utility::readItem(in, "z", z_);
}

std::ostream& operator<<(std::ostream& stream, const Vector3f& v) {
    return stream << '(' << v.getX() << ", " << v.getY() << ", " << v.getZ() << ')';
}

}  // namespace korvane::graphics
