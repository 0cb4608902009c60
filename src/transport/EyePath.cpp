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
using korvane::graphics::Vector3f;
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
    interaction::EyePathNode node;
    modelling::Intersection intersection;
    interaction::EyePathNode::Randoms coords;
    // The direction of the ray that hit the current node.
    UnitVector3f arriving;
    // Where the path last continued, and the density (per steradian) with which it chose the
    // direction it left along; zero before the first bounce.
    Vector3f continuedFrom;
    float continuationDensity = 0.0f;
    bool hasContinued = false;
    // The index of the medium the camera sees through, and the radiance scale of light taken
    // where the path now is (radiometry.md R16b).
    float cameraIndex = 1.0f;
    float radianceScale = 1.0f;
    std::int32_t finalGathersLeft = finalGatherBounces_;
    bool isRotated = false;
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
        const float index = node.getRefractiveIndexToward(-arriving);
        if (i == 0) {
            cameraIndex = index;
        }
        const float indexRatio = cameraIndex / index;
        radianceScale = index == cameraIndex ? 1.0f : indexRatio * indexRatio;
        const Light collecting = radianceScale == 1.0f ? weight : weight * radianceScale;
        const Light emission = node.getEmission(-arriving);
        if (!emission.isZero()) {
            // Behind a continued bounce the emitter points have estimated part of this light
            // already; the two share it by the power heuristic (radiometry.md R17).
            const float misWeight =
                hasContinued ? interaction::EyePathNode::powerHeuristic(
                                   continuationDensity, illumination.getDirectPointDensity(
                                                            spacetimeIndex, node, continuedFrom))
                             : 1.0f;
            result += emission * (collecting * misWeight);
        }

        // A node with a component that paths always end on becomes a final gather while there
        // are any left: the path follows that component's light; behind the gathers the path
        // ends at its next node that is not ideal (radiometry.md R16c).
        interaction::SurfacePoint::ComponentChoice choice = node.getComponentChoice();
        if (finalGathersLeft > 0 && choice.isAnyEndedWhole()) {
            node.setSharing(interaction::SurfacePoint::Sharing::finalGather);
            --finalGathersLeft;
            // From here on the path's numbers are the pixel's own (`PixelRotation`).
            isRotated = true;
        } else if (isRotated) {
            node.setSharing(interaction::SurfacePoint::Sharing::behindGather);
        }
        if (node.getSharing() != interaction::SurfacePoint::Sharing::byIdealness) {
            choice = node.getComponentChoice();
        }

        // The direct light through the share of the lobes that the path follows, weighted
        // against the emission the path may meet next (radiometry.md R17). It is made at
        // every node, whether the path then ends or goes on, so that its mean is whole.
        result += illumination.estimateDirectContinued(spacetimeIndex, -arriving, node, buffers) *
                  collecting;

        eyePathControl.getNodeCoords(i, coords);
        if (isRotated) {
            rotation_.apply(i, coords);
        }
        const interaction::SurfacePoint::ScatterResult bounce =
            node.scatterEye(coords, arriving, ray);
        isDiffuseBounce = bounce.isDiffuseBounce();
        if (!isDiffuseBounce) {
            if (choice.isAnyDropped && !(choice.getEndProbability() > 0.0f)) {
                // No path ends here, so the light of the components too light to be followed
                // is estimated on the way (radiometry.md R16): the estimate's shares are zero
                // for every other component.
                result +=
                    illumination.estimateRadiance(diffuseControl, spacetimeIndex, specularityLimit,
                                                  -arriving, mediaStack, node, buffers) *
                    collecting;
            }
            continuationDensity =
                node.getContinuationDensity(choice, bounce.component, arriving, ray.getDirection());
            continuedFrom = node.getPosition();
            hasContinued = true;
            mediaStack.update(ray);
            weight *= bounce.weight;
        }

        ++i;
        // Written so that a weight that is not a number ends the path too.
        if (isDiffuseBounce || i >= lengthLimit_ || !(weight.mean() >= endThreshold_)) {
            break;
        }
    }

    light_ = result;
    if (isDiffuseBounce) {
        // The path ends here with probability q; the estimate covers the share of every
        // component that paths end on, so it is divided by q (radiometry.md R16).
        const float endProbability = node.getComponentChoice().getEndProbability();
        if (endProbability > 0.0f) {
            light_ +=
                illumination.estimateRadiance(diffuseControl, spacetimeIndex, specularityLimit,
                                              -arriving, mediaStack, node, buffers) *
                ((radianceScale == 1.0f ? weight : weight * radianceScale) / endProbability);
        }
    }
    length_ = i;
}

}  // namespace lumicorder2::transport
