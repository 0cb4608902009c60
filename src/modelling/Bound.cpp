/*
 * Expands a box into its corner points and tests rays against it by keeping one interval of ray
 * parameters, cut down axis by axis until it is empty, wholly behind the origin, or a hit.
 */
#include "modelling/Bound.hpp"

#include "modelling/Ray.hpp"

#include <cfloat>
#include <utility>

namespace lumicorder2::modelling {

using korvane::graphics::Vector3f;

std::array<Vector3f, 8> Bound::getCorners() const noexcept {
    std::array<Vector3f, 8> corners;
    for (int index = 0; index < 8; ++index) {
        const float i = static_cast<float>(index & 1);
        const float j = static_cast<float>((index >> 1) & 1);
        const float k = static_cast<float>((index >> 2) & 1);
        // Index 5 is binary 101, so i = 1, j = 0, k = 1 and the corner is lower + (e.x, 0, e.z).
        corners[static_cast<std::size_t>(index)] =
            lower_ + Vector3f(i * extent_.getX(), j * extent_.getY(), k * extent_.getZ());
    }
    return corners;
}

bool Bound::isIntersected(const Ray& ray) const noexcept {
    return isIntersected(ray.getOrigin(), ray.getDirection());
}

bool Bound::isIntersected(const Vector3f& origin, const Vector3f& direction) const noexcept {
    // Relative to the lower corner, the box spans 0 to extent on each axis.
    const Vector3f o = origin - lower_;
    float tNear = -FLT_MAX;
    float tFar = FLT_MAX;

    // The x axis sets the interval; y and z narrow it.
    if (direction.getX() != 0.0f) {
        float t0 = -o.getX() / direction.getX();
        float t1 = (extent_.getX() - o.getX()) / direction.getX();
        // A negative direction meets the upper plane first: o = 5, extent 2, d = -1 gives 5 and 3,
        // swapped to 3..5.
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        tNear = t0;
        tFar = t1;
        if (tFar < 0.0f) {
            return false;
        }
    } else if (o.getX() < 0.0f || o.getX() > extent_.getX()) {
        return false;
    }

    for (int axis = 1; axis <= 2; ++axis) {
        const float d = direction[axis];
        const float oa = o[axis];
        const float e = extent_[axis];
        if (d != 0.0f) {
            float t0 = -oa / d;
            float t1 = (e - oa) / d;
            if (t0 > t1) {
                std::swap(t0, t1);
            }
            if (t0 > tNear) {
                tNear = t0;
            }
            if (t1 < tFar) {
                tFar = t1;
            }
            // A negative tNear alone is no miss, since the origin may lie inside.
            if (tFar < 0.0f || tNear > tFar) {
                return false;
            }
        } else if (oa < 0.0f || oa > e) {
            return false;
        }
    }
    // A zero direction gets here only if the origin is in or on the box.
    return true;
}

}  // namespace lumicorder2::modelling
