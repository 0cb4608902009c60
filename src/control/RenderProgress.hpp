#pragma once

#include <string>

namespace lumicorder2::control {

/// A copy of how far a render session has come, taken under the session lock and handed to the
/// announcements, so that they can be delivered with no lock held: the status's one-line text
/// and its figures. A plain value; one thread.
struct RenderProgress {
    /// The status's one-line text, as the window's status bar shows it.
    std::string statusText;
    /// Frames completed over all sessions of the render.
    int framesCompleted = 0;
    /// Fraction of the image's sampling done, 0..1.
    float fractionCompleted = 0.0f;
    /// Seconds of rendering over all sessions.
    int workDurationTotal = 0;
    /// Estimated total and remaining rendering time in seconds; 0 while nothing is done.
    int estimatedTotalDuration = 0;
    int estimatedRemainingDuration = 0;
    /// A session is rendering now.
    bool isWorking = false;
    /// The image is complete.
    bool isFinished = false;
    /// The relative error that 99 % of the pixels' mean luminances are at or below (negative
    /// while there is no estimate), and the noise target (0: none).
    double errorPercentile = -1.0;
    double noiseTarget = 0.0;
};

}  // namespace lumicorder2::control
