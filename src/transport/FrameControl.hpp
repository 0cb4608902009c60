#pragma once

#include <functional>

namespace korvane::utility {
class SuspensionGate;
}  // namespace korvane::utility

namespace lumicorder2::transport {

/// What the render session gives the work of one frame so that it can be held and stopped:
/// the suspension gate that every row of the frame passes (none: no suspension), and the
/// question whether the frame is to end early (none: never). The stop question is asked at
/// every row, from any of the frame's workers at once, so it must be thread-safe and cheap
/// (typically a load of the session's atomic stop request). A plain value; the gate outlives
/// the frame.
struct FrameControl {
    korvane::utility::SuspensionGate* gate = nullptr;
    std::function<bool()> isStopRequested;
};

}  // namespace lumicorder2::transport
