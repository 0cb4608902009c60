#include "interaction/EyePathNode.hpp"

namespace lumicorder2::interaction {

using korvane::graphics::UnitVector3f;
using korvane::utility::Float01c;

EyePathNode::~EyePathNode() = default;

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
    const int count = components.count < Brdf::Components::maximumCount
                          ? components.count
                          : Brdf::Components::maximumCount;
    const float limit = specularityLimit;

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
                             components.weights[static_cast<std::size_t>(i)];
                if (isCosineApplied) {
                    term *= scattering.getCosineFactor(i, arriving);
                }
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
    // The components taken part are renormalised to a total weight of 1.
    const float inverseWeightSum = weightSum > 0.0f ? 1.0f / weightSum : 0.0f;
    return total * scattering.getReflectivity() * inverseWeightSum * 3.1415927f;
}

}  // namespace lumicorder2::interaction
