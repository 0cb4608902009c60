#pragma once

#include <cstdint>
#include <string>

namespace korvane::utility {

/// A moment in whole seconds since 00:00:00 UTC on 1 January 1970 (signed 32-bit, so
/// 13 December 1901 to 19 January 2038), written as text for log entries, status texts and
/// image files. The texts are always in English and UTC, whatever the process locale. A plain
/// value; any thread.
class TimePoint {
public:
    /// The current time; times beyond the 32-bit range are held at its nearer end.
    TimePoint() noexcept;

    /// A given time, such as one read back from a file.
    explicit TimePoint(std::int32_t seconds) noexcept : seconds_(seconds) {}

    std::int32_t getSeconds() const noexcept { return seconds_; }

    /// The time in the form "Thu, 01 Jan 1970 00:00:00 GMT" (day and month names abbreviated
    /// in English, two-digit day, four-digit year, 24-hour clock).
    void getText(std::string& text) const;

    std::string getText() const;

    /// A number of seconds as "1h 1m 1s": hours not wrapped at 24, no leading zeros.
    /// A negative number is written as "-" and the text of its magnitude.
    static void getDurationText(int seconds, std::string& text);

private:
    std::int32_t seconds_;
};

/// The duration text of `TimePoint::getDurationText`, as a free function.
inline void getDurationText(int seconds, std::string& text) {
    TimePoint::getDurationText(seconds, text);
}

}  // namespace korvane::utility
