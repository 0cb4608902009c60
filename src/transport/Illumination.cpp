/*
 * Estimates the light leaving eye path nodes from what is traced once per frame. prepareFrame must
 * run before the estimates: it sets the gather radius scale, traces the direct light from emitter
 * control 0 and fills the photon maps from emitter control 1. Direct light comes either from
 * stored emitter points or from a direct photon map, and light that arrives after further bounces
 * comes from the general map. The estimates are const and write only to the caller's buffers;
 * collectCounts later adds those counts to the totals. Photon paths are traced in runs by worker
 * tracers, then finished and stored one by one in path order on the calling thread.
 */
#include "transport/Illumination.hpp"

#include "interaction/EmitterPathNode.hpp"
#include "interaction/EyePathNode.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Scene.hpp"
#include "transport/IlluminationBuffers.hpp"
#include "transport/ProgressiveRadius.hpp"
#include "transport/SamplingControl.hpp"
#include "transport/SamplingControlEmitter.hpp"
#include "transport/SpacetimeIndex.hpp"
#include "utility/Logger.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace lumicorder2::transport {

using interaction::EmitterPathNode;
using interaction::EyePathNode;
using interaction::Light;
using korvane::graphics::UnitVector3f;
using korvane::utility::Float01c;
using korvane::utility::Logger;

namespace {

// A negative count becomes 0 before the cast, which would otherwise turn it into a huge vector
// size. An empty vector is what tells the other methods that the direct photon map takes the place
// of direct paths.
std::vector<EmitterPath> makeDirectPaths(std::int32_t count, Float01c endThreshold) {
    // Each is the emitting point alone.
    return std::vector<EmitterPath>(static_cast<std::size_t>(count > 0 ? count : 0),
                                    EmitterPath(0, true, endThreshold));
}

}  // namespace

// The direct map gets its capacity only when there are no direct paths; filling both would count
// direct light twice in estimateDirect. With 4 emitter paths and a map size of 1000, the general
// map gets 1000 photons and the direct map 0; with 0 emitter paths both get 1000. Two tracers are
// kept so that one run can be stored while the next is being traced.
Illumination::Illumination(std::int32_t emitterPathNumber, std::int32_t photonMapSize,
                           bool isLogging, float emitterPathEndThreshold,
                           std::int32_t emitterPathLengthLimit,
                           float /*lightsourceEmittanceThreshold*/, int workerCount)
    : directPaths_(makeDirectPaths(emitterPathNumber, emitterPathEndThreshold)),
      generalMap_(photonMapSize, true),
      directMap_(emitterPathNumber > 0 ? 0 : photonMapSize, true),
      causticMap_(0, true),
      photonPath_(emitterPathLengthLimit, true, emitterPathEndThreshold),
      directMapPath_(1, true, 0.0f),
      photonTracer_(workerCount),
      photonTracerAhead_(workerCount),
      isLogging_(isLogging) {
    // One scratch buffer serves the direct paths in turn, so it is reserved here rather than grown
    // during the first frame.
    emitterScratch_.reserve(emitterScratchReserve);
    if (isLogging_) {
        Logger log;
        log << "Illumination -  constructed,  emitter paths: " << directPaths_.size()
            << "  general photon map size: " << generalMap_.getCapacity()
            << "  direct photon map size: " << directMap_.getCapacity()
            << "  caustic photon map size: " << causticMap_.getCapacity();
    }
}

Illumination::~Illumination() = default;

// Tells how many paths one frame may take from the two emitter controls: the first number matches
// traceDirect, the second tracePhotons. For (4, 1000) the result is {4, 1000}, for (0, 1000) it is
// {1000, 1000}, and a negative map size counts as 0. It must change together with the
// constructor's choice of map sizes.
SamplingControl::EmitterPathBlocks Illumination::getEmitterPathBlocks(
    std::int32_t emitterPathNumber, std::int32_t photonMapSize) noexcept {
    // The rule of the constructor: a direct map only where there are no direct paths.
    const std::int32_t mapSize = std::max(photonMapSize, 0);
    return {emitterPathNumber > 0 ? emitterPathNumber : mapSize, mapSize};
}

