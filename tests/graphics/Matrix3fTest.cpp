/*
 * Checks the affine matrix of three rows, whose constructor takes each row's three linear elements
 * followed by its translation element. Cases built from small integers and powers of two are
 * compared exactly, because their arithmetic has no rounding; most of those with sines, cosines or
 * general inverses go through expectNear. The rotation helpers build their matrices element by
 * element, so they give a reference that does not depend on Matrix3f::rotation.
 */
#include "graphics/Matrix3f.hpp"
#include "graphics/Quaternion.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace korvane::graphics {
namespace {

// Products of a few single-precision terms of order 1: a few ulps.
constexpr float tolerance = 2e-6f;

void expectNear(const Vector3f& expected, const Vector3f& actual, float within) {
    EXPECT_NEAR(expected.getX(), actual.getX(), within);
    EXPECT_NEAR(expected.getY(), actual.getY(), within);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), within);
}

// Covers all twelve elements: nine in the rows and three in the translation.
void expectNear(const Matrix3f& expected, const Matrix3f& actual, float within) {
    expectNear(expected.getRow0(), actual.getRow0(), within);
    expectNear(expected.getRow1(), actual.getRow1(), within);
    expectNear(expected.getRow2(), actual.getRow2(), within);
    expectNear(expected.getTranslation(), actual.getTranslation(), within);
}

// The usual right-handed rotations, rows as written.
Matrix3f rotationX(float a) {
    // Each group of four arguments is one row, and its last 0 is the translation along that axis.
    return Matrix3f(1, 0, 0, 0, 0, std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0);
}

Matrix3f rotationY(float a) {
    return Matrix3f(std::cos(a), 0, std::sin(a), 0, 0, 1, 0, 0, -std::sin(a), 0, std::cos(a), 0);
}

Matrix3f rotationZ(float a) {
    return Matrix3f(std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0);
}

// Passes the columns where the constructor takes rows, which transposes the linear part. The
// translation is handed on unchanged, which does no harm to the pure rotations used here.
Matrix3f transposed(const Matrix3f& m) {
    return Matrix3f(m.getColumn0(), m.getColumn1(), m.getColumn2(), m.getTranslation());
}

// a ∘ b as plain matrices: apply b, then a.
Matrix3f composed(const Matrix3f& a, const Matrix3f& b) {
    // Works on a copy, since precede changes the matrix it is called on.
    Matrix3f result = b;
    return result.precede(a);
}

TEST(Matrix3f, ConstructionOrdersAndConstants) {
    // Twelve different values, so that a swapped row, column or translation element cannot go
    // unnoticed.
    const Matrix3f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    EXPECT_EQ(Vector3f(1, 2, 3), m.getRow0());
    EXPECT_EQ(Vector3f(5, 6, 7), m.getRow1());
    EXPECT_EQ(Vector3f(9, 10, 11), m.getRow2());
    EXPECT_EQ(Vector3f(4, 8, 12), m.getTranslation());
    EXPECT_EQ(Vector3f(1, 5, 9), m.getColumn0());
    EXPECT_EQ(Vector3f(2, 6, 10), m.getColumn1());
    EXPECT_EQ(Vector3f(3, 7, 11), m.getColumn2());
    // A default matrix is all zeros, not the identity.
    EXPECT_EQ(Matrix3f(Vector3f::zero, Vector3f::zero, Vector3f::zero, Vector3f::zero), Matrix3f());
    EXPECT_EQ(Matrix3f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0), Matrix3f::identity);
    EXPECT_EQ(Matrix3f(1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6),
              Matrix3f::translation(Vector3f(4, 5, 6)));
}

TEST(Matrix3f, TransformsPointsAndRotatesDirections) {
    // A quarter turn about Z that also doubles z and then moves by (10, 20, 30): (1, 2, 3) goes to
    // (8, 21, 36).
    const Matrix3f m(0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 2, 30);
    EXPECT_EQ(Vector3f(10 - 2, 20 + 1, 30 + 6), m.transformPoint(Vector3f(1, 2, 3)));
    Vector3f p(1, 2, 3);
    m.transformPointInPlace(p);
    EXPECT_EQ(m.transformPoint(Vector3f(1, 2, 3)), p);
    // The translation is ignored and the result is unit.
    EXPECT_EQ(UnitVector3f(-2, 1, 6), m.rotateDirection(Vector3f(1, 2, 3)));
    // The linear part gives (0, 5, 0); normalizing drops the length 5.
    EXPECT_EQ(Vector3f::yAxis, m.rotateDirection(Vector3f(5, 0, 0)));
}

TEST(Matrix3f, PrecedeAppliesThisThenTheOther) {
    // The order shows in the numbers: (1, 2, 3) goes through first to (3, 6, 2) and then through
    // second to (11, 3, 9). The other way round it would end at (15, 15, 9).
    const Matrix3f first(2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 1, -1);
    const Matrix3f second(0, 1, 0, 5, -1, 0, 0, 6, 0, 0, 1, 7);
    Matrix3f combined = first;
    combined.precede(second);
    const Vector3f points[] = {Vector3f(1, 2, 3), Vector3f(-4, 0.5f, 8), Vector3f::zero};
    for (const Vector3f& point : points) {
        EXPECT_EQ(second.transformPoint(first.transformPoint(point)),
                  combined.transformPoint(point));
    }
}

