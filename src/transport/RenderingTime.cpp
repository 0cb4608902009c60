/*
 * Interpolates linearly between start and end: 2, 4 and sample 0.25 give 2.5.
 */
#include "transport/RenderingTime.hpp"

#include "utility/Float01.hpp"

namespace lumicorder2::transport {

void RenderingTime::setInstant(float t) noexcept {
    current_ = start_ + (end_ - start_) * korvane::utility::Float01c::clamp(t);
}

}  // namespace lumicorder2::transport
