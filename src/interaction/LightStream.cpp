/*
 * Formats a direction and its light as text, delegating to the parts' stream operators.
 */
#include "interaction/LightStream.hpp"

#include <ostream>

namespace lumicorder2::interaction {

std::ostream& operator<<(std::ostream& stream, const LightStream& lightStream) {
    return stream << lightStream.getDirection() << ' ' << lightStream.getLight();
}

}  // namespace lumicorder2::interaction
