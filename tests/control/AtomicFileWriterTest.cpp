#include "control/AtomicFileWriter.hpp"
#include "control/RenderTestFolder.hpp"
#include "control/SaveMark.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace lumicorder2::control {
namespace {

using korvane::utility::Exception;
using test::RenderTestFolder;

TEST(AtomicFileWriter, ReplacesTheFileOnlyWhenCommitted) {
    RenderTestFolder folder;
    const std::filesystem::path file = folder.getFolder() / "file.bin";
    RenderTestFolder::writeFile(file, "old");
    {
        AtomicFileWriter writer(file.string(), ".saving");
        writer.write("new ");
        writer.write("contents");
        writer.finish();
        EXPECT_EQ(RenderTestFolder::readFile(file), "old");
        EXPECT_EQ(RenderTestFolder::readFile(writer.getTemporaryFileName()), "new contents");
        writer.commit();
    }
    EXPECT_EQ(RenderTestFolder::readFile(file), "new contents");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".saving"));
}

TEST(AtomicFileWriter, UnfinishedTemporaryFileIsRemovedAndTheOldOneKept) {
    RenderTestFolder folder;
    const std::filesystem::path file = folder.getFolder() / "file.bin";
    RenderTestFolder::writeFile(file, "old");
    {
        AtomicFileWriter writer(file.string(), ".saving");
        writer.write("half");
    }
    EXPECT_EQ(RenderTestFolder::readFile(file), "old");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".saving"));
}

TEST(AtomicFileWriter, FailuresNameTheFile) {
    RenderTestFolder folder;
    const std::string file = (folder.getFolder() / "file.bin").string();
    std::filesystem::create_directory(file + ".saving");
    try {
        AtomicFileWriter::writeWhole(file, ".saving", "bytes");
        ADD_FAILURE() << "written";
    } catch (const Exception& exception) {
        EXPECT_EQ(std::string(exception.getMessage()),
                  "couldnt open file for writing: " + file + ".saving");
        EXPECT_STREQ(exception.getClassName(), "lumicorder2::control::AtomicFileWriter");
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SaveMark, IsFoundOnlyAtTheEndOfAStream) {
    const SaveMark mark = SaveMark::make("state", "image");
    ASSERT_TRUE(mark.isPresent());
    EXPECT_EQ(mark.getBytes().substr(0, SaveMark::magic.size()), SaveMark::magic);

    std::istringstream marked("layout bytes" + std::string(mark.getBytes()));
    EXPECT_EQ(SaveMark::readFrom(marked), mark);
    // The stream is ready to be read from its start.
    std::string first;
    marked >> first;
    EXPECT_EQ(first, "layout");

    std::istringstream unmarked("layout bytes without any mark at their end");
    EXPECT_FALSE(SaveMark::readFrom(unmarked).isPresent());
    std::istringstream tooShort("short");
    EXPECT_FALSE(SaveMark::readFrom(tooShort).isPresent());
    EXPECT_EQ(SaveMark::readFrom(tooShort), SaveMark());

    EXPECT_NE(SaveMark::make("state", "image2"), mark);
    EXPECT_NE(SaveMark::make("state2", "image"), mark);
}

TEST(SaveMark, HashIsSixtyFourBitFnv1a) {
    EXPECT_EQ(SaveMark::hash(""), 0xCBF29CE484222325u);
    EXPECT_EQ(SaveMark::hash("a"), 0xAF63DC4C8601EC8Cu);
    EXPECT_EQ(SaveMark::hash("foobar"), 0x85944171F73967E8u);
}

}  // namespace
}  // namespace lumicorder2::control
