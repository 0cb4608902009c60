#include "CliTestSupport.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumicorder2::cli::test {
namespace {

const std::string finishedItem = "<isFinished type='boolean'>1</isFinished>";

// A kill after the periodic save that held the completing frame and before the render end's
// save leaves a complete image beside a status that says stopped.
TEST(CliRecovery, ACompleteImageWhoseStatusSaysStoppedIsFinishedByTheNextRender) {
    TestFolder folder;
    const std::string stem = folder.addTinyRender("render");
    ASSERT_EQ(runCli(folder, {"render", stem, "--quiet"}), 0);
    const std::string statusFile = stem + ".status.lx.xml";
    std::string status = readFile(statusFile);
    const std::size_t position = status.find(finishedItem);
    ASSERT_NE(position, std::string::npos) << status;
    status.replace(position, finishedItem.size(), "<isFinished type='boolean'>0</isFinished>");
    writeFile(statusFile, status);

    std::string out;
    ASSERT_EQ(runCli(folder, {"render", stem}, &out), 0);
    EXPECT_NE(out.find("finished"), std::string::npos) << out;
    EXPECT_NE(readFile(statusFile).find(finishedItem), std::string::npos);
}

}  // namespace
}  // namespace lumicorder2::cli::test
