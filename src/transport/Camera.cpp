/*
 * Turns a pixel into an eye ray in two steps: the pixel and the frame's point within it become a
 * screen point, which the projection then turns into an origin and a direction. Half sizes and
 * scale are worked out once, at construction, and assign copies them along with the size they
 * belong to.
 */
#include "transport/Camera.hpp"

#include "transport/Projection.hpp"
#include "transport/SamplingControl.hpp"

namespace lumicorder2::transport {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;

// The derived members read the clamped sizes, which relies on the size members being declared
// before them.
Camera::Camera(const Projection& projection, int imageWidth, int imageHeight) noexcept
    : projection_(&projection),
      imageWidth_(imageWidth > 0 ? imageWidth : 1),
      imageHeight_(imageHeight > 0 ? imageHeight : 1),
      halfWidth_(static_cast<float>(imageWidth_) * 0.5f),
      halfHeight_(static_cast<float>(imageHeight_) * 0.5f),
      pixelScale_(1.0f / static_cast<float>(imageWidth_)) {}

Camera::~Camera() = default;

void Camera::getEyeRay(int x, int y, const SamplingControl& samplingControl,
                       Vector2<Float01>& pixelPoint, Vector3f& origin,
                       UnitVector3f& direction) const {
    pixelPoint = samplingControl.getPixelPoint();
    float u = 0.0f;
    float v = 0.0f;
    getScreenPoint(x, y, pixelPoint, u, v);
    projection_->getRay(samplingControl, u, v, origin, direction);
}

Vector2<float> Camera::getImageSize() const noexcept {
    return Vector2<float>(static_cast<float>(imageWidth_), static_cast<float>(imageHeight_));
}

Camera& Camera::assign(const Camera& other) noexcept {
    projection_ = other.projection_;
    imageWidth_ = other.imageWidth_;
    imageHeight_ = other.imageHeight_;
    halfWidth_ = other.halfWidth_;
    halfHeight_ = other.halfHeight_;
    pixelScale_ = other.pixelScale_;
    return *this;
}

// In a 4 by 2 image, pixel (0, 0) with point (0.5, 0.5) gives u = (0.5 − 2) × 0.25 = −0.375 and v
// = −(0.5 − 1) × 0.25 = 0.125.
void Camera::getScreenPoint(int x, int y, const Vector2<Float01>& pixelPoint, float& u,
                            float& v) const noexcept {
    u = (static_cast<float>(x) + pixelPoint.getX() - halfWidth_) * pixelScale_;
    v = -(static_cast<float>(y) + pixelPoint.getY() - halfHeight_) * pixelScale_;
}

}  // namespace lumicorder2::transport
