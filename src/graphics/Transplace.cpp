/*
 * Builds a rigid transform's matrix from a rotation, given as angles or a quaternion, and a
 * position, and reads both from serialised items.
 */
#include "graphics/Transplace.hpp"

#include "utility/SerializerItems.hpp"

namespace korvane::graphics {

Transplace::~Transplace() = default;

Transplace& Transplace::set(const Vector3f& rotationDegrees, const Vector3f& position) noexcept {
    const Vector3f radians = rotationDegrees * Matrix3f::radiansPerDegree;
    matrix_ = Matrix3f::rotation(radians.getX(), radians.getY(), radians.getZ());
    matrix_.getTranslation() = position;
    return *this;
}

Transplace& Transplace::set(const Quaternion& orientation, const Vector3f& position) noexcept {
    matrix_ = orientation.toMatrix3f();
    // Must follow the matrix assignment, which overwrites the translation as well.
    matrix_.getTranslation() = position;
    return *this;
}

void Transplace::read(utility::SerializerIn& in) {
    // Starts at zero rather than from the current matrix, so reading a position alone still
    // discards the old rotation.
    Vector3f rotation;
    Vector3f position = getPosition();
    utility::readItem(in, "rotation", rotation);
    utility::readItem(in, "position", position);
    set(rotation, position);
}

bool readItem(utility::SerializerIn& in, const char* name, Transplace& transform) {
    const bool hasValue = in.readTagOpen(name);
    if (hasValue) {
        transform.read(in);
        in.readTagClose(name);
    }
    return hasValue;
}

}  // namespace korvane::graphics
