/*
 * Keeps the text output of light values out of the header, which needs only iosfwd.
 */
#include "interaction/Light.hpp"

#include <ostream>

namespace lumicorder2::interaction {

std::ostream& operator<<(std::ostream& stream, const Light& light) {
    return stream << '(' << light.getX() << ", " << light.getY() << ", " << light.getZ() << ')';
}

}  // namespace lumicorder2::interaction
