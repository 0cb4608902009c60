#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/Light.hpp"
#include "transport/EmitterPath.hpp"
#include "transport/PhotonMap.hpp"
#include "transport/PhotonPathTracer.hpp"
#include "transport/SamplingControl.hpp"
#include "utility/Float01.hpp"

#include <cstdint>
#include <vector>

namespace lumicorder2::interaction {
class EyePathNode;
class MediaStack;
class SurfacePoint;
}  // namespace lumicorder2::interaction

namespace lumicorder2::transport {

class IlluminationBuffers;
class SamplingControlDiffuse;
class SpacetimeIndex;

/// The light arriving at surfaces, prepared once per frame for the eye paths. Direct light
/// comes from a fixed number of points on the emitters, traced anew each frame and joined to
/// the eye path's node by shadow rays; with no such points a direct photon map takes their
/// place. Indirect light comes from the general photon map, filled from photon paths after
/// their first bounce (the first hit is left to the direct light).
///
/// Threads: `prepareFrame` (and the two tracing operations it calls) runs on the render thread
/// while no worker asks for light, and it alone changes the path and map counters. The photon
/// paths run on the illumination's own workers (`PhotonPathTracer`), each with the numbers it
/// would draw in sequence; the render thread then takes them in path order, goes on with the
/// paths that reached nodes numbered by the one later-node generator, and fills the maps, so
/// the maps and the sampling state do not depend on the number of workers. The paths of the
/// direct map run the same way; the direct emitter paths are few and are traced in sequence.
/// Then, until the next `prepareFrame`, the estimates are const and read only the paths and
/// maps, so any number of workers may call them at once, each with its own
/// `IlluminationBuffers`; the results do not depend on the workers. The counts the workers
/// gather (estimates, photon gathers) are added up by `collectCounts` after the frame.
class Illumination {
public:
    /// The distribution scratch reserved for the scene's emitting-point choice.
    static constexpr std::int32_t emitterScratchReserve = 256;

    /// `emitterPathNumber` direct emitter paths (a negative number counts as 0), the general
    /// photon map with capacity `photonMapSize`, the direct photon map with that capacity when
    /// there are no direct paths (else 0), the caustic map with capacity 0, and the photon path
    /// of `emitterPathLengthLimit` bounces. The maps log their own lines whatever `isLogging`
    /// says. The emittance threshold is applied by the scene and not used here. If
    /// is-logging, writes "Illumination -  constructed,  emitter paths: " and the three map
    /// capacities. The photon paths run on `workerCount` workers (see setWorkerCount).
    Illumination(std::int32_t emitterPathNumber, std::int32_t photonMapSize, bool isLogging,
                 float emitterPathEndThreshold, std::int32_t emitterPathLengthLimit,
                 float lightsourceEmittanceThreshold, int workerCount = 1);
    Illumination(const Illumination&) = delete;
    Illumination& operator=(const Illumination&) = delete;
    virtual ~Illumination();

    /// The number of threads that trace the photon paths: 1 traces on the calling thread
    /// alone; 0 or less means one per core. The maps and the numbers drawn do not depend on
    /// it. Not during a frame.
    void setWorkerCount(int workerCount);

    int getWorkerCount() const noexcept { return photonTracer_.getWorkerCount(); }

    /// The most emitter paths one frame traces with each emitter control, for illumination
    /// made with these numbers: control 0 traces the direct paths or, without them, at most a
    /// direct photon map's capacity of paths; control 1 at most the photon map's capacity
    /// (`tracePhotons` stops there if the map is not full before).
    static SamplingControl::EmitterPathBlocks getEmitterPathBlocks(
        std::int32_t emitterPathNumber, std::int32_t photonMapSize) noexcept;

    // 1. `traceDirect`, then `tracePhotons` with first stored node 1. After the spacetime
    // index has moved the scene to the frame's instant.
    virtual void prepareFrame(const SpacetimeIndex& spacetimeIndex,
                              SamplingControl& samplingControl);

    // 2. `estimateDirect` plus the general photon map's estimate: the light the node sends
    // toward the eye. Counts one estimate in the buffers.
    virtual interaction::Light estimateRadiance(const SamplingControlDiffuse& diffuseControl,
                                                const SpacetimeIndex& spacetimeIndex,
                                                korvane::utility::Float01c specularityLimit,
                                                const korvane::graphics::UnitVector3f& towardEye,
                                                const interaction::MediaStack& mediaStack,
                                                const interaction::EyePathNode& node,
                                                IlluminationBuffers& buffers) const;

    // 3. The light of the direct emitter paths plus the direct photon map's estimate. The
    // diffuse control and the media stack are passed through and not used.
    virtual interaction::Light estimateDirect(const SamplingControlDiffuse& diffuseControl,
                                              const SpacetimeIndex& spacetimeIndex,
                                              korvane::utility::Float01c specularityLimit,
                                              const korvane::graphics::UnitVector3f& towardEye,
                                              const interaction::MediaStack& mediaStack,
                                              const interaction::EyePathNode& node,
                                              IlluminationBuffers& buffers) const;

    // 4. Traces the direct emitter paths (each with 1/n of the emitted power) or, without
    // them, fills and builds the direct photon map, with the numbers of emitter control 0.
    virtual void traceDirect(const SpacetimeIndex& spacetimeIndex,
                             SamplingControl& samplingControl);

    // 5. Fills and builds the general (and caustic) photon maps from photon paths traced with
    // the numbers of emitter control 1; nodes after `firstStoredNode` become photons. A path
    // that does not fit into the general map whole ends the frame's photon tracing.
    virtual void tracePhotons(const SpacetimeIndex& spacetimeIndex, std::int32_t firstStoredNode,
                              SamplingControl& samplingControl);

