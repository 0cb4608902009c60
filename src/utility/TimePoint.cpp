/*
 * Reads the clock into a 32-bit second count and formats such counts as a GMT date or as a
 * duration. Both texts are built by clearing the caller's string and appending fixed English names
 * and the digits of appendDigits, so earlier content is lost and no locale takes part.
 */
#include "utility/TimePoint.hpp"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>

namespace korvane::utility {

namespace {

constexpr const char* dayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

constexpr const char* monthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Digits are written by hand rather than through printf or streams so that no locale (digit
// grouping, other digits) can reach these texts.
void appendDigits(std::string& text, std::uint64_t value, int minimumDigits) {
    // Digits come out lowest first and are appended in reverse; 24 places hold the 20 digits of
    // the largest 64-bit value. The do loop gives 0 one digit, so 0 with a minimum of 2 becomes
    // "00".
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < minimumDigits; ++i) {
        text += '0';
    }
    while (count > 0) {
        text += digits[--count];
    }
}

}  // namespace

TimePoint::TimePoint() noexcept {
    const std::time_t now = std::time(nullptr);
    constexpr std::time_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::time_t highest = std::numeric_limits<std::int32_t>::max();
    // The comparison is made in time_t, before the cast narrows the value.
    seconds_ = static_cast<std::int32_t>(now < lowest ? lowest : (now > highest ? highest : now));
}

void TimePoint::getText(std::string& text) const {
    using namespace std::chrono;
    const sys_seconds moment{seconds{seconds_}};
    // floor rounds towards the past, which keeps secondOfDay in 0..86399 before 1970 too: -1 gives
    // 31 December 1969 and 86399, thus 23:59:59.
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const std::int64_t secondOfDay = (moment - day).count();

    text.clear();
    text.reserve(32);
    // c_encoding counts from Sunday as 0, as dayNames does; months count from 1, hence the
    // subtraction below.
    text += dayNames[weekday{day}.c_encoding()];
    text += ", ";
    appendDigits(text, static_cast<unsigned>(date.day()), 2);
    text += ' ';
    text += monthNames[static_cast<unsigned>(date.month()) - 1];
    text += ' ';
    // The 32-bit range keeps the year within 1901..2038.
    appendDigits(text, static_cast<std::uint64_t>(static_cast<int>(date.year())), 4);
    text += ' ';
    appendDigits(text, static_cast<std::uint64_t>(secondOfDay / 3600), 2);
    text += ':';
    appendDigits(text, static_cast<std::uint64_t>(secondOfDay / 60 % 60), 2);
    text += ':';
    appendDigits(text, static_cast<std::uint64_t>(secondOfDay % 60), 2);
    text += " GMT";
}

std::string TimePoint::getText() const {
    std::string text;
    getText(text);
    return text;
}

void TimePoint::getDurationText(int seconds, std::string& text) {
    text.clear();
    // Work on the magnitude in 64 bits so that the most negative int has one too.
    std::int64_t magnitude = seconds;
    if (magnitude < 0) {
        text += '-';
        magnitude = -magnitude;
    }
    const auto total = static_cast<std::uint64_t>(magnitude);
    // Only hours grow without limit: 90000 gives "25h 0m 0s" and -90 gives "-0h 1m 30s".
    appendDigits(text, total / 3600, 1);
    text += "h ";
    appendDigits(text, total / 60 % 60, 1);
    text += "m ";
    appendDigits(text, total % 60, 1);
    text += 's';
}

}  // namespace korvane::utility
