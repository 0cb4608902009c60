/*
 * Checks that quaternions built from an axis and angle, from three angles or from components agree
 * with the axis and angle read back, with the Hamilton product and with the rotation matrix. Some
 * results must match exactly and use EXPECT_EQ; the others are compared within a bound, partly
 * through two helpers that work on whole vectors and matrices. The tests share only those helpers
 * and one tolerance, so they do not depend on the order they run in.
 */
#include "graphics/Quaternion.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace korvane::graphics {
namespace {

// Sums of a few products of terms of order 1 in single precision.
constexpr float tolerance = 2e-6f;

void expectNear(const Vector3f& expected, const Vector3f& actual, float within) {
    EXPECT_NEAR(expected.getX(), actual.getX(), within);
    EXPECT_NEAR(expected.getY(), actual.getY(), within);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), within);
}

// Compares the three rows only, so a difference in getTranslation() does not show here. abs() has
// to come before largest(), otherwise a big negative difference would lose to a small positive
// one.
float largestDifference(const Matrix3f& a, const Matrix3f& b) {
    const Vector3f differences[] = {(a.getRow0() - b.getRow0()).abs(),
                                    (a.getRow1() - b.getRow1()).abs(),
                                    (a.getRow2() - b.getRow2()).abs()};
    float largest = 0.0f;
    for (const Vector3f& d : differences) {
        largest = std::max(largest, d.largest());
    }
    return largest;
}

TEST(Quaternion, DefaultIsTheIdentity) {
    const Quaternion q;
    EXPECT_EQ(1.0f, q.getW());
    EXPECT_EQ(Vector3f::zero, q.getV());
    EXPECT_EQ(Matrix3f::identity, q.toMatrix3f());
}

TEST(Quaternion, IdentityGivesAngleZeroAndTheZeroAxis) {
    // Both outputs start with values the call must replace, so the test fails if either is left
    // unwritten. At angle zero the vector part is zero and holds no direction to recover.
    UnitVector3f axis = UnitVector3f::xAxis;
    float angle = -1.0f;
    Quaternion().toAxisAngle(axis, angle);
    EXPECT_EQ(0.0f, angle);
    EXPECT_TRUE(axis.isZero());
}