    /// The direct light of the emitter points through the share of the node's lobes that eye
    /// paths follow rather than end on (idealness above 0), each point weighted by the power
    /// heuristic against the continuation's density, so that with the emission the path then
    /// meets the light counts once (radiometry.md R17). Zero without direct emitter paths.
    virtual interaction::Light estimateDirectContinued(
        const SpacetimeIndex& spacetimeIndex, const korvane::graphics::UnitVector3f& towardEye,
        const interaction::EyePathNode& node, IlluminationBuffers& buffers) const;

    /// n × p_A(y) × r² ÷ |cos θ_y|: the density per steradian, seen from `from`, with which the
    /// n direct emitter points reach the emitting point y (p_A = mean emission ÷ mean of the
    /// scene's emitted power, radiometry.md R4, R17); 0 without direct emitter paths or
    /// emitted power, infinite along the emitter's plane.
    virtual float getDirectPointDensity(const SpacetimeIndex& spacetimeIndex,
                                        const interaction::SurfacePoint& emitterPoint,
                                        const korvane::graphics::Vector3f& from) const;

    /// Adds the counts a worker gathered in its buffers to the totals and zeroes them there.
    /// On the render thread, after the frame.
    virtual void collectCounts(IlluminationBuffers& buffers);

    const std::vector<EmitterPath>& getDirectPaths() const noexcept { return directPaths_; }

    const EmitterPath& getPhotonPath() const noexcept { return photonPath_; }

    const PhotonMap& getGeneralMap() const noexcept { return generalMap_; }

    const PhotonMap& getDirectMap() const noexcept { return directMap_; }

    const PhotonMap& getCausticMap() const noexcept { return causticMap_; }

    std::int64_t getTotalGeneralPathCount() const noexcept { return totalGeneralPathCount_; }

    std::int64_t getTotalGeneralNodeCount() const noexcept { return totalGeneralNodeCount_; }

    std::int64_t getTotalCausticPathCount() const noexcept { return totalCausticPathCount_; }

    std::int64_t getTotalCausticNodeCount() const noexcept { return totalCausticNodeCount_; }

    /// Radiance estimates answered, as collected from the workers' buffers.
    std::int64_t getEstimateCount() const noexcept { return estimateCount_; }

    /// Successful photon gathers, as collected from the workers' buffers.
    std::int64_t getGatherCount() const noexcept { return gatherCount_; }

    bool isLogging() const noexcept { return isLogging_; }

    /// The α of progressive photon gathers (`ProgressiveRadius`); 1, the default, keeps the
    /// k-nearest radius. Takes effect at the next `prepareFrame`.
    void setPhotonRadiusAlpha(float alpha) noexcept { photonRadiusAlpha_ = alpha; }

    /// The factor of the current frame's gather radius squared.
    float getRadiusSquaredScale() const noexcept { return radiusSquaredScale_; }

private:
    /// Path `i` of the tracer's last run, gone on with `path` if it paused there: its
    /// node count. `pausedAt` is the node count the run left it with.
    std::int32_t finishPath(const SpacetimeIndex& spacetimeIndex, PhotonPathTracer& tracer,
                            std::int32_t i, EmitterPath& path,
                            EmitterPath::NodeNumbers& laterNumbers, std::int32_t& pausedAt);
    /// Adds path `i`'s photons to `map` in node order: those the run kept, then those of the
    /// nodes `path` went on to (from `pausedAt`, and from `firstPhotonNode`, up to `nodeCount`).
    /// Returns how many.
    std::int32_t addPathPhotons(PhotonMap& map, const PhotonPathTracer& tracer, std::int32_t i,
                                const EmitterPath& path, std::int32_t pausedAt,
                                std::int32_t nodeCount, std::int32_t firstPhotonNode);

    /// The number of paths to trace in the next run: enough to fill the emptier map's room
    /// at the photons per path seen so far, with some to spare, but no more than `pathsLeft`.
    std::int32_t chooseRunLength(std::int32_t pathsLeft, std::int32_t room) const noexcept;

    /// The photon map's estimate at the node: its gathered photons through the node's
    /// scattering, or zero when nothing is gathered.
    interaction::Light estimateFromMap(const PhotonMap& map,
                                       korvane::utility::Float01c specularityLimit,
                                       const korvane::graphics::UnitVector3f& towardEye,
                                       const interaction::EyePathNode& node,
                                       IlluminationBuffers& buffers) const;

    std::vector<EmitterPath> directPaths_;
    PhotonMap generalMap_;
    PhotonMap directMap_;
    PhotonMap causticMap_;
    EmitterPath photonPath_;
    /// Goes on with the direct map's paths that paused.
    EmitterPath directMapPath_;
    PhotonPathTracer photonTracer_;
    /// Traces the next run of the general map while the last one is taken.
    PhotonPathTracer photonTracerAhead_;
    /// Photons per stored path in the last frame: only the length of the runs depends on it.
    double photonsPerPath_ = 0.0;
    std::vector<float> emitterScratch_;
    std::int64_t totalGeneralPathCount_ = 0;
    std::int64_t totalGeneralNodeCount_ = 0;
    std::int64_t totalCausticPathCount_ = 0;
    std::int64_t totalCausticNodeCount_ = 0;
    std::int64_t estimateCount_ = 0;
    std::int64_t gatherCount_ = 0;
    bool isLogging_;
    float photonRadiusAlpha_ = 1.0f;
    /// The frame's factor of the gathers' squared radius (`ProgressiveRadius`).
    float radiusSquaredScale_ = 1.0f;
};

}  // namespace lumicorder2::transport
