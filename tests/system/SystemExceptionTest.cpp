/*
 * Checks how an exception that carries a system error code and a program text number builds its
 * text. The message comes first, then, when the code isn't 0, an indented line with the system's
 * wording and the code, and last the class and method in brackets. The texts are compared whole,
 * so tabs and spaces are part of what is fixed here. Program texts come through one lookup
 * function shared by the whole process, so the tests that need it register it for their own scope.
 */
#include "system/SystemException.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

namespace korvane::system {
namespace {

/// Registers a lookup of the program's texts for the scope of a test.
class RegisteredLookup {
public:
    explicit RegisteredLookup(SystemException::ResourceTextLookup lookup) {
        SystemException::setResourceTextLookup(lookup);
    }

    // Sets null, not the lookup that was there before, so two of these must not overlap: the end
    // of the inner one would leave the outer one without its lookup.
    ~RegisteredLookup() { SystemException::setResourceTextLookup(nullptr); }

    RegisteredLookup(const RegisteredLookup&) = delete;
    RegisteredLookup& operator=(const RegisteredLookup&) = delete;
};

// Offers the three outcomes of a lookup: a text for 401, an empty text for 402 and null for any
// other number.
const char* programTexts(int resourceId) {
    switch (resourceId) {
    case 401:
        return "couldnt read the options file";
    case 402:
        return "";
    default:
        return nullptr;
    }
}

TEST(SystemException, WithoutCodeReadsLikeAPlainException) {
    const SystemException system("couldnt spawn thread", 0, "korvane::system::SystemThread",
                                 "start");
    const utility::Exception plain("couldnt spawn thread", "korvane::system::SystemThread",
                                   "start");
    EXPECT_STREQ(plain.what(), system.what());
}

TEST(SystemException, CodeAddsTheSystemTextAndTheNumber) {
    struct Case {
        std::uint32_t code;
        std::string systemText;
    };

    // The expected wording is asked from the system category at run time, so the test doesn't
    // depend on the platform's own phrasing.
    const Case cases[] = {
        {ENOENT, std::system_category().message(ENOENT)},
        {EAGAIN, std::system_category().message(EAGAIN)},
    };
    for (const Case& c : cases) {
        const SystemException exception("couldnt spawn thread", c.code, "C", "m");
        EXPECT_EQ("couldnt spawn thread\n\t" + c.systemText +
                      "  (system code: " + std::to_string(c.code) + ")\n\t[ C.m ]",
                  exception.what());
    }
    // A code for which the system has no text; the number is written unsigned.
    EXPECT_STREQ(
        "couldnt spawn thread\n\tunknown system error  (system code: 2147418403)\n\t[ C.m ]",
        SystemException("couldnt spawn thread", 0x7FFF0123u, "C", "m").what());
}

TEST(SystemException, SystemTextHasNoLineEnd) {
    std::string text;
    SystemException("m", ENOENT, "C", "m").appendSystemMessage(text);
    // Stops the test here on an empty text, because calling back() on an empty string is
    // undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_NE('\n', text.back());
    EXPECT_NE('\r', text.back());
}

TEST(SystemException, ProgramTextStandsForTheMessageWhenFound) {
    struct Case {
        const char* name;
        SystemException::ResourceTextLookup lookup;
        int resourceId;
        const char* message;
    };

    // An empty text counts as not found: 402 ends in the same "unknown exception" as the missing
    // number 499 and as no lookup at all.
    const Case cases[] = {
        {"no lookup registered", nullptr, 401, "unknown exception"},
        {"text found", programTexts, 401, "couldnt read the options file"},
        {"no such text", programTexts, 499, "unknown exception"},
        {"empty text", programTexts, 402, "unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegisteredLookup registered(c.lookup);
        const SystemException exception(c.resourceId, 0, "C", "m");
        EXPECT_EQ(std::string(c.message) + "\n\t[ C.m ]", exception.what());
        EXPECT_EQ(c.resourceId, exception.getResourceId());
    }
}

TEST(SystemException, MessageConstructionHasNoProgramText) {
    const RegisteredLookup registered(programTexts);
    const SystemException exception("couldnt open", 0, "C", "m");
    EXPECT_EQ(0, exception.getResourceId());
    EXPECT_STREQ("couldnt open\n\t[ C.m ]", exception.what());
}

TEST(SystemException, AssignCopiesCodeAndProgramTextNumber) {
    const SystemException source(401, ENOENT, "C", "m");
    // Differs from the source in every argument, so a part that assign left out would still show
    // the old value.
    SystemException target("other", EAGAIN, "D", "n");
    target.assign(source);
    EXPECT_EQ(401, target.getResourceId());
    EXPECT_EQ(static_cast<std::uint32_t>(ENOENT), target.getSystemCode());
    EXPECT_STREQ(source.what(), target.what());

    // Assigning to itself must keep the text; clearing the target before copying from the source
    // would lose it.
    target.assign(target);
    EXPECT_STREQ(source.what(), target.what());

    const SystemException copy(source);
    EXPECT_STREQ(source.what(), copy.what());

    // From a plain exception nothing system-specific is left over.
    const utility::Exception plain("plain", "E", "o");
    target.assign(plain);
    EXPECT_EQ(0, target.getResourceId());
    EXPECT_EQ(0u, target.getSystemCode());
    EXPECT_STREQ(plain.what(), target.what());
}

}  // namespace
}  // namespace korvane::system
