/*
 * Checks how points are classified against the clip volume 0 ≤ x, y, z ≤ w, and how a matrix
 * wrapper uses that to cull boxes. A box goes in as eight corners with a set of flags saying which
 * sides still need testing; out come a visibility result and the sides that its corners cross. The
 * remaining tests cover transforming points and directions, chaining transforms and inverting the
 * matrix, with expected values mostly small enough to work out by hand.
 */
#include "graphics/Transclip.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace korvane::graphics {
namespace {

// Corners lower + (i·e.x, j·e.y, k·e.z) for the index bits kji = 000 … 111.
std::array<Vector3f, 8> boxCorners(const Vector3f& lower, const Vector3f& extent) {
    std::array<Vector3f, 8> corners;
    for (int index = 0; index < 8; ++index) {
        // Each index bit picks the lower or upper end on one axis: index 5 is binary 101, so x and
        // z take the extent and y does not, giving lower + (e.x, 0, e.z).
        corners[static_cast<std::size_t>(index)] =
            lower + extent * Vector3f(static_cast<float>(index & 1),
                                      static_cast<float>((index >> 1) & 1),
                                      static_cast<float>((index >> 2) & 1));
    }
    return corners;
}

TEST(ClipFlags, OneBitPerSideOfTheClipVolume) {
    struct Case {
        const char* name;
        Vector4f point;
        std::uint32_t flags;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The sides themselves count as inside. With w = −1 a coordinate of 0.5 is above w but not
    // below 0, so only the three upper bits are set. NaN must set both x bits; plain tests for x <
    // 0 and x > w would both be false and let the point pass as inside.
    const Case cases[] = {{"inside", Vector4f(0.5f, 0.5f, 0.5f, 1), 0},
                          {"on every side", Vector4f(0, 1, 0, 1), 0},
                          {"x below", Vector4f(-0.1f, 0.5f, 0.5f, 1), 32},
                          {"x above", Vector4f(1.1f, 0.5f, 0.5f, 1), 16},
                          {"y below", Vector4f(0.5f, -1, 0.5f, 1), 8},
                          {"y above", Vector4f(0.5f, 2, 0.5f, 1), 4},
                          {"z below", Vector4f(0.5f, 0.5f, -3, 1), 2},
                          {"z above", Vector4f(0.5f, 0.5f, 3, 1), 1},
                          {"behind the eye", Vector4f(0.5f, 0.5f, 0.5f, -1), 16 | 4 | 1},
                          {"not a number", Vector4f(nan, 0.5f, 0.5f, 1), 32 | 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.flags, ClipFlags(c.point).getFlags());
        // Starting with all six bits set (32 + 16 + 8 + 4 + 2 + 1 = 63) shows that set() replaces
        // the old flags instead of adding to them.
        ClipFlags flags(63);
        EXPECT_EQ(c.flags, flags.set(c.point).getFlags());
    }
    EXPECT_TRUE(ClipFlags().isInside());
}

TEST(Transclip, BoxClipTestCullsBoxesOutsideOneSide) {
    struct Case {
        const char* name;
        Vector3f lower;
        Vector3f extent;
        bool isVisible;
        std::uint32_t sides;
    };

    // With the identity matrix and w = 1 the clip volume is the unit cube.
    const Case cases[] = {
        {"beyond x > w", Vector3f(2, 0.2f, 0.2f), Vector3f(1, 0.5f, 0.5f), false, 16},
        {"straddling x = 0", Vector3f(-0.5f, 0.2f, 0.2f), Vector3f(1, 0.5f, 0.5f), true, 32},
        {"inside", Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0.5f, 0.5f, 0.5f), true, 0},
        {"below y = 0", Vector3f(0.2f, -3, 0.2f), Vector3f(0.5f, 1, 0.5f), false, 8},
        {"around the volume", Vector3f(-1, -1, -1), Vector3f(3, 3, 3), true, 63},
        // Outside two different sides, but no side has all eight corners.
        {"across a corner", Vector3f(-1, 0.5f, 0.5f), Vector3f(1.2f, 1, 0.2f), true, 32 | 4}};
    const Transclip clip;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<Vector3f, 8> corners = boxCorners(c.lower, c.extent);
        ClipFlags sides;
        // A box is culled only when one side has all eight corners outside it, while sides
        // collects each side that at least one corner is beyond. In the last case the corners
        // carry 32, 32 | 4, 0 or 4: no bit is common to all, so the box is visible, and together
        // they give 36. A culled box still reports its sides.
        EXPECT_EQ(c.isVisible, clip.isBoxVisible(ClipFlags(ClipFlags::allSides), corners, sides));
        EXPECT_EQ(c.sides, sides.getFlags());
    }
}

