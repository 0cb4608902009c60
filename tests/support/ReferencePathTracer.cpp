/*
 * Estimates the radiance along a ray by following random paths through the scene, and averages
 * many of them into a mean with its standard error. At each hit, `sample` adds the light emitted
 * there and the light of one randomly chosen emitter point, then picks a scattering direction and
 * goes on until the path leaves, is absorbed, reaches the bounce limit or loses the roulette. An
 * emitter can be found both by scattering and by direct sampling, so the two are weighted by their
 * densities to count its light once. The random engine and a scratch buffer are shared by the
 * calls, so each thread needs its own tracer.
 */
#include "support/ReferencePathTracer.hpp"

#include "interaction/BssdfWard.hpp"
#include "interaction/MediaStack.hpp"
#include "interaction/Medium.hpp"
#include "interaction/SurfacePoint.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"
#include "transport/Camera.hpp"
#include "transport/Projection.hpp"
#include "transport/SpacetimeIndex.hpp"

#include <algorithm>
#include <cmath>

namespace lumicorder2::test {

using interaction::Brdf;
using interaction::Light;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;

namespace {

constexpr float inversePi = 0.31830987f;
// Bounces 0 to 2 are never cut short by the roulette.
constexpr int rouletteStart = 3;
// Keeps the division by the survival chance from scaling a path by more than 20.
constexpr float minimumSurvival = 0.05f;
constexpr float inverseTwoPi = 0.15915494f;

// The power heuristic's weight of a strategy of density `chosen` against one of `other`.
float powerWeight(float chosen, float other) noexcept {
    // Densities 3 and 1 give 9 / 10 = 0.9 here and 0.1 with the arguments swapped. The two weights
    // of a path must sum to 1, or its light is counted too much or too little.
    const float chosen2 = chosen * chosen;
    const float sum = chosen2 + other * other;
    return sum > 0.0f ? chosen2 / sum : 0.0f;
}

// The density, in solid angle, with which a continuation through the diffuse reflection
// reaches a direction in front: the component's selection weight × the share reflected × the
// uniform hemisphere's 1 ÷ 2π.
float diffuseReflectionDensity(const interaction::BssdfWard& scattering,
                               const UnitVector3f& arriving) {
    const float weight = scattering.getComponents().weights[Brdf::diffuseComponent];
    const UnitVector3f v = -arriving;
    const bool isTotal =
        v.isTotalInternalReflection(scattering.getNormal(), scattering.getRelativeIndex());
    // Total internal reflection transmits nothing, so the whole share is reflected. With a
    // selection weight of 0.5 and a transmitted share of 0.2, the density is 0.5 × 0.8 ÷ 2π, about
    // 0.064.
    const float reflected = isTotal ? 1.0f : 1.0f - scattering.getTransmittedShare(v);
    return weight * reflected * inverseTwoPi;
}

// Sums in double of the samples and their squares, per component.
class Accumulator {
public:
    void add(const Light& light, bool isHit) {
        const double values[3] = {light.getX(), light.getY(), light.getZ()};
        for (int c = 0; c < 3; ++c) {
            sums_[c] += values[c];
            squares_[c] += values[c] * values[c];
        }
        ++count_;
        // Counts the samples whose first ray met something, whether or not they brought light.
        hitCount_ += isHit ? 1 : 0;
    }