TEST(Quaternion, AxisAndAngleRoundTrip) {
    struct Case {
        const char* name;
        UnitVector3f axis;
        float angle;
    };

    const Case cases[] = {{"about Z", UnitVector3f::zAxis, 1.0f},
                          {"slanted", UnitVector3f(1.0f, -2.0f, 0.5f), 2.5f},
                          {"half turn", UnitVector3f::yAxis, 3.14159265f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quaternion q(c.axis, c.angle);
        // w is the cosine of half the angle: an angle of 1 gives cos(0.5), about 0.878. The exact
        // comparison ties the constructor to this single-precision result.
        EXPECT_EQ(std::cos(c.angle * 0.5f), q.getW());
        UnitVector3f axis;
        float angle = 0.0f;
        q.toAxisAngle(axis, angle);
        // acos near w = ±1 loses precision: 1e-3 radians at the half turn.
        EXPECT_NEAR(c.angle, angle, 1e-3f);
        expectNear(c.axis, axis, 1e-5f);
    }
}

TEST(Quaternion, AngleBeyondOneByRoundingStaysANumber) {
    // |w| a rounding step above 1, as products of unit quaternions can leave it.
    const Quaternion q = Quaternion::fromComponents(1.0000001f, Vector3f::zero);
    // In float the literal above rounds to 1 + 2^-23, the next value after 1. std::acos of that is
    // NaN, which equals nothing, so the angle check holds only if the conversion keeps such a w
    // out of acos.
    UnitVector3f axis;
    float angle = -1.0f;
    q.toAxisAngle(axis, angle);
    EXPECT_EQ(0.0f, angle);
    EXPECT_TRUE(axis.isZero());
}

TEST(Quaternion, HamiltonProductOfTheBasis) {
    const Quaternion i = Quaternion::fromComponents(0, Vector3f::xAxis);
    const Quaternion j = Quaternion::fromComponents(0, Vector3f::yAxis);
    const Quaternion k = Quaternion::fromComponents(0, Vector3f::zAxis);
    // All components are 0 or ±1, so the products are exact. Because j * i gives −k, swapped
    // operands in operator* would fail here.
    EXPECT_EQ(k, i * j);
    EXPECT_EQ(Quaternion::fromComponents(0, Vector3f::zAxisNegative), j * i);
    Quaternion product = i;
    product *= i;
    EXPECT_EQ(Quaternion::fromComponents(-1, Vector3f::zero), product);
    Quaternion q(UnitVector3f(1, 2, 3), 0.8f);
    Quaternion inverse = q;
    inverse.conjugate();
    EXPECT_EQ(Vector3f(-q.getV().getX(), -q.getV().getY(), -q.getV().getZ()), inverse.getV());
    // For a unit quaternion the conjugate is the inverse: w becomes w² + |v|² = 1 and the vector
    // terms cancel, up to rounding.
    const Quaternion identity = q * inverse;
    EXPECT_NEAR(1.0f, identity.getW(), tolerance);
    expectNear(Vector3f::zero, identity.getV(), tolerance);
}

TEST(Quaternion, AnglePathAndQuaternionPathAgreeForOneAngle) {
    struct Case {
        const char* name;
        float rx, ry, rz;
    };

    const Case cases[] = {{"x", 0.7f, 0, 0}, {"y", 0, -1.2f, 0}, {"z", 0, 0, 2.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With two angles at zero, two of the three axis rotations are the identity, so the order
        // of combining them cannot matter. What remains is the sign and axis of a single rotation.
        const Matrix3f viaAngles = Matrix3f::rotation(c.rx, c.ry, c.rz);
        const Matrix3f viaQuaternion = Quaternion(c.rx, c.ry, c.rz).toMatrix3f();
        EXPECT_LT(largestDifference(viaAngles, viaQuaternion), tolerance);
    }
}

TEST(Quaternion, AnglePathAndQuaternionPathDifferForTwoAngles) {
    struct Case {
        const char* name;
        float rx, ry, rz;
    };

    const Case cases[] = {{"x and y", 0.7f, -1.2f, 0},
                          {"y and z", 0, -1.2f, 2.1f},
                          {"x and z", 0.7f, 0, 2.1f},
                          {"all three", 0.7f, -1.2f, 2.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix3f viaAngles = Matrix3f::rotation(c.rx, c.ry, c.rz);
        const Quaternion q(c.rx, c.ry, c.rz);
        const Matrix3f viaQuaternion = q.toMatrix3f();
        // The bound is 50,000 times the tolerance, so rounding cannot explain the gap: with two
        // nonzero angles one path cannot stand in for the other.
        EXPECT_GT(largestDifference(viaAngles, viaQuaternion), 0.1f);
        // The quaternion composes Z, then Y, then X as Q(Z)⊗Q(Y)⊗Q(X).
        Quaternion composed(UnitVector3f::zAxis, c.rz);
        composed *= Quaternion(UnitVector3f::yAxis, c.ry);
        composed *= Quaternion(UnitVector3f::xAxis, c.rx);
        // A zero angle adds an identity factor, since cos 0 = 1 and sin 0 = 0, so the two-angle
        // cases fit the same product. As the match is exact, regrouping the arithmetic in the
        // three-angle constructor can fail here through rounding alone.
        EXPECT_EQ(composed, q);
    }
}

TEST(Quaternion, MatrixIsARotation) {
    const Matrix3f m = Quaternion(UnitVector3f(0.3f, -1.0f, 2.0f), 1.9f).toMatrix3f();
    // Orthonormal rows with determinant +1.
    EXPECT_NEAR(1.0f, m.getRow0().length(), tolerance);
    EXPECT_NEAR(1.0f, m.getRow1().length(), tolerance);
    EXPECT_NEAR(1.0f, m.getRow2().length(), tolerance);
    EXPECT_NEAR(0.0f, m.getRow0().dot(m.getRow1()), tolerance);
    EXPECT_NEAR(0.0f, m.getRow1().dot(m.getRow2()), tolerance);
    // This fixes the handedness, as a reflection would give the negated row. It also makes row 2
    // perpendicular to row 0, the pair without a dot product above.
    expectNear(m.getRow2(), m.getRow0().cross(m.getRow1()), tolerance);
    EXPECT_EQ(Vector3f::zero, m.getTranslation());
}

}  // namespace
}  // namespace korvane::graphics
