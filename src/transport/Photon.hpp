#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "graphics/XyzE.hpp"
#include "interaction/Light.hpp"

#include <cstdint>

namespace lumicorder2::transport {

/// One photon as a photon map stores it: where it landed, the power it carries as a
/// shared-exponent XYZ word and the direction it arrived along in two bytes (polar angle and
/// azimuth, each in steps of π/256). The compact record keeps large maps small and cache
/// friendly; the price is the rounding of the power to 8-bit mantissas and of the direction to
/// the angle steps. A plain value, copied freely; decoding reads tables built once and may run
/// on any number of threads at once.
class Photon {
public:
    /// 256 / π: radians to angle steps.
    static constexpr float angleSteps = 81.48733f;
    /// π / 256: one angle step in radians.
    static constexpr float stepAngle = 0.012271847f;

    /// Zero power at the origin, arriving along theta 128 and phi 0 (the equator).
    Photon() noexcept = default;

    Photon(const interaction::Light& power, const korvane::graphics::Vector3f& position,
           const korvane::graphics::UnitVector3f& direction) noexcept;

    /// The power packed (negative components become 0).
    void setPower(const interaction::Light& power) noexcept;

    /// The power unpacked, each component at the middle of its mantissa step.
    interaction::Light getPower() const noexcept;

    korvane::graphics::XyzE getPackedPower() const noexcept { return power_; }

    void setPosition(const korvane::graphics::Vector3f& position) noexcept { position_ = position; }

    const korvane::graphics::Vector3f& getPosition() const noexcept { return position_; }

    /// The direction packed into the two angle bytes (a zero direction gives theta 128, phi 0).
    void setDirection(const korvane::graphics::UnitVector3f& direction) noexcept;

    /// normalise(sin θ cos φ, sin θ sin φ, cos θ) with θ = theta × π/256 and φ = phi × π/128,
    /// from the tables.
    korvane::graphics::UnitVector3f getDirection() const noexcept;

    std::uint8_t getTheta() const noexcept { return theta_; }

    std::uint8_t getPhi() const noexcept { return phi_; }

    /// trunc(acos(z) × 256/π), at most 255; z is first clamped to [−1, 1]. Not-a-number gives 0.
    static std::uint8_t encodeTheta(float z) noexcept;

    /// trunc(atan2(y, x) × 128/π) modulo 256, so that negative azimuths wrap (−π/2 gives 192).
    /// Not-a-number gives 0.
    static std::uint8_t encodePhi(float x, float y) noexcept;

private:
    korvane::graphics::XyzE power_;
    korvane::graphics::Vector3f position_;
    std::uint8_t theta_ = 128;
    std::uint8_t phi_ = 0;
};

}  // namespace lumicorder2::transport
