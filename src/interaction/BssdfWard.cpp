#include "interaction/BssdfWard.hpp"

#include "utility/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace lumicorder2::interaction {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using korvane::utility::Exception;
using korvane::utility::Float01;
using korvane::utility::Float01c;

namespace {

constexpr float belowOne = 0.99999988f;
constexpr float inversePi = 0.31830987f;
constexpr float fourPi = 12.566371f;
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;

// "not >= minimum" also catches NaN.
float validRoughness(float roughness) noexcept {
    return roughness >= BssdfWard::minimumRoughness ? roughness : BssdfWard::minimumRoughness;
}

}  // namespace

BssdfWard::BssdfWard() noexcept {
    setReflectivity(Light::zero, Light::zero, Float01(1.0f), Float01(1.0f));
}

BssdfWard::~BssdfWard() = default;

std::unique_ptr<Brdf> BssdfWard::clone() const {
    BssdfWard* copy = new (std::nothrow) BssdfWard(*this);
    if (copy == nullptr) {
        throw Exception("BssdfWard::clone()\ncouldnt get memory",
                        "lumicorder2::interaction::BssdfWard", "clone");
    }
    return std::unique_ptr<Brdf>(copy);
}

void BssdfWard::setReflectivity(const Light& diffuseReflectivity, const Light& specularReflectivity,
                                float roughnessU, float roughnessV) noexcept {
    Light diffuse = diffuseReflectivity;
    diffuse.clampNegative();
    Light specular = specularReflectivity;
    specular.clampNegative();
    // The scale keeps the total just below 1, so that Russian roulette always has a chance to
    // end a path.
    const float sum = (diffuse + specular).mean();
    if (sum >= 1.0f) {
        const float scale = belowOne / sum;
        diffuse *= scale;
        specular *= scale;
    }
    diffuseReflectivity_ = diffuse;
    specularReflectivity_ = specular;
    roughnessU_ = validRoughness(roughnessU);
    roughnessV_ = validRoughness(roughnessV);
    float diffuseMean;
    float specularMean;
    diffuseColour_ = diffuse.normalisedToMean(diffuseMean);
    specularColour_ = specular.normalisedToMean(specularMean);
    reflectivity_ = Float01(diffuseMean + specularMean);
    // The clamp only catches rounding in the sum, which may leave the quotient a step above 1.
    diffuseProbability_ =
        reflectivity_ > 0.0f ? Float01c::clamp(diffuseMean / reflectivity_) : 1.0f;
}

Float01 BssdfWard::reflectivity() const noexcept {
    return reflectivity_;
}

Brdf::Components BssdfWard::components() const noexcept {
    Components parts;
    parts.count = 2;
    parts.weights[diffuseComponent] = diffuseProbability_;
    parts.weights[specularComponent] = 1.0f - diffuseProbability_;
    parts.specularities[diffuseComponent] = 0.0f;
    parts.specularities[specularComponent] = Float01(belowOne - (roughnessU_ + roughnessV_) * 0.5f);
    return parts;
}

Float01 BssdfWard::cosineFactor(int component, const UnitVector3f& direction) const noexcept {
    if (component == specularComponent) {
        return Float01(1.0f);
    }
    return Float01(std::fabs(getNormal().dot(direction)));
}

float BssdfWard::getPowerFactor(int component, const UnitVector3f& direction) const noexcept {
    if (component != specularComponent) {
        return 1.0f;
    }
    // The floor only keeps a direction exactly in the tangent plane finite; adjusted arrival
    // directions lie at least 1.7e-5 off it.
    constexpr float smallestCosine = 1e-6f;
    return 1.0f / std::fmax(std::fabs(getNormal().dot(direction)), smallestCosine);
}

Light BssdfWard::evaluateComponent(int component, const UnitVector3f& v,
                                   const UnitVector3f& outgoing, float /*cosineOutgoing*/,
                                   float /*cosineV*/) const noexcept {
    if (component == diffuseComponent) {
        return diffuseColour_ * inversePi;
    }
    if (component != specularComponent) {
        return Light::zero;
    }
    // The lobe is the density with which sampleComponent draws `outgoing` for v, in solid
    // angle: the half-vector density exp(−tan²θ (cos²φ ÷ αu² + sin²φ ÷ αv²)) ÷ (π αu αv cos³θ)
    // over the reflection's Jacobian 4 (v·h) (B. Walter, "Notes on the Ward BRDF", Cornell
    // PCG-05-06, 2005). So a sample's weight, the colour, is exactly the lobe over the density,
    // the lobe holds all the light that is not sampled behind the surface, and it is symmetric
    // in v and the outgoing direction.
    const UnitVector3f h(v + outgoing);
    const float c = getNormal().dot(h);
    const float vh = v.dot(h);
    if (c >= 1e-9f && vh > 0.0f) {
        const float hu = h.dot(getTangent()) / roughnessU_;
        const float hv = h.dot(getBitangent()) / roughnessV_;
        const float e = (hu * hu + hv * hv) / (c * c);
        return specularColour_ *
               (std::exp(-e) / (fourPi * roughnessU_ * roughnessV_ * c * c * c * vh));
    }
    // v and the outgoing direction exactly opposite: no half vector exists.
    if (h.isZero()) {
        return specularColour_;
    }
    return Light::zero;
}

Brdf::Sample BssdfWard::sampleComponent(int component, const RandomPair& randoms,
                                        const UnitVector3f& incoming,
                                        Float01 /*random*/) const noexcept {
    if (component == diffuseComponent) {
        return Sample{sampleDiffuseDirection(randoms), diffuseColour_, false};
    }
    if (component != specularComponent) {
        return Sample{};
    }
    const float u1 = randoms.getX();
    const float u2 = randoms.getY();
    const UnitVector3f& normal = getNormal();
    const UnitVector3f& tangent = getTangent();
    const UnitVector3f& bitangent = getBitangent();
    const UnitVector3f v = -incoming;
    float phi;
    if (roughnessU_ == roughnessV_) {
        phi = twoPi * u2;
    } else {
        // The shift by a quarter keeps the tangent's argument within (−π/2, π/2) for the first
        // half of u2; the second half takes the opposite half of the circle.
        phi = std::atan(std::tan(twoPi * (u2 - 0.25f)) * roughnessV_ / roughnessU_);
        if (u2 >= 0.5f) {
            phi = phi + pi;
        }
    }
    const float cosinePhi = std::cos(phi);
    const float sinePhi = std::sin(phi);
    const float a = cosinePhi / roughnessU_;
    const float b = sinePhi / roughnessV_;
    // u1 = 0 gives an infinite t and so a half vector in the tangent plane, never a NaN.
    const float t = std::sqrt(-std::log(u1) / (a * a + b * b));
    const float theta = std::atan(t);
    const Vector3f h =
        normal * std::cos(theta) + (tangent * cosinePhi + bitangent * sinePhi) * std::sin(theta);
    UnitVector3f direction(h * (2.0f * h.dot(v)) - v);
    const float below = normal.dot(direction);
    if (below < 0.0f) {
        direction = direction - normal * below;
        if (direction.isZero()) {
            direction = tangent;
        }
    }
    return Sample{direction, specularColour_, false};
}

}  // namespace lumicorder2::interaction
