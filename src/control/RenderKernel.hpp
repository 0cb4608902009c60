#pragma once

#include "control/RenderShard.hpp"
#include "transport/FrameControl.hpp"
#include "transport/Illumination.hpp"
#include "transport/RasterizerTracing.hpp"
#include "transport/SpacetimeIndex.hpp"

#include <cstdint>

namespace lumicorder2::imaging {
class ImageAccumulation;
}  // namespace lumicorder2::imaging

namespace lumicorder2::modelling {
class Scene;
}  // namespace lumicorder2::modelling

namespace lumicorder2::control {

class RenderingOptions;
class RenderingState;

/// The per-frame worker of a render session: one frame is one step of the sampling control,
/// one pass of illumination and one pass of eye-path tracing over the pixels that still need
/// samples. The image accumulation and the sampling control are borrowed from the rendering
/// state (everything that must survive between runs lives there); the spacetime index, the
/// illumination and the tracer are the kernel's own and are rebuilt for every run. The scene,
/// the options and the state must outlive the kernel.
///
/// Used only by the render thread that built it. While a frame runs, its workers write the
/// accumulation (and through it the display image) without the session lock, passing the
/// frame control's suspension gate at every row; the session suspends them when the window
/// must read those.
class RenderKernel {
public:
    /// Builds the spacetime index from the scene, the illumination and the tracer from the
    /// options (the end thresholds clamped to [0, 1]), with `workerCount` frame workers (1:
    /// the render thread alone; 0 or less: one per core). With frame-indexed sampling the
    /// frames are those of `shard` (every frame for a whole render); without it the shard is
    /// not used and each frame's numbers follow from the frame before.
    RenderKernel(modelling::Scene& scene, const RenderingOptions& options, RenderingState& state,
                 int workerCount = transport::RasterizerTracing::allCores,
                 const RenderShard& shard = {});
    RenderKernel(const RenderKernel&) = delete;
    RenderKernel& operator=(const RenderKernel&) = delete;
    /// Destroys the tracer, then the illumination, then the spacetime index.
    virtual ~RenderKernel();

    /// One frame, unless the image is complete (then nothing at all happens): the scene moves
    /// to the frame's instant, the illumination prepares the frame, the tracer samples the
    /// pixels that need it, the accumulation analyses the frame and the sampling control moves
    /// to the next frame (with frame-indexed sampling: it is placed at the frame's own numbers
    /// first, and then at those of the shard's next frame). A stop request of the frame control
    /// ends the tracing at a row; the frame is still analysed and the sampling control advanced, so
    /// the state stays valid. Returns false when the frame was stopped early, true otherwise.
    virtual bool renderFrame(const transport::FrameControl& control = {});
    /// No pixel needs more samples.
    virtual bool isComplete() const;
    /// The accumulation's completed ratio.
    virtual float getFractionCompleted() const;
    /// The number of frames rendered: the sampling control's frame count, or for a shard the
    /// number of its own frames before the one the sampling control is at.
    virtual std::int32_t getFramesCompleted() const;

    /// Frame-indexed sampling: places the sampling control at frame `frame` of a render with
    /// these options (`transport::SamplingControl::setFrame` with the illumination's emitter
    /// path blocks).
    static void placeAtFrame(transport::SamplingControl& samplingControl,
                             const RenderingOptions& options, std::int32_t frame);

    /// An end threshold as the kernel uses it: within [0, 1], not-a-number as 0.
    static float clampEndThreshold(float threshold) noexcept;

    const transport::SpacetimeIndex& getSpacetimeIndex() const noexcept { return spacetimeIndex_; }

    transport::SpacetimeIndex& getSpacetimeIndex() noexcept { return spacetimeIndex_; }

    const transport::Illumination& getIllumination() const noexcept { return illumination_; }

    transport::Illumination& getIllumination() noexcept { return illumination_; }

    const transport::RasterizerTracing& getRasterizer() const noexcept { return rasterizer_; }

    transport::RasterizerTracing& getRasterizer() noexcept { return rasterizer_; }

private:
    imaging::ImageAccumulation& imageAccumulation_;
    transport::SamplingControl& samplingControl_;
    transport::SpacetimeIndex spacetimeIndex_;
    transport::Illumination illumination_;
    transport::RasterizerTracing rasterizer_;
    bool isFrameIndexed_;
    RenderShard shard_;
    transport::SamplingControl::EmitterPathBlocks emitterPathBlocks_;
};

}  // namespace lumicorder2::control
