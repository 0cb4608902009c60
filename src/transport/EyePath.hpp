#pragma once

#include "interaction/Light.hpp"
#include "transport/PixelRotation.hpp"
#include "utility/Float01.hpp"

#include <cstdint>

namespace lumicorder2::modelling {
class Ray;
}  // namespace lumicorder2::modelling

namespace lumicorder2::transport {

class Illumination;
class IlluminationBuffers;
class SamplingControlDiffuse;
class SamplingControlPath;
class SpacetimeIndex;

/// One eye path: follows a camera ray through ideal and glossy specular bounces, collecting
/// the emission seen through ideal bounces and the direct light at glossy ones, until it
/// reaches a surface where it bounces diffusely; there the illumination estimates all the light
/// leaving the point toward the eye. A path that leaves the scene, reaches its length limit or
/// whose weight falls below the end threshold before a diffuse bounce gives no light at all.
///
/// Node numbers come from the eye path control, node by node, so every path of a frame draws
/// the same numbers at the same depth. The node, the media stack and the intersection live on
/// the stack of the trace; nothing allocates. A plain value holding the settings and the result
/// of its last path: each render worker traces with its own copy.
class EyePath {
public:
    /// has-hit is true when the path met at least one surface.
    struct Result {
        bool hasHit = false;
        interaction::Light light;
    };

    /// A length limit of 0 or less becomes 1.
    EyePath(std::int32_t lengthLimit, korvane::utility::Float01c endThreshold) noexcept;
    EyePath(const EyePath&) noexcept = default;
    EyePath& operator=(const EyePath&) noexcept = default;
    virtual ~EyePath();

    // 1. Traces one path from the camera ray, which is left as the path's last ray. The
    // buffers are the calling worker's scratch for the illumination's estimates.
    virtual void trace(SamplingControlPath& eyePathControl,
                       const SamplingControlDiffuse& diffuseControl,
                       const SpacetimeIndex& spacetimeIndex, const Illumination& illumination,
                       modelling::Ray& ray, IlluminationBuffers& buffers);
    // 3. (length > 0, light) of the last path.
    virtual Result getResult() const noexcept;
    // 4.
    virtual const interaction::Light& getLight() const noexcept;
    // 5. The number of surfaces the last path hit.
    virtual std::int32_t getLength() const noexcept;

    std::int32_t getLengthLimit() const noexcept { return lengthLimit_; }

    korvane::utility::Float01c getEndThreshold() const noexcept { return endThreshold_; }

    /// Final gathers: at the first `count` nodes with a component that paths always end on
    /// (and estimate from the photon maps there), such as a diffuse lobe, the path follows that
    /// component instead (see `interaction::SurfacePoint::setSharing`), so that its photon
    /// estimates are made behind them, where their bias near edges and corners is spread over
    /// many points (docs/radiometry.md R16c). 0, the default, ends paths at their first diffuse
    /// bounce; below 0 counts as 0.
    void setFinalGatherBounces(std::int32_t count) noexcept {
        finalGatherBounces_ = count > 0 ? count : 0;
    }

    std::int32_t getFinalGatherBounces() const noexcept { return finalGatherBounces_; }

    /// The pixel the next path is traced for: from its first final gather on, the path's node
    /// numbers are rotated by the pixel's offsets (`PixelRotation`), so that neighbouring
    /// pixels gather along different directions in the same frame.
    void setPixel(int x, int y) noexcept { rotation_ = PixelRotation(x, y); }

protected:
    // 6. The tracing itself; `trace` forwards to it.
    virtual void traceEye(SamplingControlPath& eyePathControl,
                          const SamplingControlDiffuse& diffuseControl,
                          const SpacetimeIndex& spacetimeIndex, const Illumination& illumination,
                          modelling::Ray& ray, IlluminationBuffers& buffers);

private:
    std::int32_t lengthLimit_;
    korvane::utility::Float01c endThreshold_;
    std::int32_t finalGatherBounces_ = 0;
    PixelRotation rotation_;
    std::int32_t length_ = 0;
    interaction::Light light_;
};

}  // namespace lumicorder2::transport
