#pragma once

#include "graphics/UnitVector3f.hpp"
#include "interaction/Light.hpp"

#include <iosfwd>

namespace lumicorder2::interaction {

/// A direction paired with a `Light`: light arriving along the direction or leaving in it (a
/// gathered photon, a direct-light sample). Default: direction (0, 0, 0) and zero light. A plain
/// value, copied freely.
class LightStream {
public:
    constexpr LightStream() noexcept = default;

    constexpr LightStream(const korvane::graphics::UnitVector3f& direction,
                          const Light& light) noexcept
        : direction_(direction), light_(light) {}

    constexpr const korvane::graphics::UnitVector3f& getDirection() const noexcept {
        return direction_;
    }

    constexpr const Light& getLight() const noexcept { return light_; }

    constexpr void setDirection(const korvane::graphics::UnitVector3f& direction) noexcept {
        direction_ = direction;
    }

    constexpr void setLight(const Light& light) noexcept { light_ = light; }

    constexpr void set(const korvane::graphics::UnitVector3f& direction,
                       const Light& light) noexcept {
        direction_ = direction;
        light_ = light;
    }

private:
    korvane::graphics::UnitVector3f direction_;
    Light light_;
};

/// Prints "(x, y, z) (X, Y, Z)": the direction, then the light.
std::ostream& operator<<(std::ostream& stream, const LightStream& lightStream);

}  // namespace lumicorder2::interaction
