#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "graphics/XyzE.hpp"
#include "interaction/Light.hpp"

#include <cstdint>

namespace lumicorder2::transport {

/// One photon as a photon map stores it: where it landed, the power it carries as a
/// shared-exponent XYZ word, the direction it arrived along and the normal of the surface it
/// landed on, each in two bytes (polar angle and azimuth, each in steps of π/256). The compact
/// record keeps large maps small and cache friendly; the price is the rounding of the power to
/// 8-bit mantissas and of the direction to the angle steps. A plain value, copied freely; decoding
/// reads tables built once and may run on any number of threads at once.
class Photon {
public:
    /// 256 / π: radians to angle steps.
    static constexpr float angleSteps = 81.48733f;
    /// π / 256: one angle step in radians.
    static constexpr float stepAngle = 0.012271847f;

    /// Zero power at the origin, arriving along theta 128 and phi 0 (the equator).
    Photon() noexcept = default;

    /// A zero surface normal leaves the photon's surface unknown: it lies on every surface.
    Photon(
        const interaction::Light& power, const korvane::graphics::Vector3f& position,
        const korvane::graphics::UnitVector3f& direction,
        const korvane::graphics::UnitVector3f& normal = korvane::graphics::UnitVector3f()) noexcept;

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

    /// The surface normal packed like the direction; a zero normal is kept as unknown.
    void setNormal(const korvane::graphics::UnitVector3f& normal) noexcept;

    /// Whether the surface normal is known.
    bool hasNormal() const noexcept;

    /// The surface normal unpacked, or zero where it is unknown.
    korvane::graphics::UnitVector3f getNormal() const noexcept;

    /// Whether the photon can lie on the surface of a query point with geometric normal
    /// `normal`: its own normal is unknown, or the two are less than 60° apart (so that a
    /// curved surface keeps its photons while a wall meeting it at an edge, or the other side
    /// of a thin one, does not lend it theirs).
    bool isOnSurfaceOf(const korvane::graphics::UnitVector3f& normal) const noexcept;

    /// The table entries of the surface normal (sin θ, cos φ, sin φ, cos θ) that
    /// `isOnSurfaceOf` compares with, or `isKnown` false, for callers that test one photon
    /// against many query normals.
    struct SurfaceTest {
        float sinTheta = 0.0f;
        float cosPhi = 0.0f;
        float sinPhi = 0.0f;
        float cosTheta = 0.0f;
        bool isKnown = false;

        /// `isOnSurfaceOf` from the unpacked entries, with the same float operations.
        bool isOnSurfaceOf(const korvane::graphics::UnitVector3f& normal) const noexcept {
            return !isKnown || sinTheta * (cosPhi * normal.getX() + sinPhi * normal.getY()) +
                                       cosTheta * normal.getZ() >
                                   sameSurfaceCosine;
        }
    };

    SurfaceTest getSurfaceTest() const noexcept;

    /// The cosine below which a photon's surface is another than the query's: 60°
    /// (docs/radiometry.md R14).
    static constexpr float sameSurfaceCosine = 0.5f;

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
    // At polar angle 0 the azimuth carries nothing (the normal is +z whatever it is), so
    // azimuth 0 there stands for +z and any other for an unknown normal.
    std::uint8_t normalTheta_ = 0;
    std::uint8_t normalPhi_ = unknownNormalPhi;

    static constexpr std::uint8_t unknownNormalPhi = 1;
};

}  // namespace lumicorder2::transport
