#include "utility/TimePoint.hpp"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <locale>
#include <string>

namespace korvane::utility {
namespace {

TEST(TimePoint, TextIsEnglishUtc) {
    struct Case {
        std::int32_t seconds;
        const char* expected;
    };

    const Case cases[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
        {-1, "Wed, 31 Dec 1969 23:59:59 GMT"},
        {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
        {1000000000, "Sun, 09 Sep 2001 01:46:40 GMT"},
        {std::numeric_limits<std::int32_t>::max(), "Tue, 19 Jan 2038 03:14:07 GMT"},
        {std::numeric_limits<std::int32_t>::min(), "Fri, 13 Dec 1901 20:45:52 GMT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::string text = "left over";
        TimePoint(c.seconds).getText(text);
        EXPECT_EQ(c.expected, text);
        EXPECT_EQ(c.expected, TimePoint(c.seconds).getText());
    }
}

TEST(TimePoint, DefaultIsNow) {
    const std::time_t before = std::time(nullptr);
    const TimePoint now;
    const std::time_t after = std::time(nullptr);
    EXPECT_LE(before, now.getSeconds());
    EXPECT_GE(after, now.getSeconds());
}

TEST(TimePoint, DurationTextInHoursMinutesSeconds) {
    struct Case {
        int seconds;
        const char* expected;
    };

    const Case cases[] = {
        {0, "0h 0m 0s"},      {59, "0h 0m 59s"},
        {60, "0h 1m 0s"},     {3600, "1h 0m 0s"},
        {3661, "1h 1m 1s"},   {86399, "23h 59m 59s"},
        {90000, "25h 0m 0s"}, {std::numeric_limits<int>::max(), "596523h 14m 7s"},
        {-61, "-0h 1m 1s"},   {std::numeric_limits<int>::min(), "-596523h 14m 8s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::string text = "left over";
        TimePoint::getDurationText(c.seconds, text);
        EXPECT_EQ(c.expected, text);
        getDurationText(c.seconds, text);
        EXPECT_EQ(c.expected, text);
    }
}

/// A German locale to run under: an installed one, or one built with localedef into a
/// temporary folder (then found through LOCPATH). Removes the folder when done.
class GermanLocale {
public:
    GermanLocale() {
        for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro"}) {
            if (isAvailable(candidate)) {
                name_ = candidate;
                return;
            }
        }
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::string folder = (base / "lumicorder2-timepoint-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) {
            return;
        }
        folder_ = folder;
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + folder_ + "/de_DE.UTF-8' >/dev/null 2>&1";
        // localedef reports warnings through its exit status, so its files are looked for
        // instead. Loading the locale here would need LOCPATH in this process, whose search
        // path the C library never frees; only the child process loads it.
        (void)std::system(command.c_str());
        if (std::filesystem::exists(folder_ + "/de_DE.UTF-8/LC_TIME")) {
            name_ = "de_DE.UTF-8";
            locPath_ = folder_;
        }
    }

    ~GermanLocale() {
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    const std::string& getName() const { return name_; }

    /// Makes the locale the process's C and C++ locale; false if that fails.
    bool apply() const {
        if (!locPath_.empty()) {
            setenv("LOCPATH", locPath_.c_str(), 1);
        }
        if (std::setlocale(LC_ALL, name_.c_str()) == nullptr) {
            return false;
        }
        std::locale::global(std::locale(name_));
        return true;
    }

private:
    static bool isAvailable(const char* name) {
        const locale_t locale = newlocale(LC_ALL_MASK, name, locale_t{});
        if (locale == locale_t{}) {
            return false;
        }
        freelocale(locale);
        return true;
    }

    std::string name_;
    std::string folder_;
    std::string locPath_;
};

// Runs in the child process: switches to the locale, writes the texts and exits with 0 when
// they are the English ones, reporting what it saw on standard error. It ends with _Exit, as
// the C library keeps LOCPATH's search path to the end, which a leak check would report.
[[noreturn]] void checkTextsUnder(const GermanLocale& german) {
    if (!german.apply()) {
        std::fputs("the German locale did not load", stderr);
        std::_Exit(2);
    }
    // The locale is really in force: the C library now writes German day names.
    const std::time_t zero = 0;
    std::tm parts{};
    gmtime_r(&zero, &parts);
    char day[16] = {};
    std::strftime(day, sizeof day, "%a", &parts);
    std::string text;
    TimePoint(0).getText(text);
    std::string duration;
    TimePoint::getDurationText(90000, duration);
    const bool isGerman = std::string(day) != "Thu";
    const bool isRight = text == "Thu, 01 Jan 1970 00:00:00 GMT" && duration == "25h 0m 0s";
    std::fprintf(stderr, "day %s, text %s, duration %s", day, text.c_str(), duration.c_str());
    std::_Exit(isGerman && isRight ? 0 : 1);
}

// The texts go into files other programs read, so the process locale must not reach them.
// The locale is switched in a child process, leaving this one as it was.
TEST(TimePoint, TextIgnoresTheProcessLocale) {
    const GermanLocale german;
    if (german.getName().empty()) {
        GTEST_SKIP() << "no German locale installed and localedef could not make one";
    }
    EXPECT_EXIT(checkTextsUnder(german), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korvane::utility
