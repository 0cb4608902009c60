#pragma once

namespace lumicorder2::transport {

/// The scene time a frame is seen at: an instant between the shot's start and end, chosen by a
/// sample in [0, 1]. Different frames seeing different instants is what makes motion blur. A
/// plain value, used by the render thread.
class RenderingTime {
public:
    /// Start and end 0; the instant is the start.
    RenderingTime() noexcept = default;

    /// The instant is the start.
    RenderingTime(float start, float end) noexcept : start_(start), end_(end), current_(start) {}

    /// The instant start + (end − start) × t, with t clamped to [0, 1] (not a number counts as
    /// 0).
    void setInstant(float t) noexcept;

    float getInstant() const noexcept { return current_; }

    float getStart() const noexcept { return start_; }

    float getEnd() const noexcept { return end_; }

private:
    float start_ = 0.0f;
    float end_ = 0.0f;
    float current_ = 0.0f;
};

}  // namespace lumicorder2::transport
