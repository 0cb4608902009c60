/*
 * Holds the pointers that connect a render with its objects: a setter replaces the pointer without
 * deleting the earlier object, and a getter hands out a modifiable object even from a const
 * RenderData.
 */
#include "control/RenderData.hpp"

namespace lumicorder2::control {

// The members are raw pointers, so nothing they point at is released here.
RenderData::~RenderData() = default;

modelling::Scene* RenderData::getScene() const {
    return scene_;
}

RenderingOptions* RenderData::getOptions() const {
    return options_;
}

RenderingStatus* RenderData::getStatus() const {
    return status_;
}

RenderingState* RenderData::getState() const {
    return state_;
}

imaging::ImageCieXyz* RenderData::getImage() const {
    return image_;
}

void RenderData::setScene(modelling::Scene* scene) {
    scene_ = scene;
}

void RenderData::setOptions(RenderingOptions* options) {
    options_ = options;
}

void RenderData::setStatus(RenderingStatus* status) {
    status_ = status;
}

void RenderData::setState(RenderingState* state) {
    state_ = state;
}

void RenderData::setImage(imaging::ImageCieXyz* image) {
    image_ = image;
}

}  // namespace lumicorder2::control