// Passes 1 as the first stored node, which keeps photons at the first surface hit out of the
// general map. That light is direct and already covered by traceDirect, so storing it would count
// it twice in estimateRadiance.
void Illumination::prepareFrame(const SpacetimeIndex& spacetimeIndex,
                                SamplingControl& samplingControl) {
    // Set once per frame from the frame count and then only read by estimateFromMap, so the
    // gathers of one frame share the same scale.
    radiusSquaredScale_ =
        ProgressiveRadius::getSquaredScale(photonRadiusAlpha_, samplingControl.getFrameCount());
    traceDirect(spacetimeIndex, samplingControl);
    tracePhotons(spacetimeIndex, 1, samplingControl);
}

// Gathers the photons around the node into the caller's buffers and lets the node turn them into
// light toward the eye. The result of the gather lives in those buffers, so it has to be used
// before the next gather with them.
Light Illumination::estimateFromMap(const PhotonMap& map, Float01c specularityLimit,
                                    const UnitVector3f& towardEye, const EyePathNode& node,
                                    IlluminationBuffers& buffers) const {
    const PhotonMapBuffers* gathered =
        map.gather(node.getPosition(), node.getGeometricNormal(), buffers.getPhotonMapBuffers(),
                   radiusSquaredScale_);
    // A null result means that the map has nothing to offer here, which counts as no light and not
    // as an error.
    if (gathered == nullptr) {
        return Light::zero;
    }
    return node.estimate(gathered->getStreams(), towardEye, specularityLimit);
}

// Adds two parts that do not overlap: direct light, and the general map, whose photons start at
// the second surface hit.
Light Illumination::estimateRadiance(const SamplingControlDiffuse& diffuseControl,
                                     const SpacetimeIndex& spacetimeIndex,
                                     Float01c specularityLimit, const UnitVector3f& towardEye,
                                     const interaction::MediaStack& mediaStack,
                                     const EyePathNode& node, IlluminationBuffers& buffers) const {
    Light light = estimateDirect(diffuseControl, spacetimeIndex, specularityLimit, towardEye,
                                 mediaStack, node, buffers);
    light += estimateFromMap(generalMap_, specularityLimit, towardEye, node, buffers);
    buffers.addEstimate();
    return light;
}

// Only one of the two sources can give light, since the direct map has no capacity when there are
// direct paths. The sum over the paths is not divided by their number, because traceDirect already
// gave each one a share of 1/n.
Light Illumination::estimateDirect(const SamplingControlDiffuse& /*diffuseControl*/,
                                   const SpacetimeIndex& spacetimeIndex, Float01c specularityLimit,
                                   const UnitVector3f& towardEye,
                                   const interaction::MediaStack& /*mediaStack*/,
                                   const EyePathNode& node, IlluminationBuffers& buffers) const {
    Light light = Light::zero;
    std::vector<interaction::LightStream>& streams = buffers.getDirectStreams();
    for (std::size_t i = directPaths_.size(); i-- > 0;) {
        directPaths_[i].getStreamsAt(spacetimeIndex, node, streams, specularityLimit);
        light += node.estimateWithCosine(streams, towardEye, specularityLimit);
    }
    light += estimateFromMap(directMap_, specularityLimit, towardEye, node, buffers);
    return light;
}

