/*
 * Sizes and empties a gather's scratch lists, which keep their storage from one gather to the
 * next.
 */
#include "transport/PhotonMapBuffers.hpp"

namespace lumicorder2::transport {

void PhotonMapBuffers::reserve(std::int32_t count) {
    if (count <= reservedCount_) {
        return;
    }
    const auto size = static_cast<std::size_t>(count);
    streams_.reserve(size);
    distances_.reserve(size);
    // For 48 streams: 96 candidate keys and 1536 nearby keys, each list 4 longer for padding.
    candidateLimit_ = size * 2;
    nearbyLimit_ = size * nearbyPerStream;
    candidates_.resize(candidateLimit_ + keyPadding);
    nearby_.resize(nearbyLimit_ + keyPadding);
    reservedCount_ = count;
}

void PhotonMapBuffers::clear() noexcept {
    streams_.clear();
    distances_.clear();
}

}  // namespace lumicorder2::transport