TEST(Transclip, BoxInsideAnInsideParentIsVisibleWithoutATest) {
    const Transclip clip;
    const std::array<Vector3f, 8> corners = boxCorners(Vector3f(5, 5, 5), Vector3f(1, 1, 1));
    // Empty flags as the first argument mean there is no side left to test. This box lies at 5 to
    // 6 on each axis and would be culled if it were tested, and the arbitrary 7 shows that sides
    // is not written on this path.
    ClipFlags sides(7);
    EXPECT_TRUE(clip.isBoxVisible(ClipFlags(), corners, sides));
    EXPECT_EQ(7u, sides.getFlags());
}

TEST(Transclip, BoxClipTestUsesTheFullMatrix) {
    // The perspective view looks along +z: a box in front is visible, one behind is culled.
    const Transclip clip(Matrix4f::perspective(90, 1, 100));
    // Here w varies with depth, so dropping the bottom row of the matrix would give wrong results.
    // In front, the corner at (0.5, 0.5, 5) lies between 0 and w. Behind the eye w is negative, so
    // x > w holds at all eight corners and the box is culled.
    ClipFlags sides;
    EXPECT_TRUE(clip.isBoxVisible(ClipFlags(ClipFlags::allSides),
                                  boxCorners(Vector3f(-0.5f, -0.5f, 5), Vector3f(1, 1, 1)), sides));
    // x/w and y/w of the perspective run over [−1, 1], which the clip volume's [0, 1] halves.
    EXPECT_FALSE(clip.isBoxVisible(ClipFlags(ClipFlags::allSides),
                                   boxCorners(Vector3f(-0.5f, -0.5f, -9), Vector3f(1, 1, 1)),
                                   sides));
}

TEST(Transclip, TransformsLikeItsMatrix) {
    const Matrix4f m =
        Matrix4f(std::array<float, 16>{0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 2, 30, 1, 1, 1, 1});
    const Transclip clip(m);
    Vector3f p(1, 2, 3);
    clip.transformPoint(p);
    // The sixteen values are read row by row: x = −2 + 10, y = 1 + 20, z = 2·3 + 30. The bottom
    // row would give w = 7, but transformPoint does not divide by it.
    EXPECT_EQ(Vector3f(8, 21, 36), p);
    UnitVector3f d(1, 2, 3);
    clip.transformDirection(d);
    // A direction skips the translation column, so (1, 2, 3) turns into (−2, 1, 6). UnitVector3f
    // makes both sides unit length before they are compared.
    EXPECT_EQ(UnitVector3f(-2, 1, 6), d);
}

TEST(Transclip, FollowAppliesTheOtherFirst) {
    Transplace place;
    place.set(Vector3f(0, 0, 90), Vector3f(1, 2, 3));
    const Transclip scale(Matrix4f::scale(Vector4f(2, 3, 4, 1)));
    // follow() changes the object in place, so it works on a copy; scale is needed unchanged for
    // the stepwise path and for the second half.
    Transclip followed = scale;
    followed.follow(place);
    Vector3f viaBoth(1, 0, 0);
    followed.transformPoint(viaBoth);
    Vector3f stepwise(1, 0, 0);
    place.transformPoint(stepwise);
    scale.transformPoint(stepwise);
    // Same products in another grouping: a few ulps of 10.
    EXPECT_NEAR(stepwise.getX(), viaBoth.getX(), 4e-6f);
    EXPECT_NEAR(stepwise.getY(), viaBoth.getY(), 4e-6f);
    EXPECT_NEAR(stepwise.getZ(), viaBoth.getZ(), 4e-6f);

    Transclip clips = scale;
    clips.follow(Transclip(Matrix4f::translation(Vector4f(1, 1, 1, 1))));
    Vector3f p(0, 0, 0);
    clips.transformPoint(p);
    // The translation acts first: (0, 0, 0) moves to (1, 1, 1) and is then scaled to (2, 3, 4). In
    // the opposite order the result would be (1, 1, 1).
    EXPECT_EQ(Vector3f(2, 3, 4), p);
}

TEST(Transclip, InvertKeepsANearlySingularMatrix) {
    Transclip singular(Matrix4f::scale(Vector4f(0, 1, 1, 1)));
    // A zero scale on x makes the determinant 0. Callers must check the return value, because on
    // failure the object keeps its old matrix rather than an inverse.
    EXPECT_FALSE(singular.invert());
    EXPECT_EQ(Matrix4f::scale(Vector4f(0, 1, 1, 1)), singular.getMatrix());
    Transclip regular(Matrix4f::scale(Vector4f(2, 4, 8, 1)));
    EXPECT_TRUE(regular.invert());
    // The factors are powers of two, so their reciprocals are exact in float and the matrices can
    // be compared without a tolerance.
    EXPECT_EQ(Matrix4f::scale(Vector4f(0.5f, 0.25f, 0.125f, 1)), regular.getMatrix());
}

}  // namespace
}  // namespace korvane::graphics
