#pragma once

#include "graphics/Vector3f.hpp"

namespace lumicorder2::imaging {

/// Ward's contrast-based luminance scale: G. Ward, "A Contrast-Based Scalefactor for Luminance
/// Display", in Graphics Gems IV, P. Heckbert (ed.), Academic Press, 1994, pp. 415-421.
/// World luminances are multiplied by m = ((1.219 + (Ld_max / 4)^0.4) / (1.219 + L_wa^0.4))^2.5
/// / Ld_max, so that a just noticeable difference at the world adaptation luminance L_wa maps
/// to one at the display adaptation luminance, taken as a quarter of the display maximum
/// Ld_max; the scaled value is then raised to 1/2.2. All in single precision.
/// Defaults: Ld_max 85 cd/m^2, L_wa 30 cd/m^2 (m = 0.0090869). A plain value; one thread.
class ToneMapperWard94 {
public:
    static constexpr float defaultDisplayMaximum = 85.0f;
    static constexpr float defaultAdaptationLuminance = 30.0f;
    static constexpr float minimumLuminance = 0.0001f;
    /// 1/2.2 as a float.
    static constexpr float mapExponent = 0.45454544f;
    static constexpr float unmapExponent = 2.2f;

    ToneMapperWard94() noexcept;

    /// Sets the display maximum luminance (raised to at least 0.0001). The black luminance is
    /// accepted for the display description's sake; the scale does not use it.
    void setDisplay(float displayMaximum, float blackLuminance) noexcept;
    /// Raised to at least 0.0001 (also for not a number).
    void setAdaptationLuminance(float adaptationLuminance) noexcept;

    float getAdaptationLuminance() const noexcept { return adaptationLuminance_; }

    float getDisplayMaximum() const noexcept { return displayMaximum_; }

    float getScale() const noexcept { return scale_; }

    float getScaleInverse() const noexcept { return scaleInverse_; }

    /// Per component: max(c × m, 0)^0.45454544.
    korvane::graphics::Vector3f map(const korvane::graphics::Vector3f& xyz) const noexcept;
    /// Per component: max(v, 0)^2.2 × (1 / m), the inverse of map.
    korvane::graphics::Vector3f unmap(const korvane::graphics::Vector3f& value) const noexcept;

private:
    static float atLeastMinimum(float luminance) noexcept;
    void updateScale() noexcept;

    float displayMaximum_;
    float adaptationLuminance_;
    float scale_ = 0.0f;
    float scaleInverse_ = 0.0f;
};

}  // namespace lumicorder2::imaging
