#pragma once

#include "interaction/LightStream.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace lumicorder2::transport {

class Photon;

/// The scratch lists of photon gathers: the gathered light streams with their squared
/// distances from the query point, the candidates of one search pass (squared distance and
/// photon), and the photons near the query point that the passes of one gather select from. One
/// object belongs to one thread: every render worker keeps its own and hands it to each gather, so
/// that gathers on several threads never share anything that changes. Reserved once (`reserve`) and
/// then reused: a gather never grows the lists beyond what it reserved, so after the first gather
/// of a worker no gather allocates. It also counts the successful gathers it served, for the caller
/// to add up after a frame.
class PhotonMapBuffers {
public:
    /// A pass candidate: pairs order by distance, then by photon address, so the selection of
    /// the nearest ones is the same whatever order the candidates were met in.
    using Candidate = std::pair<float, const Photon*>;

    /// Nothing reserved.
    PhotonMapBuffers() = default;

    /// The nearby photons a gather of `count` streams may hold per stream.
    static constexpr std::size_t nearbyPerStream = 32;

    /// The streams and distances to at least `count`, the candidates to at least 2 × count, the
    /// nearby photons to at least `nearbyPerStream` × count; a count not above the one already
    /// reserved changes nothing.
    void reserve(std::int32_t count);

    /// The number of streams reserved for (the largest count given to `reserve`).
    std::int32_t getReservedCount() const noexcept { return reservedCount_; }

    /// Empties the streams and distances (their storage stays).
    void clear() noexcept;

    void append(const interaction::LightStream& stream, float distance2);

    std::span<const interaction::LightStream> getStreams() const noexcept { return streams_; }

    std::span<interaction::LightStream> getStreamsWritable() noexcept { return streams_; }

    std::span<const float> getDistances() const noexcept { return distances_; }

    std::vector<Candidate>& getCandidates() noexcept { return candidates_; }

    const std::vector<Candidate>& getCandidates() const noexcept { return candidates_; }

    /// Every photon within a radius of the query point (squared distance and photon), in the
    /// octree's order, for a gather to select its passes from without walking the octree again.
    std::vector<Candidate>& getNearby() noexcept { return nearby_; }

    /// The storage the lists hold now (capacities), for callers that check that reuse does
    /// not reallocate.
    std::size_t getStreamCapacity() const noexcept { return streams_.capacity(); }

    std::size_t getDistanceCapacity() const noexcept { return distances_.capacity(); }

    std::size_t getCandidateCapacity() const noexcept { return candidates_.capacity(); }

    std::size_t getNearbyCapacity() const noexcept { return nearby_.capacity(); }

    /// Successful gathers served since construction or the last `resetGatherCount`.
    std::int64_t getGatherCount() const noexcept { return gatherCount_; }

    void addGather() noexcept { ++gatherCount_; }

    void resetGatherCount() noexcept { gatherCount_ = 0; }

private:
    std::vector<interaction::LightStream> streams_;
    std::vector<float> distances_;
    std::vector<Candidate> candidates_;
    std::vector<Candidate> nearby_;
    std::int32_t reservedCount_ = 0;
    std::int64_t gatherCount_ = 0;
};

}  // namespace lumicorder2::transport
