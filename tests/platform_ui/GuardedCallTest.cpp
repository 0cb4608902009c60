/*
 * Tests the wrapper that runs a handler and turns whatever it throws into text. The result is
 * empty when the handler returns; otherwise it holds the message, which is also written to the
 * log.
 */
#include "platform_ui/GuardedCall.hpp"
#include "support/LogCapture.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace lumicorder2::platform_ui {
namespace {

using lumicorder2::test::LogCapture;

TEST(GuardedCall, ReturnsNothingWhenTheHandlerReturns) {
    bool hasRun = false;
    EXPECT_FALSE(GuardedCall::run([&] { hasRun = true; }).has_value());
    EXPECT_TRUE(hasRun);
}

TEST(GuardedCall, GivesTheTextOfTheException) {
    const korvane::utility::Exception exception("no render object to use", "C", "m");
    EXPECT_EQ(GuardedCall::run([&] { throw exception; }), std::string(exception.what()));
    // A standard exception names no class or method, so unknown ones are filled in.
    EXPECT_EQ(GuardedCall::run([] { throw std::runtime_error("other"); }),
              std::string("other\n\t[ unknown-class.unknown-method ]"));
    // A thrown value that is no exception has no text, so that of a default Exception is used.
    EXPECT_EQ(GuardedCall::run([] { throw 7; }), std::string(korvane::utility::Exception().what()));
}

TEST(GuardedCall, LogsTheTextAfterThreeStars) {
    // Must exist before run(), or the line would be logged unseen.
    const LogCapture log;
    const korvane::utility::Exception exception("broken", "C", "m");
    GuardedCall::run([&] { throw exception; });
    EXPECT_TRUE(log.has(std::string("***  ") + exception.what()));
}

}  // namespace
}  // namespace lumicorder2::platform_ui
