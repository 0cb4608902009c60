#include "transport/Projection.hpp"

#include "interaction/ConcentricMapping.hpp"
#include "transport/SamplingControl.hpp"
#include "utility/SerializerItems.hpp"

#include <cmath>

namespace lumicorder2::transport {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;

namespace {

// After making up perpendicular to look, a remaining cosine above this means that the two were
// so nearly parallel that the subtraction left mostly rounding noise.
constexpr float perpendicularTolerance = 1.0e-3f;
constexpr float perpendicularRounding = 4.0f * 1.1920929e-7f;

bool isFinite(const Vector3f& v) noexcept {
    return std::isfinite(v.getX()) && std::isfinite(v.getY()) && std::isfinite(v.getZ());
}

bool isPositiveAndFinite(float value) noexcept {
    return value > 0.0f && std::isfinite(value);
}

}  // namespace

Projection::Projection() noexcept
    : lookDirection_(UnitVector3f::zAxis),
      upDirection_(UnitVector3f::yAxis),
      width_(defaultWidth),
      screenDistance_(defaultScreenDistance),
      lensDiameter_(defaultLensDiameter),
      focalLength_(defaultFocalLength) {
    validate();
}

void Projection::set(const Vector3f& eyePosition, const Vector3f& lookDirection,
                     const Vector3f& upDirection, float width, float screenDistance,
                     float lensDiameter, float focalLength) noexcept {
    eyePosition_ = eyePosition;
    lookDirection_ = lookDirection;
    upDirection_ = upDirection;
    width_ = width;
    screenDistance_ = screenDistance;
    lensDiameter_ = lensDiameter;
    focalLength_ = focalLength;
    validate();
}

void Projection::getRay(const SamplingControl& samplingControl, float u, float v, Vector3f& origin,
                        UnitVector3f& direction) const {
    getRay(samplingControl.getLensPoint(), u, v, origin, direction);
}

void Projection::getRay(const Vector2<Float01>& lensPoint, float u, float v, Vector3f& origin,
                        UnitVector3f& direction) const noexcept {
    const Vector2<float> disk =
        interaction::ConcentricMapping::squareToDisk(lensPoint.getX(), lensPoint.getY());
    const float halfDiameter = lensDiameter_ * 0.5f;
    const Vector3f lensOffset = rightDirection_ * (halfDiameter * disk.getX()) +
                                upDirection_ * (halfDiameter * disk.getY());
    const UnitVector3f pinholeDirection(screenCentre_ + rightDirection_ * (u * width_) +
                                        upDirection_ * (v * width_));
    const Vector3f focusPoint = pinholeDirection * focalLength_;
    origin = eyePosition_ + lensOffset;
    direction = focusPoint - lensOffset;
}

void Projection::write(korvane::utility::SerializerOut& out) const {
    using korvane::utility::writeItem;
    writeItem(out, "eyePosition", eyePosition_, "point in space where the eye is");
    writeItem(out, "lookDirection", lookDirection_,
              "the direction vector along which the eye is looking");
    writeItem(out, "upDirection", upDirection_, "the direction that defines upright");
    writeItem(out, "width", width_, "width of the screen in scene units");
    writeItem(out, "screenDistance", screenDistance_,
              "distance of the screen from the lens in scene units");
    writeItem(out, "lensDiameter", lensDiameter_, "diameter of the lens in scene units");
    writeItem(out, "focalLength", focalLength_, "focal length of the lens in scene units");
}

void Projection::read(korvane::utility::SerializerIn& in) {
    using korvane::utility::readItem;
    readItem(in, "eyePosition", eyePosition_);
    readItem(in, "lookDirection", lookDirection_);
    readItem(in, "upDirection", upDirection_);
    readItem(in, "width", width_);
    readItem(in, "screenDistance", screenDistance_);
    readItem(in, "lensDiameter", lensDiameter_);
    readItem(in, "focalLength", focalLength_);
    validate();
}

void Projection::validate() noexcept {
    // Values that are not finite would turn every eye ray into not-a-numbers.
    if (!isFinite(eyePosition_)) {
        eyePosition_ = Vector3f::zero;
    }
    if (lookDirection_.isZero() || !isFinite(lookDirection_)) {
        lookDirection_ = UnitVector3f::zAxis;
    }
    if (upDirection_.isZero() || !isFinite(upDirection_)) {
        upDirection_ = UnitVector3f::yAxis;
    }
    makeUpPerpendicular();
    if (!isPositiveAndFinite(width_)) {
        width_ = defaultWidth;
    }
    if (!isPositiveAndFinite(screenDistance_)) {
        screenDistance_ = defaultScreenDistance;
    }
    // A lens that is not there is a pinhole, whatever the constructed default.
    if (!isPositiveAndFinite(lensDiameter_)) {
        lensDiameter_ = 0.0f;
    }
    if (!isPositiveAndFinite(focalLength_)) {
        focalLength_ = defaultFocalLength;
    }
    screenCentre_ = lookDirection_ * screenDistance_;
    rightDirection_.setCross(upDirection_, lookDirection_);
}

void Projection::makeUpPerpendicular() noexcept {
    const bool isLookAlongY =
        lookDirection_ == UnitVector3f::yAxis || lookDirection_ == UnitVector3f::yAxisNegative;
    float d = upDirection_.dot(lookDirection_);
    if (d == 1.0f || d == -1.0f) {
        upDirection_ = isLookAlongY ? UnitVector3f::xAxis : UnitVector3f::yAxis;
        d = upDirection_.dot(lookDirection_);
    }
    // An up direction made perpendicular before (read back from a saved state) keeps a cosine
    // of rounding size; subtracting it again would move it, and a continued render would differ.
    if (std::fabs(d) > perpendicularRounding) {
        upDirection_ = upDirection_ - lookDirection_ * d;
    }
    // An up direction within rounding of parallel, whose cosine missed ±1 exactly, leaves
    // rounding noise after the subtraction: a zero or arbitrary up. Start again from the axis
    // farther from the look direction.
    if (upDirection_.isZero() ||
        !(std::fabs(upDirection_.dot(lookDirection_)) <= perpendicularTolerance)) {
        upDirection_ =
            std::fabs(lookDirection_.getY()) < 0.9f ? UnitVector3f::yAxis : UnitVector3f::xAxis;
        d = upDirection_.dot(lookDirection_);
        if (d != 0.0f) {
            upDirection_ = upDirection_ - lookDirection_ * d;
        }
    }
}

}  // namespace lumicorder2::transport
