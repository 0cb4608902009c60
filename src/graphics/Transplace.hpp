#pragma once

#include "graphics/Matrix3f.hpp"
#include "graphics/Quaternion.hpp"
#include "graphics/Transform.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"

namespace korvane::utility {
class SerializerIn;
}  // namespace korvane::utility

namespace korvane::graphics {

/// A rigid transform: rotation, then translation, held as an affine `Matrix3f` (default the
/// identity). Places the parts of a scene instance in the instance's space. Read from a scene
/// as a rotation (degrees about X, Y, Z) and a position; never written back. Const calls may
/// be made from any number of threads at once.
class Transplace final : public Transform {
public:
    Transplace() noexcept : matrix_(Matrix3f::identity) {}

    Transplace(const Transplace& other) noexcept = default;

    /// A copy of the other, inverted when isInverted is true.
    Transplace(const Transplace& other, bool isInverted) noexcept : matrix_(other.matrix_) {
        if (isInverted) {
            invert();
        }
    }

    Transplace& operator=(const Transplace& other) noexcept = default;

    ~Transplace() override;

    /// p := rows·p + t.
    void transformPoint(Vector3f& point) const override { matrix_.transformPointInPlace(point); }

    /// d := rows·d, normalised; the translation is ignored.
    void transformDirection(UnitVector3f& direction) const override {
        direction = matrix_.rotateDirection(direction);
    }

    /// Rotates by the angles in degrees about X, Y and Z (see Matrix3f::rotation), then
    /// translates to the position.
    Transplace& set(const Vector3f& rotationDegrees, const Vector3f& position) noexcept;

    /// Rotates by the quaternion, then translates to the position.
    Transplace& set(const Quaternion& orientation, const Vector3f& position) noexcept;

    /// A copy of the other, inverted when isInverted is true.
    Transplace& set(const Transplace& other, bool isInverted) noexcept {
        matrix_ = other.matrix_;
        if (isInverted) {
            invert();
        }
        return *this;
    }

    /// A singular matrix gets the large finite result of Matrix3f::invert.
    Transplace& invert() noexcept {
        matrix_.invert();
        return *this;
    }

    /// This := other ∘ this: apply this, then the other.
    Transplace& precede(const Transplace& other) noexcept {
        matrix_.precede(other.matrix_);
        return *this;
    }

    /// The zero vector constant, whatever the matrix.
    const Vector3f& getZeroVector() const noexcept { return Vector3f::zero; }

    const Vector3f& getPosition() const noexcept { return matrix_.getTranslation(); }

    Vector3f& getPosition() noexcept { return matrix_.getTranslation(); }

    const Matrix3f& getMatrix() const noexcept { return matrix_; }

    Matrix3f& getMatrix() noexcept { return matrix_; }

    const char* getClassName() const noexcept { return "korvane::graphics::Transplace"; }

    const char* getClassDescription() const noexcept {
        return "a rigid transform: translation, rotation";
    }

    /// Items "rotation" (degrees about X, Y, Z) and "position", both `Vector3f`, in that
    /// order, then set from them. An empty rotation means none; an empty position keeps the
    /// current one.
    void read(utility::SerializerIn& in);

private:
    Matrix3f matrix_;
};

/// Reads a Transplace item the way utility::readItem reads an object item (a Transplace has no
/// write, so the generic item function does not take it): false, with the transform unchanged,
/// when the item is present but empty.
bool readItem(utility::SerializerIn& in, const char* name, Transplace& transform);

}  // namespace korvane::graphics
