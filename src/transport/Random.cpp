/*
 * Gives the abstract generator base its single out-of-line destructor.
 */
#include "transport/Random.hpp"

namespace lumicorder2::transport {

// Derived destructors call this, so it needs a definition.
Random::~Random() = default;

}  // namespace lumicorder2::transport
