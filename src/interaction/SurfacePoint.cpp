#include "interaction/SurfacePoint.hpp"

#include "modelling/Intersection.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Ray.hpp"
#include "utility/HistogramSmall.hpp"

#include <cmath>

namespace lumicorder2::interaction {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;
using korvane::utility::HistogramSmall;
using modelling::Intersection;
using modelling::ObjectRenderable;
using modelling::ObjectRenderableId;
using modelling::Qualities;
using modelling::Ray;

namespace {

/// A direction moved into the plane of a normal: normalise(d − normal(d·normal)), or the
/// fallback where that is zero (a direction along the normal).
UnitVector3f projectOntoPlane(const UnitVector3f& direction, const UnitVector3f& normal,
                              const UnitVector3f& fallback) noexcept {
    const UnitVector3f projected(direction - normal * direction.dot(normal));
    return projected.isZero() ? fallback : projected;
}

}  // namespace

SurfacePoint::~SurfacePoint() = default;

void SurfacePoint::setHit(const Intersection& intersection, const ObjectRenderableId& outsideId) {
    objectId_ = intersection.getId();
    position_ = intersection.getPosition();
    geometricNormal_ = intersection.getNormal();
    // A record on the stack: Qualities is a fixed-size value, so a hit allocates nothing.
    Qualities qualities;
    const ObjectRenderable* object = intersection.getId().getObject();
    // An intersection naming no object cannot come from a scene query; the default qualities
    // keep such a point well defined.
    if (object != nullptr) {
        object->getQualities(intersection, qualities);
    }
    setQualities(intersection.getId(), outsideId, qualities, intersection.getPosition());
}

void SurfacePoint::setQualities(const ObjectRenderableId& objectId,
                                const ObjectRenderableId& outsideId, const Qualities& qualities,
                                const Vector3f& position) {
    objectId_ = objectId;
    outsideId_ = outsideId;
    sharing_ = Sharing::byIdealness;
    position_ = position;
    emission_ = Light(qualities.getEmitted());
    scattering_.setOrientation(qualities.getTangent(), qualities.getSecondDirection());
    const ObjectRenderable* outside = outsideId.getObject();
    // No outside object is empty space: index 1.
    const float outsideIndex = outside != nullptr ? outside->getRefractiveIndex(outsideId) : 1.0f;
    // A thin surface has the same medium on both sides, so what it transmits goes on unbent.
    const ObjectRenderable* object = objectId.getObject();
    isThin_ = object != nullptr && !object->isSolid(objectId);
    scattering_.setRefraction(outsideIndex, isThin_ ? outsideIndex : qualities.getRefractiveIndex(),
                              qualities.getTransparency());
    scattering_.setFresnel(qualities.isFresnel());
    scattering_.setReflectivity(Light(qualities.getReflectivityDiffuse()),
                                Light(qualities.getReflectivitySpecular()),
                                qualities.getRoughnessX(), qualities.getRoughnessY());
}

const Vector3f& SurfacePoint::getPosition() const noexcept {
    return position_;
}

const ObjectRenderableId& SurfacePoint::getObjectId() const noexcept {
    return objectId_;
}

const ObjectRenderableId& SurfacePoint::getSideIds(const Vector3f& direction,
                                                   UnitVector3f& geometricNormal) const noexcept {
    geometricNormal = geometricNormal_;
    return isThin_ || direction.dot(geometricNormal_) >= 0.0f ? outsideId_ : objectId_;
}

void SurfacePoint::makeRayTo(const Vector3f& point, Ray& ray) const noexcept {
    ray.setContinuation(position_, UnitVector3f(point - position_), objectId_, geometricNormal_);
}

void SurfacePoint::makeRay(const UnitVector3f& direction, bool isTransmitted,
                           Ray& ray) const noexcept {
    ray.setContinuation(position_, direction, objectId_, geometricNormal_, isTransmitted);
}

float SurfacePoint::ComponentChoice::getEndProbability() const noexcept {
    float end = 0.0f;
    for (int i = 0; i < count; ++i) {
        end += probabilities[static_cast<std::size_t>(i)] *
               (1.0f - idealness[static_cast<std::size_t>(i)]);
    }
    return end;
}

float SurfacePoint::getIdealness(float specularity) const noexcept {
    const float idealness = idealnessOf(specularity);
    switch (sharing_) {
    case Sharing::finalGather:
        return idealness == 0.0f ? 1.0f : idealness;
    case Sharing::behindGather:
        return idealness == 1.0f ? 1.0f : 0.0f;
    case Sharing::byIdealness:
        break;
    }
    return idealness;
}

bool SurfacePoint::ComponentChoice::isAnyEndedWhole() const noexcept {
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (probabilities[index] > 0.0f && idealness[index] == 0.0f) {
            return true;
        }
    }
    return false;
}

