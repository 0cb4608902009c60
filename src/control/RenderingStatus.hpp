#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

    /// Where the images of a shard, or of a set merged from shards, come from: the number of
    /// shards of the render, the shard's own number (-1 for a merged set), the shard numbers
    /// a merged set holds (as `describeShards` writes them) and the SHA-256 digests of the
    /// scene and options files the shards rendered. A count of 0 is an ordinary render.
    struct ShardRecord {
        int count = 0;
        int index = -1;
        std::string mergedShards;
        std::string sceneSha256;
        std::string optionsSha256;

        bool isShard() const noexcept { return count > 0 && index >= 0; }

        bool isMerged() const noexcept { return count > 0 && index < 0; }

        /// "2 of 4" for a shard, "0-1, 3 of 4" for a merged set; empty for a render of neither.
        std::string getText() const;

        bool operator==(const ShardRecord& other) const = default;
    };

    /// Shard numbers in increasing order as text, runs of consecutive numbers as "first-last":
    /// {0, 1, 2, 5} gives "0-2, 5".
    static std::string describeShards(const std::vector<int>& shards);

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
    /// Copies all seven figures and the shard record (not the clock); assigning to itself
    /// does nothing.
    virtual void assign(const RenderingStatus& other);

    const ShardRecord& getShardRecord() const noexcept { return shardRecord_; }

    /// The seconds of rendering over all sessions, for a status put together from others
    /// (a set merged from shards); below 0 counts as 0.
    void setWorkDurationTotal(int seconds) noexcept {
        workDurationTotal_ = seconds < 0 ? 0 : seconds;
    }

    void setShardRecord(const ShardRecord& record) { shardRecord_ = record; }

    bool isWorking() const noexcept { return isWorking_; }

    bool isFinished() const noexcept { return isFinished_; }

    float getFractionCompleted() const noexcept { return fractionCompleted_; }

    std::int32_t getSessionStartTime() const noexcept { return sessionStartTime_; }

    int getWorkDurationSession() const noexcept { return workDurationSession_; }

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// Items "isWorking", "isFinished", "workDurationTotal", "framesCompleted",
    /// "fractionCompleted", "frameTimeMean", "estimatedTotalDuration",
    /// "estimatedRemainingDuration", "sessionStartTime", "workDurationSession"; then, for a
    /// shard or a merged set only, "shardCount", "shardIndex", "mergedShards", "sceneSha256"
    /// and "optionsSha256".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the ten items of write and keeps whether finished, the total duration, the frame
    /// count and the fraction done (negative figures become 0, the fraction is clamped to
    /// [0, 1]); the derived figures are dropped. A status read from a file belongs to no running
    /// session, so it is not working and its session figures are 0. A file without the shard
    /// items is an ordinary render's.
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
    ShardRecord shardRecord_;
};

}  // namespace lumicorder2::control
