#include "graphics/Vector3f.hpp"

#include "utility/SerializerItems.hpp"

#include <ostream>

namespace korvane::graphics {

void Vector3f::write(utility::SerializerOut& out) const {
    utility::writeItem(out, "x", x_);
    utility::writeItem(out, "y", y_);
    utility::writeItem(out, "z", z_);
}

void Vector3f::read(utility::SerializerIn& in) {
    utility::readItem(in, "x", x_);
    utility::readItem(in, "y", y_);
    utility::readItem(in, "z", z_);
}

std::ostream& operator<<(std::ostream& stream, const Vector3f& v) {
    return stream << '(' << v.getX() << ", " << v.getY() << ", " << v.getZ() << ')';
}

}  // namespace korvane::graphics
