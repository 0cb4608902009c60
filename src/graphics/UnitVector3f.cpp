#include "graphics/UnitVector3f.hpp"

#include <cmath>

namespace korvane::graphics {

namespace {

// Where |v·n| is this close to 1, v − (v·n)n is mostly rounding noise and normalising it would
// give a direction that is not perpendicular to n (for v = n with v·n = 0.99999994 it gives n
// itself). Such a v counts as parallel to n.
constexpr float parallelDot = 0.999999f;

// A vector read back whose squared length is this close to 1 was stored unit: normalising it
// again would move it by rounding, so a saved render would not continue exactly.
constexpr float storedUnitTolerance = 4.0f * 1.1920929e-7f;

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
    if (!(std::fabs(dot(*this) - 1.0f) <= storedUnitTolerance)) {
        setNormalised();
    }
}

}  // namespace korvane::graphics
