/*
 * Turns queries about a placed group into queries on its parts and brings the answers back into
 * the group's own space. Reading stores object indices and transforms; updateDerivedProperties
 * then caches the object pointers, bound, power and depth that the const queries rely on, so it
 * has to run again when the parts or their objects change. Rays, light samples and projection
 * descend level by level, each level converting for its own parts. Queries about a known identity
 * go through resolve instead, which follows the recorded path to the leaf and combines the
 * transforms on the way.
 */
#include "modelling/ObjectInstance.hpp"

#include "graphics/ClipFlags.hpp"
#include "graphics/Transclip.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/ObjectMesh.hpp"
#include "modelling/ProjectableObjectRef.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Scene.hpp"
#include "utility/Float01.hpp"
#include "utility/Histogram.hpp"
#include "utility/Logger.hpp"
#include "utility/SerializerItems.hpp"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <string>

namespace lumicorder2::modelling {

using korvane::graphics::CieXyz;
using korvane::graphics::Transplace;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

namespace {

/// The object as an instance, or null for a leaf (mesh or other).
const ObjectInstance* asInstance(const ObjectRenderable* object) noexcept {
    return dynamic_cast<const ObjectInstance*>(object);
}

}  // namespace

ObjectInstance::ObjectInstance(Scene* scene) : ObjectRenderable(scene) {}

ObjectInstance::~ObjectInstance() = default;

// Returns the pointer cached by updateDerivedProperties, so a part added since the last update
// still gives null.
const ObjectRenderable* ObjectInstance::getSubPartObject(int subPartIndex) const noexcept {
    if (subPartIndex < 0 || subPartIndex >= getSubPartCount()) {
        return nullptr;
    }
    return subParts_[static_cast<std::size_t>(subPartIndex)].object_;
}

bool ObjectInstance::isPlaceable(int objectIndex, int listPosition) const {
    const ObjectRenderable* object = static_cast<const Scene*>(getScene())->getObject(objectIndex);
    if (object == nullptr) {
        return false;
    }
    // A part of depth 7 is accepted and gives this instance depth 8, which in turn can no longer
    // be placed in another instance.
    if (object->getDepth() >= depthLimit) {
        korvane::utility::Logger log;
        log << "---  "
            << "object nesting too deep"
            << " (" << listPosition << ")";
        return false;
    }
    return true;
}

int ObjectInstance::readObjectRef(korvane::utility::SerializerIn& in) const {
    std::string name;
    korvane::utility::readItem(in, "objectRef", name);
    return getScene()->getObjectIndex(name);
}

void ObjectInstance::read(korvane::utility::SerializerIn& in) {
    try {
        subParts_.clear();
        int position = 0;
        // Parts are checked as they are read, and only the first 256 that can be placed are
        // kept, so that a long list costs no memory beyond the limit.
        korvane::utility::readSequence(
            in, "subParts",
            [this, &position](korvane::utility::SerializerIn& element, bool hasItems) {
                int objectIndex = -1;
                Transplace transform;
                if (hasItems) {
                    objectIndex = readObjectRef(element);
                    if (element.readTagOpen("transform")) {
                        transform.read(element);
                        element.readTagClose("transform");
                    }
                } else {
                    // An element without items names no object: the scene's unfound error.
                    objectIndex = getScene()->getObjectIndex(std::string());
                }
                // isPlaceable is asked first, so a part that is nested too deep is logged even
                // when the list already holds 256 parts.
                if (isPlaceable(objectIndex, position) &&
                    subParts_.size() < static_cast<std::size_t>(subPartLimit)) {
                    subParts_.emplace_back(objectIndex, transform);
                }
                // Counts refused elements too, so that the logged position is the one in the input
                // list and not the index in subParts_.
                ++position;
            });
        // The parts hold only an index and transforms up to here; this call looks up their
        // objects, without which the queries would skip them.
        updateDerivedProperties();
    } catch (...) {
        subParts_.clear();
        // Recomputed for the empty list, so that the bound, power and depth do not go on
        // describing parts that are gone.
        updateDerivedProperties();
        throw;
    }
}

// Rebuilds the totals from zero, so it may be called repeatedly. It reads the depth, bound and
// power of the parts as they stand, which means that nested instances must be up to date before
// their parents.
void ObjectInstance::updateDerivedProperties() {
    const Scene* scene = getScene();
    Vector3f power;
    float specularitySum = 0.0f;
    int deepest = 0;
    std::int64_t partCount = 0;
    // The box starts inverted, with lower at the largest values and upper at the smallest, so the
    // first corner replaces both.
    Vector3f lower = Vector3f::maximum;
    Vector3f upper = Vector3f::minimum;
    bool hasCorner = false;
    for (SubPart& subPart : subParts_) {
        const ObjectRenderable* object = scene->getObject(subPart.objectIndex_);
        subPart.object_ = object;
        subPart.isBoundTested_ = false;
        if (object == nullptr) {
            continue;
        }
        // Meshes test their bound before anything else, and so do instances of more than one
        // part; for those a ray that misses the bound can skip the call.
        const ObjectInstance* instance = asInstance(object);
        // Has to agree with the condition at the top of intersectParts: an instance with a single
        // part goes straight to that part without testing its own bound, so it is not marked here.
        subPart.isBoundTested_ = instance != nullptr
                                     ? instance->getSubPartCount() > 1
                                     : dynamic_cast<const ObjectMesh*>(object) != nullptr;
        power += object->getEmittedPower();
        specularitySum += object->getMeanSpecularity();
        deepest = std::max(deepest, object->getDepth());
        // Each part's count is an int, so even 256 parts of 2147483647 add up to about 5.5e11,
        // which the 64-bit sum holds.
        partCount += object->getPartCount();
        // The corner is a copy, so transforming it leaves the part's own bound alone. Boxing
        // turned corners can give a looser box than the shape needs: a cube from -1 to 1 turned by
        // 45 degrees about z spans about -1.41 to 1.41 in x and y.
        for (Vector3f corner : object->getBound().getCorners()) {
            subPart.transform_.transformPoint(corner);
            lower.clampMax(corner);
            upper.clampMin(corner);
            hasCorner = true;
        }
    }
    setEmittedPower(CieXyz(power));
    // A plain mean over the sub-parts, not weighted by size or power: 0.2 and 0.6 give 0.4. The
    // empty list is handled apart to avoid dividing by zero.
    const float meanSpecularity =
        subParts_.empty() ? 0.0f : specularitySum / static_cast<float>(subParts_.size());
    setMeanSpecularity(korvane::utility::Float01c::clamp(meanSpecularity));
    setDepth(1 + deepest);
    // 256 parts on each of 8 levels overflow an int; the count saturates instead.
    setPartCount(static_cast<int>(std::min<std::int64_t>(partCount, INT_MAX)));
    // Without parts the box is empty at the origin rather than inverted, so that a parent
    // taking its corners stays finite.
    if (!hasCorner) {
        lower = Vector3f::zero;
        upper = Vector3f::zero;
    }
    getBoundWritable().set(lower, upper);
}

bool ObjectInstance::setPartsTime(float time) {
    bool isChanged = false;
    Scene* scene = getScene();
    for (const SubPart& subPart : subParts_) {
        // Looked up through the scene because the pointer cached in the sub-part is const and
        // setTime changes the object.
        ObjectRenderable* object = scene->getObject(subPart.objectIndex_);
        if (object != nullptr) {
            // The call stands left of the || on purpose: the other way round, the first changed
            // part would stop the later ones from being moved to the new time.
            isChanged = object->setTime(time) || isChanged;
        }
    }
    if (isChanged) {
        updateDerivedProperties();
    }
    return isChanged;
}

// An instance placed by several parents is asked once by each for the same time. Repeating the
// remembered answer spares the work and still tells the second parent about the change; a plain
// false would leave that parent with an outdated bound.
bool ObjectInstance::setTime(float time) {
    if (time == lastTime_) {
        return lastChanged_;
    }
    const bool isChanged = setPartsTime(time);
    setLastTime(time, isChanged);
    return isChanged;
}

bool ObjectInstance::intersect(const ObjectRenderableId& id, const Ray& ray,
                               Intersection& intersection, float& distance) const {
    return intersectParts(id, ray, true, intersection, distance);
}

bool ObjectInstance::intersectUnculled(const ObjectRenderableId& id, const Ray& ray,
                                       Intersection& intersection, float& distance) const {
    return intersectParts(id, ray, false, intersection, distance);
}

bool ObjectInstance::intersectParts(const ObjectRenderableId& id, const Ray& ray, bool isCulled,
                                    Intersection& intersection, float& distance) const {
    // Applies with and without culling; isCulled only governs the test made for each part further
    // down.
    if (subParts_.size() > 1 && !getBound().isIntersected(ray)) {
        return false;
    }
    float nearest = FLT_MAX;
    int kept = -1;
    Intersection keptIntersection;
    const int count = getSubPartCount();
    for (int index = 0; index < count; ++index) {
        const SubPart& subPart = subParts_[static_cast<std::size_t>(index)];
        const ObjectRenderable* object = subPart.object_;
        if (object == nullptr) {
            continue;
        }
        // Origin and direction are transformed in place as copies, since the caller's ray is
        // needed unchanged for the next part.
        Vector3f origin = ray.getOrigin();
        subPart.inverse_.transformPoint(origin);
        UnitVector3f direction = ray.getDirection();
        subPart.inverse_.transformDirection(direction);
        // The same floats the part would test its bound with, so skipping here changes no
        // answer; the order of the parts and the strict comparison below keep the tie rule.
        if (isCulled && subPart.isBoundTested_ &&
            !object->getBound().isIntersected(origin, direction)) {
            continue;
        }
        ObjectRenderableId partId(id);
        // push returns true when the index cannot be added to the path; such a part is passed
        // over, as its hit could not be identified afterwards.
        if (partId.push(index)) {
            continue;
        }
        // Copying the ray carries over its remaining state; the origin normal and previous
        // direction below must follow into part space as well, or they would disagree with the new
        // direction.
        Ray partRay(ray);
        partRay.setOrigin(origin);
        partRay.setDirection(direction);
        UnitVector3f normal = ray.getOriginNormal();
        subPart.inverse_.transformDirection(normal);
        partRay.setOriginNormal(normal);
        UnitVector3f previous = ray.getPreviousDirection();
        subPart.inverse_.transformDirection(previous);
        partRay.setPreviousDirection(previous);

        // Fresh for each part, so whatever a part writes before reporting a miss cannot disturb
        // the hit kept so far.
        Intersection partIntersection;
        float partDistance = FLT_MAX;
        bool isHit = false;
        if (isCulled) {
            isHit = object->intersect(partId, partRay, partIntersection, partDistance);
        } else if (const ObjectInstance* instance = asInstance(object)) {
            // Recursing through the unculled variant keeps culling off for the whole subtree;
            // calling intersect here would switch it on again one level down.
            isHit = instance->intersectUnculled(partId, partRay, partIntersection, partDistance);
        } else if (const auto* mesh = dynamic_cast<const ObjectMesh*>(object)) {
            isHit = mesh->intersectLinear(partId, partRay, partIntersection, partDistance);
        } else {
            isHit = object->intersect(partId, partRay, partIntersection, partDistance);
        }
        // Strictly nearer, so the earlier part wins a tie: distances 5, 3 and 3 keep index 1.
        if (isHit && partDistance < nearest) {
            nearest = partDistance;
            keptIntersection = partIntersection;
            kept = index;
        }
    }
    // On a miss the caller's intersection and distance stay untouched.
    if (kept < 0) {
        return false;
    }
    // The transforms are rigid, so the distance holds in every space.
    const Transplace& transform = subParts_[static_cast<std::size_t>(kept)].transform_;
    // Only the winning hit is converted, and only by one level: a nested instance has already
    // brought its hit into its own space, which is the part space here.
    Vector3f position = keptIntersection.getPosition();
    transform.transformPoint(position);
    UnitVector3f normal = keptIntersection.getNormal();
    transform.transformDirection(normal);
    keptIntersection.setPosition(position);
    keptIntersection.setNormal(normal);
    intersection = keptIntersection;
    distance = nearest;
    return true;
}

bool ObjectInstance::sampleEmittingPoint(const Sample& sample,
                                         std::vector<float>& distributionScratch,
                                         const ObjectRenderableId& id, Intersection& point,
                                         Qualities& qualities) const {
    int subPartIndex = -1;
    korvane::utility::Float01 rescaled;
    {
        // The distribution is done with once a part is chosen, so the part may reuse the
        // scratch vector for its own.
        korvane::utility::Histogram histogram(distributionScratch);
        for (const SubPart& subPart : subParts_) {
            // A part without an object still adds an entry of zero, so that the picked index
            // matches the position in subParts_.
            histogram.add(subPart.object_ != nullptr ? subPart.object_->getEmittedPower().average()
                                                     : 0.0f);
        }
        if (!histogram.pick(korvane::utility::Float01(sample[2]), subPartIndex, rescaled)) {
            return false;
        }
    }
    const SubPart& subPart = subParts_[static_cast<std::size_t>(subPartIndex)];
    ObjectRenderableId partId(id);
    if (subPart.object_ == nullptr || partId.push(subPartIndex)) {
        return false;
    }
    // The third number was used up in choosing the part, so the part receives the rescaled one in
    // its place, while the first two pass through unchanged.
    const Sample partSample = {sample[0], sample[1], rescaled.get()};
    if (!subPart.object_->sampleEmittingPoint(partSample, distributionScratch, partId, point,
                                              qualities)) {
        return false;
    }
    Vector3f position = point.getPosition();
    subPart.transform_.transformPoint(position);
    point.setPosition(position);
    UnitVector3f normal = point.getNormal();
    subPart.transform_.transformDirection(normal);
    point.setNormal(normal);
    // The tangent and second direction are tied to the surface like the normal, so all three have
    // to turn together.
    UnitVector3f tangent = qualities.getTangent();
    subPart.transform_.transformDirection(tangent);
    qualities.setTangent(tangent);
    UnitVector3f secondDirection = qualities.getSecondDirection();
    subPart.transform_.transformDirection(secondDirection);
    qualities.setSecondDirection(secondDirection);
    return true;
}

void ObjectInstance::collectProjectables(const korvane::graphics::Transclip& clip,
                                         const korvane::graphics::ClipFlags& parentFlags,
                                         std::vector<ProjectableObjectRef>& projectables) const {
    korvane::graphics::ClipFlags flags = parentFlags;
    // With a single part the box test is left to that part, and the parent's flags are handed on
    // as they came. Otherwise the flags found for this box replace them for the parts.
    if (subParts_.size() > 1) {
        korvane::graphics::ClipFlags sideFlags(0);
        const auto corners = getBound().getCorners();
        if (!clip.isBoxVisible(parentFlags, corners, sideFlags)) {
            return;
        }
        flags = sideFlags;
    }
    for (const SubPart& subPart : subParts_) {
        if (subPart.object_ == nullptr) {
            continue;
        }
        // Each part starts from a copy of this instance's clip, so that one part's transform does
        // not carry over to the next.
        korvane::graphics::Transclip partClip(clip);
        partClip.follow(subPart.transform_);
        subPart.object_->collectProjectables(partClip, flags, projectables);
    }
}

// Walks one path index per level from this instance downwards. It gives null when the path goes on
// past a leaf, names a part beyond the count or meets a part without an object, and writes
// transform only on success.
const ObjectRenderable* ObjectInstance::resolve(const ObjectRenderableId& id,
                                                Transplace* transform) const {
    const ObjectRenderable* current = this;
    Transplace combined;
    const int length = id.getPathLength();
    for (int level = 0; level < length; ++level) {
        const ObjectInstance* instance = asInstance(current);
        if (instance == nullptr) {
            return nullptr;
        }
        const int subPartIndex = id.getPathIndex(level);
        if (subPartIndex >= instance->getSubPartCount()) {
            return nullptr;
        }
        const SubPart& subPart = instance->subParts_[static_cast<std::size_t>(subPartIndex)];
        if (subPart.object_ == nullptr) {
            return nullptr;
        }
        // Leaf space → this space: the deeper transform is applied first.
        Transplace step(subPart.transform_);
        // For a path through transforms A and then B, combined is A after the first level; at the
        // second, B is set before A, so a leaf point goes through B first and then A.
        step.precede(combined);
        combined = step;
        current = subPart.object_;
    }
    // The path stopped at an instance, which includes an empty path, where current is still this
    // object.
    if (asInstance(current) != nullptr) {
        return nullptr;
    }
    if (transform != nullptr) {
        *transform = combined;
    }
    return current;
}

const Mesh* ObjectInstance::getMesh(const ObjectRenderableId& id) const {
    const ObjectRenderable* leaf = resolve(id, nullptr);
    return leaf != nullptr ? leaf->getMesh(id) : nullptr;
}

void ObjectInstance::getQualities(const Intersection& intersection, Qualities& qualities) const {
    Transplace transform;
    const ObjectRenderable* leaf = resolve(intersection.getId(), &transform);
    if (leaf == nullptr) {
        qualities = Qualities();
        return;
    }
    // The leaf is asked directly, without the instances between, so a single inverse of the
    // combined transform takes the hit all the way into leaf space.
    const Transplace inverse(transform, true);
    Intersection local(intersection);
    Vector3f position = local.getPosition();
    inverse.transformPoint(position);
    local.setPosition(position);
    UnitVector3f normal = local.getNormal();
    inverse.transformDirection(normal);
    local.setNormal(normal);
    leaf->getQualities(local, qualities);
    UnitVector3f tangent = qualities.getTangent();
    transform.transformDirection(tangent);
    qualities.setTangent(tangent);
    UnitVector3f secondDirection = qualities.getSecondDirection();
    transform.transformDirection(secondDirection);
    qualities.setSecondDirection(secondDirection);
}

float ObjectInstance::getTransparency(const ObjectRenderableId& id) const {
    const ObjectRenderable* leaf = resolve(id, nullptr);
    // An identity that leads to no leaf gets the value of default-constructed qualities, in line
    // with getQualities.
    return leaf != nullptr ? leaf->getTransparency(id) : Qualities().getTransparency().get();
}

bool ObjectInstance::isSolid(const ObjectRenderableId& id) const {
    const ObjectRenderable* leaf = resolve(id, nullptr);
    return leaf == nullptr || leaf->isSolid(id);
}

float ObjectInstance::getRefractiveIndex(const ObjectRenderableId& id) const {
    const ObjectRenderable* leaf = resolve(id, nullptr);
    return leaf != nullptr ? leaf->getRefractiveIndex(id) : Qualities().getRefractiveIndex();
}

CieXyz ObjectInstance::getEmittedPowerValue() const {
    // The sum stored by updateDerivedProperties, not a new walk over the parts.
    return getEmittedPower();
}

}  // namespace lumicorder2::modelling
