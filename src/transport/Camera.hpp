#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "utility/Float01.hpp"

namespace lumicorder2::transport {

class Projection;
class SamplingControl;

/// A projection bound to an image size in pixels: turns a pixel and the frame's point within
/// the pixel into an eye ray. Pixels are square: both screen coordinates are scaled by
/// 1 / image width, so the screen's vertical extent is the projection's width × height /
/// width. Row 0 is the top of the image. The projection is not owned; the options that own it
/// outlive the camera. getEyeRay is const and allocation-free and may be called from any
/// number of render workers at once.
class Camera {
public:
    /// A side of 0 or less becomes 1.
    Camera(const Projection& projection, int imageWidth, int imageHeight) noexcept;
    Camera(const Camera& other) noexcept = default;

    virtual ~Camera();

    /// The eye ray of pixel (x, y) for the frame's point within the pixel (which is also handed
    /// back, for the accumulation of the sample) and the frame's lens point.
    virtual void getEyeRay(int x, int y, const SamplingControl& samplingControl,
                           korvane::graphics::Vector2<korvane::utility::Float01>& pixelPoint,
                           korvane::graphics::Vector3f& origin,
                           korvane::graphics::UnitVector3f& direction) const;

    /// The image size in pixels, as floats.
    virtual korvane::graphics::Vector2<float> getImageSize() const noexcept;

    /// Takes the other camera's projection and image size.
    virtual Camera& assign(const Camera& other) noexcept;

    Camera& operator=(const Camera& other) noexcept { return assign(other); }

    /// The screen point (u, v) of a position within pixel (x, y), in units of the screen width
    /// from the screen centre: u = (x + jx − width / 2) / width, v = −(y + jy − height / 2) /
    /// width.
    void getScreenPoint(int x, int y,
                        const korvane::graphics::Vector2<korvane::utility::Float01>& pixelPoint,
                        float& u, float& v) const noexcept;

    const Projection& getProjection() const noexcept { return *projection_; }

    int getImageWidth() const noexcept { return imageWidth_; }

    int getImageHeight() const noexcept { return imageHeight_; }

private:
    const Projection* projection_;
    int imageWidth_;
    int imageHeight_;
    float halfWidth_;
    float halfHeight_;
    float pixelScale_;
};

}  // namespace lumicorder2::transport
