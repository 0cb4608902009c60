/*
 * Hands out eight sample numbers per path node and carries that state from frame to frame, through
 * copies and through state files. A node below the sequence length reads the current values of its
 * own four Sobol sequences and four generators. A deeper node reads a chunked float cache that one
 * shared generator fills on demand. The atomic count of cached floats decides whether a request
 * can read at once or must first draw under the mutex. Requests never step the per-node sequences;
 * the frame-level calls move them, and the cache has to be dropped along with that.
 */
#include "transport/SamplingControlPath.hpp"

#include "utility/Exception.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerOut.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

namespace lumicorder2::transport {

namespace {

constexpr const char* className = "lumicorder2::transport::SamplingControlPath";

// Ends a read by throwing, with the input's file name appended so that the message tells which
// state file was rejected.
[[noreturn]] void throwReadError(const std::string& message,
                                 const korvane::utility::SerializerIn& in) {
    throw korvane::utility::Exception(message + "\n(file: " + in.getFileName() + ")", className,
                                      "read");
}

// A count item may be empty (then 0) or negative (then 0).
std::int32_t readLength(korvane::utility::SerializerIn& in, const char* name) {
    std::int32_t length = 0;
    korvane::utility::readItem(in, name, length);
    return length < 0 ? 0 : length;
}

// An empty generator or coordinate item has no value that would continue the render where it
// stopped, so it is rejected rather than replaced by a guess.
template <typename T>
void readRequired(korvane::utility::SerializerIn& in, const char* name, T& value) {
    if (!korvane::utility::readItem(in, name, value)) {
        throwReadError(std::string("path control item without value: ") + name, in);
    }
}

}  // namespace

SamplingControlPath::SamplingControlPath(std::int32_t length,
                                         std::span<const std::int32_t> sobolDimensions,
                                         std::span<const std::int32_t> randomSeeds,
                                         std::int32_t laterSeed)
    : laterRandom_(laterSeed) {
    // Widened before the multiplication, so a large length cannot overflow 32 bits. A length of 3
    // asks for 12 dimensions and 12 seeds; surplus entries in either list are ignored.
    const std::size_t count = length < 0 ? 0 : 4 * static_cast<std::size_t>(length);
    if (sobolDimensions.size() < count || randomSeeds.size() < count) {
        throw korvane::utility::Exception(
            "path control given fewer dimensions or seeds than 4 per node", className,
            "constructor");
    }
    sobols_.resize(count);
    randoms_.reserve(count);
    // Entry i of both lists belongs to node i / 4, the layout that getNodeCoords indexes.
    // setDimension also resets each sequence to index 0.
    for (std::size_t i = 0; i < count; ++i) {
        sobols_[i].setDimension(sobolDimensions[i]);
        randoms_.emplace_back(randomSeeds[i]);
    }
}

// Written out because the mutex, the atomic count and the owning chunk pointers cannot be copied
// by default. The copy gets its own mutex and its own chunks, holding equal floats.
SamplingControlPath::SamplingControlPath(const SamplingControlPath& other)
    : sobols_(other.sobols_), randoms_(other.randoms_), laterRandom_(other.laterRandom_) {
    copyLaterCoordsFrom(other);
}

SamplingControlPath& SamplingControlPath::operator=(const SamplingControlPath& other) {
    if (this != &other) {
        // Allocations first, so that a failure leaves this control whole.
        reserveLaterCoords(other.laterCoordCount_.load(std::memory_order_acquire));
        // The vectors are copied into locals and then swapped in, so a failed copy only loses the
        // locals. The chunks are reserved by now, and the later copy of the floats finds them in
        // place.
        std::vector<SobolSequence> sobols = other.sobols_;
        std::vector<RandomGood> randoms = other.randoms_;
        sobols_.swap(sobols);
        randoms_.swap(randoms);
        laterRandom_ = other.laterRandom_;
        copyLaterCoordsFrom(other);
    }
    return *this;
}

SamplingControlPath::~SamplingControlPath() = default;

void SamplingControlPath::getNodeCoords(std::int32_t node, NodeCoords& coords) {
    if (node < 0) {
        node = 0;
    }
    const std::int32_t length = getLength();
    if (node < length) {
        // The current values: reading them moves nothing on, so every path of the frame gets
        // the same numbers here.
        const std::size_t first = 4 * static_cast<std::size_t>(node);
        // Slots 0 to 3 are the Sobol values and 4 to 7 the pseudo-random ones; node 2 reads
        // entries 8 to 11 of both vectors. This needs at least as many randoms as sobols, which
        // the constructor and read both ensure.
        for (std::size_t i = 0; i < 4; ++i) {
            coords[i] = sobols_[first + i].get();
            coords[4 + i] = randoms_[first + i].getFloat();
        }
        return;
    }
    const std::int64_t k = static_cast<std::int64_t>(node) - length;
    // Node k is there once the count reaches 8 * (k + 1); a count that is not a multiple
    // of 8 (only from a hand-made file) leaves its last partial node to be completed by draws.
    if (laterCoordCount_.load(std::memory_order_acquire) / coordCount <= k) {
        fillLaterCoords(k);
    }
    const std::int64_t first = coordCount * k;
    for (int i = 0; i < coordCount; ++i) {
        coords[static_cast<std::size_t>(i)] = laterCoordAt(first + i);
    }
}

// Since the later generator is not reseeded, its next numbers depend on how deep this frame went:
// after three later nodes it has moved 24 steps, and the next frame starts with the 25th draw.
void SamplingControlPath::advance() {
    for (auto sobol = sobols_.rbegin(); sobol != sobols_.rend(); ++sobol) {
        sobol->next();
    }
    for (auto random = randoms_.rbegin(); random != randoms_.rend(); ++random) {
        random->next();
    }
    // The chunks stay allocated, so the next frame draws into them without allocating.
    laterCoordCount_.store(0, std::memory_order_release);
}

// Only the sequences move here. A caller that wants the full effect of advance must also call
// dropLaterCoords, or the deeper nodes keep the old frame's numbers.
void SamplingControlPath::advanceSequences(std::int32_t count,
                                           std::span<const RandomGood> randomsAfter) {
    if (count < 1) {
        return;
    }
    for (SobolSequence& sobol : sobols_) {
        sobol.skip(count);
    }
    // Any other size, including the default empty span, falls through to stepping one by one. That
    // costs count steps per random: 12 randoms and a count of 1000 make 12000 calls.
    if (randomsAfter.size() == randoms_.size()) {
        std::copy(randomsAfter.begin(), randomsAfter.end(), randoms_.begin());
        return;
    }
    for (RandomGood& random : randoms_) {
        for (std::int32_t i = 0; i < count; ++i) {
            random.next();
        }
    }
}

// Resets the count alone. The floats remain in their chunks until overwritten, and the later
// generator keeps its position.
void SamplingControlPath::dropLaterCoords() noexcept {
    laterCoordCount_.store(0, std::memory_order_release);
}

void SamplingControlPath::placeAtFrame(std::int64_t sobolIndex, std::int32_t frame,
                                       std::span<const std::int32_t> randomSeeds,
                                       std::int32_t laterSeed) {
    const std::int32_t index = toSobolIndex(sobolIndex);
    for (SobolSequence& sobol : sobols_) {
        sobol.setIndex(index);
    }
    // Every generator is reseeded rather than stepped, so a frame can be placed without visiting
    // the ones before it. The later generator below is included, which removes its dependence on
    // how deep earlier frames went.
    for (std::size_t i = 0; i < randoms_.size(); ++i) {
        const std::int32_t seed =
            i < randomSeeds.size() ? randomSeeds[i] : static_cast<std::int32_t>(i);
        randoms_[i].seed(frameSeed(seed, frame));
    }
    laterRandom_.seed(frameSeed(laterSeed, frame));
    dropLaterCoords();
}

std::int32_t SamplingControlPath::toSobolIndex(std::int64_t position) noexcept {
    const std::int64_t count = SobolSequence::indexCount;
    // The remainder of a negative position is negative or zero in C++, so count is added and the
    // remainder taken again. Position -1 becomes count - 1, the last index, and position count
    // becomes 0.
    return static_cast<std::int32_t>((position % count + count) % count);
}

std::int32_t SamplingControlPath::frameSeed(std::int32_t seed, std::int32_t frame) noexcept {
    // Seed and frame fill separate halves of the word, so different pairs give different inputs.
    // The casts through 32-bit unsigned stop a negative frame from sign-extending into the seed's
    // half.
    std::uint64_t z = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)) << 32) |
                      static_cast<std::uint32_t>(frame);
    // The addition keeps seed 0 in frame 0 from staying zero through the mixing. The arithmetic is
    // unsigned and wraps modulo 2^64.
    z += 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    // Keeps the low 31 bits, so the resulting seed is never negative.
    return static_cast<std::int32_t>(z & 0x7FFFFFFFu);
}

