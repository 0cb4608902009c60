/*
 * Checks how an argument list becomes a request, an error or a help text, without rendering
 * anything. The local parse helper feeds CommandLine::parse, whose isToRun tells whether the
 * request is to be carried out or only the exit status matters. Quoting and summary lookup are
 * called directly, and tables of refused and answered argument lists close the file. Picture
 * formats are compared by writer index, so a change in the writers' order shows up here.
 */
#include "cli/CommandLine.hpp"
#include "cli/Commands.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::cli {
namespace {

// Each call has its own streams, so a test sees just the text its own arguments caused; tests that
// don't need the text leave the pointers null.
CommandLine::Parsed parse(const std::vector<std::string>& arguments, std::string* out = nullptr,
                          std::string* err = nullptr) {
    std::ostringstream outStream;
    std::ostringstream errStream;
    CommandLine::Parsed parsed = CommandLine::parse(arguments, outStream, errStream);
    if (out != nullptr) {
        *out = outStream.str();
    }
    if (err != nullptr) {
        *err = errStream.str();
    }
    return parsed;
}

// A repeated --output adds a picture, in the order given. Formats come out as writer indices:
// .srgb.png is 0, and .RPNG is 2 in spite of its capitals.
TEST(CommandLine, RenderTakesEverySetting) {
    const CommandLine::Parsed parsed =
        parse({"render", "a/b.scene.lx.xml", "--frames", "3", "--time", "2.5", "--threads", "2",
               "--save-interval", "0", "--output", "x.srgb.png", "--output", "y.RPNG",
               "--adaptation", "20", "--log", "l.txt", "--quiet"});
    ASSERT_TRUE(parsed.isToRun);
    const CommandRequest& request = parsed.request;
    EXPECT_EQ(request.command, CommandRequest::Command::render);
    EXPECT_EQ(request.file, "a/b.scene.lx.xml");
    EXPECT_EQ(request.stem, "a/b");
    EXPECT_EQ(request.frameLimit, 3);
    EXPECT_EQ(request.timeLimit, 2.5);
    EXPECT_EQ(request.threadCount, 2);
    // Zero is a setting of its own, not the same as none: a session then saves at every frame
    // instead of keeping the interval of its options.
    EXPECT_EQ(request.secondsBetweenSaves, 0);
    ASSERT_EQ(request.pictures.size(), 2u);
    EXPECT_EQ(request.pictures[0].path, "x.srgb.png");
    EXPECT_EQ(request.pictures[0].formatIndex, 0);
    EXPECT_EQ(request.pictures[1].path, "y.RPNG");
    EXPECT_EQ(request.pictures[1].formatIndex, 2);
    EXPECT_EQ(request.adaptationLuminance, 20.0f);
    EXPECT_EQ(request.logFile, "l.txt");
    EXPECT_TRUE(request.isQuiet);
}

// A shard is written index/count and the index has to stay below the count, so 3/64 passes while
// 4/4 is among the usage errors.
TEST(CommandLine, ShardAndMergeTakeTheirSettings) {
    const CommandLine::Parsed shard = parse({"render", "a/b.options.lx.xml", "--shard", "3/64"});
    ASSERT_TRUE(shard.isToRun);
    EXPECT_EQ(shard.request.stem, "a/b");
    EXPECT_EQ(shard.request.shard.index, 3);
    EXPECT_EQ(shard.request.shard.count, 64);
    // The shard becomes part of the saved stem, which keeps the shards of one render from
    // overwriting each other.
    EXPECT_EQ(shard.request.shard.getSavedStem(shard.request.stem), "a/b.shard-3-of-64");
    EXPECT_FALSE(parse({"render", "a/b"}).request.shard.isShard());
    EXPECT_EQ(parse({"write", "a/b", "--output", "p.png", "--shard", "1/2"}).request.shard.index,
              1);
    EXPECT_EQ(parse({"info", "a/b", "--shard", "1/2"}).request.shard.count, 2);

    const CommandLine::Parsed merge = parse({"merge", "a/b.scene.lx.xml", "--allow-partial"});
    ASSERT_TRUE(merge.isToRun);
    EXPECT_EQ(merge.request.command, CommandRequest::Command::merge);
    EXPECT_EQ(merge.request.stem, "a/b");
    EXPECT_TRUE(merge.request.isPartialAllowed);
    EXPECT_FALSE(parse({"merge", "a/b"}).request.isPartialAllowed);
}

// A setting left out has to read as empty and not as a default number, so that the commands can
// tell it from a given zero.
TEST(CommandLine, RenderWithoutSettingsHasNoLimits) {
    const CommandLine::Parsed parsed = parse({"render", "room"});
    ASSERT_TRUE(parsed.isToRun);
    EXPECT_EQ(parsed.request.stem, "room");
    EXPECT_FALSE(parsed.request.frameLimit);
    EXPECT_FALSE(parsed.request.timeLimit);
    EXPECT_FALSE(parsed.request.threadCount);
    EXPECT_FALSE(parsed.request.secondsBetweenSaves);
    EXPECT_FALSE(parsed.request.adaptationLuminance);
    EXPECT_FALSE(parsed.request.logFile);
    EXPECT_FALSE(parsed.request.isQuiet);
    EXPECT_TRUE(parsed.request.pictures.empty());
}

// An --output takes one value and no more, so the file standing between two of them is still
// found.
TEST(CommandLine, OutputNeverSwallowsTheFile) {
    const CommandLine::Parsed parsed =
        parse({"write", "--output", "a.png", "room.options.lx.xml", "--output", "b.rpng"});
    ASSERT_TRUE(parsed.isToRun);
    EXPECT_EQ(parsed.request.command, CommandRequest::Command::write);
    EXPECT_EQ(parsed.request.stem, "room");
    ASSERT_EQ(parsed.request.pictures.size(), 2u);
    EXPECT_EQ(parsed.request.pictures[0].formatIndex, 1);
    EXPECT_EQ(parsed.request.pictures[1].formatIndex, 2);
}

// The flags change only pictures with the bare .exr extension: --exr-float turns 3 into 4,
// --exr-xyz turns it into 5, and with both XYZ wins although --exr-float comes last.
TEST(CommandLine, ExrFlagsChooseThe32BitVariantsOfPlainExrPictures) {
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        int plainIndex;
    };

