/*
 * Follows the settings of a command line into a render session: the arguments are parsed, a
 * RenderDesktop is opened on a tiny render in a temporary folder, and Commands::configureSession
 * applies the request to it. The session's worker count and save interval are then read back. No
 * frame is rendered.
 */
#include "CliTestSupport.hpp"
#include "cli/CommandLine.hpp"
#include "cli/Commands.hpp"
#include "control/RenderDesktop.hpp"
#include "system/SystemThreadFactory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::cli::test {
namespace {

TEST(Commands, ConfigureSessionTakesTheThreadsAndTheSaveIntervalOfTheCommandLine) {
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        int workerCount;
        int secondsBetweenSaves;
    };

    // The tiny render's options save every 240 seconds; the session traces with one worker
    // per core (0) unless told otherwise.
    const Case cases[] = {
        {"neither", {}, 0, 240},
        {"both", {"--threads", "3", "--save-interval", "7"}, 3, 7},
        {"one thread, saving at every frame", {"--threads", "1", "--save-interval", "0"}, 1, 0},
    };
    // Folder and render outlive the loop, since every case opens a session on the same stem and
    // the last check looks for a file next to it.
    TestFolder folder;
    const std::string stem = folder.addTinyRender("render");
    korvane::system::SystemThreadFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"render", stem};
        arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
        std::ostringstream out;
        std::ostringstream err;
        const CommandLine::Parsed parsed = CommandLine::parse(arguments, out, err);
        // Prints the parser's reason if the arguments are refused, and stops before a session is
        // opened with an unusable request.
        ASSERT_TRUE(parsed.isToRun) << err.str();

        control::RenderDesktop session(factory, parsed.request.stem, false);
        Commands::configureSession(session, parsed.request);
        EXPECT_EQ(session.getWorkerCount(), c.workerCount);
        EXPECT_EQ(session.getSecondsBetweenSaves(), c.secondsBetweenSaves);
    }
    // Sessions that were only opened leave no file of the render behind.
    EXPECT_FALSE(std::filesystem::exists(stem + ".state.lx"));
}

}  // namespace
}  // namespace lumicorder2::cli::test
