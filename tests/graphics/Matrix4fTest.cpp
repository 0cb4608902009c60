/*
 * Checks the 4x4 matrix: its factories, multiplication from either side, the transforms of points
 * and directions, inversion and the perspective projection. Expected matrices are spelled out with
 * fromRows, and results free of rounding are compared exactly, the others within a tolerance.
 * invert reports through its result whether it succeeded, and the tests also hold it to leaving
 * the matrix untouched when it did not.
 */
#include "graphics/Matrix4f.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvane::graphics {
namespace {

// Takes the elements row by row, so element (r, c) is number 4r + c of the list: get(1, 2) is
// number 6 of 1, 2, 3, ..., which is 7.
Matrix4f fromRows(const std::array<float, 16>& elements) {
    return Matrix4f(elements);
}

void expectNear(const Matrix4f& expected, const Matrix4f& actual, float within) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The message names the element, since the failing line is the same for all sixteen.
            EXPECT_NEAR(expected.get(r, c), actual.get(r, c), within) << r << ", " << c;
        }
    }
}

TEST(Matrix4f, BuildsFromFactoriesRowsAndColumns) {
    EXPECT_EQ(fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), Matrix4f::identity);
    // Unlike Matrix3f, whose default is all zeros, a default Matrix4f is the identity.
    EXPECT_EQ(Matrix4f::identity, Matrix4f());
    EXPECT_EQ(fromRows({1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4, 0, 0, 0, 5}),
              Matrix4f::translation(Vector4f(2, 3, 4, 5)));
    EXPECT_EQ(fromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}),
              Matrix4f::scale(Vector4f(2, 3, 4, 5)));
    // The affine matrix fills the upper three rows, and (0, 0, 0, 1) is added as the last.
    EXPECT_EQ(fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1}),
              Matrix4f(Matrix3f(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)));
    const Vector4f a(1, 2, 3, 4), b(5, 6, 7, 8), c(9, 10, 11, 12), d(13, 14, 15, 16);
    Matrix4f rows;
    rows.setRows(a, b, c, d);
    EXPECT_EQ(fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), rows);
    EXPECT_EQ(7.0f, rows.get(1, 2));
    Matrix4f columns;
    // The same four vectors as columns give the transpose of the matrix above.
    columns.setColumns(a, b, c, d);
    EXPECT_EQ(fromRows({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}), columns);
    EXPECT_STREQ("korvane::graphics::Matrix4f", Matrix4f().getClassName());
    EXPECT_STREQ("a 4x4 matrix of floats", Matrix4f().getClassDescription());
}

TEST(Matrix4f, MultipliesOnEitherSide) {
    // The two orders give different points: scaling (1, 1, 1) first and then moving gives (3, 4,
    // 5), moving first gives (2, 3, 4) and then (4, 6, 8).
    const Matrix4f translate = Matrix4f::translation(Vector4f(1, 2, 3, 1));
    const Matrix4f scale = Matrix4f::scale(Vector4f(2, 2, 2, 1));
    const Vector3f p(1, 1, 1);
    Matrix4f post = translate;
    post.postMultiply(scale);  // translate × scale: scale first
    EXPECT_EQ(Vector3f(3, 4, 5), post.transformPoint(p));
    Matrix4f pre = translate;
    pre.preMultiply(scale);  // scale × translate: translate first
    EXPECT_EQ(Vector3f(4, 6, 8), pre.transformPoint(p));
}

TEST(Matrix4f, TransformsHomogeneousPointsAndDirections) {
    // The last row makes w = 1 + 2 + 3 + 1 = 7 for the point (1, 2, 3), so a result that was
    // divided by w would stand out. transformPoint returns (8, 21, 36) and thus does not divide.
    const Matrix4f m = fromRows({0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 2, 30, 1, 1, 1, 1});
    EXPECT_EQ(Vector4f(8, 21, 36, 7), m.transformHomogeneous(Vector3f(1, 2, 3)));
    EXPECT_EQ(Vector3f(8, 21, 36), m.transformPoint(Vector3f(1, 2, 3)));
    EXPECT_EQ(UnitVector3f(-2, 1, 6), m.rotateDirection(Vector3f(1, 2, 3)));
    EXPECT_EQ(Vector4f(0, 0, 0, 1), Vector4f::homogeneousOrigin);
    EXPECT_EQ(Vector4f(1, 2, 3, 1), Vector4f(Vector3f(1, 2, 3)));
    EXPECT_EQ(Vector4f(1, 2, 3, 0), Vector4f(Vector3f(1, 2, 3), 0));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Vector4f());
}

