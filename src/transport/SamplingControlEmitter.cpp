/*
 * Supplies the numbers for one emitter path at a time: five Sobol values for the emission, and a
 * path control for the nodes that follow. The sequences and the path control move in step, whether
 * by one path, by many at once or directly to a frame's first path. Reading the coordinates does
 * not move anything, so they repeat until the control is advanced.
 */
#include "transport/SamplingControlEmitter.hpp"

#include "utility/Exception.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerOut.hpp"

#include <string>

namespace lumicorder2::transport {

namespace {

constexpr const char* className = "lumicorder2::transport::SamplingControlEmitter";

// An empty item would silently restart or shift a continued render's numbers, so it is
// rejected.
template <typename T>
void readRequired(korvane::utility::SerializerIn& in, const char* name, T& value) {
    if (!korvane::utility::readItem(in, name, value)) {
        throw korvane::utility::Exception(std::string("emitter control item without value: ") +
                                              name + "\n(file: " + in.getFileName() + ")",
                                          className, "read");
    }
}

}  // namespace

SamplingControlEmitter::SamplingControlEmitter(
    const std::array<std::int32_t, sobolCount>& sobolDimensions,
    const SamplingControlPath& pathControl)
    : pathControl_(pathControl) {
    for (std::size_t i = 0; i < sobols_.size(); ++i) {
        sobols_[i].setDimension(sobolDimensions[i]);
    }
}

// The values are passed on as plain floats, unlike the direction coordinates, which are converted
// to `Float01`.
korvane::graphics::Vector3f SamplingControlEmitter::getPositionCoords() const noexcept {
    return {sobols_[0].get(), sobols_[1].get(), sobols_[2].get()};
}

korvane::graphics::Vector2<korvane::utility::Float01> SamplingControlEmitter::getDirectionCoords()
    const noexcept {
    return {sobols_[3].get(), sobols_[4].get()};
}

// All five sequences and the path control must step together, so that one path's numbers come from
// the same element; stepping only some would pair coordinates of different paths.
void SamplingControlEmitter::advance() {
    for (SobolSequence& sobol : sobols_) {
        sobol.next();
    }
    pathControl_.advance();
}

void SamplingControlEmitter::placeAtFrame(std::int64_t index, std::int32_t frame,
                                          std::span<const std::int32_t> randomSeeds,
                                          std::int32_t laterSeed) {
    for (SobolSequence& sobol : sobols_) {
        // The 64-bit index is reduced to the range a sequence accepts. Sequences wrap round to
        // their start rather than fail in a very long render.
        sobol.setIndex(SamplingControlPath::toSobolIndex(index));
    }
    // The path control receives the unreduced index, and the frame separately for seeding its
    // random generators.
    pathControl_.placeAtFrame(index, frame, randomSeeds, laterSeed);
}

void SamplingControlEmitter::advanceSequences(std::int32_t count,
                                              std::span<const RandomGood> randomsAfter) {
    for (SobolSequence& sobol : sobols_) {
        // Skipping 4 puts a sequence where four calls of `next` would, without stepping through
        // them.
        sobol.skip(count);
    }
    pathControl_.advanceSequences(count, randomsAfter);
}

const char* SamplingControlEmitter::getClassName() const noexcept {
    return className;
}

const char* SamplingControlEmitter::getClassDescription() const noexcept {
    return "sample numbers for emitter paths: emitting point, emission direction and path nodes";
}

void SamplingControlEmitter::write(korvane::utility::SerializerOut& out) const {
    for (const SobolSequence& sobol : sobols_) {
        korvane::utility::writeItem(out, "sobol", sobol);
    }
    korvane::utility::writeItem(out, "pathControl", pathControl_);
}

// Works on copies, so an item without value throws before any member has changed. The five
// sequences share one item name and are told apart by order alone.
void SamplingControlEmitter::read(korvane::utility::SerializerIn& in) {
    std::array<SobolSequence, sobolCount> sobols = sobols_;
    for (SobolSequence& sobol : sobols) {
        readRequired(in, "sobol", sobol);
    }
    SamplingControlPath pathControl = pathControl_;
    readRequired(in, "pathControl", pathControl);
    // The path control's assignment may allocate; the sequences' cannot fail.
    pathControl_ = pathControl;
    sobols_ = sobols;
}

}  // namespace lumicorder2::transport