float SurfacePoint::idealnessOf(float specularity) noexcept {
    // The share of a component's light that eye paths follow (docs/radiometry.md R16).
    return specularity > 0.9f ? 1.0f : (specularity < 0.1f ? 0.0f : specularity);
}

SurfacePoint::ComponentChoice SurfacePoint::getComponentChoice() const noexcept {
    const Brdf::Components components = scattering_.getComponents();
    ComponentChoice choice;
    choice.count = components.count < Brdf::Components::maximumCount
                       ? components.count
                       : Brdf::Components::maximumCount;
    float weightSum = 0.0f;
    for (int i = 0; i < choice.count; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const float weight = components.weights[index];
        // Light components are not worth a path of their own ("!(w >= 0.1)" also drops
        // not-a-numbers).
        choice.probabilities[index] = weight >= minimumComponentWeight ? weight : 0.0f;
        choice.isAnyDropped =
            choice.isAnyDropped || (weight > 0.0f && !(weight >= minimumComponentWeight));
        weightSum += choice.probabilities[index];
        choice.specularities[index] = components.specularities[index];
    }
    for (int i = 0; i < choice.count; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (choice.probabilities[index] > 0.0f) {
            choice.probabilities[index] /= weightSum;
            choice.idealness[index] = getIdealness(components.specularities[index]);
        }
    }
    return choice;
}

float SurfacePoint::getContinuationDensity(const ComponentChoice& choice, int component,
                                           const UnitVector3f& incoming,
                                           const UnitVector3f& outgoing) const noexcept {
    if (component < 0 || component >= choice.count) {
        return 0.0f;
    }
    const auto index = static_cast<std::size_t>(component);
    // The lobe's colour has mean 1, so the mean of its sampled value is the density its
    // sampling follows (docs/radiometry.md R7, R9, R10), a direction carried through the
    // surface after sampling included (R17).
    return choice.probabilities[index] * choice.idealness[index] *
           scattering_.getSampledScattering(component, incoming, outgoing).mean() *
           scattering_.getCosineFactor(component, outgoing);
}

UnitVector3f SurfacePoint::toCosineDistributed(const UnitVector3f& direction) const noexcept {
    // The uniform mapping puts a disk point at radius r at the height z = 1 − r², the cosine
    // mapping at sqrt(1 − r²) = sqrt(z), with the horizontal part shortened to length r.
    const UnitVector3f& normal = scattering_.getNormal();
    const float height = direction.dot(normal);
    const float absoluteHeight = std::fabs(height);
    const float lifted = std::sqrt(absoluteHeight);
    const Vector3f horizontal =
        (direction - normal * height) * (1.0f / std::sqrt(1.0f + absoluteHeight));
    return UnitVector3f(horizontal + normal * (height < 0.0f ? -lifted : lifted));
}

