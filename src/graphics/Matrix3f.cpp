/*
 * Builds rotation matrices and inverts affine transforms. The angle version writes out the
 * finished product of the three axis rotations, while the quaternion version leaves the work to
 * Quaternion. Inversion settles the linear part first and derives the translation from it.
 */
#include "graphics/Matrix3f.hpp"

#include "graphics/Quaternion.hpp"

#include <cmath>

namespace korvane::graphics {

Matrix3f Matrix3f::rotation(float rx, float ry, float rz) noexcept {
    const float cx = std::cos(rx);
    const float sx = std::sin(rx);
    const float cy = std::cos(ry);
    const float sy = std::sin(ry);
    const float cz = std::cos(rz);
    const float sz = std::sin(rz);
    return Matrix3f(Vector3f(cy * cz, sx * sy * cz + cx * sz, -cx * sy * cz + sx * sz),
                    Vector3f(-cy * sz, -sx * sy * sz + cx * cz, cx * sy * sz + sx * cz),
                    Vector3f(sy, -sx * cy, cx * cy), Vector3f::zero);
}

Matrix3f Matrix3f::rotation(const Quaternion& q) noexcept {
    return q.toMatrix3f();
}

bool Matrix3f::invert() noexcept {
    const float m00 = r0_.getX();
    const float m01 = r0_.getY();
    const float m02 = r0_.getZ();
    const float m10 = r1_.getX();
    const float m11 = r1_.getY();
    const float m12 = r1_.getZ();
    const float m20 = r2_.getX();
    const float m21 = r2_.getY();
    const float m22 = r2_.getZ();

    // Cofactors: cij belongs to element (i, j).
    const float c00 = m11 * m22 - m12 * m21;
    // The alternating sign of the cofactors is folded into the order of the two products, so none
    // is negated later.
    const float c01 = m12 * m20 - m10 * m22;
    const float c02 = m10 * m21 - m11 * m20;
    const float c10 = m02 * m21 - m01 * m22;
    const float c11 = m00 * m22 - m02 * m20;
    const float c12 = m01 * m20 - m00 * m21;
    const float c20 = m01 * m12 - m02 * m11;
    const float c21 = m02 * m10 - m00 * m12;
    const float c22 = m00 * m11 - m01 * m10;

    const float determinant = m00 * c00 + m01 * c01 + m02 * c02;
    const bool isRegular = determinant != 0.0f;
    const float k = isRegular ? 1.0f / determinant : singularScale;

    // The adjugate is the transposed cofactor matrix.
    r0_ = Vector3f(c00 * k, c10 * k, c20 * k);
    r1_ = Vector3f(c01 * k, c11 * k, c21 * k);
    r2_ = Vector3f(c02 * k, c12 * k, c22 * k);
    // Uses the rows just inverted, so it must come after them: a uniform scale of 2 with
    // translation (4, 0, 0) has determinant 8, becomes a scale of 0.5 and gets translation (-2, 0,
    // 0).
    t_ = -Vector3f(r0_.dot(t_), r1_.dot(t_), r2_.dot(t_));
    return isRegular;
}

}  // namespace korvane::graphics
