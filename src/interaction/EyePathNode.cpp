#include "interaction/EyePathNode.hpp"

#include <array>

namespace lumicorder2::interaction {

using korvane::graphics::UnitVector3f;
using korvane::utility::Float01c;

EyePathNode::~EyePathNode() = default;

float EyePathNode::powerHeuristic(float density, float otherDensity) noexcept {
    if (!(otherDensity > 0.0f)) {
        return 1.0f;
    }
    if (!(density > 0.0f)) {
        return 0.0f;
    }
    // As a ratio, so that large densities do not overflow when squared.
    const float ratio = otherDensity / density;
    return 1.0f / (1.0f + ratio * ratio);
}

EyePathNode& EyePathNode::operator=(const SurfacePoint& surfacePoint) noexcept {
    SurfacePoint::operator=(surfacePoint);
    return *this;
}

SurfacePoint::ScatterResult EyePathNode::scatterEye(const Randoms& randoms,
                                                    const UnitVector3f& incoming,
                                                    modelling::Ray& ray) const noexcept {
    return scatter(0, randoms, incoming, ray);
}

Light EyePathNode::estimateWithCosine(std::span<const LightStream> photons,
                                      const UnitVector3f& outgoing,
                                      Float01c specularityLimit) const noexcept {
    return estimateFromPhotons(photons, outgoing, true, specularityLimit);
}

Light EyePathNode::estimate(std::span<const LightStream> photons, const UnitVector3f& outgoing,
                            Float01c specularityLimit) const noexcept {
    return estimateFromPhotons(photons, outgoing, false, specularityLimit);
}

Light EyePathNode::estimateFromPhotons(std::span<const LightStream> photons,
                                       const UnitVector3f& outgoing, bool isCosineApplied,
                                       Float01c specularityLimit) const noexcept {
    UnitVector3f leaving = outgoing;
    adjust(leaving);
    const BssdfWard& scattering = getScattering();
    const Brdf::Components components = scattering.getComponents();
    const ComponentChoice choice = getComponentChoice();
    const int count = components.count < Brdf::Components::maximumCount
                          ? components.count
                          : Brdf::Components::maximumCount;
    const float limit = specularityLimit;
    // Each component counts with the share of its light that an eye path ends on rather than
    // follows (radiometry.md R16); for a diffuse surface that is all of it.
    std::array<float, Brdf::Components::maximumCount> shares{};
    for (int i = 0; i < count; ++i) {
        shares[static_cast<std::size_t>(i)] = 1.0f - choice.idealness[static_cast<std::size_t>(i)];
    }

    Light total;
    // Last first: the order in which the sums are rounded is part of the result.
    for (std::size_t j = photons.size(); j-- > 0;) {
        const LightStream& photon = photons[j];
        UnitVector3f arriving = photon.getDirection();
        adjust(arriving);
        Light sum;
        for (int i = 0; i < count; ++i) {
            if (components.specularities[static_cast<std::size_t>(i)] < limit) {
                Light term = scattering.getScattering(i, arriving, leaving) *
                             (components.weights[static_cast<std::size_t>(i)] *
                              shares[static_cast<std::size_t>(i)]);
                // Irradiance streams take the lobe times its cosine factor; photon power
                // already holds the arrival's cosine (radiometry.md R12, R15).
                term *= isCosineApplied
                            ? static_cast<float>(scattering.getCosineFactor(i, arriving))
                            : scattering.getPowerFactor(i, arriving);
                sum += term;
            }
        }
        total += sum * photon.getLight();
    }

    float weightSum = 0.0f;
    for (int i = 0; i < count; ++i) {
        if (components.specularities[static_cast<std::size_t>(i)] < limit) {
            weightSum += components.weights[static_cast<std::size_t>(i)];
        }
    }
    // The components taken part are renormalised to a total weight of 1. The streams carry
    // irradiance (emitter points) or filtered photon power, and the lobes carry their own
    // normalisation (1 ÷ π for the diffuse one), so the sum is already radiance (radiometry.md
    // R12, R15).
    const float inverseWeightSum = weightSum > 0.0f ? 1.0f / weightSum : 0.0f;
    return total * scattering.getReflectivity() * inverseWeightSum;
}

Light EyePathNode::estimateContinued(const LightStream& stream, const UnitVector3f& outgoing,
                                     const ComponentChoice& choice,
                                     float pointDensity) const noexcept {
    UnitVector3f leaving = outgoing;
    adjust(leaving);
    UnitVector3f arriving = stream.getDirection();
    adjust(arriving);
    const BssdfWard& scattering = getScattering();
    const Brdf::Components components = scattering.getComponents();
    Light sum;
    for (int i = 0; i < choice.count; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const float idealness = choice.idealness[index];
        if (!(idealness > 0.0f)) {
            continue;
        }
        // The continuation would have arrived along −leaving and left toward the emitter.
        const float continuation = getContinuationDensity(choice, i, -leaving, -arriving);
        const float misWeight = powerHeuristic(pointDensity, continuation);
        sum += scattering.getScattering(i, arriving, leaving) *
               (scattering.getCosineFactor(i, arriving) * components.weights[index] * idealness *
                misWeight);
    }
    return sum * scattering.getReflectivity() * stream.getLight();
}

}  // namespace lumicorder2::interaction
