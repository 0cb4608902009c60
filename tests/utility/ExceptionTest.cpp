#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvane::utility {
namespace {

TEST(Exception, NullPartsBecomeTheUnknownDefaults) {
    const Exception nulls(static_cast<const char*>(nullptr), nullptr, nullptr);
    const Exception fallback;
    const std::string expected = "unknown exception\n\t[ unknown-class.unknown-method ]";
    EXPECT_EQ(expected, nulls.what());
    EXPECT_EQ(expected, fallback.what());
}

TEST(Exception, TextIsMessageThenLocation) {
    const Exception exception("rgb image size doesnt match render image size",
                              "lumicorder2::control::RenderDesktop", "setRgbImage");
    EXPECT_STREQ(
        "rgb image size doesnt match render image size\n\t"
        "[ lumicorder2::control::RenderDesktop.setRgbImage ]",
        exception.what());
}

TEST(Exception, LongMessageIsCutTo255Characters) {
    const std::string message(300, 'x');
    const Exception exception(message, "c", "m");
    EXPECT_EQ(std::string(255, 'x'), exception.getMessage());
}

TEST(Exception, CopyAndAssignKeepMessageAndLocation) {
    const Exception original("first", "one", "two");
    Exception copy(original);
    EXPECT_STREQ(original.what(), copy.what());
    Exception assigned;
    assigned = original;
    const Exception& itself = assigned;  // through a reference, as self-assignment happens
    assigned = itself;
    EXPECT_STREQ("first\n\t[ one.two ]", assigned.what());
}

}  // namespace
}  // namespace korvane::utility
