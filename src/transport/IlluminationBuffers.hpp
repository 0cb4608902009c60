#pragma once

#include "interaction/LightStream.hpp"
#include "transport/PhotonMapBuffers.hpp"

#include <cstdint>
#include <vector>

namespace lumicorder2::transport {

/// What one render worker needs to ask `Illumination` for light: the scratch of its photon
/// gathers, the list its direct-light queries fill, and the count of the estimates it asked
/// for. Every worker keeps its own, so the estimates of a frame share nothing that changes and
/// come out the same whatever the number of workers; after the frame the render thread hands
/// each worker's buffers to `Illumination::collectCounts`. Reserved at construction for the
/// photon gathers; the direct streams grow to the direct paths' node count on the first query,
/// so from then on no query allocates.
class IlluminationBuffers {
public:
    IlluminationBuffers();

    PhotonMapBuffers& getPhotonMapBuffers() noexcept { return photonMapBuffers_; }

    const PhotonMapBuffers& getPhotonMapBuffers() const noexcept { return photonMapBuffers_; }

    std::vector<interaction::LightStream>& getDirectStreams() noexcept { return directStreams_; }

    const std::vector<interaction::LightStream>& getDirectStreams() const noexcept {
        return directStreams_;
    }

    /// Radiance estimates asked for with these buffers since the counts were last collected.
    std::int64_t getEstimateCount() const noexcept { return estimateCount_; }

    void addEstimate() noexcept { ++estimateCount_; }

    /// Zeroes the estimate count and the photon gathers' count.
    void resetCounts() noexcept;

private:
    PhotonMapBuffers photonMapBuffers_;
    std::vector<interaction::LightStream> directStreams_;
    std::int64_t estimateCount_ = 0;
};

}  // namespace lumicorder2::transport
