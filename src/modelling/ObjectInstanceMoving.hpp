#pragma once

#include "graphics/Quaternion.hpp"
#include "graphics/Transplace.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/ObjectInstance.hpp"

#include <deque>

namespace korvane::utility {
class SerializerIn;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

/// Moving transplaced instance(s) of renderable object(s): an instance whose sub-parts'
/// transforms follow motions over the shot's time. Each motion turns its part from a start to
/// an end orientation about one fixed axis and moves it in a straight line from a start to an
/// end position, both at a constant rate between its start and end times, and holds it still
/// outside them. Set-time (render thread, between frames) re-evaluates the motions; the const
/// queries are those of `ObjectInstance`.
class ObjectInstanceMoving : public ObjectInstance {
public:
    static constexpr const char* className = "lumicorder2::modelling::ObjectInstanceMoving";
    static constexpr const char* classDescription =
        "moving transplaced instance(s) of renderable object(s)";

    /// Internal element from an ObjectInstanceMoving: the part's object index, its time span,
    /// its start orientation and the rotation from there to the end orientation as an angle
    /// about an axis, and its start and end positions.
    class Motion {
    public:
        Motion() noexcept = default;

        /// Rotations in degrees about X, Y and Z; an end time before the start time is raised
        /// to it.
        Motion(int objectIndex, float startTime, float endTime,
               const korvane::graphics::Vector3f& startRotationDegrees,
               const korvane::graphics::Vector3f& startPosition,
               const korvane::graphics::Vector3f& endRotationDegrees,
               const korvane::graphics::Vector3f& endPosition) noexcept;

        int getObjectIndex() const noexcept { return objectIndex_; }

        float getStartTime() const noexcept { return startTime_; }

        float getEndTime() const noexcept { return endTime_; }

        const korvane::graphics::Quaternion& getStartOrientation() const noexcept {
            return startOrientation_;
        }

        float getAngle() const noexcept { return angle_; }

        const korvane::graphics::UnitVector3f& getAxis() const noexcept { return axis_; }

        const korvane::graphics::Vector3f& getStartPosition() const noexcept {
            return startPosition_;
        }

        const korvane::graphics::Vector3f& getEndPosition() const noexcept { return endPosition_; }

        /// Sets the transform for time t, given the previous time. With skipping on, a motion
        /// of no duration, or a time and previous time both before the start (or both after
        /// the end), leaves the transform alone. Returns whether the transform was set.
        bool evaluate(float time, float previousTime, bool isSkipping,
                      korvane::graphics::Transplace& transform) const noexcept;

        /// The orientation at fraction f (0..1) of the motion: the start orientation followed,
        /// in its own frame, by the part angle × f of the rotation towards the end.
        korvane::graphics::Quaternion getOrientation(float fraction) const noexcept;

    private:
        int objectIndex_ = 0;
        float startTime_ = 0.0f;
        float endTime_ = 0.0f;
        korvane::graphics::Quaternion startOrientation_;
        float angle_ = 0.0f;
        korvane::graphics::UnitVector3f axis_;
        korvane::graphics::Vector3f startPosition_;
        korvane::graphics::Vector3f endPosition_;
    };

    explicit ObjectInstanceMoving(Scene* scene);
    ~ObjectInstanceMoving() override;

    /// The list item "subParts", each element "objectRef", "startTime", "endTime",
    /// "startRotation", "startPosition", "endRotation", "endPosition"; drops and cuts motions
    /// as an instance does its parts; then one sub-part per motion, placed at the scene's
    /// timeBegin, and the derived properties. On an exception the lists are emptied and the
    /// exception propagates.
    void read(korvane::utility::SerializerIn& in) override;

    const std::deque<Motion>& getMotions() const noexcept { return motions_; }

    /// Re-evaluates the motions (skipping those that cannot have moved since the last time),
    /// then moves the parts as an instance does.
    bool setTime(float time) override;

    const char* getClassName() const noexcept override { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

private:
    /// One sub-part per motion, placed at the scene's timeBegin, and the derived properties.
    void placeParts();

    std::deque<Motion> motions_;
};

}  // namespace lumicorder2::modelling
