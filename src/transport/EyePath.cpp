#include "transport/EyePath.hpp"

#include "interaction/EyePathNode.hpp"
#include "interaction/MediaStack.hpp"
#include "interaction/Medium.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"
#include "transport/Illumination.hpp"
#include "transport/SamplingControlPath.hpp"
#include "transport/SpacetimeIndex.hpp"

namespace lumicorder2::transport {

using interaction::Light;
using korvane::graphics::UnitVector3f;
using korvane::utility::Float01c;

namespace {

/// Every component with a specularity below 1 takes part in the estimates at eye path nodes.
constexpr Float01c specularityLimit = 1.0f;

}  // namespace

EyePath::EyePath(std::int32_t lengthLimit, Float01c endThreshold) noexcept
    : lengthLimit_(lengthLimit > 0 ? lengthLimit : 1), endThreshold_(endThreshold) {}

EyePath::~EyePath() = default;

void EyePath::trace(SamplingControlPath& eyePathControl,
                    const SamplingControlDiffuse& diffuseControl,
                    const SpacetimeIndex& spacetimeIndex, const Illumination& illumination,
                    modelling::Ray& ray, IlluminationBuffers& buffers) {
    traceEye(eyePathControl, diffuseControl, spacetimeIndex, illumination, ray, buffers);
}

EyePath::Result EyePath::getResult() const noexcept {
    return Result{length_ > 0, light_};
}

const Light& EyePath::getLight() const noexcept {
    return light_;
}

std::int32_t EyePath::getLength() const noexcept {
    return length_;
}

void EyePath::traceEye(SamplingControlPath& eyePathControl,
                       const SamplingControlDiffuse& diffuseControl,
                       const SpacetimeIndex& spacetimeIndex, const Illumination& illumination,
                       modelling::Ray& ray, IlluminationBuffers& buffers) {
    Light weight = Light::one;
    Light result = Light::zero;
    interaction::MediaStack mediaStack(spacetimeIndex.getScene().getDefaultId());
    bool isDiffuseBounce = false;
    bool isNotIdeal = false;
    interaction::EyePathNode node;
    modelling::Intersection intersection;
    interaction::EyePathNode::Randoms coords;
    // The direction of the ray that hit the current node.
    UnitVector3f arriving;
    std::int32_t i = 0;

    for (;;) {
        if (!spacetimeIndex.getIntersection(ray, intersection)) {
            break;
        }
        node.setHit(intersection,
                    mediaStack.getOutsideFor(ray.getDirection(), intersection.getNormal(),
                                             intersection.getId()));
        weight = interaction::Medium(mediaStack.getCurrent())
                     .attenuate(ray.getOrigin(), node.getPosition(), weight);
        arriving = ray.getDirection();
        // Emission is seen directly only through ideal bounces; behind a glossy bounce the
        // direct-light estimate has counted it already.
        if (!isNotIdeal) {
            result += node.getEmission(-arriving) * weight;
        }

        eyePathControl.getNodeCoords(i, coords);
        const interaction::SurfacePoint::ScatterResult bounce =
            node.scatterEye(coords, arriving, ray);
        isDiffuseBounce = bounce.isDiffuseBounce();
        isNotIdeal = bounce.isNotIdealSpecular();
        if (!isDiffuseBounce) {
            if (isNotIdeal) {
                result +=
                    illumination.estimateDirect(diffuseControl, spacetimeIndex, specularityLimit,
                                                -arriving, mediaStack, node, buffers) *
                    weight;
            }
            mediaStack.update(ray);
            weight *= bounce.weight;
        }

        ++i;
        // Written so that a weight that is not a number ends the path too.
        if (isDiffuseBounce || i >= lengthLimit_ || !(weight.mean() >= endThreshold_)) {
            break;
        }
    }

    if (isDiffuseBounce) {
        light_ = illumination.estimateRadiance(diffuseControl, spacetimeIndex, specularityLimit,
                                               -arriving, mediaStack, node, buffers) *
                     weight +
                 result;
    } else {
        light_ = Light::zero;
    }
    length_ = i;
}

}  // namespace lumicorder2::transport
