/*
 * Checks the corners of an axis-aligned box and its yes-or-no ray test, which counts what lies
 * ahead of the ray's origin.
 */
#include "modelling/Bound.hpp"
#include "modelling/Ray.hpp"

#include <gtest/gtest.h>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

TEST(Bound, CornersRunInKjiOrder) {
    const Bound bound(Vector3f(1, 2, 3), Vector3f(2, 4, 6));
    EXPECT_EQ(Vector3f(1, 2, 3), bound.getLower());
    // Upper minus lower: (2 − 1, 4 − 2, 6 − 3).
    EXPECT_EQ(Vector3f(1, 2, 3), bound.getExtent());
    const auto corners = bound.getCorners();
    // X changes fastest and z slowest, so the index is x + 2y + 4z with 1 for the upper side:
    // corner 5 is (2, 2, 6).
    const Vector3f expected[8] = {{1, 2, 3}, {2, 2, 3}, {1, 4, 3}, {2, 4, 3},
                                  {1, 2, 6}, {2, 2, 6}, {1, 4, 6}, {2, 4, 6}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(expected[i], corners[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(Bound, SlabTest) {
    const Bound bound(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

    struct Case {
        const char* name;
        Vector3f origin;
        Vector3f direction;
        bool isHit;
    };

    // A ray hits when its stretches inside the three slabs overlap. Going (1, 2, 0) from (−1, 0,
    // 0.5), it enters x at step 1, when y is already 2, and misses. A zero component leaves the
    // origin to decide that axis.
    const Case cases[] = {
        {"fromInside", {0.5f, 0.5f, 0.5f}, {0.3f, -1, 0.2f}, true},
        {"towardBox", {-1, 0.5f, 0.5f}, {1, 0, 0}, true},
        {"awayFromBoxBehind", {-1, 0.5f, 0.5f}, {-1, 0, 0}, false},
        {"parallelOutsideX", {-0.1f, 0.5f, -3}, {0, 0, 1}, false},
        {"parallelInsideX", {0.1f, 0.5f, -3}, {0, 0, 1}, true},
        {"parallelOutsideY", {0.5f, 1.5f, -3}, {0, 0, 1}, false},
        {"diagonalPast", {-1, 0, 0.5f}, {1, 2, 0}, false},
        {"diagonalThrough", {-1, 0, 0.5f}, {2, 1, 0}, true},
        {"behindOnZ", {0.5f, 0.5f, 3}, {0.01f, 0, 1}, false},
    };
    for (const Case& entry : cases) {
        const Ray ray(entry.origin, UnitVector3f(entry.direction));
        EXPECT_EQ(entry.isHit, bound.isIntersected(ray)) << entry.name;
    }
}

}  // namespace
}  // namespace lumicorder2::modelling