// Without direct paths this gives nothing, and getDirectPointDensity gives 0 as well, so emission
// met later on the eye path is not weighted against an estimate that was never made.
Light Illumination::estimateDirectContinued(const SpacetimeIndex& spacetimeIndex,
                                            const UnitVector3f& towardEye, const EyePathNode& node,
                                            IlluminationBuffers& buffers) const {
    Light light = Light::zero;
    if (directPaths_.empty()) {
        return light;
    }
    const interaction::SurfacePoint::ComponentChoice choice = node.getComponentChoice();
    // An idealness above 0 marks a component that the path may follow. If there is none, the path
    // cannot go on to meet an emitter from here, and estimateRadiance takes care of the direct
    // light instead.
    bool isAnyContinued = false;
    for (int i = 0; i < choice.count; ++i) {
        isAnyContinued = isAnyContinued || choice.idealness[static_cast<std::size_t>(i)] > 0.0f;
    }
    if (!isAnyContinued) {
        return light;
    }
    std::vector<interaction::LightStream>& streams = buffers.getDirectStreams();
    for (std::size_t i = directPaths_.size(); i-- > 0;) {
        const EmitterPath& path = directPaths_[i];
        // A direct path is its emitter point alone.
        if (path.getNodeCount() < 1) {
            // Without this check, the read of node 0 below would go past the end of a path that
            // has no emitting point.
            continue;
        }
        const EmitterPathNode& point = path.getPath()[0];
        // The density is taken as seen from this node, the same measure EyePath uses when it hits
        // an emitter, so that the two weights belong together.
        const float pointDensity = getDirectPointDensity(spacetimeIndex, point, node.getPosition());
        // The lobes toward the point first: a sharp lobe mostly gives nothing there, and then
        // no shadow ray is needed. The estimate is linear in the stream's light.
        const UnitVector3f direction(node.getPosition() - point.getPosition());
        const Light lobes = node.estimateContinued(interaction::LightStream(direction, Light::one),
                                                   towardEye, choice, pointDensity);
        if (lobes.isZero()) {
            continue;
        }
        path.getStreamsAt(spacetimeIndex, node, streams, 1.0f);
        // The lobes were worked out for a light of one, so they are scaled by the light that
        // really arrives. No stream means that nothing is added.
        for (const interaction::LightStream& stream : streams) {
            light += lobes * stream.getLight();
        }
    }
    return light;
}

// Gives the density per steradian, seen from `from`, with which the direct paths choose this
// emitter point. It serves both sides of the weighting, here and in EyePath, so a change to it
// must hold for both. With 4 paths, an emitted power of 2 out of 100, a squared distance of 25 and
// a cosine of 0.5, the area density is 4 * 2 / 100 = 0.08 and the result 0.08 * 25 / 0.5 = 4.
float Illumination::getDirectPointDensity(const SpacetimeIndex& spacetimeIndex,
                                          const interaction::SurfacePoint& emitterPoint,
                                          const korvane::graphics::Vector3f& from) const {
    if (directPaths_.empty()) {
        return 0.0f;
    }
    const modelling::ObjectRenderable* root = spacetimeIndex.getScene().getRootId().getObject();
    const float totalPower = root != nullptr ? Light(root->getEmittedPower()).mean() : 0.0f;
    const float emitted = emitterPoint.getEmitted().mean();
    // Written as negated comparisons so that a value that is not a number also gives 0. This also
    // keeps the division by the total power below from dividing by zero.
    if (!(totalPower > 0.0f) || !(emitted > 0.0f)) {
        return 0.0f;
    }
    const korvane::graphics::Vector3f offset = from - emitterPoint.getPosition();
    const float distance2 = emitterPoint.getDistance2(from);
    const float cosine =
        std::fabs(emitterPoint.getGeometricNormal().dot(offset)) / std::sqrt(distance2);
    const float areaDensity = static_cast<float>(directPaths_.size()) * emitted / totalPower;
    // Seen edge-on, the emitter covers no solid angle and the density grows without bound. A
    // cosine that is not a number, as from two coinciding points, ends here too.
    if (!(cosine > 0.0f)) {
        return std::numeric_limits<float>::infinity();
    }
    return areaDensity * distance2 / cosine;
}

