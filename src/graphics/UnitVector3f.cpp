#include "graphics/UnitVector3f.hpp"

#include <cmath>

namespace korvane::graphics {

namespace {

// Where |v·n| is this close to 1, v − (v·n)n is mostly rounding noise and normalising it would
// give a direction that is not perpendicular to n (for v = n with v·n = 0.99999994 it gives n
// itself). Such a v counts as parallel to n.
constexpr float parallelDot = 0.999999f;

}  // namespace

UnitVector3f& UnitVector3f::orthogonalise(const UnitVector3f& normal) noexcept {
    float d = dot(normal);
    if (std::fabs(d) >= parallelDot) {
        *this = std::fabs(normal.getY()) >= parallelDot ? xAxis : yAxis;
        d = dot(normal);
    }
    if (d != 0.0f) {
        *this = *this - normal * d;
    }
    return *this;
}

void UnitVector3f::read(utility::SerializerIn& in) {
    Vector3f::read(in);
    setNormalised();
}

}  // namespace korvane::graphics
