/*
 * Turns the options, the scene and a rendering state into a sequence of frames. The accumulation
 * and the sampling control are references into the state, so each frame's results land there
 * directly, while the index, illumination and tracer are built here. A frame runs in a fixed
 * order: sampling position, scene instant, illumination, tracing, analysis, then the step to the
 * next frame. The progress queries read the same two borrowed objects and keep no count of their
 * own.
 */
#include "control/RenderKernel.hpp"

#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "transport/SamplingControl.hpp"
#include "utility/Float01.hpp"
#include "utility/SuspensionGate.hpp"

namespace lumicorder2::control {

// Members initialise in declaration order, so `isFrameIndexed_` must stay declared before
// `shard_`, whose initialiser reads it. Without frame-indexed sampling a default shard replaces
// the one passed in.
RenderKernel::RenderKernel(modelling::Scene& scene, const RenderingOptions& options,
                           RenderingState& state, int workerCount, const RenderShard& shard)
    : imageAccumulation_(state.getImageAccumulation()),
      samplingControl_(state.getSamplingControl()),
      spacetimeIndex_(scene),
      illumination_(options.getEmitterPathNumber(), options.getPhotonMapSize(),
                    options.isIlluminationLogging(),
                    clampEndThreshold(options.getEmitterPathEndThreshold()),
                    options.getEmitterPathLengthLimit(), options.getLightsourceEmittanceThreshold(),
                    workerCount),
      rasterizer_(options.getProjection(), options.getImageWidth(), options.getImageHeight(),
                  options.getEyePathLengthLimit(),
                  clampEndThreshold(options.getEyePathEndThreshold()),
                  options.isRasterizerLogging(), workerCount),
      isFrameIndexed_(options.isFrameIndexedSampling()),
      shard_(isFrameIndexed_ ? shard : RenderShard{}),
      emitterPathBlocks_(transport::Illumination::getEmitterPathBlocks(
          options.getEmitterPathNumber(), options.getPhotonMapSize())) {
    illumination_.setPhotonRadiusAlpha(options.getPhotonRadiusAlpha());
    rasterizer_.setFinalGatherBounces(options.getFinalGatherBounces());
}

RenderKernel::~RenderKernel() = default;

bool RenderKernel::renderFrame(const transport::FrameControl& control) {
    if (control.gate != nullptr) {
        // Passed before the first read of the state, so a held suspension also stops a frame from
        // beginning.
        control.gate->pass();
    }
    if (isComplete()) {
        return true;
    }
    // Kept from before tracing because the step at the end counts from this number.
    const std::int32_t frame = samplingControl_.getFrameCount();
    if (isFrameIndexed_) {
        // Whatever a saved state holds, this frame's numbers are those of its number.
        samplingControl_.setFrame(frame, emitterPathBlocks_);
    }
    // Must follow the placement above, since the index and the illumination both take their frame
    // from the sampling control.
    spacetimeIndex_.setFrame(samplingControl_);
    illumination_.prepareFrame(spacetimeIndex_, samplingControl_);
    const bool isWhole = rasterizer_.traceFrame(samplingControl_, spacetimeIndex_, illumination_,
                                                imageAccumulation_, control);
    // A stopped frame is finished like a whole one: its samples are in the image, and the next
    // frame must draw new numbers.
    imageAccumulation_.analyse(&rasterizer_.getLoop());
    if (isFrameIndexed_) {
        // With a stride of 4, frame 6 is followed by frame 10, even when frame 6 was stopped
        // early.
        samplingControl_.setFrame(frame + shard_.getFrameStride(), emitterPathBlocks_);
    } else {
        samplingControl_.advanceFrame();
    }
    return isWhole;
}

bool RenderKernel::isComplete() const {
    return imageAccumulation_.isComplete();
}

float RenderKernel::getFractionCompleted() const {
    return imageAccumulation_.getCompletedRatio();
}

std::int32_t RenderKernel::getFramesCompleted() const {
    const std::int32_t frame = samplingControl_.getFrameCount();
    if (!shard_.isShard()) {
        return frame;
    }
    // A control at or before the shard's first frame has completed none of its frames, hence 0.
    return frame > shard_.getFirstFrame() ? shard_.getFramesBefore(frame) : 0;
}

void RenderKernel::placeAtFrame(transport::SamplingControl& samplingControl,
                                const RenderingOptions& options, std::int32_t frame) {
    // Derives the blocks from the same two options as the constructor, so both place a given frame
    // alike.
    samplingControl.setFrame(
        frame, transport::Illumination::getEmitterPathBlocks(options.getEmitterPathNumber(),
                                                             options.getPhotonMapSize()));
}

float RenderKernel::clampEndThreshold(float threshold) noexcept {
    return korvane::utility::Float01c::clamp(threshold);
}

}  // namespace lumicorder2::control
