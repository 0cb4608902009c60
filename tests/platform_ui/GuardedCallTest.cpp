#include "platform_ui/GuardedCall.hpp"
#include "utility/Exception.hpp"
#include "utility/LogThreadSafe.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lumicorder2::platform_ui {
namespace {

namespace fs = std::filesystem;

TEST(GuardedCall, ReturnsNothingWhenTheHandlerReturns) {
    bool hasRun = false;
    EXPECT_FALSE(GuardedCall::run([&] { hasRun = true; }).has_value());
    EXPECT_TRUE(hasRun);
}

TEST(GuardedCall, GivesTheTextOfTheException) {
    const korvane::utility::Exception exception("no render object to use", "C", "m");
    EXPECT_EQ(GuardedCall::run([&] { throw exception; }), std::string(exception.what()));
    EXPECT_EQ(GuardedCall::run([] { throw std::runtime_error("other"); }),
              std::string(korvane::utility::Exception().what()));
}

// The log is process-wide and configured once, so the logging is checked in a fresh copy of
// the test program, in a temporary folder that it removes.
[[noreturn]] void logOneFailure() {
    std::string folder = (fs::temp_directory_path() / "lumicorder2-guard-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::exit(2);
    }
    fs::current_path(folder);
    korvane::utility::LogThreadSafe::setLog("guard.log", true);
    GuardedCall::run([] { throw korvane::utility::Exception("broken", "C", "m"); });
    std::ifstream file("guard.log");
    std::ostringstream text;
    text << file.rdbuf();
    fs::current_path(fs::temp_directory_path());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    const std::string expected =
        std::string("~  ***  ") + korvane::utility::Exception("broken", "C", "m").what();
    std::exit(text.str().find(expected) != std::string::npos ? 0 : 1);
}

TEST(GuardedCall, LogsTheTextAfterThreeStars) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(logOneFailure(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lumicorder2::platform_ui
