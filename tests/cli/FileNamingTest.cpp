/*
 * Checks with two tables how a path is split into a render's stem and how a picture's format is
 * chosen from its extension. Both searches ignore letter case and folder names, and both let the
 * earliest-starting extension win.
 */
#include "cli/FileNaming.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumicorder2::cli {
namespace {

struct StemCase {
    const char* path;
    const char* stem;
};

constexpr StemCase stemCases[] = {
    {"room.scene.lx.xml", "room"},
    {"room.options.lx.xml", "room"},
    {"r/Room.Scene.LX.xml", "r/Room"},
    {"/r/ROOM.OPTIONS.LX.XML", "/r/ROOM"},
    {"r/room", "r/room"},
    {"room.image.lx", "room.image.lx"},
    // The extension alone is no file name: it names a render with that stem.
    {"r/.scene.lx.xml", "r/.scene.lx.xml"},
    // Only the file name is searched, not its folders.
    {"a.scene.lx.xml/room", "a.scene.lx.xml/room"},
    // The earliest-starting extension wins.
    {"x.options.lx.xml.scene.lx.xml", "x.options.lx.xml"},
};

TEST(FileNaming, StemIsThePathWithoutSceneOrOptionsExtension) {
    for (const StemCase& c : stemCases) {
        EXPECT_EQ(FileNaming::findStem(c.path), c.stem) << c.path;
    }
}

struct FormatCase {
    const char* path;
    std::optional<int> format;
};

// A format is the position in this list; the names carry no leading dot.
const std::vector<std::string> formatNames{"srgb.png", "png", "rpng"};

// In shot.srgb.png both .srgb.png (at 4) and .png (at 9) fit, and the earlier start gives 0. In
// shot.xsrgb.png no dot stands before srgb, so only .png fits and gives 1.
const FormatCase formatCases[] = {
    {"shot.srgb.png", 0},         {"shot.SRGB.PNG", 0},       {"shot.png", 1},
    {"dir.srgb.png/shot.Png", 1}, {"shot.rpng", 2},           {"shot.RPNG", 2},
    {"shot.xsrgb.png", 1},        {"shot.jpg", std::nullopt}, {"shot", std::nullopt},
    {".png", std::nullopt},       {"dir/.png", std::nullopt},
};

TEST(FileNaming, FormatIsTheEarliestStartingExtensionInAnyLetterCase) {
    for (const FormatCase& c : formatCases) {
        EXPECT_EQ(FileNaming::findFormat(c.path, formatNames), c.format) << c.path;
    }
}

}  // namespace
}  // namespace lumicorder2::cli
