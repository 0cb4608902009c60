/*
 * Checks Vector2 for several element types: zero defaults, the clamping that Float01 elements
 * bring along, and normalising.
 */
#include "graphics/Vector2.hpp"
#include "utility/Float01.hpp"

#include <gtest/gtest.h>

namespace korvane::graphics {
namespace {

TEST(Vector2, DefaultsToZeroForEveryElementType) {
    EXPECT_EQ(Vector2<float>(0.0f, 0.0f), Vector2<float>());
    EXPECT_EQ(Vector2<short>(0, 0), Vector2<short>());
    EXPECT_EQ(Vector2<int>(0, 0), Vector2<int>());
    // Float01 components are compared singly with plain floats.
    EXPECT_EQ(0.0f, Vector2<utility::Float01>().getX());
    EXPECT_EQ(0.0f, Vector2<utility::Float01>().getY());
    const Vector2<short> texture(3, -4);
    EXPECT_EQ(3, texture.getX());
    EXPECT_EQ(-4, texture.getY());
}

TEST(Vector2, Float01ElementsStayInTheUnitInterval) {
    // 1.5 is lowered to just below 1, so the interval excludes 1 itself; -0.25 is raised to 0.
    const Vector2<utility::Float01> point(1.5f, -0.25f);
    EXPECT_EQ(0.99999988f, point.getX());
    EXPECT_EQ(0.0f, point.getY());
    const Vector2<utility::Float01> inside(0.25f, 0.75f);
    EXPECT_EQ(0.25f, inside.getX());
    EXPECT_EQ(0.75f, inside.getY());
}

TEST(Vector2, NormaliseMakesUnitLengthAndKeepsZero) {
    Vector2<float> v(3.0f, -4.0f);
    v.normalise();
    // 1/5 and the two products each round once: 2 ulps.
    EXPECT_NEAR(0.6f, v.getX(), 2.5e-7f);
    EXPECT_NEAR(-0.8f, v.getY(), 2.5e-7f);
    Vector2<float> zero;
    // A zero vector has no direction, so it must stay zero instead of turning into 0/0.
    zero.normalise();
    EXPECT_EQ(Vector2<float>(), zero);
}

}  // namespace
}  // namespace korvane::graphics
