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
/// distances from the query point, the candidates of one search pass, and the photons near the
/// query point that the passes of one gather select from. One object belongs to one thread:
/// every render worker keeps its own and hands it to each gather, so that gathers on several
/// threads never share anything that changes. Reserved once (`reserve`) and then reused: a
/// gather never grows the lists beyond what it reserved, so after the first gather of a worker
/// no gather allocates. It also counts the successful gathers it served, for the caller to add
/// up after a frame.
class PhotonMapBuffers {
public:
    /// A photon met by a shell search (squared distance and photon): pairs order by distance,
    /// then by photon address, so the selection of the nearest ones is the same whatever order
    /// the candidates were met in.
    using Candidate = std::pair<float, const Photon*>;

    /// The packed form of a candidate that gathers work with: the bits of the squared distance
    /// (never negative, so its bits order as its value) above the photon's index in its map
    /// (which orders as its address). Keys order exactly as the pairs they stand for.
    using Key = std::uint64_t;

    /// Entries past the end of the candidate and nearby lists that a gather may write to and
    /// read from, so that it can store and test four keys at a time without checking each.
    static constexpr std::size_t keyPadding = 4;

    /// Nothing reserved.
    PhotonMapBuffers() = default;

    /// The nearby photons a gather of `count` streams may hold per stream.
    static constexpr std::size_t nearbyPerStream = 32;

    /// The streams and distances to at least `count`, the candidates to room for 2 × count keys,
    /// the nearby photons to room for `nearbyPerStream` × count keys (each with `keyPadding`
    /// more); a count not above the one already reserved changes nothing.
    void reserve(std::int32_t count);

    /// The number of streams reserved for (the largest count given to `reserve`).
    std::int32_t getReservedCount() const noexcept { return reservedCount_; }

    /// Empties the streams and distances (their storage stays).
    void clear() noexcept;

    void append(const interaction::LightStream& stream, float distance2) {
        streams_.push_back(stream);
        distances_.push_back(distance2);
    }

    std::span<const interaction::LightStream> getStreams() const noexcept { return streams_; }

    std::span<interaction::LightStream> getStreamsWritable() noexcept { return streams_; }

    std::span<const float> getDistances() const noexcept { return distances_; }

    /// Storage for the keys of one pass's candidates: `getCandidateLimit` of them and the
    /// padding. Its length is fixed at `reserve`; a gather keeps its own count of the entries in
    /// use.
    std::vector<Key>& getCandidates() noexcept { return candidates_; }

    const std::vector<Key>& getCandidates() const noexcept { return candidates_; }

    std::size_t getCandidateLimit() const noexcept { return candidateLimit_; }

    /// Storage for the keys of every photon within a radius of the query point, in the octree's
    /// order, for a gather to select its passes from without walking the octree again:
    /// `getNearbyLimit` of them and the padding; fixed length, as the candidates.
    std::vector<Key>& getNearby() noexcept { return nearby_; }

    std::size_t getNearbyLimit() const noexcept { return nearbyLimit_; }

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
    std::vector<Key> candidates_;
    std::vector<Key> nearby_;
    std::size_t candidateLimit_ = 0;
    std::size_t nearbyLimit_ = 0;
    std::int32_t reservedCount_ = 0;
    std::int64_t gatherCount_ = 0;
};

}  // namespace lumicorder2::transport