SurfacePoint::ScatterResult SurfacePoint::scatter(int flags, const Randoms& randoms,
                                                  const UnitVector3f& incoming,
                                                  Ray& ray) const noexcept {
    const bool isRoulette = (flags & flagRussianRoulette) != 0;
    const float reflectivity = scattering_.getReflectivity();
    if (!(isRoulette && randoms[randomReflectivity] >= reflectivity)) {
        const Brdf::Components components = scattering_.getComponents();
        const int count = components.count < Brdf::Components::maximumCount
                              ? components.count
                              : Brdf::Components::maximumCount;
        std::array<float, Brdf::Components::maximumCount> weights{};
        float weightSum = 0.0f;
        float totalWeight = 0.0f;
        bool isAnyDropped = false;
        int lastChoosable = -1;
        for (int i = 0; i < count; ++i) {
            const float weight = components.weights[static_cast<std::size_t>(i)];
            // Light components are not worth a path of their own ("!(w >= 0.1)" also drops
            // not-a-numbers).
            weights[static_cast<std::size_t>(i)] = weight >= minimumComponentWeight ? weight : 0.0f;
            if (weight > 0.0f) {
                totalWeight += weight;
            }
            if (weights[static_cast<std::size_t>(i)] > 0.0f) {
                weightSum += weights[static_cast<std::size_t>(i)];
                lastChoosable = i;
            } else if (weight > 0.0f) {
                isAnyDropped = true;
            }
        }
        if (lastChoosable >= 0) {
            // The choice is proportional to the remaining weights: they are divided by their
            // sum, and the histogram ends at the last choosable component, so that a dropped
            // component can never be chosen (not even by the rounding left in the last
            // entry). Weights summing to 1 (the usual case) pass through unchanged.
            std::array<float, Brdf::Components::maximumCount> probabilities{};
            for (int i = 0; i <= lastChoosable; ++i) {
                probabilities[static_cast<std::size_t>(i)] =
                    weights[static_cast<std::size_t>(i)] / weightSum;
            }
            const HistogramSmall histogram(probabilities.data(), lastChoosable + 1);
            const int component = histogram.pick(randoms[randomComponent]);

            const float specularity = components.specularities[static_cast<std::size_t>(component)];
            const float idealness = getIdealness(specularity);
            const float specularityRandom = randoms[randomSpecularity];
            const bool isDiffuseBounce = specularityRandom > idealness;
            std::uint32_t classification = 0;
            if (1.0f - (1.0f - specularity) * 100.0f < specularityRandom) {
                classification |= notIdealSpecularBit;
            }

            if ((flags & flagAlwaysSample) != 0 || !isDiffuseBounce) {
                UnitVector3f arriving = incoming;
                toShadingSide(arriving);
                const Brdf::RandomPair pair(randoms[randomDirectionU], randoms[randomDirectionV]);
                Brdf::Sample sample = scattering_.sampleScattering(component, pair, arriving,
                                                                   randoms[randomTransmission]);
                if (!sample.direction.isZero()) {
                    const bool isDiffuse = component == diffuseComponent;
                    // Under Russian roulette and at a final gather the diffuse direction is
                    // cosine-distributed, so that the bounce keeps the colour (times the
                    // reflectivity, without roulette) as its weight (radiometry.md R16a, R16c);
                    // a cosine survival test instead would double the weight of every survivor
                    // and let the variance grow with each bounce.
                    const bool isCosineDistributed =
                        isDiffuse && (isRoulette || sharing_ == Sharing::finalGather);
                    if (isCosineDistributed) {
                        sample.direction = toCosineDistributed(sample.direction);
                    }
                    const float cosineFactor =
                        scattering_.getCosineFactor(component, sample.direction);
                    if (!(isRoulette && !isDiffuse && randoms[randomCosine] >= cosineFactor)) {
                        toGeometricSide(sample.direction);
                        makeRay(sample.direction, sample.isTransmitted, ray);
                        if (isDiffuseBounce) {
                            classification |= diffuseBounceBit;
                        }
                        ScatterResult result;
                        result.weight = isRoulette ? sample.weight
                                                   : sample.weight * (reflectivity * cosineFactor);
                        if (isCosineDistributed && !isRoulette) {
                            result.weight = sample.weight * reflectivity;
                        } else if (isDiffuse && !isRoulette) {
                            // The diffuse lobe is sampled uniformly over the hemisphere and
                            // its cosine applied as a factor: (cos θ ÷ π) ÷ (1 ÷ 2π) = 2 cos θ
                            // (radiometry.md R16a).
                            result.weight *= uniformCosineWeight;
                        }
                        if (isAnyDropped && !isRoulette) {
                            // Weighted paths (eye paths) estimate a dropped component where
                            // they end (radiometry.md R16), so the chosen ones carry only
                            // their own share: weight × original weight ÷ probability. Paths
                            // under Russian roulette (emitter paths) let the chosen ones carry
                            // the dropped share, so that its power is not lost.
                            result.weight *= weightSum / totalWeight;
                        }
                        result.classification = classification;
                        result.isContinued = true;
                        result.component = component;
                        return result;
                    }
                }
            }
        }
    }
    makeRay(UnitVector3f(), false, ray);
    ScatterResult result;
    result.classification = diffuseBounceBit;
    return result;
}

