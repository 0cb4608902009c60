/*
 * Checks the table of numbered texts through lookup, has and get. A number without a text gives
 * null from lookup and an empty string from get.
 */
#include "platform_ui/StringTable.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumicorder2::platform_ui {
namespace {

struct Case {
    int id;
    const char* text;
};

// The expected texts are written out in full, so a change of wording in the table has to be made
// here as well.
constexpr Case cases[] = {
    {400, "start"},
    {406, "about"},
    {407, "set background"},
    {410, "choose a Lumicorder2 scene or options file"},
    {411, "save an image file"},
    {413, "waiting until current frame finishes..."},
    {414, "waiting until stop point reached..."},
    {415, "inappropriate file type"},
    {416, "the filename must end with one of the allowed file extensions"},
    {418, "lucida console"},
    {429, "couldnt enable buttons"},
    {430, "initializing render..."},
    {434, "the render thread has stopped in an odd manner"},
    {435, "rendering stopped oddly"},
    {436, "initializing render failed"},
};

TEST(StringTable, GivesTheTextOfEachNumber) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(StringTable::lookup(c.id), nullptr);
        EXPECT_STREQ(StringTable::lookup(c.id), c.text);
        EXPECT_EQ(StringTable::get(c.id), c.text);
    }
}

TEST(StringTable, HasNoTextOutsideItsNumbers) {
    // 399 and 437 lie just outside the numbers listed above, while 412 and 417 are gaps among
    // them.
    for (int id : {0, 399, 412, 417, 437, -1}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(StringTable::lookup(id), nullptr);
        EXPECT_FALSE(StringTable::has(id));
        EXPECT_EQ(StringTable::get(id), "");
    }
}

TEST(StringTable, AboutTextIsTheSpacedNameTwoTabsAnEmptyLineAndOneMoreLine) {
    const std::string text = StringTable::get(StringTable::aboutText);
    const std::string head = "L u m i c o r d e r 2\t\t\n\n";
    // Makes sure of at least one character besides the closing line break, and keeps the searches
    // below within the text.
    ASSERT_GT(text.size(), head.size() + 1);
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.back(), '\n');
    // The first line break after the head is also the last character, so exactly one line follows.
    EXPECT_EQ(text.find('\n', head.size()), text.size() - 1);
}

}  // namespace
}  // namespace lumicorder2::platform_ui
