/*
 * Stores the three inherited components as named items and reads them back in the same order, so
 * both methods must change together.
 */
#include "graphics/CieXyz.hpp"

#include "utility/SerializerItems.hpp"

namespace korvane::graphics {

void CieXyz::write(utility::SerializerOut& out) const {
    utility::writeItem(out, "X", x_);
    utility::writeItem(out, "Y", y_);
    utility::writeItem(out, "Z", z_);
}

void CieXyz::read(utility::SerializerIn& in) {
    utility::readItem(in, "X", x_);
    utility::readItem(in, "Y", y_);
    utility::readItem(in, "Z", z_);
}

}  // namespace korvane::graphics
