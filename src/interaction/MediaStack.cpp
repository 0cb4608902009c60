#include "interaction/MediaStack.hpp"

#include "modelling/ObjectRenderable.hpp"
#include "modelling/Ray.hpp"

namespace lumicorder2::interaction {

using korvane::graphics::Vector3f;
using modelling::ObjectRenderableId;

MediaStack::MediaStack(const ObjectRenderableId& outermostId) noexcept {
    reserved_[0] = outermostId;
}

void MediaStack::update(const modelling::Ray& ray) {
    if (!ray.isCrossed()) {
        return;
    }
    // Crossing a thin surface changes no medium.
    const modelling::ObjectRenderable* origin = ray.getOriginId().getObject();
    if (origin != nullptr && !origin->isSolid(ray.getOriginId())) {
        return;
    }
    if (ray.isInward()) {
        push(ray.getOriginId());
    } else {
        pop();
    }
}

const ObjectRenderableId& MediaStack::getOutsideFor(
    const Vector3f& direction, const Vector3f& normal,
    const ObjectRenderableId& hitId) const noexcept {
    const ObjectRenderableId& top = getCurrent();
    // A thin surface has no inside: from either side the ray comes from the medium it is in.
    const modelling::ObjectRenderable* hit = hitId.getObject();
    const bool isThin = hit != nullptr && !hit->isSolid(hitId);
    if (!isThin && direction.dot(normal) >= 0.0f) {
        const ObjectRenderableId& below = count_ < 2 ? at(0) : at(count_ - 2);
        // Compared as placed objects: the identities on the stack name the part (triangle)
        // through which the object was entered, the hit one the part that was hit.
        if (!below.isSamePlacement(hitId)) {
            return below;
        }
    }
    return top;
}

const ObjectRenderableId& MediaStack::getLevel(int level) const noexcept {
    if (level < 0) {
        return at(0);
    }
    return level < count_ ? at(level) : at(count_ - 1);
}

void MediaStack::push(const ObjectRenderableId& id) {
    if (count_ < reservedDepth) {
        reserved_[static_cast<std::size_t>(count_)] = id;
    } else {
        deeper_.resize(static_cast<std::size_t>(count_ - reservedDepth));
        deeper_.push_back(id);
    }
    ++count_;
}

void MediaStack::pop() noexcept {
    // The outermost object stays: a path cannot leave the scene's medium.
    if (count_ > 1) {
        --count_;
    }
}

}  // namespace lumicorder2::interaction
