#include "transport/Illumination.hpp"

#include "interaction/EmitterPathNode.hpp"
#include "interaction/EyePathNode.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Scene.hpp"
#include "transport/IlluminationBuffers.hpp"
#include "transport/ProgressiveRadius.hpp"
#include "transport/SamplingControl.hpp"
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

std::vector<EmitterPath> makeDirectPaths(std::int32_t count, Float01c endThreshold) {
    // Each is the emitting point alone.
    return std::vector<EmitterPath>(static_cast<std::size_t>(count > 0 ? count : 0),
                                    EmitterPath(0, true, endThreshold));
}

}  // namespace

Illumination::Illumination(std::int32_t emitterPathNumber, std::int32_t photonMapSize,
                           bool isLogging, float emitterPathEndThreshold,
                           std::int32_t emitterPathLengthLimit,
                           float /*lightsourceEmittanceThreshold*/)
    : directPaths_(makeDirectPaths(emitterPathNumber, emitterPathEndThreshold)),
      generalMap_(photonMapSize, true),
      directMap_(emitterPathNumber > 0 ? 0 : photonMapSize, true),
      causticMap_(0, true),
      photonPath_(emitterPathLengthLimit, true, emitterPathEndThreshold),
      isLogging_(isLogging) {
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

void Illumination::prepareFrame(const SpacetimeIndex& spacetimeIndex,
                                SamplingControl& samplingControl) {
    radiusSquaredScale_ =
        ProgressiveRadius::getSquaredScale(photonRadiusAlpha_, samplingControl.getFrameCount());
    traceDirect(spacetimeIndex, samplingControl);
    tracePhotons(spacetimeIndex, 1, samplingControl);
}

Light Illumination::estimateFromMap(const PhotonMap& map, Float01c specularityLimit,
                                    const UnitVector3f& towardEye, const EyePathNode& node,
                                    IlluminationBuffers& buffers) const {
    const PhotonMapBuffers* gathered =
        map.gather(node.getPosition(), node.getGeometricNormal(), buffers.getPhotonMapBuffers(),
                   radiusSquaredScale_);
    if (gathered == nullptr) {
        return Light::zero;
    }
    return node.estimate(gathered->getStreams(), towardEye, specularityLimit);
}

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

Light Illumination::estimateDirectContinued(const SpacetimeIndex& spacetimeIndex,
                                            const UnitVector3f& towardEye, const EyePathNode& node,
                                            IlluminationBuffers& buffers) const {
    Light light = Light::zero;
    if (directPaths_.empty()) {
        return light;
    }
    const interaction::SurfacePoint::ComponentChoice choice = node.getComponentChoice();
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
            continue;
        }
        const EmitterPathNode& point = path.getPath()[0];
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
        for (const interaction::LightStream& stream : streams) {
            light += lobes * stream.getLight();
        }
    }
    return light;
}

float Illumination::getDirectPointDensity(const SpacetimeIndex& spacetimeIndex,
                                          const interaction::SurfacePoint& emitterPoint,
                                          const korvane::graphics::Vector3f& from) const {
    if (directPaths_.empty()) {
        return 0.0f;
    }
    const modelling::ObjectRenderable* root = spacetimeIndex.getScene().getRootId().getObject();
    const float totalPower = root != nullptr ? Light(root->getEmittedPower()).mean() : 0.0f;
    const float emitted = emitterPoint.getEmitted().mean();
    if (!(totalPower > 0.0f) || !(emitted > 0.0f)) {
        return 0.0f;
    }
    const korvane::graphics::Vector3f offset = from - emitterPoint.getPosition();
    const float distance2 = emitterPoint.getDistance2(from);
    const float cosine =
        std::fabs(emitterPoint.getGeometricNormal().dot(offset)) / std::sqrt(distance2);
    const float areaDensity = static_cast<float>(directPaths_.size()) * emitted / totalPower;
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
            samplingControl.advanceEmitterControl0();
        }
    }

    const std::int32_t capacity = directMap_.getCapacity();
    if (capacity < 1) {
        return;
    }
    directMap_.clear();
    // Paths to the first surface hit: each leaves its photon there.
    EmitterPath path(1, true, 0.0f);
    std::int32_t traced = 0;
    for (std::int32_t i = 0; i < capacity && directMap_.getRemainingCapacity() > 0; ++i) {
        path.trace(spacetimeIndex, samplingControl.getEmitterControl0(), 1.0f, emitterScratch_);
        if (path.getNodeCount() >= 2) {
            const EmitterPathNode& hit = path.getPath()[1];
            directMap_.addPhoton(hit.getIncoming().getLight(), hit.getPosition(),
                                 hit.getIncoming().getDirection(), hit.getGeometricNormal());
        }
        samplingControl.advanceEmitterControl0();
        ++traced;
    }
    if (traced > 0) {
        directMap_.scalePowers(1.0f / static_cast<float>(traced));
    }
    directMap_.build();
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

    const std::int32_t firstPhotonNode = std::max(firstStoredNode, 0) + 1;
    const std::int32_t pathCount = std::max(generalCapacity, causticCapacity);
    std::int32_t generalPaths = 0;
    std::int32_t causticPaths = 0;
    for (std::int32_t i = 0; i < pathCount; ++i) {
        photonPath_.trace(spacetimeIndex, samplingControl.getEmitterControl1(), 1.0f,
                          emitterScratch_);
        const std::int32_t nodeCount = photonPath_.getNodeCount();
        // Photons are stored for whole paths only: a map without room for every node of the
        // path takes none of them.
        const bool isGeneralFull = generalMap_.getRemainingCapacity() < nodeCount;
        const bool isCausticFull = causticMap_.getRemainingCapacity() < nodeCount;
        if (isGeneralFull && isCausticFull) {
            break;
        }
        if (!isGeneralFull) {
            const std::span<const EmitterPathNode> nodes = photonPath_.getPath();
            for (std::int32_t j = firstPhotonNode; j < nodeCount; ++j) {
                const EmitterPathNode& node = nodes[static_cast<std::size_t>(j)];
                generalMap_.addPhoton(node.getIncoming().getLight(), node.getPosition(),
                                      node.getIncoming().getDirection(), node.getGeometricNormal());
                ++totalGeneralNodeCount_;
            }
            ++generalPaths;
        }
        samplingControl.advanceEmitterControl1();
        if (!isCausticFull) {
            ++causticPaths;
        }
    }
    if (generalPaths > 0) {
        generalMap_.scalePowers(1.0f / static_cast<float>(generalPaths));
    }
    if (causticPaths > 0) {
        causticMap_.scalePowers(1.0f / static_cast<float>(causticPaths));
    }
    generalMap_.build();
    causticMap_.build();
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

void Illumination::collectCounts(IlluminationBuffers& buffers) {
    estimateCount_ += buffers.getEstimateCount();
    gatherCount_ += buffers.getPhotonMapBuffers().getGatherCount();
    buffers.resetCounts();
}

}  // namespace lumicorder2::transport
