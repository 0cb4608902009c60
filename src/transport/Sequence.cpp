/*
 * Defines the virtual base destructor, which runs after a derived generator's own.
 */
#include "transport/Sequence.hpp"

namespace lumicorder2::transport {

Sequence::~Sequence() = default;

}  // namespace lumicorder2::transport