// Maps a flat index to its chunk and offset without a bounds check: the index must not be negative
// and its chunk must already be allocated. The reference is writable even from a const object,
// because constness does not pass through the owning pointer.
float& SamplingControlPath::laterCoordAt(std::int64_t index) const noexcept {
    // Chunk c starts at firstChunkLength * (2^c - 1).
    const auto block = static_cast<std::uint64_t>(index / firstChunkLength) + 1u;
    // For index 200 the block is 200 / 64 + 1 = 4, with bit width 3, so the chunk is 2. That chunk
    // starts at 64 * 3 = 192, which leaves offset 8.
    const int chunk = static_cast<int>(std::bit_width(block)) - 1;
    const std::int64_t start = firstChunkLength * ((std::int64_t{1} << chunk) - 1);
    return laterChunks_[static_cast<std::size_t>(chunk)][static_cast<std::size_t>(index - start)];
}

// Walks the chunks from the smallest until their summed length covers count; 200 floats need
// chunks of 64, 128 and 256. Chunks already present are kept, so references held by concurrent
// readers stay valid.
void SamplingControlPath::reserveLaterCoords(std::int64_t count) {
    std::int64_t capacity = 0;
    for (std::size_t chunk = 0; chunk < laterChunks_.size() && capacity < count; ++chunk) {
        const std::int64_t chunkLength = firstChunkLength << static_cast<int>(chunk);
        if (!laterChunks_[chunk]) {
            laterChunks_[chunk] = std::make_unique<float[]>(static_cast<std::size_t>(chunkLength));
        }
        capacity += chunkLength;
    }
}

