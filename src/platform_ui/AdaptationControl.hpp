#pragma once

namespace lumicorder2::platform_ui {

/// What the light adaptation dialog asks of the render it adjusts: the luminance the display
/// tone mapping adapts to (cd/m2), and the luminance it would adapt to by itself. The main
/// window implements it by forwarding to its render session, which redraws the picture with
/// every change. Every call comes from the window thread.
class AdaptationControl {
public:
    virtual ~AdaptationControl() = default;

    virtual float getTonemapAdaptationLuminance() = 0;

    /// Applies the luminance to the picture at once.
    virtual void setTonemapAdaptationLuminance(float luminance) = 0;

    /// The display image's log-mean luminance.
    virtual float getAutoAdaptationLuminance() = 0;
};

}  // namespace lumicorder2::platform_ui