    // Writer indices: 3 half, 4 float, 5 float with XYZ; the named variants stay as named.
    const Case cases[] = {{"none", {}, 3},
                          {"float", {"--exr-float"}, 4},
                          {"xyz", {"--exr-xyz"}, 5},
                          {"both", {"--exr-xyz", "--exr-float"}, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"write",    "room",        "--output", "a.EXR",
                                              "--output", "b.float.exr", "--output", "c.xyz.exr",
                                              "--output", "d.png"};
        // The flags follow the pictures here, so they must also reach an --output that was read
        // before them.
        arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
        const CommandLine::Parsed parsed = parse(arguments);
        ASSERT_TRUE(parsed.isToRun);
        std::vector<int> indices;
        for (const PictureRequest& picture : parsed.request.pictures) {
            indices.push_back(picture.formatIndex);
        }
        EXPECT_EQ(indices, (std::vector<int>{c.plainIndex, 4, 5, 1}));
    }
}

// The test creates none of these files: the name alone decides whether info is about a picture or
// a render.
TEST(CommandLine, InfoOfAPictureAsksForItsTexts) {
    for (const char* file : {"shot.png", "a/shot.SRGB.png", "shot.rpng", "shot.exr"}) {
        const CommandLine::Parsed parsed = parse({"info", file});
        ASSERT_TRUE(parsed.isToRun) << file;
        EXPECT_TRUE(parsed.request.isPicture) << file;
        EXPECT_EQ(parsed.request.file, file);
    }
    EXPECT_FALSE(parse({"info", "room.scene.lx.xml"}).request.isPicture);
    EXPECT_FALSE(parse({"info", "room"}).request.isPicture);
}

