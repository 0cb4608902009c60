#pragma once

#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "transport/SamplingControlPath.hpp"
#include "transport/SobolSequence.hpp"
#include "utility/Float01.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::transport {

/// The sample numbers of one kind of emitter path: five Sobol sequences for the emitting point
/// (three numbers) and the emission direction (two), and a path control for the nodes after
/// the emission. The numbers change after every path (`advance`), so one control is used by
/// one thread at a time; its path control's `getNodeCoords` is safe from several threads as
/// `SamplingControlPath` says.
class SamplingControlEmitter {
public:
    static constexpr int sobolCount = 5;

    SamplingControlEmitter(const std::array<std::int32_t, sobolCount>& sobolDimensions,
                           const SamplingControlPath& pathControl);

    /// (sobol 0, sobol 1, sobol 2), not clamped: the numbers that choose the emitting point.
    korvane::graphics::Vector3f getPositionCoords() const noexcept;
    /// (sobol 3, sobol 4), clamped: the numbers that choose the emission direction.
    korvane::graphics::Vector2<korvane::utility::Float01> getDirectionCoords() const noexcept;

    /// The numbers of the path control's node `node`.
    void getNodeCoords(std::int32_t node, SamplingControlPath::NodeCoords& coords) {
        pathControl_.getNodeCoords(node, coords);
    }

    /// `next` on the five sequences, then `advance` of the path control.
    void advance();
    /// What `count` calls of `advance` do to the sequences, with the path control's later-node
    /// numbers left as they are (see `SamplingControlPath::advanceSequences`, which takes
    /// `randomsAfter`).
    void advanceSequences(std::int32_t count, std::span<const RandomGood> randomsAfter = {});

    /// Frame-indexed sampling: the five sequences move to `index` (modulo
    /// `SobolSequence::indexCount`) and the path control is placed as
    /// `SamplingControlPath::placeAtFrame` says.
    void placeAtFrame(std::int64_t index, std::int32_t frame,
                      std::span<const std::int32_t> randomSeeds, std::int32_t laterSeed);

    const SobolSequence& getSobol(int i) const { return sobols_.at(static_cast<std::size_t>(i)); }

    SamplingControlPath& getPathControl() noexcept { return pathControl_; }

    const SamplingControlPath& getPathControl() const noexcept { return pathControl_; }

    /// "lumicorder2::transport::SamplingControlEmitter".
    const char* getClassName() const noexcept;
    const char* getClassDescription() const noexcept;
    /// "sobol" five times, then "pathControl".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items `write` writes. An item without value throws `Exception` and leaves the
    /// control as it was.
    void read(korvane::utility::SerializerIn& in);

private:
    std::array<SobolSequence, sobolCount> sobols_;
    SamplingControlPath pathControl_;
};

}  // namespace lumicorder2::transport
