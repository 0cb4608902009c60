#include "transport/PhotonMapBuffers.hpp"

namespace lumicorder2::transport {

void PhotonMapBuffers::reserve(std::int32_t count) {
    if (count <= reservedCount_) {
        return;
    }
    const auto size = static_cast<std::size_t>(count);
    streams_.reserve(size);
    distances_.reserve(size);
    candidates_.reserve(size * 2);
    nearby_.reserve(size * nearbyPerStream);
    reservedCount_ = count;
}

void PhotonMapBuffers::clear() noexcept {
    streams_.clear();
    distances_.clear();
}

void PhotonMapBuffers::append(const interaction::LightStream& stream, float distance2) {
    streams_.push_back(stream);
    distances_.push_back(distance2);
}

}  // namespace lumicorder2::transport