Light SurfacePoint::getReflection(const UnitVector3f& incoming,
                                  const UnitVector3f& outgoing) const noexcept {
    const Brdf::Components components = scattering_.getComponents();
    Light sum;
    for (int i = 0; i < components.count && i < Brdf::Components::maximumCount; ++i) {
        sum += scattering_.getScattering(i, incoming, outgoing) *
               components.weights[static_cast<std::size_t>(i)] *
               scattering_.getCosineFactor(i, outgoing);
    }
    return sum * scattering_.getReflectivity();
}

Light SurfacePoint::getEmission(const UnitVector3f& direction) const noexcept {
    // A Lambertian emitter's radiance, M ÷ π, the same in every direction in front of it and
    // nothing behind it, where no power leaves (radiometry.md R1, R3). Front is the side the
    // emitted light leaves to: that of the shading normal, taken after the adjustment that
    // moves a direction between the normals onto the real surface's side.
    UnitVector3f leaving = direction;
    adjust(leaving);
    if (!(scattering_.getNormal().dot(leaving) > 0.0f)) {
        return Light::zero;
    }
    return emission_ * inversePi;
}

Light SurfacePoint::getEmissionOf(const Light& light,
                                  const UnitVector3f& direction) const noexcept {
    UnitVector3f leaving = direction;
    adjust(leaving);
    // Φ cos θ ÷ π in front, nothing behind (radiometry.md R5).
    const float cosine = scattering_.getNormal().dot(leaving);
    return cosine > 0.0f ? light * (inversePi * cosine) : Light::zero;
}

const BssdfWard& SurfacePoint::getScattering() const noexcept {
    return scattering_;
}

float SurfacePoint::getDistance2(const Vector3f& point) const noexcept {
    const Vector3f difference = point - position_;
    const float distance2 = difference.dot(difference);
    // Keeps 1 / distance² finite for a point on this one (and maps not-a-number there too).
    return distance2 >= minimumDistance2 ? distance2 : minimumDistance2;
}

bool SurfacePoint::isAcross(const Vector3f& direction) const noexcept {
    return (direction.dot(geometricNormal_) < 0.0f) !=
           (direction.dot(scattering_.getNormal()) < 0.0f);
}

void SurfacePoint::toShadingSide(UnitVector3f& direction) const noexcept {
    if (isAcross(direction)) {
        direction = projectOntoPlane(direction, scattering_.getNormal(), scattering_.getTangent());
    }
}

void SurfacePoint::toGeometricSide(UnitVector3f& direction) const noexcept {
    if (isAcross(direction)) {
        direction = projectOntoPlane(direction, geometricNormal_, scattering_.getTangent());
    }
}

bool SurfacePoint::adjust(UnitVector3f& direction) const noexcept {
    if (!isAcross(direction)) {
        return false;
    }
    const float geometricCosine = direction.dot(geometricNormal_);
    const UnitVector3f& normal = scattering_.getNormal();
    const UnitVector3f inPlane = projectOntoPlane(direction, normal, scattering_.getTangent());
    // Tilted just off the shading plane, to the side of N that matches the direction's side of
    // the real surface, so that lobes and cosines see it where the geometry puts it.
    const float tilt = geometricCosine > 0.0f ? adjustTilt : -adjustTilt;
    direction = UnitVector3f(inPlane + normal * tilt);
    return true;
}

}  // namespace lumicorder2::interaction