// Words of plain characters stay bare; others go into single quotes, where a POSIX shell expands
// nothing, so $HOME* arrives as typed. A single quote can't stand inside such quotes, so it closes
// them, follows with a backslash and opens them again. An empty argument has to become '' or the
// shell would drop it.
TEST(CommandLine, QuotedCommandLineKeepsEveryArgumentForTheShell) {
    struct Case {
        std::vector<std::string> arguments;
        const char* text;
    };

    // The doubled backslash is C++ escaping for a single one: it's becomes 'it'\''s'.
    const Case cases[] = {
        {{}, "lumicorder2-cli"},
        {{"render", "r/room.scene.lx.xml", "--frames", "3", "--output", "a.exr"},
         "lumicorder2-cli render r/room.scene.lx.xml --frames 3 --output a.exr"},
        {{"render", "my room", ""}, "lumicorder2-cli render 'my room' ''"},
        {{"write", "it's", "$HOME*"}, "lumicorder2-cli write 'it'\\''s' '$HOME*'"},
        {{"caf\xc3\xa9"}, "lumicorder2-cli 'caf\xc3\xa9'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandLine::quoteCommandLine(c.arguments), c.text);
    }
}

TEST(CommandLine, InfoFindsASummaryByNameOrFirstWord) {
    const CommandLine::Parsed parsed = parse({"info", "room", "--summary", "Status"});
    ASSERT_TRUE(parsed.isToRun);
    EXPECT_EQ(parsed.request.command, CommandRequest::Command::info);
    EXPECT_EQ(parsed.request.summaryIndex, 2);
    // Index 0 is a real summary, the options summary, so a missing --summary has to be empty and
    // not 0.
    EXPECT_FALSE(parse({"info", "room"}).request.summaryIndex);
    EXPECT_EQ(CommandLine::findSummary("options summary"), 0);
    EXPECT_EQ(CommandLine::findSummary("IMAGE"), 4);
    // Apart from letter case the match is exact: a trailing space spoils it, and "summary" alone
    // fails because it is not the first word of a name.
    EXPECT_EQ(CommandLine::findSummary("scene summary "), -1);
    EXPECT_EQ(CommandLine::findSummary("summary"), -1);
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
};

// The rows sit at the edges of what is accepted: 0 is refused for frames, threads and adaptation,
// -1 for time and the save interval. nan and inf have rows because the standard number conversions
// accept them as floating-point values. ".png" is an extension without a file name. Several rows
// give a valid option to a command that doesn't take it.
const UsageCase usageCases[] = {
    {"nothing", {}},
    {"unknownCommand", {"paint", "room"}},
    {"noFile", {"render"}},
    {"emptyFile", {"render", ""}},
    {"twoFiles", {"render", "room", "hall"}},
    {"zeroFrames", {"render", "room", "--frames", "0"}},
    {"wordFrames", {"render", "room", "--frames", "many"}},
    {"negativeTime", {"render", "room", "--time", "-1"}},
    {"notANumberTime", {"render", "room", "--time", "nan"}},
    {"infiniteTime", {"render", "room", "--time", "inf"}},
    {"zeroThreads", {"render", "room", "--threads", "0"}},
    {"negativeSaveInterval", {"render", "room", "--save-interval", "-1"}},
    {"unknownPictureFormat", {"render", "room", "--output", "shot.jpg"}},
    {"pictureWithoutName", {"render", "room", "--output", ".png"}},
    {"zeroAdaptation", {"render", "room", "--adaptation", "0"}},
    {"writeWithoutOutput", {"write", "room"}},
    {"unknownSummary", {"info", "room", "--summary", "colour"}},
    {"optionOfAnotherCommand", {"info", "room", "--frames", "2"}},
    {"unknownOption", {"render", "room", "--fast"}},
    {"summaryOfAPicture", {"info", "shot.exr", "--summary", "status"}},
    {"exrFlagForInfo", {"info", "room", "--exr-float"}},
    {"shardPastTheCount", {"render", "room", "--shard", "4/4"}},
    {"negativeShard", {"render", "room", "--shard", "-1/4"}},
    {"shardOfNone", {"render", "room", "--shard", "0/0"}},
    {"shardWithoutCount", {"render", "room", "--shard", "3"}},
    {"shardInWords", {"render", "room", "--shard", "one/4"}},
    {"shardCountTooLarge", {"render", "room", "--shard", "0/9999999"}},
    {"shardForMerge", {"merge", "room", "--shard", "0/4"}},
    {"badShardForInfo", {"info", "room", "--shard", "2/2"}},
    {"partialForRender", {"render", "room", "--allow-partial"}},
};

// EXPECT instead of ASSERT lets the loop finish the table, so one run names each row that fails.
TEST(CommandLine, UsageErrorsAnswerTwoWithAReason) {
    for (const UsageCase& c : usageCases) {
        std::string err;
        const CommandLine::Parsed parsed = parse(c.arguments, nullptr, &err);
        EXPECT_FALSE(parsed.isToRun) << c.name;
        EXPECT_EQ(parsed.exitStatus, Commands::exitUsage) << c.name;
        EXPECT_FALSE(err.empty()) << c.name;
    }
}

// Help and version leave isToRun false as an error does, but with exitDone and their text on the
// out stream.
TEST(CommandLine, HelpAndVersionAnswerZero) {
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;
    };

    // The expected texts are fragments searched for in the output, so the help can be reworded
    // around them; the version row has to change with the version number.
    const Case cases[] = {{{"--help"}, "info"},
                          {{"--version"}, "lumicorder2-cli 2.1"},
                          {{"render", "--help"}, "--save-interval"},
                          {{"write", "--help"}, "--adaptation"},
                          {{"info", "-h"}, "--summary"}};
    for (const Case& c : cases) {
        std::string out;
        const CommandLine::Parsed parsed = parse(c.arguments, &out);
        EXPECT_FALSE(parsed.isToRun) << c.arguments[0];
        EXPECT_EQ(parsed.exitStatus, Commands::exitDone) << c.arguments[0];
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace lumicorder2::cli