TEST(Matrix3f, ScaleColumnsScalesEachRowComponentwise) {
    Matrix3f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    // Column 0 is doubled, column 1 halved and column 2 negated, while the translation 4, 8, 12
    // stays.
    m.scaleColumns(Vector3f(2, 0.5f, -1));
    EXPECT_EQ(Matrix3f(2, 1, -3, 4, 10, 3, -7, 8, 18, 5, -11, 12), m);
    // Scaling the columns scales the point before the linear part.
    const Matrix3f original(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    EXPECT_EQ(original.transformPoint(Vector3f(2, 1, -3)), m.transformPoint(Vector3f(1, 2, 3)));
}

TEST(Matrix3f, RotationFromAnglesIsTheTransposeOfXYZ) {
    struct Case {
        const char* name;
        float rx, ry, rz;
    };

    // The single-axis cases show a wrong sign on their own axis; the combined ones also fix the
    // order of the three rotations.
    const Case cases[] = {{"x only", 0.3f, 0, 0},
                          {"y only", 0, -1.1f, 0},
                          {"z only", 0, 0, 2.0f},
                          {"all three", 0.3f, -1.1f, 2.0f},
                          {"large", 4.0f, 5.0f, -6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The composed matrix applies Z first, then Y, then X. A rotation's transpose is its
        // inverse, so the expected matrix turns by -rx about X first, then by -ry about Y, then by
        // -rz about Z.
        const Matrix3f expected =
            transposed(composed(composed(rotationX(c.rx), rotationY(c.ry)), rotationZ(c.rz)));
        expectNear(expected, Matrix3f::rotation(c.rx, c.ry, c.rz), tolerance);
    }
    // At 90° about Z, r1 is (-1, 0, 0).
    const Matrix3f quarter = Matrix3f::rotation(0, 0, 90 * Matrix3f::radiansPerDegree);
    expectNear(Vector3f(-1, 0, 0), quarter.getRow1(), tolerance);
}

TEST(Matrix3f, RotationFromAQuaternionMatchesItsMatrix) {
    const Quaternion q(UnitVector3f(1, 2, 3), 0.7f);
    // Compared exactly: both routes must arrive at the same floats, not just at close ones.
    EXPECT_EQ(q.toMatrix3f(), Matrix3f::rotation(q));
}

TEST(Matrix3f, InverseUndoesTheTransform) {
    struct Case {
        const char* name;
        Matrix3f m;
    };

    const Case cases[] = {
        {"identity", Matrix3f::identity},
        {"translation", Matrix3f::translation(Vector3f(1, -2, 3))},
        {"rotation and translation", Matrix3f(Matrix3f::rotation(0.3f, 1.2f, -0.4f))
                                         .precede(Matrix3f::translation(Vector3f(4, 5, 6)))},
        {"general", Matrix3f(2, 1, 0, 1, 0, 3, 1, 2, 1, 0, 4, 3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // invert works in place, so the original stays in c.m for the product below.
        Matrix3f inverse = c.m;
        EXPECT_TRUE(inverse.invert());
        Matrix3f product = c.m;
        product.precede(inverse);
        // Entries up to 6 in the general case: a few ulps of 6.
        expectNear(Matrix3f::identity, product, 4 * tolerance);
    }
    // Its elements are powers of two, which makes the inverse exact. For x, 2x + 2 is undone by
    // 0.5x - 1, and for z, 0.5z + 1 by 2z - 2.
    Matrix3f exact(2, 0, 0, 2, 0, 4, 0, 4, 0, 0, 0.5f, 1);
    ASSERT_TRUE(exact.invert());
    EXPECT_EQ(Matrix3f(0.5f, 0, 0, -1, 0, 0.25f, 0, -1, 0, 0, 2, -2), exact);
}

TEST(Matrix3f, SingularInverseReportsFalseWithFiniteScaledValues) {
    // Row 1 is twice row 0: determinant 0.
    Matrix3f m(1, 2, 3, 1, 2, 4, 6, 0, 0, 1, 1, 0);
    EXPECT_FALSE(m.invert());
    // The adjugate of this matrix has entry (0, 0) = 4·1 − 6·1 = −2; times 1e12.
    EXPECT_EQ(-2.0f * 999999995904.0f, m.getRow0().getX());
    // A determinant of 0 must not lead to a division that leaves infinities or NaNs in the matrix.
    const Vector3f parts[] = {m.getRow0(), m.getRow1(), m.getRow2(), m.getTranslation()};
    for (const Vector3f& part : parts) {
        EXPECT_TRUE(std::isfinite(part.getX()) && std::isfinite(part.getY()) &&
                    std::isfinite(part.getZ()));
    }
    // Here the adjugate is zero as well, so scaling it still gives the zero matrix.
    Matrix3f zero;
    EXPECT_FALSE(zero.invert());
    EXPECT_EQ(Matrix3f(), zero);
}

}  // namespace
}  // namespace korvane::graphics
