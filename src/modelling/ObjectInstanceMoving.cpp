/*
 * Moves the sub-parts of an instance over time by pairing each one with the motion at the same
 * index in a second list. Reading fills the motions and builds one sub-part from each at the
 * scene's start time. After that, setting the time rewrites the transforms whose motion may have
 * changed, passes the time on to the parts and stores it for the next comparison. A motion reduces
 * its rotation to one axis and angle on construction, so evaluating it only scales that angle and
 * blends two positions.
 */
#include "modelling/ObjectInstanceMoving.hpp"

#include "graphics/Matrix3f.hpp"
#include "modelling/Scene.hpp"
#include "utility/SerializerItems.hpp"

#include <algorithm>

namespace lumicorder2::modelling {

using korvane::graphics::Quaternion;
using korvane::graphics::Transplace;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

// A reversed span such as 3 to 1 is stored as 3 to 3, a motion of no duration, which evaluate
// holds at its start pose.
ObjectInstanceMoving::Motion::Motion(int objectIndex, float startTime, float endTime,
                                     const Vector3f& startRotationDegrees,
                                     const Vector3f& startPosition,
                                     const Vector3f& endRotationDegrees,
                                     const Vector3f& endPosition) noexcept
    : objectIndex_(objectIndex),
      startTime_(startTime),
      endTime_(endTime < startTime ? startTime : endTime),
      startPosition_(startPosition),
      endPosition_(endPosition) {
    const Vector3f start = startRotationDegrees * korvane::graphics::Matrix3f::radiansPerDegree;
    const Vector3f end = endRotationDegrees * korvane::graphics::Matrix3f::radiansPerDegree;
    startOrientation_ = Quaternion(start.getX(), start.getY(), start.getZ());
    // The rotation d with start ⊗ d = end, as an angle about an axis.
    Quaternion rotation(startOrientation_);
    // The conjugate of a unit quaternion is its inverse, so multiplying by the end orientation on
    // the right gives d. The order must match getOrientation, which also applies the partial
    // rotation on the right.
    rotation.conjugate();
    rotation *= Quaternion(end.getX(), end.getY(), end.getZ());
    rotation.toAxisAngle(axis_, angle_);
}

Quaternion ObjectInstanceMoving::Motion::getOrientation(float fraction) const noexcept {
    // The partial rotation follows the start orientation (start ⊗ partial): at f = 0 it is the
    // start orientation exactly, and at f = 1 start ⊗ d, the end orientation. Without an axis
    // (no rotation, or a whole turn whose axis rounding has lost) the orientation holds.
    Quaternion orientation(startOrientation_);
    if (!axis_.isZero()) {
        // Scaling the angle about a fixed axis keeps the turning rate constant: a quarter of the
        // way through, the part has turned by a quarter of the angle.
        orientation *= Quaternion(axis_, angle_ * fraction);
    }
    return orientation;
}

bool ObjectInstanceMoving::Motion::evaluate(float time, float previousTime, bool isSkipping,
                                            Transplace& transform) const noexcept {
    const float duration = endTime_ - startTime_;
    // Such a motion has a single pose, already set by placeParts with skipping off, so a time
    // change cannot alter it.
    if (duration <= 0.0f && isSkipping) {
        return false;
    }
    float clamped = time;
    bool isUnchanged = false;
    // For a span of 2 to 4, going from time 3 to 5 clamps to 4 and still sets the end pose; going
    // on from 5 to 6 is unchanged, because both times lie past the end.
    if (time < startTime_) {
        clamped = startTime_;
        isUnchanged = previousTime < startTime_;
    } else if (time > endTime_) {
        clamped = endTime_;
        isUnchanged = previousTime > endTime_;
    }
    if (isUnchanged && isSkipping) {
        return false;
    }
    // The test avoids dividing by zero when skipping is off; fraction 0 then selects the start
    // pose.
    const float fraction = duration > 0.0f ? (clamped - startTime_) / duration : 0.0f;
    const Vector3f position = startPosition_ + (endPosition_ - startPosition_) * fraction;
    transform.set(getOrientation(fraction), position);
    return true;
}

ObjectInstanceMoving::ObjectInstanceMoving(Scene* scene) : ObjectInstance(scene) {}

ObjectInstanceMoving::~ObjectInstanceMoving() = default;

void ObjectInstanceMoving::read(korvane::utility::SerializerIn& in) {
    using korvane::utility::readItem;
    try {
        motions_.clear();
        getSubPartsWritable().clear();
        int position = 0;
        korvane::utility::readSequence(
            in, "subParts",
            [this, &position](korvane::utility::SerializerIn& element, bool hasItems) {
                int objectIndex = -1;
                float startTime = 0.0f;
                float endTime = 0.0f;
                Vector3f startRotation;
                Vector3f startPosition;
                Vector3f endRotation;
                Vector3f endPosition;
                if (hasItems) {
                    objectIndex = readObjectRef(element);
                    readItem(element, "startTime", startTime);
                    readItem(element, "endTime", endTime);
                    readItem(element, "startRotation", startRotation);
                    readItem(element, "startPosition", startPosition);
                    readItem(element, "endRotation", endRotation);
                    readItem(element, "endPosition", endPosition);
                } else {
                    // An element without items names no object: the scene's unfound error.
                    objectIndex = getScene()->getObjectIndex(std::string());
                }
                // The position counts list elements, including dropped ones, so it can run ahead
                // of the number of motions kept.
                if (isPlaceable(objectIndex, position) &&
                    motions_.size() < static_cast<std::size_t>(subPartLimit)) {
                    motions_.emplace_back(objectIndex, startTime, endTime, startRotation,
                                          startPosition, endRotation, endPosition);
                }
                ++position;
            });
        placeParts();
    } catch (...) {
        // Both lists are emptied together, so a failed read leaves no sub-part without its motion.
        motions_.clear();
        getSubPartsWritable().clear();
        updateDerivedProperties();
        throw;
    }
}

void ObjectInstanceMoving::placeParts() {
    const float timeBegin = getScene()->getTimeBegin();
    std::deque<SubPart>& subParts = getSubPartsWritable();
    subParts.clear();
    for (const Motion& motion : motions_) {
        Transplace transform;
        // Skipping is off because the same time is passed twice: with it on, a motion starting
        // after timeBegin would count as unchanged and leave its part at the default transform.
        motion.evaluate(timeBegin, timeBegin, false, transform);
        subParts.emplace_back(motion.getObjectIndex(), transform);
    }
    updateDerivedProperties();
}

bool ObjectInstanceMoving::setTime(float time) {
    // A repeated time returns the stored answer without evaluating anything.
    if (time == getLastTime()) {
        return isLastChanged();
    }
    bool isMoved = false;
    std::deque<SubPart>& subParts = getSubPartsWritable();
    const std::size_t count = std::min(motions_.size(), subParts.size());
    for (std::size_t index = 0; index < count; ++index) {
        Transplace transform = subParts[index].getTransform();
        if (motions_[index].evaluate(time, getLastTime(), true, transform)) {
            subParts[index].setTransform(transform);
            isMoved = true;
        }
    }
    // Called even when no motion moved, since the parts may change with time themselves.
    const bool isPartChanged = setPartsTime(time);
    if (isMoved && !isPartChanged) {
        updateDerivedProperties();
    }
    const bool isChanged = isMoved || isPartChanged;
    // Stored last, because the evaluations above compare against the previous time.
    setLastTime(time, isChanged);
    return isChanged;
}

}  // namespace lumicorder2::modelling
