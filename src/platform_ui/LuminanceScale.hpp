#pragma once

namespace lumicorder2::platform_ui {

/// The light adaptation slider's scale: positions 0 (top) to 10000 (bottom) over eight decades
/// of luminance, 1250 positions per decade, so position p stands for 10^((10000 - p) / 1250 - 4)
/// cd/m2 (10000 at the top, 1 in the middle, 0.0001 at the bottom). Plain functions; any thread.
class LuminanceScale {
public:
    static constexpr float minimumLuminance = 0.0001f;
    static constexpr float maximumLuminance = 10000.0f;
    static constexpr int maximumPosition = 10000;
    static constexpr int positionsPerDecade = 1250;
    static constexpr int initialPosition = 5000;

    /// The luminance brought into [0.0001, 10000]; a NaN becomes the minimum, so that no value
    /// outside the range ever reaches the tone mapping.
    static float clamp(float luminance) noexcept;

    /// 10^((10000 - p) / 1250 - 4), computed in double precision, of the position brought into
    /// [0, 10000].
    static float positionToLuminance(int position) noexcept;

    /// (4 - log10(luminance)) * 1250 truncated toward zero, of the clamped luminance.
    static int luminanceToPosition(float luminance) noexcept;

    LuminanceScale() = delete;
};

}  // namespace lumicorder2::platform_ui
