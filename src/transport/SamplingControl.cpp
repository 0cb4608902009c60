/*
 * Holds the position of every sample sequence of a render and moves them at two paces. The Halton
 * sequences and the eye path control step once per frame in `advanceFrame`, while each emitter
 * control steps after each of its own paths. `setFrame` is the other way to move: it computes the
 * positions from a frame number instead of stepping from the previous ones. `write` and `read`
 * carry the positions across an interruption; dimensions come from the constant tables for the
 * Halton sequences, so those tables and the order of the items must stay as they are for saved
 * states to continue correctly.
 */
#include "transport/SamplingControl.hpp"

#include "utility/Exception.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerOut.hpp"

#include <string>

namespace lumicorder2::transport {

namespace {

constexpr const char* className = "lumicorder2::transport::SamplingControl";

// Bases 2, 3, 11, 5, 7, 5: time, pixel point x and y, lens point x and y, and one sequence
// that is advanced and persisted but not drawn from.
constexpr std::array<std::int32_t, SamplingControl::haltonCount> haltonDimensions = {0, 1, 4,
                                                                                     2, 3, 2};

// No dimension number appears twice in the emitter, eye path and diffuse tables below. Keep it so
// when changing one: two sequences with the same dimension and index would deliver identical
// numbers, and choices meant to be independent would be correlated.
constexpr std::array<std::int32_t, SamplingControlEmitter::sobolCount> emitter0Dimensions = {
    2, 3, 4, 5, 6};
constexpr std::array<std::int32_t, 4> emitter0PathDimensions = {22, 23, 25, 35};
constexpr std::array<std::int32_t, 4> emitter0PathSeeds = {29, 41, 53, 89};
constexpr std::int32_t emitter0LaterSeed = 7347207;

constexpr std::array<std::int32_t, SamplingControlEmitter::sobolCount> emitter1Dimensions = {
    9, 10, 7, 11, 12};
constexpr std::array<std::int32_t, 8> emitter1PathDimensions = {26, 27, 28, 36, 33, 34, 31, 37};
constexpr std::array<std::int32_t, 8> emitter1PathSeeds = {3, 11, 19, 71, 31, 43, 59, 79};
constexpr std::int32_t emitter1LaterSeed = 58777656;

constexpr std::array<std::int32_t, 8> eyePathDimensions = {14, 15, 13, 38, 20, 21, 19, 39};
constexpr std::array<std::int32_t, 8> eyePathSeeds = {5, 13, 23, 73, 37, 47, 61, 83};
constexpr std::int32_t eyePathLaterSeed = 470221248;

constexpr std::array<std::int32_t, SamplingControlDiffuse::sobolCount> diffuseDimensions = {17, 18,
                                                                                            16};

// A missing control would continue the render with a new render's numbers, so it is rejected.
template <typename T>
void readRequired(korvane::utility::SerializerIn& in, const char* name, T& value) {
    // `readItem` reports false when the item is present without a value; the name and file go into
    // the message so that a damaged state can be traced.
    if (!korvane::utility::readItem(in, name, value)) {
        throw korvane::utility::Exception(std::string("sampling control item without value: ") +
                                              name + "\n(file: " + in.getFileName() + ")",
                                          className, "read");
    }
}

}  // namespace

// The first argument of each path control goes with its table length: 1 with four dimensions and
// seeds, 2 with eight. Change them together.
SamplingControl::SamplingControl()
    : emitterControl0_(
          emitter0Dimensions,
          SamplingControlPath(1, emitter0PathDimensions, emitter0PathSeeds, emitter0LaterSeed)),
      emitterControl1_(
          emitter1Dimensions,
          SamplingControlPath(2, emitter1PathDimensions, emitter1PathSeeds, emitter1LaterSeed)),
      eyePathControl_(2, eyePathDimensions, eyePathSeeds, eyePathLaterSeed),
      diffuseControl_(diffuseDimensions) {
    for (std::size_t i = 0; i < haltons_.size(); ++i) {
        haltons_[i].setDimension(haltonDimensions[i]);
    }
}

SamplingControl::SamplingControl(const SamplingControl& other) = default;

SamplingControl& SamplingControl::operator=(const SamplingControl& other) = default;

SamplingControl::~SamplingControl() = default;

// The emitter controls are left out because they have already moved on once per traced path;
// stepping them here too would skip an element at each frame end.
void SamplingControl::advanceFrame() {
    for (auto halton = haltons_.rbegin(); halton != haltons_.rend(); ++halton) {
        halton->next();
    }
    eyePathControl_.advance();
    diffuseControl_.clearCache();
}

void SamplingControl::setFrame(std::int32_t frame, const EmitterPathBlocks& blocks) {
    // A negative frame is treated as frame 0, so no sequence is given a negative index.
    frame = frame < 0 ? 0 : frame;
    for (HaltonSequence& halton : haltons_) {
        halton.setIndex(frame);
    }
    // The frame number serves both as sequence index and as seed input, since all eye paths of a
    // frame share one element: frame 7 uses element 7.
    eyePathControl_.placeAtFrame(frame, frame, eyePathSeeds, eyePathLaterSeed);
    // Widened to 64 bits before multiplying, because frame 100000 with a block of 50000 gives
    // 5000000000, beyond a 32-bit integer. A negative block counts as 0, which starts every frame
    // at element 0.
    const auto first = [frame](std::int32_t block) {
        return static_cast<std::int64_t>(frame) * (block > 0 ? block : 0);
    };
    // With a block of 1000, frame 3 starts at element 3000 and its paths use 3000 to 3999. Tracing
    // more paths than the block would reuse elements of frame 4.
    emitterControl0_.placeAtFrame(first(blocks.control0), frame, emitter0PathSeeds,
                                  emitter0LaterSeed);
    emitterControl1_.placeAtFrame(first(blocks.control1), frame, emitter1PathSeeds,
                                  emitter1LaterSeed);
    diffuseControl_.clearCache();
}

void SamplingControl::advanceEmitterControl0() {
    emitterControl0_.advance();
}

void SamplingControl::advanceEmitterControl1() {
    emitterControl1_.advance();
}

korvane::utility::Float01 SamplingControl::getTime() const {
    return haltons_[0].get();
}

korvane::graphics::Vector2<korvane::utility::Float01> SamplingControl::getPixelPoint() const {
    return {haltons_[1].get(), haltons_[2].get()};
}

korvane::graphics::Vector2<korvane::utility::Float01> SamplingControl::getLensPoint() const {
    return {haltons_[3].get(), haltons_[4].get()};
}

SamplingControlEmitter& SamplingControl::getEmitterControl0() {
    return emitterControl0_;
}

const SamplingControlEmitter& SamplingControl::getEmitterControl0() const {
    return emitterControl0_;
}

SamplingControlEmitter& SamplingControl::getEmitterControl1() {
    return emitterControl1_;
}

const SamplingControlEmitter& SamplingControl::getEmitterControl1() const {
    return emitterControl1_;
}

SamplingControlPath& SamplingControl::getEyePathControl() {
    return eyePathControl_;
}

const SamplingControlPath& SamplingControl::getEyePathControl() const {
    return eyePathControl_;
}

SamplingControlDiffuse& SamplingControl::getDiffuseControl() {
    return diffuseControl_;
}

const SamplingControlDiffuse& SamplingControl::getDiffuseControl() const {
    return diffuseControl_;
}

// Sequence 0 doubles as the frame counter: `advanceFrame` steps it once, `setFrame` places it at
// the frame, and `read` restores it. Moving it anywhere else would falsify the count.
std::int32_t SamplingControl::getFrameCount() const {
    return haltons_[0].getIndex();
}

const char* SamplingControl::getClassName() const noexcept {
    return className;
}

const char* SamplingControl::getClassDescription() const noexcept {
    return "positions of all sample sequences of a rendering";
}

void SamplingControl::write(korvane::utility::SerializerOut& out) const {
    // Only the indices: dimensions and bases are fixed.
    for (const HaltonSequence& halton : haltons_) {
        // All six items share one name, so only their order tells the sequences apart.
        korvane::utility::writeItem(out, "halton", halton.getIndex());
    }
    korvane::utility::writeItem(out, "emitterControl0", emitterControl0_);
    korvane::utility::writeItem(out, "emitterControl1", emitterControl1_);
    korvane::utility::writeItem(out, "eyePathControl", eyePathControl_);
    korvane::utility::writeItem(out, "diffuseControl", diffuseControl_);
}

// Everything is read into locals before the first member is assigned, so an exception during
// reading leaves the members untouched.
void SamplingControl::read(korvane::utility::SerializerIn& in) {
    std::array<HaltonSequence, haltonCount> haltons;
    for (std::size_t i = 0; i < haltons.size(); ++i) {
        std::int32_t index = 0;
        // The result is ignored on purpose: without a value, `index` keeps its 0 and the sequence
        // starts from the beginning.
        korvane::utility::readItem(in, "halton", index);
        haltons[i].setDimension(haltonDimensions[i]);
        haltons[i].setIndex(index);
    }
    // The local starts as a copy of the member because the type has no default constructor; `read`
    // then replaces its contents.
    SamplingControlEmitter emitterControl0 = emitterControl0_;
    readRequired(in, "emitterControl0", emitterControl0);
    SamplingControlEmitter emitterControl1 = emitterControl1_;
    readRequired(in, "emitterControl1", emitterControl1);
    SamplingControlPath eyePathControl = eyePathControl_;
    readRequired(in, "eyePathControl", eyePathControl);
    SamplingControlDiffuse diffuseControl = diffuseControl_;
    readRequired(in, "diffuseControl", diffuseControl);
    // The controls' assignments may allocate; the Halton sequences' cannot fail.
    emitterControl0_ = emitterControl0;
    emitterControl1_ = emitterControl1;
    eyePathControl_ = eyePathControl;
    diffuseControl_ = diffuseControl;
    haltons_ = haltons;
}

}  // namespace lumicorder2::transport