TEST(Matrix4f, InverseUndoesTheMatrix) {
    struct Case {
        const char* name;
        Matrix4f m;
    };

    const Case cases[] = {
        {"identity", Matrix4f::identity},
        {"affine", Matrix4f(Matrix3f::rotation(0.4f, -0.2f, 1.3f)
                                .precede(Matrix3f::translation(Vector3f(1, 2, 3))))},
        {"perspective", Matrix4f::perspective(60, 0.5f, 100)},
        {"general", fromRows({2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 4, 1, 0, 2, 0, 1})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4f inverse = c.m;
        // Asserted, because after a failed inversion the matrix is unchanged and the product below
        // would say nothing.
        ASSERT_TRUE(inverse.invert());
        Matrix4f product = c.m;
        product.postMultiply(inverse);
        // Single-precision products of entries up to about 5: a few ulps.
        expectNear(Matrix4f::identity, product, 1e-5f);
    }
}

TEST(Matrix4f, NearlySingularInverseLeavesTheMatrixUnchanged) {
    struct Case {
        const char* name;
        Matrix4f m;
    };

    // A NaN in the matrix makes the determinant NaN, for which every ordering comparison is false;
    // the threshold test must count that as a failure.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"repeated row", fromRows({1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 0, 1})},
        {"zero", fromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        // Determinant 2^-24, below 2^-23.
        {"tiny scale", Matrix4f::scale(Vector4f(1.0f / 4096, 1.0f / 4096, 1, 1))},
        {"not a number", fromRows({nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4f m = c.m;
        EXPECT_FALSE(m.invert());
        // Compares the 64 bytes of the sixteen floats, since a NaN is unequal to itself and would
        // fail an ordinary comparison even when untouched.
        EXPECT_EQ(0, std::memcmp(c.m.getElements().data(), m.getElements().data(), 64));
    }
    // Determinant 2^-22: inverted.
    Matrix4f small = Matrix4f::scale(Vector4f(1.0f / 2048, 1.0f / 2048, 1, 1));
    EXPECT_TRUE(small.invert());
    // 1/2048 is 2^-11, so the reciprocals 2048 are exact and equality can be asked for.
    EXPECT_EQ(Matrix4f::scale(Vector4f(2048, 2048, 1, 1)), small);
}

TEST(Matrix4f, PerspectiveMapsNearToDepthZeroAndFarToOne) {
    struct Case {
        const char* name;
        float fieldOfView, nearDistance, farDistance;
    };

    const Case cases[] = {{"usual", 45, 0.1f, 1000}, {"wide", 120, 1, 10}, {"narrow", 5, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix4f m = Matrix4f::perspective(c.fieldOfView, c.nearDistance, c.farDistance);
        const Vector4f nearPoint = m.transformHomogeneous(Vector3f(0.5f, -0.25f, c.nearDistance));
        const Vector4f farPoint = m.transformHomogeneous(Vector3f(0.5f, -0.25f, c.farDistance));
        // A few roundings in a(z − n) and s·z: relative 1e-6.
        EXPECT_NEAR(0.0f, nearPoint.getZ() / nearPoint.getW(), 1e-6f);
        EXPECT_NEAR(1.0f, farPoint.getZ() / farPoint.getW(), 1e-6f);
        const float halfAngle = c.fieldOfView * 0.5f * 0.017453292f;
        // With cos at (0, 0) and sin times z as w, x / w becomes cot(half angle) · x / z. The half
        // angle must be formed in the same float steps as in perspective for these equalities to
        // hold.
        EXPECT_EQ(std::cos(halfAngle), m.get(0, 0));
        EXPECT_EQ(std::cos(halfAngle), m.get(1, 1));
        EXPECT_EQ(std::sin(halfAngle), m.get(3, 2));
        EXPECT_EQ(0.0f, m.get(3, 3));
        // Depth is a·z + b, and b = -a·n makes it vanish at the near distance n.
        EXPECT_EQ(-m.get(2, 2) * c.nearDistance, m.get(2, 3));
        // x / w at the edge of the field of view is ±1 (cot · tan).
        const float edge = std::tan(halfAngle) * c.farDistance;
        // For the wide case x is tan 60° · 10, about 17.32; cos 60° times that and sin 60° · 10
        // are both about 8.66, so the ratio is 1.
        const Vector4f edgePoint = m.transformHomogeneous(Vector3f(edge, 0, c.farDistance));
        EXPECT_NEAR(1.0f, edgePoint.getX() / edgePoint.getW(), 1e-5f);
    }
    // Without a far plane the depth approaches 1 at infinity: a = s.
    const Matrix4f open = Matrix4f::perspective(90, 1, FLT_MAX);
    // Depth 1 at the far distance f requires a = s·f / (f - n). With n = 1, FLT_MAX - 1 rounds
    // back to FLT_MAX, so the factor is exactly 1.
    EXPECT_EQ(open.get(3, 2), open.get(2, 2));
}

}  // namespace
}  // namespace korvane::graphics
