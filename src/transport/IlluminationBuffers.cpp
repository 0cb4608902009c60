/*
 * Reserves room for one full gather up front, and zeroes both counts together so neither is
 * collected twice.
 */
#include "transport/IlluminationBuffers.hpp"

#include "transport/PhotonMap.hpp"

namespace lumicorder2::transport {

IlluminationBuffers::IlluminationBuffers() {
    photonMapBuffers_.reserve(PhotonMap::gatherSize);
}

void IlluminationBuffers::resetCounts() noexcept {
    estimateCount_ = 0;
    photonMapBuffers_.resetGatherCount();
}

}  // namespace lumicorder2::transport