void SamplingControlPath::fillLaterCoords(std::int64_t k) {
    const std::lock_guard<std::mutex> lock(laterCoordsMutex_);
    // Another thread may have drawn the node while this one waited.
    const std::int64_t count = laterCoordCount_.load(std::memory_order_relaxed);
    // Whole nodes already drawn. The relaxed load above is enough, because concurrent draws change
    // the count only while holding this mutex.
    const std::int64_t m = count / coordCount;
    if (m > k) {
        return;
    }
    // A partial node is carried along: with 10 floats and k = 2, m is 1 and filled is 26. That
    // covers the 24 floats node 2 needs and leaves two for the node after it.
    const std::int64_t filled = count + (k - m + 1) * coordCount;
    // Reserving comes before the first draw, so a failed allocation leaves generator and count
    // unmoved and a repeated request gets the same numbers.
    reserveLaterCoords(filled);
    for (std::int64_t i = count; i < filled; ++i) {
        laterRandom_.next();
        laterCoordAt(i) = laterRandom_.getFloat();
    }
    // Release: a reader that sees the new count also sees the floats and their chunks.
    laterCoordCount_.store(filled, std::memory_order_release);
}

// Copies only the floats counted in other, and publishes the count after they are in place. Larger
// chunks already owned here are kept.
void SamplingControlPath::copyLaterCoordsFrom(const SamplingControlPath& other) {
    const std::int64_t count = other.laterCoordCount_.load(std::memory_order_acquire);
    reserveLaterCoords(count);
    for (std::int64_t i = 0; i < count; ++i) {
        laterCoordAt(i) = other.laterCoordAt(i);
    }
    laterCoordCount_.store(count, std::memory_order_release);
}