    ReferencePathTracer::Estimate get() const {
        float means[3] = {0.0f, 0.0f, 0.0f};
        float errors[3] = {0.0f, 0.0f, 0.0f};
        // The variance divides by one less than the count, so fewer than two samples leave both
        // mean and error at zero.
        for (int c = 0; c < 3 && count_ > 1; ++c) {
            const double mean = sums_[c] / count_;
            // Samples 1 and 3 have squares summing to 10 and a mean of 2, so the variance is (10 −
            // 8) / 1 = 2 and the error of the mean is 1. Rounding can push the difference for
            // nearly equal samples just below zero, where the root would be NaN.
            const double variance =
                std::max(0.0, (squares_[c] - count_ * mean * mean) / (count_ - 1));
            means[c] = static_cast<float>(mean);
            errors[c] = static_cast<float>(std::sqrt(variance / count_));
        }
        ReferencePathTracer::Estimate estimate;
        estimate.mean = Light(means[0], means[1], means[2]);
        estimate.standardError = Light(errors[0], errors[1], errors[2]);
        estimate.count = count_;
        estimate.hitCount = hitCount_;
        return estimate;
    }

private:
    double sums_[3] = {0.0, 0.0, 0.0};
    double squares_[3] = {0.0, 0.0, 0.0};
    int count_ = 0;
    int hitCount_ = 0;
};

}  // namespace

ReferencePathTracer::ReferencePathTracer(const transport::SpacetimeIndex& index, std::uint32_t seed,
                                         int bounceLimit)
    : index_(index), bounceLimit_(bounceLimit), engine_(seed) {}

float ReferencePathTracer::uniform() {
    // A 32-bit draw keeps its upper 24 bits, which a float holds exactly, so the result reaches at
    // most 1 − 2⁻²⁴ and is never rounded up to 1.
    return static_cast<float>(engine_() >> 8) * 0x1p-24f;
}

modelling::Ray ReferencePathTracer::makeRay(const Vector3f& origin, const UnitVector3f& direction) {
    modelling::Ray ray;
    ray.set(origin, direction);
    return ray;
}

Light ReferencePathTracer::emittedRadiance(const interaction::SurfacePoint& point,
                                           const UnitVector3f& toEye) {
    // Surfaces emit from the front of their geometric normal only; seen from behind or edge-on
    // they are dark.
    if (point.getGeometricNormal().dot(toEye) <= 0.0f) {
        return Light::zero;
    }
    // A diffuse emitter's radiance is its exitance over π.
    return point.getEmitted() * inversePi;
}

// Estimates the light reaching the eye from one emitter point by way of the diffuse lobe, already
// weighted against the chance that scattering finds the same point. The caller still has to
// multiply it by the path's throughput.
Light ReferencePathTracer::directLight(const interaction::SurfacePoint& point,
                                       const UnitVector3f& arriving,
                                       const interaction::MediaStack& media) {
    const interaction::BssdfWard& scattering = point.getScattering();
    const Brdf::Components components = scattering.getComponents();
    const float diffuseWeight = components.weights[Brdf::diffuseComponent];
    const modelling::Scene& scene = index_.getScene();
    const modelling::ObjectRenderableId rootId = scene.getRootId();
    const modelling::ObjectRenderable* root = rootId.getObject();
    // Without a diffuse lobe, emitter sampling has nothing to estimate; such surfaces gather light
    // through the scattered ray.
    if (diffuseWeight <= 0.0f || root == nullptr) {
        return Light::zero;
    }
    const float totalPower = Light(root->getEmittedPower()).mean();
    if (!(totalPower > 0.0f)) {
        return Light::zero;
    }
    const modelling::ObjectRenderable::Sample coords{uniform(), uniform(), uniform()};
    modelling::Intersection emitter;
    emitter.setId(rootId);
    modelling::Qualities qualities;
    if (!root->sampleEmittingPoint(coords, distributionScratch_, rootId, emitter, qualities)) {
        return Light::zero;
    }
    const Light exitance(qualities.getEmitted());
    // The density per unit area of choosing this point: its exitance over the scene's whole power.
    // `emitterDensity` uses the same ratio, and the two must change together.
    const float areaDensity = exitance.mean() / totalPower;
    const Vector3f offset = emitter.getPosition() - point.getPosition();
    const float distance2 = offset.dot(offset);
    // Checked before the direction is normalised and before anything is divided by the density.
    if (!(areaDensity > 0.0f) || !(distance2 > 0.0f)) {
        return Light::zero;
    }
    const UnitVector3f toLight(offset);
    const float emitterCosine = -emitter.getNormal().dot(toLight);
    // The emitter shows its back or its edge, so no light comes this way; it also keeps the cosine
    // below from dividing by zero.
    if (emitterCosine <= 0.0f) {
        return Light::zero;
    }
    modelling::Ray shadow;
    point.makeRayTo(emitter.getPosition(), shadow);
    if (index_.isOccluded(shadow, emitter.getPosition(), emitter.getId())) {
        return Light::zero;
    }
    // f cos θ at the point through the diffuse lobe alone, for light leaving along −arriving.
    const Light reflected = scattering.getScattering(Brdf::diffuseComponent, arriving, toLight) *
                            (scattering.getReflectivity() * diffuseWeight *
                             scattering.getCosineFactor(Brdf::diffuseComponent, toLight));
    const Light radiance = exitance * inversePi;
    // Turns the density per area into one per solid angle, as the scattering density is. An area
    // density of 0.5 at squared distance 4 and cosine 0.5 becomes 4.
    const float lightDensity = areaDensity * distance2 / emitterCosine;
    const float weight = powerWeight(lightDensity, diffuseReflectionDensity(scattering, arriving));
    const Light light = reflected * radiance * (weight / lightDensity);
    // The stretch to the emitter lies in the medium the path is in now, which absorbs part of the
    // light.
    return interaction::Medium(media.getCurrent())
        .attenuate(point.getPosition(), emitter.getPosition(), light);
}

// The solid-angle density with which `directLight` would have chosen the point that this ray hit
// by scattering. It mirrors `lightDensity` there, so that the two weights of a path sum to 1.
float ReferencePathTracer::emitterDensity(const interaction::SurfacePoint& point,
                                          const modelling::Ray& ray) const {
    const modelling::ObjectRenderable* root = index_.getScene().getRootId().getObject();
    const float totalPower = root != nullptr ? Light(root->getEmittedPower()).mean() : 0.0f;
    const float cosine = std::fabs(point.getGeometricNormal().dot(ray.getDirection()));
    // Without emitting power or at a grazing hit the density is 0, which gives the scattered path
    // its full weight.
    if (!(totalPower > 0.0f) || !(cosine > 0.0f)) {
        return 0.0f;
    }
    const Vector3f offset = point.getPosition() - ray.getOrigin();
    return point.getEmitted().mean() / totalPower * offset.dot(offset) / cosine;
}

Light ReferencePathTracer::sample(const modelling::Ray& start) {
    modelling::Ray ray = start;
    interaction::MediaStack media(index_.getScene().getDefaultId());
    interaction::SurfacePoint point;
    modelling::Intersection hit;
    Light throughput = Light::one;
    Light result;
    // The density of the diffuse reflection that sent the ray, 0 after any other bounce.
    float diffuseDensity = 0.0f;
    for (int bounce = 0;; ++bounce) {
        // A ray that leaves the scene adds nothing more; there is no background light.
        if (!index_.getIntersection(ray, hit)) {
            break;
        }
        point.setHit(hit, media.getOutsideFor(ray.getDirection(), hit.getNormal(), hit.getId()));
        // Applied before the emission is added, so that light from this hit also bears the loss
        // along the ray that reached it.
        throughput = interaction::Medium(media.getCurrent())
                         .attenuate(ray.getOrigin(), point.getPosition(), throughput);
        const Light emitted = emittedRadiance(point, -ray.getDirection());
        if (!emitted.isZero()) {
            // Full weight holds for the camera's ray and after specular or transmitted bounces,
            // for which the emitter points are not weighed as a rival.
            float weight = 1.0f;
            if (diffuseDensity > 0.0f) {
                weight = powerWeight(diffuseDensity, emitterDensity(point, ray));
            }
            result += emitted * throughput * weight;
        }
        // Placed between emission and direct light so that both strategies cover the same path
        // lengths. A limit of 0 shows only emitters seen directly; a limit of 1 adds direct light
        // at the first hit and emission at the second.
        if (bounce >= bounceLimit_) {
            break;
        }
        UnitVector3f arriving = ray.getDirection();
        point.toShadingSide(arriving);
        result += directLight(point, arriving, media) * throughput;

        const interaction::BssdfWard& scattering = point.getScattering();
        const float reflectivity = scattering.getReflectivity();
        const Brdf::Components components = scattering.getComponents();
        const int component = uniform() < components.weights[Brdf::diffuseComponent]
                                  ? Brdf::diffuseComponent
                                  : Brdf::specularComponent;
        const Brdf::RandomPair pair(uniform(), uniform());
        Brdf::Sample next = scattering.sampleScattering(component, pair, arriving, uniform());
        // A surface that reflects nothing, or a sample without a direction, ends the path; what it
        // has gathered is kept.
        if (!(reflectivity > 0.0f) || next.direction.isZero()) {
            break;
        }
        Light weight = next.weight * reflectivity;
        if (next.isTransmitted) {
            // Radiance crossing a refracting surface scales with the squared index where it
            // arrives (the eye's side) over the one it comes from.
            const float ratio = point.getRefractiveIndexToward(-ray.getDirection()) /
                                point.getRefractiveIndexToward(next.direction);
            // For an eye in air (1.0) looking into glass (1.5), the factor is (1 / 1.5)², about
            // 0.44. Leaving the glass again multiplies by 2.25, so the two cancel.
            weight *= ratio * ratio;
        }
        // Cleared on each bounce, or a specular bounce would inherit the density of an earlier
        // diffuse one and its emission would be weighted down.
        diffuseDensity = 0.0f;
        if (component == Brdf::diffuseComponent) {
            // Diffuse directions are uniform over the hemisphere, so the cosine enters here. The
            // factor 2 cos θ averages 1 over the hemisphere and is exactly 1 at 60°.
            weight *= 2.0f * std::fabs(scattering.getNormal().dot(next.direction));
            // The emitter points estimate the direct light of the diffuse reflection too.
            if (!next.isTransmitted) {
                diffuseDensity = diffuseReflectionDensity(scattering, arriving);
            }
        }
        point.toGeometricSide(next.direction);
        point.makeRay(next.direction, next.isTransmitted, ray);
        // Follows `makeRay`, since it reads the new ray; the next turn attenuates with the medium
        // set here.
        media.update(ray);
        throughput *= weight;
        if (bounce >= rouletteStart) {
            // A path with mean throughput 0.25 survives one time in four and is then scaled by 4,
            // which keeps the average unchanged while dim paths end early.
            const float survival = std::clamp(throughput.mean(), minimumSurvival, 1.0f);
            if (uniform() >= survival) {
                break;
            }
            throughput /= survival;
        }
    }
    return result;
}

bool ReferencePathTracer::isHit(const modelling::Ray& ray) const {
    modelling::Intersection hit;
    return index_.getIntersection(ray, hit);
}

ReferencePathTracer::Estimate ReferencePathTracer::estimate(const modelling::Ray& ray, int count) {
    Accumulator accumulator;
    for (int n = 0; n < count; ++n) {
        // `isHit` traces the first ray again but draws no random numbers, so it leaves the
        // sequence that `sample` uses undisturbed.
        accumulator.add(sample(ray), isHit(ray));
    }
    return accumulator.get();
}

ReferencePathTracer::Estimate ReferencePathTracer::estimatePixel(const transport::Camera& camera,
                                                                 int x, int y, int count) {
    Accumulator accumulator;
    for (int n = 0; n < count; ++n) {
        // Each sample takes a new point in the pixel and on the lens, so the mean covers the
        // pixel's area and the lens's blur. Rays of one pixel can therefore differ in whether they
        // hit.
        const Vector2<Float01> pixelPoint(uniform(), uniform());
        const Vector2<Float01> lensPoint(uniform(), uniform());
        float u = 0.0f;
        float v = 0.0f;
        camera.getScreenPoint(x, y, pixelPoint, u, v);
        Vector3f origin;
        UnitVector3f direction;
        camera.getProjection().getRay(lensPoint, u, v, origin, direction);
        const modelling::Ray ray = makeRay(origin, direction);
        accumulator.add(sample(ray), isHit(ray));
    }
    return accumulator.get();
}

}  // namespace lumicorder2::test
