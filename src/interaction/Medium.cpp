#include "interaction/Medium.hpp"

#include "modelling/ObjectRenderable.hpp"

#include <cmath>

namespace lumicorder2::interaction {

using korvane::graphics::Vector3f;

Medium::~Medium() = default;

bool Medium::isTransmitted(const Vector3f& from, const Vector3f& to, float random) const {
    return random < transmittanceOf(from, to);
}

Light Medium::getTransmittance(const Vector3f& from, const Vector3f& to) const {
    return attenuate(from, to, Light::one);
}

Light Medium::attenuate(const Vector3f& from, const Vector3f& to, const Light& light) const {
    return light * transmittanceOf(from, to);
}

float Medium::transmittanceOf(const Vector3f& from, const Vector3f& to) const {
    const modelling::ObjectRenderable* object = id_.getObject();
    if (object == nullptr) {
        // A medium naming no object is empty space that absorbs nothing.
        return 1.0f;
    }
    const float extinction = object->getExtinction(id_);
    // An opaque interior reports FLT_MAX; over a stretch of length 0 the product is 0 and the
    // light passes, over any longer stretch the product is huge (or infinite) and exp gives 0.
    return std::exp(-(to.distance(from) * extinction));
}

}  // namespace lumicorder2::interaction