void Illumination::traceDirect(const SpacetimeIndex& spacetimeIndex,
                               SamplingControl& samplingControl) {
    if (isLogging_) {
        Logger log;
        log << "Illumination -  tracing for direct illumination";
    }
    if (!directPaths_.empty()) {
        const float share = 1.0f / static_cast<float>(directPaths_.size());
        for (std::size_t i = directPaths_.size(); i-- > 0;) {
            directPaths_[i].trace(spacetimeIndex, samplingControl.getEmitterControl0(), share,
                                  emitterScratch_);
            // Moves on after each path so that the next one gets numbers of its own; prepareFrame
            // relies on this to leave the control ready for the next frame.
            samplingControl.advanceEmitterControl0();
        }
    }

    const std::int32_t capacity = directMap_.getCapacity();
    // This is the normal way out when there are direct paths, as the direct map then has no
    // capacity.
    if (capacity < 1) {
        return;
    }
    directMap_.clear();
    // Paths to the first surface hit: each leaves its photon there, so a run no longer than the
    // room left never goes past the path that fills the map.
    SamplingControlEmitter& control = samplingControl.getEmitterControl0();
    EmitterPath::ControlNodeNumbers laterNumbers(control);
    std::int32_t traced = 0;
    while (traced < capacity && directMap_.getRemainingCapacity() > 0) {
        const std::int32_t run = std::min(
            {capacity - traced, directMap_.getRemainingCapacity(), PhotonPathTracer::longestRun});
        photonTracer_.trace(spacetimeIndex, directMapPath_, control, run, 1);
        for (std::int32_t i = 0; i < run; ++i) {
            std::int32_t pausedAt = 0;
            const std::int32_t nodeCount = finishPath(spacetimeIndex, photonTracer_, i,
                                                      directMapPath_, laterNumbers, pausedAt);
            addPathPhotons(directMap_, photonTracer_, i, directMapPath_, pausedAt, nodeCount, 1);
            control.getPathControl().dropLaterCoords();
        }
        // The tracer worked out the numbers of the whole run without changing the control, so the
        // sequences are moved on here in one step. It must happen before the next run is traced,
        // or that run would repeat the same paths.
        control.advanceSequences(run, photonTracer_.getNumbers().getRandomsAfter());
        traced += run;
    }
    // Divides by the paths traced, not by the photons stored: a path that hits nothing leaves no
    // photon but still counts. With 1000 paths traced and 600 photons stored, each power is scaled
    // by 0.001.
    if (traced > 0) {
        directMap_.scalePowers(1.0f / static_cast<float>(traced));
    }
    // The map's parallel build uses the photon workers, not every core.
    photonTracer_.execute([this] { directMap_.build(); });
}

