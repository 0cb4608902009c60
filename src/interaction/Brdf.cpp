/*
 * Keeps three perpendicular axes for a surface point and puts shared side checks in front of the
 * lobe code that derived classes supply. The public queries forward to protected hooks; evaluation
 * and sampling first reverse the incoming direction and turn away light from behind. Side tests,
 * conversions and hemisphere sampling all read the stored axes, so a new orientation changes every
 * later result.
 */
#include "interaction/Brdf.hpp"

#include "interaction/ConcentricMapping.hpp"
#include "utility/Logger.hpp"

namespace lumicorder2::interaction {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;
using korvane::utility::Logger;

Brdf::Brdf() noexcept {
    // A virtual call made during construction cannot reach a derived override, so the frame is set
    // through the non-virtual helper.
    orient(UnitVector3f::yAxis, UnitVector3f::xAxis);
}

Brdf::~Brdf() = default;

void Brdf::setOrientation(const UnitVector3f& normal, const UnitVector3f& tangent) noexcept {
    orient(normal, tangent);
}

void Brdf::orient(const UnitVector3f& normal, const UnitVector3f& tangent) noexcept {
    // The order matters: the tangent is straightened against the final normal, and the cross
    // product needs both finished. With the default axes X × Y gives V = Z, so U × V points along
    // −N, not N.
    normal_ = normal.isZero() ? UnitVector3f::yAxisNegative : normal;
    tangent_ = tangent.isZero() ? UnitVector3f::xAxis : tangent;
    tangent_.orthogonalise(normal_);
    bitangent_.setCross(tangent_, normal_);
}

Float01 Brdf::getReflectivity() const noexcept {
    return reflectivity();
}

Brdf::Components Brdf::getComponents() const noexcept {
    return components();
}

Float01 Brdf::getCosineFactor(int component, const UnitVector3f& direction) const noexcept {
    return cosineFactor(component, direction);
}

Light Brdf::getScattering(int component, const UnitVector3f& incoming,
                          const UnitVector3f& outgoing) const noexcept {
    const UnitVector3f v = -incoming;
    const float cosineV = normal_.dot(v);
    const float cosineOutgoing = normal_.dot(outgoing);
    // Grazing directions with cosine 0 still reach the hook, while a NaN cosine fails the test and
    // yields zero.
    if (cosineV >= 0.0f && cosineOutgoing >= 0.0f) {
        return evaluateComponent(component, v, outgoing, cosineOutgoing, cosineV);
    }
    return Light::zero;
}

Brdf::Sample Brdf::sampleScattering(int component, const RandomPair& randoms,
                                    const UnitVector3f& incoming, Float01 random) const noexcept {
    const UnitVector3f v = -incoming;
    if (normal_.dot(v) < 0.0f) {
        return Sample{};
    }
    // Unlike evaluateComponent, this hook receives the unreversed incoming direction.
    Sample sample = sampleComponent(component, randoms, incoming, random);
    sample.isTransmitted = false;
    return sample;
}

UnitVector3f Brdf::localToWorld(float x, float y, float z) const noexcept {
    return UnitVector3f(tangent_ * x + bitangent_ * y + normal_ * z);
}

// Undoes localToWorld for unit vectors only, since lengths are kept here but lost there: 2N
// becomes (0, 0, 2), which localToWorld turns into N.
Vector3f Brdf::worldToLocal(const Vector3f& direction) const noexcept {
    return Vector3f(direction.dot(tangent_), direction.dot(bitangent_), direction.dot(normal_));
}

UnitVector3f Brdf::sampleHemisphere(const RandomPair& randoms) const noexcept {
    const Vector3f local = ConcentricMapping::squareToHemisphere(randoms);
    return localToWorld(local.getX(), local.getY(), local.getZ());
}

Brdf::RandomPair Brdf::getHemisphereCoords(const UnitVector3f& direction) const noexcept {
    return ConcentricMapping::hemisphereToSquare(worldToLocal(direction));
}

UnitVector3f Brdf::sampleDiffuseDirection(const RandomPair& randoms) const noexcept {
    return sampleHemisphere(randoms);
}

void Brdf::logOrientation() const {
    Logger() << "scattering frame: normal " << normal_ << " tangent " << tangent_ << " bitangent "
             << bitangent_;
}

void Brdf::logComponents() const {
    const Components parts = getComponents();
    Logger log;
    log << "scattering components: reflectivity " << getReflectivity().get() << " count "
        << parts.count;
    // The array access is unchecked, so a derived class must keep count within maximumCount.
    for (int i = 0; i < parts.count; ++i) {
        log << " [" << i << "] weight " << parts.weights[i] << " specularity "
            << parts.specularities[i];
    }
}

}  // namespace lumicorder2::interaction
