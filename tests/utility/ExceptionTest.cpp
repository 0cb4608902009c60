/*
 * Checks the text that Exception builds from a message, a class name and a method name, and how
 * caughtExceptionText turns whatever was thrown into such a text. The text is the message, a line
 * feed, a tab and then "[ class.method ]". Parts that are not given are replaced by fixed
 * defaults, so the form stays the same for foreign exceptions.
 */
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace korvane::utility {
namespace {

TEST(Exception, NullPartsBecomeTheUnknownDefaults) {
    // The cast gives the first argument the type const char*, so that the choice of constructor
    // does not rest on a bare nullptr.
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
    // Of the 300 characters the first 255 remain; a longer message is shortened without an error.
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

// Exceptions of other types have no location, so they get the unknown defaults there. For
// std::bad_alloc a fixed message stands in for its what() text, and a thrown int has no text at
// all.
TEST(Exception, CaughtTextKeepsTheReasonOfEveryException) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        const char* text;
    };

    const Case cases[] = {
        {"Exception", [] { throw Exception("bad row", "k::Kernel", "run"); },
         "bad row\n\t[ k::Kernel.run ]"},
        {"no memory", [] { throw std::bad_alloc(); },
         "couldnt get memory\n\t[ unknown-class.unknown-method ]"},
        {"standard exception", [] { throw std::runtime_error("stream gone"); },
         "stream gone\n\t[ unknown-class.unknown-method ]"},
        {"not an exception", [] { throw 7; },
         "unknown exception\n\t[ unknown-class.unknown-method ]"},
    };
    for (const Case& c : cases) {
        std::string text;
        try {
            c.thrower();
        } catch (...) {
            // Takes no argument and works on the exception being handled, so it has to be called
            // inside the catch block.
            text = caughtExceptionText();
        }
        EXPECT_EQ(c.text, text) << c.name;
    }
}

}  // namespace
}  // namespace korvane::utility
