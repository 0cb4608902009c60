#pragma once

#include "graphics/Vector2.hpp"
#include "transport/HaltonSequence.hpp"
#include "transport/SamplingControlDiffuse.hpp"
#include "transport/SamplingControlEmitter.hpp"
#include "transport/SamplingControlPath.hpp"
#include "utility/Float01.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::transport {

/// The single source of sample numbers for a render. Every generator has a fixed dimension or
/// seed; the numbers are frame-coherent: within a frame every eye path gets the same time
/// instant, point within its pixel, lens point and node numbers, and `advanceFrame` moves them
/// all on to the frame's next point of one quasi-Monte-Carlo pattern. Emitter paths move their
/// numbers on after every path. Persisted whole with the rendering state, so that a continued
/// render draws exactly the numbers it would have drawn without the interruption.
///
/// Threads: during a frame's eye tracing, many workers may call the const getters and the eye
/// path control's `getNodeCoords` at once (see `SamplingControlPath`). The advance operations,
/// assignment, `read` and `write` belong to the render thread while no worker uses the object.
class SamplingControl {
public:
    static constexpr int haltonCount = 6;

    /// For frame-indexed sampling: the most emitter paths one frame traces with each emitter
    /// control. Path j of frame f takes element f * B + j of its control's sequences.
    struct EmitterPathBlocks {
        std::int32_t control0 = 0;
        std::int32_t control1 = 0;
    };

    /// The fixed dimensions and seeds of a new render.
    SamplingControl();
    SamplingControl(const SamplingControl& other);
    SamplingControl& operator=(const SamplingControl& other);
    virtual ~SamplingControl();

    /// At the end of every frame: `next` on Halton sequences 5 down to 0, `advance` of the eye
    /// path control, and the diffuse control's cache emptied. The emitter controls and the
    /// diffuse control's sequences stay as they are.
    virtual void advanceFrame();
    /// Frame-indexed sampling: places every generator where frame `frame` (0 or more) begins,
    /// as a function of the frame number and the blocks alone, whatever the frames before drew:
    /// the six Halton sequences at index `frame` (so `getFrameCount` is `frame`), the eye path
    /// control's sobols at `frame`, each emitter control's sequences at `frame` times its block,
    /// every random generator of the path controls seeded afresh from its fixed seed mixed with
    /// the frame (`SamplingControlPath::frameSeed`), the later-node numbers dropped and the
    /// diffuse cache emptied. Sequence dimensions stay as they are.
    void setFrame(std::int32_t frame, const EmitterPathBlocks& blocks);
    /// After each emitter path traced for direct illumination.
    virtual void advanceEmitterControl0();
    /// After each emitter path traced for the photon maps.
    virtual void advanceEmitterControl1();
    /// The frame's time instant (Halton sequence 0).
    virtual korvane::utility::Float01 getTime() const;
    /// The sample's position within its pixel (Halton sequences 1 and 2).
    virtual korvane::graphics::Vector2<korvane::utility::Float01> getPixelPoint() const;
    /// The point on the lens (Halton sequences 3 and 4).
    virtual korvane::graphics::Vector2<korvane::utility::Float01> getLensPoint() const;
    virtual SamplingControlEmitter& getEmitterControl0();
    virtual const SamplingControlEmitter& getEmitterControl0() const;
    virtual SamplingControlEmitter& getEmitterControl1();
    virtual const SamplingControlEmitter& getEmitterControl1() const;
    virtual SamplingControlPath& getEyePathControl();
    virtual const SamplingControlPath& getEyePathControl() const;
    virtual SamplingControlDiffuse& getDiffuseControl();
    virtual const SamplingControlDiffuse& getDiffuseControl() const;
    /// The number of frames advanced since the render began (the index of Halton sequence 0).
    virtual std::int32_t getFrameCount() const;

    const HaltonSequence& getHalton(int i) const {
        return haltons_.at(static_cast<std::size_t>(i));
    }

    /// "lumicorder2::transport::SamplingControl".
    const char* getClassName() const noexcept;
    const char* getClassDescription() const noexcept;
    /// "halton" six times (the indices), "emitterControl0", "emitterControl1",
    /// "eyePathControl", "diffuseControl".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items `write` writes. A "halton" item without value counts as index 0; each
    /// Halton sequence takes its fixed dimension and then the index read. A control item
    /// without value throws `Exception`; any failure leaves the control as it was.
    void read(korvane::utility::SerializerIn& in);

private:
    std::array<HaltonSequence, haltonCount> haltons_;
    SamplingControlEmitter emitterControl0_;
    SamplingControlEmitter emitterControl1_;
    SamplingControlPath eyePathControl_;
    SamplingControlDiffuse diffuseControl_;
};

}  // namespace lumicorder2::transport
