#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "utility/Float01.hpp"

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::transport {

class SamplingControl;

/// The point of view of a render: the eye (the centre of a thin lens), the look and up
/// directions, the screen's width and distance, the lens diameter and the focal distance, all
/// in scene units. Turns a screen point and a lens sample into an eye ray of a thin-lens camera
/// with depth of field; the lens point goes through the concentric square-to-disk mapping of
/// P. Shirley and K. Chiu, "A Low Distortion Map Between Disk and Square", Journal of Graphics
/// Tools 2(3), 1997. Points at focal distance from the lens centre along the pinhole ray are
/// sharp (a spherical focal surface).
///
/// Every way of setting the persistent fields (construction, set, read) validates them and
/// derives the screen centre and the right direction, so a projection is always usable: the
/// directions are unit and perpendicular and the measures positive and finite (the lens
/// diameter may be 0, a pinhole). A plain value, part of the render options and never changed
/// during a render; getRay is const and allocation-free and may be called from any number of
/// threads at once.
class Projection {
public:
    static constexpr const char* className = "lumicorder2::transport::Projection";
    static constexpr const char* classDescription =
        "the point of view: eye position, view directions, screen and lens measures";

    static constexpr float defaultWidth = 0.285f;
    static constexpr float defaultScreenDistance = 0.5f;
    static constexpr float defaultLensDiameter = 0.01f;
    static constexpr float defaultFocalLength = 4.0f;

    /// Eye (0, 0, 0), look (0, 0, 1), up (0, 1, 0), width 0.285, screen distance 0.5, lens
    /// diameter 0.01, focal length 4; right direction (1, 0, 0).
    Projection() noexcept;

    /// Sets every persistent field, then validates and derives as after reading.
    void set(const korvane::graphics::Vector3f& eyePosition,
             const korvane::graphics::Vector3f& lookDirection,
             const korvane::graphics::Vector3f& upDirection, float width, float screenDistance,
             float lensDiameter, float focalLength) noexcept;

    /// The eye ray through the screen point (u, v), in units of the screen width from the
    /// screen centre (u along the right direction, v along the up direction), for the frame's
    /// lens point of the sampling control.
    void getRay(const SamplingControl& samplingControl, float u, float v,
                korvane::graphics::Vector3f& origin,
                korvane::graphics::UnitVector3f& direction) const;

    /// The same for a given lens point in the unit square.
    void getRay(const korvane::graphics::Vector2<korvane::utility::Float01>& lensPoint, float u,
                float v, korvane::graphics::Vector3f& origin,
                korvane::graphics::UnitVector3f& direction) const noexcept;

    const korvane::graphics::Vector3f& getEyePosition() const noexcept { return eyePosition_; }

    const korvane::graphics::UnitVector3f& getLookDirection() const noexcept {
        return lookDirection_;
    }

    const korvane::graphics::UnitVector3f& getUpDirection() const noexcept { return upDirection_; }

    float getWidth() const noexcept { return width_; }

    float getScreenDistance() const noexcept { return screenDistance_; }

    float getLensDiameter() const noexcept { return lensDiameter_; }

    float getFocalLength() const noexcept { return focalLength_; }

    /// The look direction × the screen distance.
    const korvane::graphics::Vector3f& getScreenCentre() const noexcept { return screenCentre_; }

    /// normalise(up × look).
    const korvane::graphics::UnitVector3f& getRightDirection() const noexcept {
        return rightDirection_;
    }

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// Items "eyePosition", "lookDirection", "upDirection" (vectors), "width",
    /// "screenDistance", "lensDiameter", "focalLength" (floats), each with its description.
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items of write (an empty item keeps the field), then validates and derives.
    void read(korvane::utility::SerializerIn& in);

    bool operator==(const Projection& other) const noexcept = default;

private:
    /// Replaces unusable values and makes up perpendicular to look, then derives the screen
    /// centre and the right direction.
    void validate() noexcept;
    /// Makes the up direction perpendicular to the look direction.
    void makeUpPerpendicular() noexcept;

    korvane::graphics::Vector3f eyePosition_;
    korvane::graphics::UnitVector3f lookDirection_;
    korvane::graphics::UnitVector3f upDirection_;
    float width_;
    float screenDistance_;
    float lensDiameter_;
    float focalLength_;
    korvane::graphics::Vector3f screenCentre_;
    korvane::graphics::UnitVector3f rightDirection_;
};

}  // namespace lumicorder2::transport
