#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::control {

/// The figures people want to see about a render: whether it is working or finished, how long
/// it has worked over all sessions and in the current one, how many frames it has completed
/// and how far its sampling has got. Derives the estimated total and remaining time from them,
/// makes the window's long and one-line status texts, and is saved as XML
/// (`<stem>.status.lx.xml`) for users and other programs. Work durations advance in whole
/// seconds, only while a session works (between `start` and `stop`), each time
/// `setFramesCompleted` is called; they never run backwards when the clock does, and every
/// figure stays within the 32-bit range. The clock is given at construction (the system clock
/// by default) so that the durations can be checked without waiting. One thread at a time; the
/// render session's lock guards it.
class RenderingStatus {
public:
    static constexpr const char* className = "lumicorder2::control::RenderingStatus";
    static constexpr const char* classDescription =
        "various user/programmer oriented stats, measures and indications of the rendering";

    /// Seconds since 00:00:00 UTC on 1 January 1970.
    using Clock = std::function<std::int32_t()>;

    /// All figures false or 0; the system clock.
    RenderingStatus();
    /// All figures false or 0; the given clock (the system clock if it is empty).
    explicit RenderingStatus(Clock clock);
    /// Copies the figures and the clock.
    RenderingStatus(const RenderingStatus& other);
    /// Copies the figures (as assign); the clock stays.
    RenderingStatus& operator=(const RenderingStatus& other);
    virtual ~RenderingStatus();

    /// A session begins: working, not finished, the session starts now with no duration yet.
    virtual void start();
    /// The session ends; the durations stay as the last `setFramesCompleted` left them.
    virtual void stop();
    /// `stop`, and the image is complete.
    virtual void finish();
    /// Called after every frame: the frame count (a negative count becomes 0), then, while
    /// working, the session's duration up to now and the total with it.
    virtual void setFramesCompleted(int framesCompleted);
    /// The fraction of the image's sampling done, clamped to [0, 1] (not a number gives 0).
    virtual void setFractionCompleted(float fractionCompleted);
    /// The long status text of the information dialog.
    virtual void getSummary(std::string& summary) const;
    /// The one-line status text of the window's status bar.
    virtual void getShortText(std::string& text) const;
    virtual int getFramesCompleted() const;
    /// Seconds of rendering over all sessions.
    virtual int getWorkDurationTotal() const;
    /// The estimated total and remaining rendering time in seconds, from the time taken and the
    /// fraction done; both 0 while nothing is done.
    virtual void getEstimates(int& total, int& remaining) const;
    /// Seconds per frame over all sessions; 0 without frames.
    virtual float getFrameTimeMean() const;
    /// Copies all seven figures (not the clock); assigning to itself does nothing.
    virtual void assign(const RenderingStatus& other);

    bool isWorking() const noexcept { return isWorking_; }

    bool isFinished() const noexcept { return isFinished_; }

    float getFractionCompleted() const noexcept { return fractionCompleted_; }

    std::int32_t getSessionStartTime() const noexcept { return sessionStartTime_; }

    int getWorkDurationSession() const noexcept { return workDurationSession_; }

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// Items "isWorking", "isFinished", "workDurationTotal", "framesCompleted",
    /// "fractionCompleted", "frameTimeMean", "estimatedTotalDuration",
    /// "estimatedRemainingDuration", "sessionStartTime", "workDurationSession".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the ten items of write and keeps whether finished, the total duration, the frame
    /// count and the fraction done (negative figures become 0, the fraction is clamped to
    /// [0, 1]); the derived figures are dropped. A status read from a file belongs to no running
    /// session, so it is not working and its session figures are 0.
    void read(korvane::utility::SerializerIn& in);

private:
    std::int32_t now() const;

    Clock clock_;
    bool isWorking_ = false;
    bool isFinished_ = false;
    int workDurationTotal_ = 0;
    int framesCompleted_ = 0;
    float fractionCompleted_ = 0.0f;
    std::int32_t sessionStartTime_ = 0;
    int workDurationSession_ = 0;
};

}  // namespace lumicorder2::control
