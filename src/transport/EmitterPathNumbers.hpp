#pragma once

#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "transport/RandomGood.hpp"
#include "transport/SamplingControlPath.hpp"
#include "utility/Float01.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumicorder2::transport {

class SamplingControlEmitter;

/// The sequence numbers of a run of consecutive emitter paths, worked out before the paths are
/// traced: for each path, what the emitter control would give it after as many `advance` calls
/// as paths before it (the emitting point's and the direction's numbers, and the numbers of the
/// nodes below L). With them, the paths of a run can be traced in any order on any thread and
/// still use exactly the numbers they would in sequence. The later-node numbers are not here:
/// they come from one generator that every path draws from in turn, so they stay with the
/// control.
///
/// `prepare` belongs to one thread (its sequences may run as parallel tasks); the
/// const getters may be called from any number of threads afterwards. The storage is kept from
/// run to run, so a run no longer than an earlier one allocates nothing.
class EmitterPathNumbers {
public:
    /// Works out the numbers of `count` paths (a negative count counts as 0) from the control's
    /// current state on, each sequence in a task of its own (in the calling thread's arena) when
    /// `isParallel`. The control does not change, and only its sequences are read. With
    /// `skipped` paths the run starts that many paths further on; `randomsAtStart`, when it
    /// holds one state per random, gives the randoms' states after them (else they are
    /// stepped).
    void prepare(const SamplingControlEmitter& control, std::int32_t count, bool isParallel,
                 std::int32_t skipped = 0, std::span<const RandomGood> randomsAtStart = {});

    std::int32_t getPathCount() const noexcept { return pathCount_; }

    /// L of the control the numbers came from: nodes below it have their numbers here.
    std::int32_t getLength() const noexcept { return length_; }

    /// As `SamplingControlEmitter::getPositionCoords` for path `path` of the run.
    korvane::graphics::Vector3f getPositionCoords(std::int32_t path) const noexcept;
    /// As `SamplingControlEmitter::getDirectionCoords` for path `path` of the run.
    korvane::graphics::Vector2<korvane::utility::Float01> getDirectionCoords(
        std::int32_t path) const noexcept;
    /// As `SamplingControlPath::getNodeCoords` for path `path` of the run and a node below L
    /// (a negative node acts as 0); false, with `coords` untouched, for a node of L or more.
    bool getNodeCoords(std::int32_t path, std::int32_t node,
                       SamplingControlPath::NodeCoords& coords) const noexcept;

    /// The path control's randoms as the run leaves them: what as many `advance` calls as paths
    /// make of them.
    std::span<const RandomGood> getRandomsAfter() const noexcept { return randomsAfter_; }

private:
    // Per path: the five emitter sobols, then for each node below L its four sobols and its
    // four randoms.
    static constexpr std::size_t emitterColumnCount = 5;

    const float* at(std::int32_t path) const noexcept {
        return values_.data() + static_cast<std::size_t>(path) * stride_;
    }

    std::vector<float> values_;
    std::vector<RandomGood> randomsAfter_;
    std::size_t stride_ = emitterColumnCount;
    std::int32_t pathCount_ = 0;
    std::int32_t length_ = 0;
};

}  // namespace lumicorder2::transport
