#include "interaction/Bssdf.hpp"

#include "interaction/ConcentricMapping.hpp"

#include <cmath>

namespace lumicorder2::interaction {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;

namespace {

// An index below 1 would let light leave faster than in vacuum; "not >= 1" also catches NaN.
float validIndex(float index) noexcept {
    return index >= 1.0f ? index : 1.0f;
}

// Carries a direction through the surface (it must not reflect totally) and turns it half a
// turn about the normal, which leaves it on the other side with its tangential part in the
// direction of the original.
void carryThrough(UnitVector3f& direction, const UnitVector3f& normal,
                  float relativeIndex) noexcept {
    direction.refract(normal, relativeIndex);
    direction.reflect(normal);
}

}  // namespace

Bssdf::~Bssdf() = default;

Light Bssdf::getScattering(int component, const UnitVector3f& incoming,
                           const UnitVector3f& outgoing) const noexcept {
    if (transparency_ == 0.0f) {
        return Brdf::getScattering(component, incoming, outgoing);
    }
    // The light that eye paths carry back along −outgoing and continue along −incoming
    // (radiometry.md R10): the sampler's lobe for that path, and, where the light crosses
    // the surface, the radiance change of refraction, (n where it goes ÷ n where it comes
    // from)².
    const Light lobe = getSampledScattering(component, -outgoing, -incoming);
    const UnitVector3f& normal = getNormal();
    const bool isFromFront = normal.dot(incoming) <= 0.0f;
    const bool isToFront = normal.dot(outgoing) >= 0.0f;
    if (isFromFront == isToFront || lobe.isZero()) {
        return lobe;
    }
    const float ratio = isToFront ? relativeIndex_ : 1.0f / relativeIndex_;
    return lobe * (ratio * ratio);
}

Light Bssdf::getSampledScattering(int component, const UnitVector3f& incoming,
                                  const UnitVector3f& outgoing) const noexcept {
    if (transparency_ == 0.0f) {
        return Brdf::getScattering(component, incoming, outgoing);
    }
    const UnitVector3f& normal = getNormal();
    UnitVector3f v = -incoming;
    UnitVector3f o = outgoing;
    const float cosineV = normal.dot(v);
    const float cosineO = normal.dot(o);
    const bool isTotal = v.isTotalInternalReflection(normal, relativeIndex_);
    const float transmitted = getTransmittedShare(v);
    float factor;
    if ((cosineV < 0.0f && cosineO >= 0.0f) || (cosineV >= 0.0f && cosineO < 0.0f)) {
        if (isTotal || o.isTotalInternalReflection(normal, relativeIndex_)) {
            factor = 0.0f;
        } else {
            // Arriving in front, the lobe drew its direction there and carried it through,
            // which packs the solid angle; arriving from behind, the arrival was carried.
            factor = transmitted * getSampledDensityFactor(incoming, outgoing);
            carryThrough(cosineV < 0.0f ? v : o, normal, relativeIndex_);
        }
    } else {
        factor = isTotal ? 1.0f : 1.0f - transmitted;
        if (cosineV < 0.0f && cosineO < 0.0f) {
            v.mirror(normal);
            o.mirror(normal);
        }
    }
    if (factor > 0.0f) {
        return Brdf::getScattering(component, -v, o) * factor;
    }
    return Light::zero;
}

Brdf::Sample Bssdf::sampleScattering(int component, const RandomPair& randoms,
                                     const UnitVector3f& incoming, Float01 random) const noexcept {
    if (transparency_ == 0.0f) {
        return Brdf::sampleScattering(component, randoms, incoming, random);
    }
    const UnitVector3f& normal = getNormal();
    const float c = random;
    UnitVector3f v = -incoming;
    const float t = getTransmittedShare(v);
    const bool isReflected = c >= t || v.isTotalInternalReflection(normal, relativeIndex_);
    // The part of [0, 1) that made the choice is stretched back to [0, 1), so the lobe gets a
    // fresh uniform number.
    const Float01 passed = c >= t ? (c - t) / (1.0f - t) : c / t;
    if (normal.dot(v) >= 0.0f) {
        Sample sample = Brdf::sampleScattering(component, randoms, incoming, passed);
        sample.isTransmitted = false;
        // A lobe direction steeper than v can reflect totally although v does not (where the
        // outside index is the larger one); it then stays a reflection, because a ray that is
        // reported as crossing the surface while it stays in front of it would corrupt the
        // tracking of the medium the path travels in.
        if (!isReflected && !sample.direction.isTotalInternalReflection(normal, relativeIndex_)) {
            carryThrough(sample.direction, normal, relativeIndex_);
            sample.isTransmitted = true;
        }
        return sample;
    }
    if (isReflected) {
        v.mirror(normal);
        Sample sample = Brdf::sampleScattering(component, randoms, -v, passed);
        sample.direction.mirror(normal);
        sample.isTransmitted = false;
        return sample;
    }
    carryThrough(v, normal, relativeIndex_);
    Sample sample = Brdf::sampleScattering(component, randoms, -v, passed);
    sample.isTransmitted = true;
    return sample;
}

float Bssdf::fresnelReflectance(float cosine, float relativeIndex) noexcept {
    // The ratio of the index on the side the light comes from to the index it enters.
    float ratio = relativeIndex;
    if (cosine < 0.0f) {
        cosine = -cosine;
        ratio = 1.0f / relativeIndex;
    }
    cosine = std::fmin(cosine, 1.0f);
    const float sine2 = std::fmax(0.0f, 1.0f - cosine * cosine);
    const float transmittedSine2 = ratio * ratio * sine2;
    if (transmittedSine2 >= 1.0f) {
        return 1.0f;
    }
    const float transmittedCosine = std::sqrt(1.0f - transmittedSine2);
    const float parallel =
        (cosine - ratio * transmittedCosine) / (cosine + ratio * transmittedCosine);
    const float perpendicular =
        (ratio * cosine - transmittedCosine) / (ratio * cosine + transmittedCosine);
    return 0.5f * (parallel * parallel + perpendicular * perpendicular);
}

float Bssdf::getTransmittedShare(const UnitVector3f& direction) const noexcept {
    if (!isFresnel_ || transparency_ == 0.0f) {
        return transparency_;
    }
    return 1.0f - fresnelReflectance(getNormal().dot(direction), relativeIndex_);
}

float Bssdf::getSampledDensityFactor(const UnitVector3f& incoming,
                                     const UnitVector3f& outgoing) const noexcept {
    if (transparency_ == 0.0f) {
        return 1.0f;
    }
    const UnitVector3f& normal = getNormal();
    const float cosineV = -normal.dot(incoming);
    const float cosineO = normal.dot(outgoing);
    if (!(cosineV >= 0.0f && cosineO < 0.0f)) {
        return 1.0f;
    }
    // The lobe's direction on the normal's side, by Snell's law from the transmitted one:
    // sin θ = sin θ_o ÷ η.
    const float inverseIndex2 = 1.0f / (relativeIndex_ * relativeIndex_);
    const float sine2 = (1.0f - cosineO * cosineO) * inverseIndex2;
    if (!(sine2 < 1.0f)) {
        return 1.0f;
    }
    const float cosine = std::sqrt(1.0f - sine2);
    return -cosineO * inverseIndex2 / cosine;
}

void Bssdf::setRefraction(float outsideIndex, float insideIndex, Float01 transparency) noexcept {
    outsideIndex_ = validIndex(outsideIndex);
    insideIndex_ = validIndex(insideIndex);
    transparency_ = transparency;
    relativeIndex_ = outsideIndex_ / insideIndex_;
}

UnitVector3f Bssdf::sampleSphere(const RandomPair& randoms, bool isUpper) const noexcept {
    const Vector3f local = ConcentricMapping::squareToHemisphere(randoms);
    return localToWorld(local.getX(), local.getY(), isUpper ? local.getZ() : -local.getZ());
}

Brdf::RandomPair Bssdf::getSphereCoords(const UnitVector3f& direction,
                                        bool& isUpper) const noexcept {
    const Vector3f local = worldToLocal(direction);
    isUpper = local.getZ() >= 0.0f;
    return ConcentricMapping::hemisphereToSquare(local);
}

}  // namespace lumicorder2::interaction
