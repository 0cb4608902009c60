/*
 * Moves a scene to a frame's instant and answers ray queries against it there. setFrame has to run
 * before a frame's queries, because they see the scene as it was last moved. isOccluded builds on
 * getIntersection, which hands the search to the scene's root object.
 */
#include "transport/SpacetimeIndex.hpp"

#include "modelling/Intersection.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"
#include "transport/SamplingControl.hpp"

#include <cfloat>

namespace lumicorder2::transport {

SpacetimeIndex::SpacetimeIndex(modelling::Scene& scene)
    : scene_(&scene), renderingTime_(scene.getTimeBegin(), scene.getTimeEnd()) {}

SpacetimeIndex::~SpacetimeIndex() = default;

void SpacetimeIndex::setFrame(const SamplingControl& samplingControl) {
    renderingTime_.setInstant(samplingControl.getTime());
    // The scene gets the instant back from renderingTime_ rather than the raw sample, so the two
    // agree.
    scene_->setTime(renderingTime_.getInstant());
}

modelling::Scene& SpacetimeIndex::getScene() const noexcept {
    return *scene_;
}

bool SpacetimeIndex::getIntersection(const modelling::Ray& ray,
                                     modelling::Intersection& intersection) const {
    const modelling::ObjectRenderableId rootId = scene_->getRootId();
    const modelling::ObjectRenderable* root = rootId.getObject();
    if (root == nullptr) {
        return false;
    }
    float distance = FLT_MAX;
    const bool isHit = root->intersect(rootId, ray, intersection, distance);
    // A reported hit whose distance is still FLT_MAX, or is infinite, counts as a miss.
    return isHit && distance < FLT_MAX;
}

bool SpacetimeIndex::isOccluded(const modelling::Ray& ray,
                                const korvane::graphics::Vector3f& target,
                                const modelling::ObjectRenderableId& targetId) const {
    if (ray.isInward()) {
        return true;
    }
    modelling::Intersection intersection;
    if (!getIntersection(ray, intersection) || intersection.getId() == targetId) {
        return false;
    }
    if (!intersection.getId().isSamePlacement(targetId)) {
        return true;
    }
    // A point on an edge or corner is on every triangle meeting there, and the nearest-hit
    // tie may name a neighbour of the target part: that neighbour, met where the point is,
    // is the same surface.
    const korvane::graphics::Vector3f toHit = intersection.getPosition() - ray.getOrigin();
    const korvane::graphics::Vector3f toTarget = target - ray.getOrigin();
    // The dot product is the hit's distance along the ray, which takes a direction of unit length.
    // For a target 10 away the limit is 10 * (1 - 0.0001) = 9.999: a neighbouring part hit at
    // 9.9995 does not block, one hit at 9.9 does.
    return toHit.dot(ray.getDirection()) < toTarget.length() * (1.0f - targetTolerance);
}

SpacetimeIndex& SpacetimeIndex::assign(const SpacetimeIndex& other) noexcept {
    scene_ = other.scene_;
    renderingTime_ = other.renderingTime_;
    return *this;
}

}  // namespace lumicorder2::transport
