#include "transport/Photon.hpp"

#include <array>
#include <cmath>

namespace lumicorder2::transport {

using interaction::Light;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using korvane::graphics::XyzE;

namespace {

/// cos a and sin a for the polar angle, cos 2a and sin 2a for the azimuth, a = n × π/256.
struct DirectionTables {
    std::array<float, 256> cosTheta{};
    std::array<float, 256> sinTheta{};
    std::array<float, 256> cosPhi{};
    std::array<float, 256> sinPhi{};

    DirectionTables() noexcept {
        for (int n = 0; n < 256; ++n) {
            const auto i = static_cast<std::size_t>(n);
            const float a = static_cast<float>(n) * Photon::stepAngle;
            cosTheta[i] = std::cos(a);
            sinTheta[i] = std::sin(a);
            cosPhi[i] = std::cos(2.0f * a);
            sinPhi[i] = std::sin(2.0f * a);
        }
    }
};

const DirectionTables& directionTables() noexcept {
    // Built on first use (thread-safe), so that no static initialisation order matters.
    static const DirectionTables tables;
    return tables;
}

}  // namespace

Photon::Photon(const Light& power, const Vector3f& position, const UnitVector3f& direction,
               const UnitVector3f& normal) noexcept
    : power_(power.toCieXyz()), position_(position) {
    setDirection(direction);
    setNormal(normal);
}

void Photon::setNormal(const UnitVector3f& normal) noexcept {
    if (normal.isZero()) {
        normalTheta_ = 0;
        normalPhi_ = unknownNormalPhi;
        return;
    }
    normalTheta_ = encodeTheta(normal.getZ());
    normalPhi_ = normalTheta_ == 0 ? 0 : encodePhi(normal.getX(), normal.getY());
}

bool Photon::hasNormal() const noexcept {
    return normalTheta_ != 0 || normalPhi_ == 0;
}

UnitVector3f Photon::getNormal() const noexcept {
    if (!hasNormal()) {
        return UnitVector3f();
    }
    const DirectionTables& tables = directionTables();
    const float sinTheta = tables.sinTheta[normalTheta_];
    return UnitVector3f(sinTheta * tables.cosPhi[normalPhi_], sinTheta * tables.sinPhi[normalPhi_],
                        tables.cosTheta[normalTheta_]);
}

bool Photon::isOnSurfaceOf(const UnitVector3f& normal) const noexcept {
    return getSurfaceTest().isOnSurfaceOf(normal);
}

Photon::SurfaceTest Photon::getSurfaceTest() const noexcept {
    if (!hasNormal()) {
        return SurfaceTest();
    }
    // The table entries are unit already: the dot product straight from them, without
    // building (and normalising) the vector.
    const DirectionTables& tables = directionTables();
    return SurfaceTest{tables.sinTheta[normalTheta_], tables.cosPhi[normalPhi_],
                       tables.sinPhi[normalPhi_], tables.cosTheta[normalTheta_], true};
}

void Photon::setPower(const Light& power) noexcept {
    power_ = XyzE(power.toCieXyz());
}

Light Photon::getPower() const noexcept {
    return Light(power_.getCieXyz());
}

void Photon::setDirection(const UnitVector3f& direction) noexcept {
    theta_ = encodeTheta(direction.getZ());
    phi_ = encodePhi(direction.getX(), direction.getY());
}

UnitVector3f Photon::getDirection() const noexcept {
    const DirectionTables& tables = directionTables();
    const float sinTheta = tables.sinTheta[theta_];
    return UnitVector3f(sinTheta * tables.cosPhi[phi_], sinTheta * tables.sinPhi[phi_],
                        tables.cosTheta[theta_]);
}

std::uint8_t Photon::encodeTheta(float z) noexcept {
    // acos is not a number outside [−1, 1], which rounding can reach for a unit vector.
    if (z < -1.0f) {
        z = -1.0f;
    } else if (z > 1.0f) {
        z = 1.0f;
    }
    const float steps = std::acos(z) * angleSteps;
    if (!(steps > 0.0f)) {
        return 0;
    }
    // acos(−1) × 256/π is 256: the straight-down direction shares the last step.
    return steps >= 255.0f ? std::uint8_t{255} : static_cast<std::uint8_t>(steps);
}

std::uint8_t Photon::encodePhi(float x, float y) noexcept {
    const float steps = std::atan2(y, x) * angleSteps * 0.5f;
    if (!(steps > -256.0f && steps < 256.0f)) {
        return 0;
    }
    // Truncation toward zero first, then the wrap of negative steps into 128..255.
    const int truncated = static_cast<int>(steps);
    return static_cast<std::uint8_t>(truncated & 0xFF);
}

}  // namespace lumicorder2::transport
