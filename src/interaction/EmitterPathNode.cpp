/*
 * Turns a surface hit into a node of a light path, bounces the arrived stream onward and works out
 * the light the node sends to another point. Both hit setters first go through setHit, which
 * clears the emitter fields, and then fill them in. The isEmitter_ flag decides which field the
 * queries read: emittedPower_ on an emitter node, incoming_ on a scattered one.
 */
#include "interaction/EmitterPathNode.hpp"

namespace lumicorder2::interaction {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using korvane::utility::Float01c;

EmitterPathNode::~EmitterPathNode() = default;

// The overload follows the static type: an emitter path node passed as a SurfacePoint reference
// loses its power and stream here.
EmitterPathNode& EmitterPathNode::operator=(const SurfacePoint& surfacePoint) noexcept {
    SurfacePoint::operator=(surfacePoint);
    resetEmitterFields();
    return *this;
}

void EmitterPathNode::setHit(const modelling::Intersection& intersection,
                             const modelling::ObjectRenderableId& outsideId) {
    SurfacePoint::setHit(intersection, outsideId);
    resetEmitterFields();
}

void EmitterPathNode::setEmitterHit(const modelling::Intersection& intersection,
                                    const modelling::ObjectRenderableId& outsideId,
                                    const Light& emittedPower) {
    // Must come first, because setHit resets the fields assigned below.
    setHit(intersection, outsideId);
    isEmitter_ = true;
    emittedPower_ = emittedPower;
    incoming_ = LightStream();
    isDiffuseSoFar_ = true;
}

void EmitterPathNode::setScatterHit(const modelling::Intersection& intersection,
                                    const modelling::ObjectRenderableId& outsideId,
                                    bool isDiffuseSoFar, const LightStream& incoming) {
    setHit(intersection, outsideId);
    isEmitter_ = false;
    emittedPower_ = Light::zero;
    isDiffuseSoFar_ = isDiffuseSoFar;
    incoming_ = incoming;
}

EmitterPathNode::EmitterScatterResult EmitterPathNode::scatterEmitter(
    int flags, const Randoms& randoms, modelling::Ray& ray) const noexcept {
    EmitterScatterResult result;
    if (isEmitter_) {
        return result;
    }
    // Only the caller's roulette bit passes the mask; other flags are dropped.
    const ScatterResult bounce = scatter((flags & flagRussianRoulette) | flagAlwaysSample, randoms,
                                         incoming_.getDirection(), ray);
    result.power = incoming_.getLight() * bounce.weight;
    result.isDiffuseBounce = bounce.isDiffuseBounce();
    result.isContinued = bounce.isContinued;
    return result;
}

Light EmitterPathNode::getIrradianceAt(const Vector3f& point, const UnitVector3f& direction,
                                       Float01c specularityLimit) const noexcept {
    const Light light = isEmitter_ ? getEmissionOf(emittedPower_, direction)
                                   : getReflectedToward(incoming_, direction, specularityLimit);
    // The receiver's cosine is not included; EyePathNode::estimateWithCosine applies it. At
    // distance 2 the light is divided by 4.
    return light / getDistance2(point);
}

const LightStream& EmitterPathNode::getIncoming() const noexcept {
    return incoming_;
}

bool EmitterPathNode::isDiffuseSoFar() const noexcept {
    return isDiffuseSoFar_;
}

Light EmitterPathNode::getReflectedToward(const LightStream& incoming, const UnitVector3f& outgoing,
                                          Float01c specularityLimit) const noexcept {
    UnitVector3f arriving = incoming.getDirection();
    adjust(arriving);
    UnitVector3f leaving = outgoing;
    adjust(leaving);
    const BssdfWard& scattering = getScattering();
    const Brdf::Components components = scattering.getComponents();
    const float limit = specularityLimit;
    Light sum;
    for (int i = 0; i < components.count && i < Brdf::Components::maximumCount; ++i) {
        // The comparison is strict, so a component exactly at the limit is left out. The remaining
        // weights are not renormalised, unlike in EyePathNode::estimateFromPhotons: with weights
        // 0.7 and 0.3 and the second left out, the sum keeps only the 0.7 share.
        if (components.specularities[static_cast<std::size_t>(i)] < limit) {
            // Power goes on as the sampler sends it, unscaled by refraction (radiometry.md
            // R10): per steradian the sampled lobe times its cosine factor.
            sum += scattering.getSampledScattering(i, arriving, leaving) *
                   scattering.getCosineFactor(i, leaving) *
                   components.weights[static_cast<std::size_t>(i)];
        }
    }
    return sum * scattering.getReflectivity() * incoming.getLight();
}

// These values match the member initialisers in the header, so a reused node starts like a new
// one.
void EmitterPathNode::resetEmitterFields() noexcept {
    isEmitter_ = false;
    emittedPower_ = Light::zero;
    incoming_ = LightStream();
    isDiffuseSoFar_ = true;
}

}  // namespace lumicorder2::interaction
