#pragma once

#include "transport/RandomGood.hpp"
#include "transport/SobolSequence.hpp"
#include "utility/Float01.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::transport {

/// The sample numbers for the successive nodes of one kind of path: eight numbers per node.
/// The first L nodes (L = number of sobols / 4) take four Sobol values and four pseudo-random
/// values from their own generators; nodes beyond L take eight numbers each from one
/// pseudo-random generator, drawn the first time a frame reaches the node and kept until the
/// next `advance`, so every path of a frame gets the same numbers at the same node, however
/// long it is.
///
/// Threads: `getNodeCoords` may be called by many threads at once. The later-node numbers are
/// drawn in node order under a lock (a request for node k draws every missing node up to k),
/// so the numbers handed out, the draws taken from the later generator and the state left
/// behind are those of one thread asking for the same nodes, whatever the threads and their
/// order. A node already drawn is read without a lock, and after the deepest node of a render
/// has been reached once no request allocates. Everything else (`advance`, copying, `read`,
/// `write`, the inspection getters) needs the object to itself.
class SamplingControlPath {
public:
    static constexpr int coordCount = 8;
    using NodeCoords = std::array<korvane::utility::Float01, coordCount>;

    /// 4 * length sobols set to the first 4 * length dimensions and as many randoms seeded with
    /// the first 4 * length seeds (a negative length counts as 0), and the later generator
    /// seeded with laterSeed. Lists shorter than 4 * length throw `Exception`.
    SamplingControlPath(std::int32_t length, std::span<const std::int32_t> sobolDimensions,
                        std::span<const std::int32_t> randomSeeds, std::int32_t laterSeed);
    SamplingControlPath(const SamplingControlPath& other);
    SamplingControlPath& operator=(const SamplingControlPath& other);
    ~SamplingControlPath();

    /// The eight numbers of path node `node` (0 is the first node after the path's origin; a
    /// negative node acts as 0), each clamped to [0, 1 - 2^-23].
    void getNodeCoords(std::int32_t node, NodeCoords& coords);
    /// `next` on every sobol (last first), then on every random (last first); then the
    /// later-node numbers are dropped. The later generator just continues.
    void advance();

    /// What `count` calls of `advance` do to the sequences (the sobols in constant time), with
    /// the later-node numbers left as they are. A count below 1 does nothing. `randomsAfter`,
    /// when it holds one state per random, is what the randoms become `count` steps on (worked
    /// out ahead), taken instead of stepping them.
    void advanceSequences(std::int32_t count, std::span<const RandomGood> randomsAfter = {});
    /// What `advance` does to the later-node numbers alone: they are dropped.
    void dropLaterCoords() noexcept;

    /// Frame-indexed sampling: every sobol moves to `sobolIndex` (constant time; indices past
    /// the wrap count modulo `SobolSequence::indexCount`), random i and the later generator are
    /// seeded afresh from their seeds (`randomSeeds[i]`, `laterSeed`) mixed with `frame`, and
    /// the later-node numbers are dropped. The result depends on those arguments alone, never
    /// on the frames before. Randoms beyond the seeds given take their index as seed.
    void placeAtFrame(std::int64_t sobolIndex, std::int32_t frame,
                      std::span<const std::int32_t> randomSeeds, std::int32_t laterSeed);

    /// A sequence position as a Sobol index: modulo `SobolSequence::indexCount`, as stepping
    /// through the wrap leaves it.
    static std::int32_t toSobolIndex(std::int64_t position) noexcept;

    /// The seed that frame-indexed sampling gives a generator of seed `seed` in frame `frame`:
    /// the two mixed by SplitMix64's finaliser (Steele, Lea and Flood, "Fast splittable
    /// pseudorandom number generators", OOPSLA 2014), so that neighbouring frames start far
    /// apart in the generator's stream.
    static std::int32_t frameSeed(std::int32_t seed, std::int32_t frame) noexcept;

    /// L, the number of nodes served by sequences.
    std::int32_t getLength() const noexcept {
        return static_cast<std::int32_t>(sobols_.size() / 4);
    }

    std::int32_t getSobolCount() const noexcept {
        return static_cast<std::int32_t>(sobols_.size());
    }

    std::int32_t getRandomCount() const noexcept {
        return static_cast<std::int32_t>(randoms_.size());
    }

    const SobolSequence& getSobol(std::int32_t i) const { return sobols_.at(toSize(i)); }

    const RandomGood& getRandom(std::int32_t i) const { return randoms_.at(toSize(i)); }

    const RandomGood& getLaterRandom() const noexcept { return laterRandom_; }

    /// The number of later-node floats drawn (or read) since the last `advance`.
    std::int64_t getLaterCoordCount() const noexcept {
        return laterCoordCount_.load(std::memory_order_acquire);
    }

    /// "lumicorder2::transport::SamplingControlPath".
    const char* getClassName() const noexcept;
    const char* getClassDescription() const noexcept;
    /// "sobolsLength", that many "sobol", "randomsLength", that many "random", "laterRandom",
    /// "laterCoordsLength", that many "laterCoord".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items `write` writes. A length item without value counts as 0, a negative
    /// length as 0. Throws `Exception`, leaving the control as it was, when a sobol, random or
    /// later-coordinate item has no value, or when there are fewer randoms than sobols (nodes
    /// below L read the random of the same position). Lists grow only as items really arrive,
    /// so a hostile length cannot make a large allocation.
    void read(korvane::utility::SerializerIn& in);

private:
    // The later-node floats live in chunks that never move once allocated, so a reader may
    // read an element while the writer appends behind it. Chunk c holds firstChunkLength * 2^c
    // floats; 32 chunks hold far more than the 8 * 2^31 floats that node numbers can reach.
    static constexpr std::int64_t firstChunkLength = 8 * coordCount;
    static constexpr int chunkCount = 32;

    static std::size_t toSize(std::int32_t i) noexcept {
        return i < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(i);
    }

    float& laterCoordAt(std::int64_t index) const noexcept;
    /// Allocates the chunks missing below `count` floats; changes nothing else.
    void reserveLaterCoords(std::int64_t count);
    /// Draws the missing later nodes up to k (counted from L) under the lock.
    void fillLaterCoords(std::int64_t k);
    void copyLaterCoordsFrom(const SamplingControlPath& other);

    std::vector<SobolSequence> sobols_;
    std::vector<RandomGood> randoms_;
    RandomGood laterRandom_;
    std::array<std::unique_ptr<float[]>, chunkCount> laterChunks_;
    // Published with release after the floats below it are written; readers acquire it.
    std::atomic<std::int64_t> laterCoordCount_{0};
    std::mutex laterCoordsMutex_;
};

}  // namespace lumicorder2::transport