void Illumination::tracePhotons(const SpacetimeIndex& spacetimeIndex, std::int32_t firstStoredNode,
                                SamplingControl& samplingControl) {
    const std::int32_t generalCapacity = generalMap_.getCapacity();
    const std::int32_t causticCapacity = causticMap_.getCapacity();
    if (generalCapacity < 1 && causticCapacity < 1) {
        return;
    }
    if (isLogging_) {
        Logger log;
        log << "Illumination -  tracing for photon maps";
    }
    generalMap_.clear();
    causticMap_.clear();

    // Node 0 is the emitting point, so the first stored surface hit number n is node n + 1. The 1
    // from prepareFrame gives node 2, the second surface hit.
    const std::int32_t firstPhotonNode = std::max(firstStoredNode, 0) + 1;
    const std::int32_t pathCount = std::max(generalCapacity, causticCapacity);
    SamplingControlEmitter& control = samplingControl.getEmitterControl1();
    // The paths that paused go on with the control's own later-node numbers, drawn here in path
    // order, as the sequential tracing draws them (the nodes below L never come to it: a path
    // pauses only beyond them).
    EmitterPath::ControlNodeNumbers laterNumbers(control);
    std::int32_t generalPaths = 0;
    std::int32_t causticPaths = 0;
    std::int64_t storedPhotons = 0;
    bool isEnded = false;
    // The larger room counts, because tracing goes on as long as either map can still take a path.
    const auto room = [&] {
        return std::max(generalMap_.getRemainingCapacity(), causticMap_.getRemainingCapacity());
    };
    // While one run is taken here, the workers trace the next, supposing that this one is
    // taken whole; if it is not, the next run is dropped.
    PhotonPathTracer* current = &photonTracer_;
    PhotonPathTracer* ahead = &photonTracerAhead_;
    std::int32_t run = 0;
    for (std::int32_t start = 0; start < pathCount && !isEnded;) {
        if (run == 0) {
            run = chooseRunLength(pathCount - start, room());
            current->trace(spacetimeIndex, photonPath_, control, run, firstPhotonNode);
        }
        const std::int32_t nextStart = start + run;
        // A forecast from the photons per path of the last frame that stored any. With room for
        // 1000 photons, 2.5 photons per path and a run of 300, about 250 places are left for the
        // next run.
        const double roomAfter = static_cast<double>(room()) - photonsPerPath_ * run;
        std::int32_t nextRun = 0;
        // Until a frame has stored photons there is no forecast, and then nothing is traced ahead.
        if (nextStart < pathCount && photonsPerPath_ > 0.0 && roomAfter >= 1.0) {
            nextRun = chooseRunLength(pathCount - nextStart, static_cast<std::int32_t>(roomAfter));
            // The control still stands at the start of the current run, so the next run is told to
            // skip `run` paths and is given the randoms as they will be after them.
            ahead->start(spacetimeIndex, photonPath_, control, nextRun, firstPhotonNode, run,
                         current->getNumbers().getRandomsAfter());
        }
        std::int32_t taken = 0;
        try {
            for (std::int32_t i = 0; i < run; ++i) {
                std::int32_t pausedAt = 0;
                const std::int32_t nodeCount =
                    finishPath(spacetimeIndex, *current, i, photonPath_, laterNumbers, pausedAt);
                // Photons are stored for whole paths only: a map without room for every node
                // of the path takes none of them.
                const bool isGeneralFull = generalMap_.getRemainingCapacity() < nodeCount;
                // Room is asked for every node of the path, even those before firstPhotonNode that
                // leave no photon: a path of 6 nodes needs 6 free places, though from node 2 on it
                // stores only 4.
                const bool isCausticFull = causticMap_.getRemainingCapacity() < nodeCount;
                if (isGeneralFull && isCausticFull) {
                    // The path keeps its numbers, later-node ones included, for the next frame.
                    isEnded = true;
                    break;
                }
                if (!isGeneralFull) {
                    const std::int32_t added = addPathPhotons(generalMap_, *current, i, photonPath_,
                                                              pausedAt, nodeCount, firstPhotonNode);
                    totalGeneralNodeCount_ += added;
                    storedPhotons += added;
                    ++generalPaths;
                }
                // What advancing the control does to the later-node numbers; its sequences
                // move on by the whole run below.
                control.getPathControl().dropLaterCoords();
                ++taken;
                if (!isCausticFull) {
                    ++causticPaths;
                }
            }
        } catch (...) {
            // The workers may still be using the caller's index and control, so the exception must
            // not leave this method before they are done.
            if (nextRun > 0) {
                ahead->wait();
            }
            throw;
        }
        // The wait has to come before the sequences move on, because the run ahead was set up from
        // their state at the start of the current run.
        if (nextRun > 0) {
            ahead->wait();
        }
        // A run taken whole leaves the randoms as the numbers worked out ahead left them.
        control.advanceSequences(taken, taken == run ? current->getNumbers().getRandomsAfter()
                                                     : std::span<const RandomGood>());
        // Counts the whole run even if only part of it was taken; that happens only together with
        // isEnded, which stops the loop.
        start = nextStart;
        // The run traced ahead becomes the current one. If there was none, run is 0 and the loop
        // traces a fresh run at its top.
        std::swap(current, ahead);
        run = nextRun;
    }
    // A frame that stored no path keeps the earlier average, which also avoids a division by zero.
    if (generalPaths > 0) {
        photonsPerPath_ = static_cast<double>(storedPhotons) / static_cast<double>(generalPaths);
    }
    if (generalPaths > 0) {
        generalMap_.scalePowers(1.0f / static_cast<float>(generalPaths));
    }
    if (causticPaths > 0) {
        causticMap_.scalePowers(1.0f / static_cast<float>(causticPaths));
    }
    photonTracer_.execute([this] {
        generalMap_.build();
        causticMap_.build();
    });
    totalGeneralPathCount_ += generalPaths;
    totalCausticPathCount_ += causticPaths;
    if (isLogging_) {
        {
            Logger log;
            log << "Illumination -  totalGeneralPathCount: " << totalGeneralPathCount_
                << "  totalGeneralNodeCount: " << totalGeneralNodeCount_;
        }
        Logger log;
        log << "Illumination -  totalCausticPathCount: " << totalCausticPathCount_
            << "  totalCausticNodeCount: " << totalCausticNodeCount_;
    }
}

