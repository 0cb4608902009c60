/*
 * Checks that a file is replaced as a whole or not at all. The writer collects its bytes in a
 * temporary file next to the target, named by a suffix; finish completes that file and commit puts
 * it in the target's place. The static functions do the same for a temporary file that an earlier
 * writer left behind.
 */
#include "control/AtomicFileWriter.hpp"
#include "support/TinyRender.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumicorder2::control {
namespace {

using korvane::utility::Exception;
using lumicorder2::test::TinyRender;

TEST(AtomicFileWriter, ReplacesTheFileOnlyWhenCommitted) {
    TinyRender folder;
    const std::filesystem::path file = folder.getFolder() / "file.bin";
    TinyRender::writeFile(file, "old");
    {
        AtomicFileWriter writer(file.string(), ".saving");
        writer.write("new ");
        writer.write("contents");
        // After finish the new bytes can be read from the temporary file, yet the target keeps its
        // old contents until commit.
        writer.finish();
        EXPECT_EQ(TinyRender::readFile(file), "old");
        EXPECT_EQ(TinyRender::readFile(writer.getTemporaryFileName()), "new contents");
        writer.commit();
    }
    EXPECT_EQ(TinyRender::readFile(file), "new contents");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".saving"));
}

// Leaving the block without finish and commit stands for a write broken off halfway, for example
// by an exception: the destructor has to clean up.
TEST(AtomicFileWriter, UnfinishedTemporaryFileIsRemovedAndTheOldOneKept) {
    TinyRender folder;
    const std::filesystem::path file = folder.getFolder() / "file.bin";
    TinyRender::writeFile(file, "old");
    {
        AtomicFileWriter writer(file.string(), ".saving");
        writer.write("half");
    }
    EXPECT_EQ(TinyRender::readFile(file), "old");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".saving"));
}

TEST(AtomicFileWriter, FailuresNameTheFile) {
    TinyRender folder;
    const std::string file = (folder.getFolder() / "file.bin").string();
    // A folder in the temporary file's place makes opening it for writing fail.
    std::filesystem::create_directory(file + ".saving");
    try {
        AtomicFileWriter::writeWhole(file, ".saving", "bytes");
        ADD_FAILURE() << "written";
    } catch (const Exception& exception) {
        // The message names the temporary file, the one that could not be opened, not the target.
        EXPECT_EQ(std::string(exception.getMessage()),
                  "couldnt open file for writing: " + file + ".saving");
        EXPECT_STREQ(exception.getClassName(), "lumicorder2::control::AtomicFileWriter");
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(AtomicFileWriter, TemporaryFileOfAnEarlierWriterIsCommittedOrRemoved) {
    TinyRender folder;
    const std::string file = (folder.getFolder() / "file.bin").string();
    TinyRender::writeFile(file, "old");
    TinyRender::writeFile(file + ".saving", "finished earlier");
    AtomicFileWriter::commitTemporary(file, ".saving");
    EXPECT_EQ(TinyRender::readFile(file), "finished earlier");
    EXPECT_FALSE(std::filesystem::exists(file + ".saving"));
    // The first commit used up the temporary file, so a second one has nothing to put in place and
    // must throw, leaving the target as it is.
    try {
        AtomicFileWriter::commitTemporary(file, ".saving");
        ADD_FAILURE() << "committed";
    } catch (const Exception& exception) {
        EXPECT_EQ(std::string(exception.getMessage()), "couldnt replace file: " + file);
    }
    EXPECT_EQ(TinyRender::readFile(file), "finished earlier");

    TinyRender::writeFile(file + ".saving", "left over");
    AtomicFileWriter::removeTemporary(file, ".saving");
    EXPECT_FALSE(std::filesystem::exists(file + ".saving"));
    // Nothing there is nothing to do; a folder there is not a temporary file of a writer.
    AtomicFileWriter::removeTemporary(file, ".saving");
    std::filesystem::create_directory(file + ".saving");
    AtomicFileWriter::removeTemporary(file, ".saving");
    EXPECT_TRUE(std::filesystem::is_directory(file + ".saving"));
    EXPECT_EQ(TinyRender::readFile(file), "finished earlier");
}

}  // namespace
}  // namespace lumicorder2::control
