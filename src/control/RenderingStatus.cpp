/*
 * Keeps the time worked, the frames done and the completed fraction of a render, and turns them
 * into texts, estimates and saved items. start opens a session, each setFramesCompleted during it
 * measures the clock against the session start and brings the total up to date, and stop or finish
 * closes it. Neither of those two reads the clock, so time after the last setFramesCompleted is
 * not counted. Estimates are worked out from the total and the fraction on each request rather
 * than kept in a field.
 */
#include "control/RenderingStatus.hpp"

#include "utility/Float01.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerOut.hpp"
#include "utility/TimePoint.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <utility>

namespace lumicorder2::control {

namespace {

// Held in 64 bits so that the comparisons and clamps that use the limits are done before anything
// is narrowed to 32 bits.
constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();

std::int32_t systemNow() {
    return korvane::utility::TimePoint().getSeconds();
}

// Durations are never negative and never wrap.
int durationWithinRange(std::int64_t seconds) {
    // The clamp must come before the cast: -5 gives 0, and 3000000000 gives 2147483647 instead of
    // a wrapped value.
    return static_cast<int>(std::clamp<std::int64_t>(seconds, 0, int32Max));
}

int nonNegative(int value) {
    return value < 0 ? 0 : value;
}

// The integer part of a fraction in [0, 1] as a percentage, in single precision.
int percent(float fraction) {
    // The cast cuts off rather than rounds, so 0.999 shows as 99 and a render is not reported as
    // 100 percent early.
    return static_cast<int>(fraction * 100.0f);
}

std::string durationText(int seconds) {
    std::string text;
    korvane::utility::getDurationText(seconds, text);
    return text;
}

}  // namespace

RenderingStatus::RenderingStatus() : RenderingStatus(Clock()) {}

// An empty clock is replaced by systemNow, which lets now() call clock_ without a check.
RenderingStatus::RenderingStatus(Clock clock) : clock_(clock ? std::move(clock) : systemNow) {}

// Copies the clock as well, unlike assign, which leaves the target's clock in place.
RenderingStatus::RenderingStatus(const RenderingStatus& other) = default;

RenderingStatus& RenderingStatus::operator=(const RenderingStatus& other) {
    assign(other);
    return *this;
}

RenderingStatus::~RenderingStatus() = default;

// The total is left alone, so the durations of successive sessions add up.
void RenderingStatus::start() {
    isWorking_ = true;
    isFinished_ = false;
    sessionStartTime_ = now();
    // Has to be cleared with the new start time: setFramesCompleted subtracts it from the total
    // and compares the elapsed time with it. With 200 left over from an earlier session, the first
    // update would take the clock for one set back.
    workDurationSession_ = 0;
}

void RenderingStatus::stop() {
    isWorking_ = false;
}

// Goes through stop so that a finished render is never also marked as working; start clears the
// finished mark again.
void RenderingStatus::finish() {
    stop();
    isFinished_ = true;
}

// Takes the absolute number of frames, not an increment, and is the one place where a session's
// time enters the total.
void RenderingStatus::setFramesCompleted(int framesCompleted) {
    framesCompleted_ = nonNegative(framesCompleted);
    // Outside a session there is no session start to measure from: a status read from a file
    // has 0 there, and measuring from 1970 would add decades to the total.
    if (!isWorking_) {
        // The frame count above is stored in either case; only the durations need a running
        // session.
        return;
    }
    const std::int64_t now64 = now();
    std::int64_t elapsed = now64 - std::int64_t{sessionStartTime_};
    // Example: started at 1000 with 200 seconds counted, the clock now says 900. The elapsed -100
    // is below 200, so the start moves to 700 and the session stays at 200; at 910 it reads 210.
    if (elapsed < workDurationSession_) {
        // The clock was set back: the session keeps the time it has counted and counts on from
        // now, as if it had started that much earlier.
        sessionStartTime_ = static_cast<std::int32_t>(
            std::max<std::int64_t>(now64 - workDurationSession_, int32Min));
        elapsed = workDurationSession_;
    }
    const int session = durationWithinRange(elapsed);
    // Replaces the session's earlier share of the total instead of adding to it. With a total of
    // 500 that includes 200 of this session, a new session time of 260 gives 560, and a repeated
    // call within the same second changes nothing.
    workDurationTotal_ = durationWithinRange(std::int64_t{workDurationTotal_} -
                                             std::int64_t{workDurationSession_} + session);
    workDurationSession_ = session;
}

void RenderingStatus::setFractionCompleted(float fractionCompleted) {
    // The upper bound matters to percent and getEstimates, which use the stored fraction without
    // checking it themselves; read applies the same clamp.
    fractionCompleted_ = korvane::utility::Float01c::clamp(fractionCompleted);
}

void RenderingStatus::getSummary(std::string& summary) const {
    int total = 0;
    int remaining = 0;
    getEstimates(total, remaining);

    std::ostringstream text;
    // The classic locale keeps the numbers free of digit grouping and with a decimal point,
    // whatever the program's global locale is.
    text.imbue(std::locale::classic());
    text << "\nrendered\n";
    text << '\t' << framesCompleted_ << " frames\n";
    text << "\tin " << durationText(workDurationTotal_) << '\n';
    text << "\naverage frame time: " << getFrameTimeMean() << " seconds\n";
    if (shardRecord_.isShard()) {
        text << "\nshard " << shardRecord_.getText() << '\n';
    } else if (shardRecord_.isMerged()) {
        text << "\nmerged from shards " << shardRecord_.getText() << '\n';
    }
    text << "\npercent done: " << percent(fractionCompleted_) << " %\n";
    text << "estimated total time: " << durationText(total) << '\n';
    // A stopped render still shows its remaining time, since it can be continued; a finished one
    // has none to show.
    if (!isFinished_) {
        text << "estimated remaining time: " << durationText(remaining) << '\n';
    }
    if (isWorking_) {
        text << "\nworking...";
    } else {
        text << (isFinished_ ? "\nfinished" : "\nstopped");
    }
    text << "\n\n";
    summary = text.str();
}

void RenderingStatus::getShortText(std::string& text) const {
    std::ostringstream line;
    line.imbue(std::locale::classic());
    if (isWorking_) {
        int total = 0;
        int remaining = 0;
        getEstimates(total, remaining);
        // The frame being rendered now; counted in 64 bits so that it cannot wrap.
        line << "rendering: frame " << std::int64_t{framesCompleted_} + 1 << ";  taken "
             << durationText(workDurationTotal_);
        // Nothing remaining also means that no estimate exists yet, as at fraction 0, so the whole
        // bracket is left out, percentage included.
        if (remaining > 0) {
            line << " (" << percent(fractionCompleted_) << "% done, " << durationText(remaining)
                 << " left)";
        }
    } else {
        line << "rendered: " << framesCompleted_ << " frames in "
             << durationText(workDurationTotal_) << ";  " << (isFinished_ ? "finished" : "stopped");
    }
    text = line.str();
}

int RenderingStatus::getFramesCompleted() const {
    return framesCompleted_;
}

int RenderingStatus::getWorkDurationTotal() const {
    return workDurationTotal_;
}

// Extrapolates the total from the time taken and the completed fraction. Both results are 0 while
// nothing is known to be completed.
void RenderingStatus::getEstimates(int& total, int& remaining) const {
    total = 0;
    remaining = 0;
    // Written as a negated comparison so that not-a-number is turned away together with 0, before
    // the division below.
    if (!(fractionCompleted_ > 0.0f)) {
        return;
    }
    // The 0.9999999 rounds up a nearly whole estimate; rounding to single precision first makes
    // 402.9999999 (100 seconds at a quarter done) the whole 403. A tiny fraction gives a huge
    // estimate, held at the 32-bit range instead of overflowing the conversions.
    const double estimate =
        (static_cast<double>(workDurationTotal_) + 0.5) / static_cast<double>(fractionCompleted_) +
        0.9999999;
    if (estimate >= static_cast<double>(int32Max)) {
        total = static_cast<int>(int32Max);
    } else {
        const float rounded = static_cast<float>(estimate);
        // Rounding to single precision can reach 2^31 even though the estimate passed the test
        // above: 2147483600 becomes 2147483648, which an int cannot hold.
        total = rounded >= 2147483648.0f ? static_cast<int>(int32Max) : static_cast<int>(rounded);
    }
    // Single precision can round a very long total below the time already taken.
    remaining = durationWithinRange(std::int64_t{total} - std::int64_t{workDurationTotal_});
}

float RenderingStatus::getFrameTimeMean() const {
    // Before the first frame there is no mean; 0 stands in for it and avoids a division by zero.
    if (framesCompleted_ <= 0) {
        return 0.0f;
    }
    return static_cast<float>(workDurationTotal_) / static_cast<float>(framesCompleted_);
}

// Copies the session's start and counted time too, so a copy taken during a session can go on
// counting. The clock is not copied, so both objects' clocks need the same time base for that.
void RenderingStatus::assign(const RenderingStatus& other) {
    if (&other == this) {
        return;
    }
    isWorking_ = other.isWorking_;
    isFinished_ = other.isFinished_;
    workDurationTotal_ = other.workDurationTotal_;
    framesCompleted_ = other.framesCompleted_;
    fractionCompleted_ = other.fractionCompleted_;
    sessionStartTime_ = other.sessionStartTime_;
    workDurationSession_ = other.workDurationSession_;
    shardRecord_ = other.shardRecord_;
}

std::string RenderingStatus::ShardRecord::getText() const {
    if (count <= 0) {
        return std::string();
    }
    // An index of 0 or more names a single shard, as in "3 of 8"; a negative one selects the
    // merged list, as in "0-2, 5 of 8".
    return (index >= 0 ? std::to_string(index) : mergedShards) + " of " + std::to_string(count);
}

// Shortens runs of consecutive numbers: 0, 1, 2, 5 becomes "0-2, 5". The order is taken as given,
// so the list should be ascending and without duplicates; 2, 2 gives "2, 2" and 3, 2 gives "3, 2".
std::string RenderingStatus::describeShards(const std::vector<int>& shards) {
    std::string text;
    for (std::size_t i = 0; i < shards.size();) {
        std::size_t last = i;
        while (last + 1 < shards.size() && shards[last + 1] == shards[last] + 1) {
            ++last;
        }
        text += (text.empty() ? "" : ", ") + std::to_string(shards[i]);
        if (last > i) {
            text += "-" + std::to_string(shards[last]);
        }
        // Continues behind the run just written, so each pass of the loop handles one whole run.
        i = last + 1;
    }
    return text;
}

// The mean and the two estimates are saved for people reading the file; read discards them. Item
// order must match read.
void RenderingStatus::write(korvane::utility::SerializerOut& out) const {
    using korvane::utility::writeItem;
    int total = 0;
    int remaining = 0;
    getEstimates(total, remaining);
    writeItem(out, "isWorking", isWorking_);
    writeItem(out, "isFinished", isFinished_);
    writeItem(out, "workDurationTotal", workDurationTotal_, "total rendering duration in seconds");
    writeItem(out, "framesCompleted", framesCompleted_, "number of frames completed");
    writeItem(out, "fractionCompleted", fractionCompleted_, "fraction completed");
    writeItem(out, "frameTimeMean", getFrameTimeMean(), "average time taken per frame");
    writeItem(out, "estimatedTotalDuration", total, "estimated total rendering duration");
    writeItem(out, "estimatedRemainingDuration", remaining,
              "estimated rendering duration remaining");
    writeItem(out, "sessionStartTime", sessionStartTime_, "latest session start time");
    writeItem(out, "workDurationSession", workDurationSession_,
              "latest session rendering duration in seconds");
    // A render without shards leaves out the whole group, which is why read looks for "shardCount"
    // before reading any of it.
    if (shardRecord_.count > 0) {
        writeItem(out, "shardCount", shardRecord_.count, "shards the render is divided into");
        writeItem(out, "shardIndex", shardRecord_.index,
                  "this shard's number; -1 for a set merged from shards");
        writeItem(out, "mergedShards", shardRecord_.mergedShards, "the shards a merged set holds");
        writeItem(out, "sceneSha256", shardRecord_.sceneSha256,
                  "SHA-256 of the scene file the shards rendered");
        writeItem(out, "optionsSha256", shardRecord_.optionsSha256,
                  "SHA-256 of the options file the shards rendered");
    }
}

void RenderingStatus::read(korvane::utility::SerializerIn& in) {
    using korvane::utility::readItem;
    // Read aside, so that a malformed file leaves the status as it was.
    bool wasWorking = false;
    bool isFinished = isFinished_;
    int workDurationTotal = workDurationTotal_;
    int framesCompleted = framesCompleted_;
    float fractionCompleted = fractionCompleted_;
    float droppedFloat = 0.0f;
    int droppedInt = 0;
    readItem(in, "isWorking", wasWorking);
    readItem(in, "isFinished", isFinished);
    readItem(in, "workDurationTotal", workDurationTotal);
    readItem(in, "framesCompleted", framesCompleted);
    readItem(in, "fractionCompleted", fractionCompleted);
    // Derived values and the old session's times are read into throwaway variables, which keeps
    // the reading in step with the order of write.
    readItem(in, "frameTimeMean", droppedFloat);
    readItem(in, "estimatedTotalDuration", droppedInt);
    readItem(in, "estimatedRemainingDuration", droppedInt);
    readItem(in, "sessionStartTime", droppedInt);
    readItem(in, "workDurationSession", droppedInt);
    ShardRecord shardRecord;
    if (in.isNextItem("shardCount")) {
        readItem(in, "shardCount", shardRecord.count);
        readItem(in, "shardIndex", shardRecord.index);
        readItem(in, "mergedShards", shardRecord.mergedShards);
        readItem(in, "sceneSha256", shardRecord.sceneSha256);
        readItem(in, "optionsSha256", shardRecord.optionsSha256);
        // A negative count discards the whole record, so its index and hashes do not survive
        // without a usable count.
        if (shardRecord.count < 0) {
            shardRecord = ShardRecord();
        }
    }

    // A file saved during a session says it was working; no session of this run is, until
    // start.
    isWorking_ = false;
    isFinished_ = isFinished;
    workDurationTotal_ = nonNegative(workDurationTotal);
    framesCompleted_ = nonNegative(framesCompleted);
    fractionCompleted_ = korvane::utility::Float01c::clamp(fractionCompleted);
    // The old session's start and duration are dropped, while its time stays in the total, so the
    // next start adds to it.
    sessionStartTime_ = 0;
    workDurationSession_ = 0;
    // Replaced even when the file has no shard items, so a record from before the read does not
    // linger.
    shardRecord_ = std::move(shardRecord);
}

std::int32_t RenderingStatus::now() const {
    return clock_();
}

}  // namespace lumicorder2::control
