/*
 * Tests how a path is split into folder, name and extension, and how the file filters behind that
 * split are built. Extension names become a pattern, the pattern becomes a list of extensions with
 * leading dots, and that list is what ChosenFile::fromPath() and findExtension() match against.
 * The format index is then looked up in the plain names, without dots.
 */
#include "platform_ui/ChosenFile.hpp"
#include "platform_ui/FileExtensions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumicorder2::platform_ui {
namespace {

const std::vector<std::string> renderExtensions = FileExtensions::getPatternExtensions(
    FileExtensions::makePattern({"scene.lx.xml", "options.lx.xml"}));
// Must stay above imageExtensions, which is initialised from it; objects in one source file are
// initialised in the order they are written.
const std::vector<std::string> formatNames{"srgb.png", "png", "rpng"};
const std::vector<std::string> imageExtensions =
    FileExtensions::getPatternExtensions(FileExtensions::makePattern(formatNames));

TEST(ChosenFile, StemNameAndTitleComeFromTheMatchedExtensionInAnyLetterCase) {
    struct Case {
        const char* path;
        const char* name;
        const char* stem;
        const char* title;
    };

    constexpr Case cases[] = {
        {"/r/Room.SCENE.LX.XML", "Room", "/r/Room", "Lumicorder2  |  Room  (/r/Room)"},
        {"/r/a.b.options.lx.xml", "a.b", "/r/a.b", "Lumicorder2  |  a.b  (/r/a.b)"},
        {"room.scene.lx.xml", "room", "room", "Lumicorder2  |  room  (room)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ChosenFile chosen = ChosenFile::fromPath(c.path, renderExtensions);
        EXPECT_EQ(chosen.getName(), c.name);
        EXPECT_EQ(chosen.getStem(), c.stem);
        EXPECT_EQ(chosen.getTitle(), c.title);
    }
}

TEST(ChosenFile, PositionsAreThoseOfTheNameAndOfTheExtensionsDot) {
    const ChosenFile chosen = ChosenFile::fromPath("/r/Room.SCENE.LX.XML", renderExtensions);
    // In "/r/Room.SCENE.LX.XML" the name starts after "/r/" at 3, and its four letters put the dot
    // at 7.
    EXPECT_EQ(chosen.getFileNameOffset(), 3);
    EXPECT_EQ(chosen.getExtensionPosition(), 7);
}

TEST(ChosenFile, FormatIndexFollowsTheExtensionInAnyLetterCase) {
    struct Case {
        const char* path;
        int formatIndex;
    };

    // "/p/shot.srgb.png" also ends in ".png", yet it must give 0 and not 1, because the longer
    // extension starts earlier. A path with no listed extension gives -1.
    constexpr Case cases[] = {{"/p/shot.srgb.png", 0}, {"/p/shot.png", 1},   {"/p/shot.rpng", 2},
                              {"/p/SHOT.PNG", 1},      {"/p/a.SRGB.Png", 0}, {"/p/shot.jpg", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ChosenFile chosen = ChosenFile::fromPath(c.path, imageExtensions);
        EXPECT_EQ(chosen.getFormatIndex(formatNames), c.formatIndex);
    }
}

TEST(ChosenFile, PositionsOutsideThePathAreBroughtIntoIt) {
    // The path has 8 characters, so 99 is cut to 8. The extension position of -5 is raised to 8
    // and not to 0, as it may not lie before the name; the name is therefore empty and the stem is
    // the whole path.
    const ChosenFile chosen("/a/b.png", 99, -5);
    EXPECT_EQ(chosen.getFileNameOffset(), 8);
    EXPECT_EQ(chosen.getExtensionPosition(), 8);
    EXPECT_EQ(chosen.getName(), "");
    EXPECT_EQ(chosen.getStem(), "/a/b.png");
}

TEST(FileExtensions, FiltersOfTheTwoDialogs) {
    EXPECT_EQ(FileExtensions::makeDescription({"scene.lx.xml", "options.lx.xml"}),
              "(scene.lx.xml, options.lx.xml)");
    EXPECT_EQ(FileExtensions::makePattern({"scene.lx.xml", "options.lx.xml"}),
              "*.scene.lx.xml;*.options.lx.xml");
    EXPECT_EQ(FileExtensions::makeDescription(formatNames), "(srgb.png, png, rpng)");
    EXPECT_EQ(FileExtensions::makePattern(formatNames), "*.srgb.png;*.png;*.rpng");
    EXPECT_EQ(imageExtensions, (std::vector<std::string>{".srgb.png", ".png", ".rpng"}));
    // Each letter becomes a bracket pair of both cases, and the semicolon between patterns becomes
    // a space.
    EXPECT_EQ(FileExtensions::makeCaseBlindPattern("*.png;*.rpng"),
              "*.[pP][nN][gG] *.[rR][pP][nN][gG]");
}

TEST(FileExtensions, MatchIsTheEarliestStartingExtensionShorterThanTheName) {
    struct Case {
        const char* name;
        bool isMatched;
        int offset;
    };

    // Offsets count back from the end of the name: ".srgb.png" has 9 characters, hence -9. An
    // extension as long as the whole name does not count, so ".png" has no match, while
    // ".srgb.png" falls back to its last 4 characters.
    constexpr Case cases[] = {
        {"shot.srgb.png", true, -9}, {"shot.png", true, -4}, {"SHOT.PNG", true, -4},
        {"x.rpng", true, -5},        {".png", false, 0},     {".srgb.png", true, -4},
        {"shot.jpg", false, 0},      {"png", false, 0},      {"", false, 0},
        {"shot.png.txt", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<int> offset = FileExtensions::findExtension(c.name, imageExtensions);
        // Ends the test on a mismatch, so the optional is read below only when it holds a value.
        ASSERT_EQ(offset.has_value(), c.isMatched);
        if (c.isMatched) {
            EXPECT_EQ(*offset, c.offset);
        }
    }
}

}  // namespace
}  // namespace lumicorder2::platform_ui