const char* SamplingControlPath::getClassName() const noexcept {
    return className;
}

const char* SamplingControlPath::getClassDescription() const noexcept {
    return "sample numbers for the successive nodes of one kind of path";
}

void SamplingControlPath::write(korvane::utility::SerializerOut& out) const {
    // The length item is a 32-bit integer, so the limit is checked before the first item goes out
    // and an oversized count writes nothing.
    const std::int64_t laterCount = laterCoordCount_.load(std::memory_order_acquire);
    if (laterCount > std::numeric_limits<std::int32_t>::max()) {
        throw korvane::utility::Exception("too many later path coordinates to write", className,
                                          "write");
    }
    korvane::utility::writeItem(out, "sobolsLength", getSobolCount());
    for (const SobolSequence& sobol : sobols_) {
        korvane::utility::writeItem(out, "sobol", sobol);
    }
    korvane::utility::writeItem(out, "randomsLength", getRandomCount());
    for (const RandomGood& random : randoms_) {
        korvane::utility::writeItem(out, "random", random);
    }
    // This is the state after the cached floats were drawn. Saved together with them, it lets a
    // reloaded control return the same later nodes and then continue the stream behind them.
    korvane::utility::writeItem(out, "laterRandom", laterRandom_);
    korvane::utility::writeItem(out, "laterCoordsLength", static_cast<std::int32_t>(laterCount));
    for (std::int64_t i = 0; i < laterCount; ++i) {
        korvane::utility::writeItem(out, "laterCoord", laterCoordAt(i));
    }
}

void SamplingControlPath::read(korvane::utility::SerializerIn& in) {
    // Everything is read aside first, so that a failure leaves the control as it was. The
    // lists grow item by item: a length larger than the file runs into the file's end instead
    // of a large allocation.
    std::vector<SobolSequence> sobols;
    const std::int32_t sobolCount = readLength(in, "sobolsLength");
    for (std::int32_t i = 0; i < sobolCount; ++i) {
        readRequired(in, "sobol", sobols.emplace_back());
    }
    const std::int32_t randomCount = readLength(in, "randomsLength");
    // With 8 sobols the length is 2, and node 1 reads randoms 4 to 7; only 4 randoms would put
    // those reads past the end. Extra randoms are accepted, and advance steps them too.
    if (randomCount < sobolCount) {
        throwReadError("path control with fewer randoms (" + std::to_string(randomCount) +
                           ") than sobols (" + std::to_string(sobolCount) + ")",
                       in);
    }
    std::vector<RandomGood> randoms;
    for (std::int32_t i = 0; i < randomCount; ++i) {
        // The seed 0 only constructs an object to read into; an item without a value throws.
        readRequired(in, "random", randoms.emplace_back(0));
    }
    RandomGood laterRandom = laterRandom_;
    readRequired(in, "laterRandom", laterRandom);
    std::vector<float> laterCoords;
    const std::int32_t laterCount = readLength(in, "laterCoordsLength");
    for (std::int32_t i = 0; i < laterCount; ++i) {
        readRequired(in, "laterCoord", laterCoords.emplace_back(0.0f));
    }

    // The chunks that may be needed are made before anything changes; from here on nothing
    // throws.
    reserveLaterCoords(static_cast<std::int64_t>(laterCoords.size()));
    for (std::size_t i = 0; i < laterCoords.size(); ++i) {
        laterCoordAt(static_cast<std::int64_t>(i)) = laterCoords[i];
    }
    laterCoordCount_.store(static_cast<std::int64_t>(laterCoords.size()),
                           std::memory_order_release);
    sobols_ = std::move(sobols);
    randoms_ = std::move(randoms);
    laterRandom_ = laterRandom;
}

}  // namespace lumicorder2::transport
