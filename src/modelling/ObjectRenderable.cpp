/*
 * Holds the state that renderable objects share and the default answers for the virtual queries.
 * Values stored through the setters come back through the getters unchanged, except emitted power,
 * which is filtered against the scene's threshold on the way in.
 */
#include "modelling/ObjectRenderable.hpp"

#include "modelling/Scene.hpp"
#include "utility/Exception.hpp"

#include <cfloat>
#include <cmath>

namespace lumicorder2::modelling {

using korvane::graphics::CieXyz;

// The scene is checked once here because setEmittedPower later dereferences it without a test.
ObjectRenderable::ObjectRenderable(Scene* scene) : scene_(scene) {
    if (scene == nullptr) {
        throw korvane::utility::Exception(
            "null scene pointer given", "lumicorder2::modelling::ObjectRenderable", "constructor");
    }
}

ObjectRenderable::~ObjectRenderable() = default;

bool ObjectRenderable::setTime(float /*time*/) {
    return false;
}

const CieXyz& ObjectRenderable::getEmittedPower() const noexcept {
    return emittedPower_;
}

float ObjectRenderable::getMeanSpecularity() const noexcept {
    return meanSpecularity_;
}

int ObjectRenderable::getDepth() const noexcept {
    return depth_;
}

int ObjectRenderable::getPartCount() const noexcept {
    return partCount_;
}

const Bound& ObjectRenderable::getBound() const noexcept {
    return bound_;
}

// The zero case is split off because the logarithm of 0 is infinite. A transparency of 1 gives 0,
// and 0.5 gives about 0.693.
float ObjectRenderable::getExtinction(const ObjectRenderableId& id) const {
    const float transparency = getTransparency(id);
    if (transparency == 0.0f) {
        return FLT_MAX;
    }
    return -std::log(transparency);
}

bool ObjectRenderable::isSolid(const ObjectRenderableId& /*id*/) const {
    return true;
}

// A mean equal to the threshold is kept. A weaker power is stored as zero in all components, not
// scaled down.
void ObjectRenderable::setEmittedPower(const CieXyz& power) {
    emittedPower_ = power.average() >= scene_->getEmittanceThreshold() ? power : CieXyz();
}

void ObjectRenderable::setMeanSpecularity(float meanSpecularity) noexcept {
    meanSpecularity_ = meanSpecularity;
}

void ObjectRenderable::setDepth(int depth) noexcept {
    depth_ = depth;
}

void ObjectRenderable::setPartCount(int partCount) noexcept {
    partCount_ = partCount;
}

Bound& ObjectRenderable::getBoundWritable() noexcept {
    return bound_;
}

Scene* ObjectRenderable::getScene() const noexcept {
    return scene_;
}

// The copy assignment operator goes through here, so a new shared field must be added to this list
// or assignment will drop it.
ObjectRenderable& ObjectRenderable::assign(const ObjectRenderable& other) {
    if (this != &other) {
        bound_ = other.bound_;
        emittedPower_ = other.emittedPower_;
        meanSpecularity_ = other.meanSpecularity_;
        depth_ = other.depth_;
        partCount_ = other.partCount_;
        scene_ = other.scene_;
    }
    return *this;
}

}  // namespace lumicorder2::modelling