// Completes path i of a run and returns its full node count. Without a walk the worker traced it
// to its end, and pausedAt equals the result. Otherwise the rest is traced here into `path`, with
// later-node numbers from one shared generator, so the calls must be made in path order.
std::int32_t Illumination::finishPath(const SpacetimeIndex& spacetimeIndex,
                                      PhotonPathTracer& tracer, std::int32_t i, EmitterPath& path,
                                      EmitterPath::NodeNumbers& laterNumbers,
                                      std::int32_t& pausedAt) {
    pausedAt = tracer.getNodeCount(i);
    EmitterPath::Walk* const walk = tracer.getWalk(i);
    if (walk == nullptr) {
        return pausedAt;
    }
    path.proceed(spacetimeIndex, laterNumbers, *walk);
    return path.getNodeCount();
}

// Stores a path in two parts: the photons the worker kept before the pause, then the nodes that
// finishPath added. With firstPhotonNode 2, a pause at 4 and 6 nodes in all, nodes 4 and 5 are
// read from `path`. If the path never paused, pausedAt equals nodeCount and the second loop does
// not run, so nodes left in `path` by an earlier one are not read.
std::int32_t Illumination::addPathPhotons(PhotonMap& map, const PhotonPathTracer& tracer,
                                          std::int32_t i, const EmitterPath& path,
                                          std::int32_t pausedAt, std::int32_t nodeCount,
                                          std::int32_t firstPhotonNode) {
    std::int32_t added = 0;
    for (const PhotonPathTracer::StoredPhoton& photon : tracer.getPhotons(i)) {
        map.addPhoton(photon.power, photon.position, photon.direction, photon.normal);
        ++added;
    }
    const std::span<const EmitterPathNode> nodes = path.getPath();
    for (std::int32_t j = std::max(firstPhotonNode, pausedAt); j < nodeCount; ++j) {
        const EmitterPathNode& node = nodes[static_cast<std::size_t>(j)];
        map.addPhoton(node.getIncoming().getLight(), node.getPosition(),
                      node.getIncoming().getDirection(), node.getGeometricNormal());
        ++added;
    }
    return added;
}

// Both tracers must follow, since they swap roles from run to run.
void Illumination::setWorkerCount(int workerCount) {
    photonTracer_.setWorkerCount(workerCount);
    photonTracerAhead_.setWorkerCount(workerCount);
}

// Picks the length of the next run from the photons per path seen so far. Room for 1000 photons at
// 2.5 per path gives 1000 / 2.5 * 1.1 = 440 paths before the clamp. Without an average it aims for
// all the paths left, up to the longest run.
std::int32_t Illumination::chooseRunLength(std::int32_t pathsLeft,
                                           std::int32_t room) const noexcept {
    // A run that ends in a full map wastes the paths traced after the one that did not fit,
    // and every run costs a pass over the workers, so runs aim a little past the expected end.
    constexpr double spare = 1.1;
    constexpr std::int32_t shortestRun = 4 * PhotonPathTracer::blockLength;
    double wanted = static_cast<double>(pathsLeft);
    if (photonsPerPath_ > 0.0) {
        wanted = static_cast<double>(room) / photonsPerPath_ * spare;
    }
    wanted = std::clamp(wanted, static_cast<double>(shortestRun),
                        static_cast<double>(PhotonPathTracer::longestRun));
    // The paths left have the last word, so a rest shorter than the shortest run is still traced
    // and the result never goes beyond it.
    return wanted >= static_cast<double>(pathsLeft) ? pathsLeft : static_cast<std::int32_t>(wanted);
}

// Reads the counts before resetting them, so that calling it again with the same buffers does not
// add the same estimates twice.
void Illumination::collectCounts(IlluminationBuffers& buffers) {
    estimateCount_ += buffers.getEstimateCount();
    gatherCount_ += buffers.getPhotonMapBuffers().getGatherCount();
    buffers.resetCounts();
}

}  // namespace lumicorder2::transport
