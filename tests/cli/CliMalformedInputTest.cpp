/*
 * Runs a table of spoilt files through three commands of the program. Each row picks one file of a
 * render and a function that damages its bytes in memory. The loop gives every row a folder of its
 * own, writes the damaged file there, takes a snapshot of the folder and then holds each command's
 * result against that snapshot. What the child process prints goes to the parent folder, so it
 * never disturbs the comparison.
 */
#include "CliTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Every command of the built lumicorder2-cli on every malformed input of a render: each must
// end with exit status 1 and a message that gives the reason and names the file, and must
// leave every file of the render as it was.
namespace lumicorder2::cli::test {
namespace {

using Files = std::map<std::string, std::string>;

/// Every file of the folder, by name, with its bytes.
Files filesOf(const std::filesystem::path& folder) {
    // The map sorts by name, so two snapshots compare equal whatever order the directory iterator
    // gives, and a file added, removed or changed makes them unequal.
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = readFile(entry.path());
    }
    return files;
}

// Replaces the first occurrence only. A text that is not found fails the test, but the assertion
// returns from this function alone: the caller goes on with the text unspoilt.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t position = text.find(from);
    ASSERT_NE(position, std::string::npos) << from;
    text.replace(position, from.size(), to);
}

/// A big-endian 32-bit value, as the byte files hold their numbers.
void putInt(std::string& bytes, std::size_t offset, std::uint32_t value) {
    // The four bytes must lie inside the file already, since this overwrites and never lengthens.
    ASSERT_LE(offset + 4, bytes.size());
    for (int i = 0; i < 4; ++i) {
        // The highest byte goes first: 40000 is 0x9C40, so the shifts by 24, 16, 8 and 0 give 00
        // 00 9C 40.
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    }
}

// The image file's width and height follow its header.
constexpr std::size_t imageWidthOffset = 580;

// One row of the table. The rows are initialised by position, so the order of the fields must
// match them.
struct Case {
    const char* name;
    bool isSaved;        // whether the render has been saved once before the file is spoilt
    const char* ending;  // the file spoilt, after the stem
    // Gets the whole file's bytes and changes them in place, in length too.
    std::function<void(std::string&)> spoil;
    const char* reason;  // the beginning of the message
};

TEST(CliMalformedInput, EveryCommandFailsWithTheReasonAndTheFileAndChangesNothing) {
    const Case cases[] = {
        {"image size beyond the limit", false, ".options.lx.xml",
         [](std::string& text) {
             // Both sides are raised together, for 10,000,000,000 pixels in all.
             replaceOnce(text, ">24</imageWidth>", ">100000</imageWidth>");
             replaceOnce(text, ">16</imageHeight>", ">100000</imageHeight>");
         },
         "image size too large"},
        {"photon map beyond the limit", false, ".options.lx.xml",
         [](std::string& text) {
             replaceOnce(text, ">2000</photonMapSize>", ">2000000000</photonMapSize>");
         },
         "photon map size too large"},
        {"nan in the options", false, ".options.lx.xml",
         [](std::string& text) {
             // The XML stays well formed here; only the value is bad, and reading it must fail as
             // a cut file does.
             replaceOnce(text, ">30</tonemapAdaptationLuminance>",
                         ">nan</tonemapAdaptationLuminance>");
         },
         "serialization stream failure"},
        {"options cut short", false, ".options.lx.xml",
         [](std::string& text) { text.resize(text.size() / 2); }, "serialization stream failure"},
        {"options of another version", false, ".options.lx.xml",
         [](std::string& text) {
             replaceOnce(text, "korvane-XmlSerializer version='1.0'",
                         "korvane-XmlSerializer version='2.0'");
         },
         "xml serialization version not supported"},
        {"scene cut short", false, ".scene.lx.xml",
         [](std::string& text) { text.resize(text.size() / 2); }, "serialization stream failure"},
        {"state cut short", true, ".state.lx",
         [](std::string& bytes) { bytes.resize(bytes.size() / 2); },
         "serialization stream failure"},
        {"state of another class", true, ".state.lx",
         [](std::string& bytes) {
             // The new name is one letter longer, so everything after it moves by a byte. The
             // expected message shows that the name is what gets reported, not the shifted data.
             replaceOnce(bytes, "lumicorder2::control::RenderingState",
                         "lumicorder2::control::RenderingStatus");
         },
         "byte file doesnt match object type"},
        {"image cut short", true, ".image.lx",
         [](std::string& bytes) { bytes.resize(bytes.size() - 5); },
         "serialization stream failure"},
        {"image of a size beyond 32 bits", true, ".image.lx",
         [](std::string& bytes) {
             // 2,147,483,647 times 3 is 6,442,450,941 pixels, more than even an unsigned 32-bit
             // number holds, so a product taken in 32 bits would wrap to a smaller size.
             putInt(bytes, imageWidthOffset, 0x7FFFFFFFu);
             putInt(bytes, imageWidthOffset + 4, 3);
         },
         "Sheet<>::setSize()\nsize not within range"},
        {"image larger than its file", true, ".image.lx",
         [](std::string& bytes) {
             // 1,600,000,000 pixels still fit a signed 32-bit number, so the size itself passes
             // and the failure must come from reading: the file has data for only 24 by 16.
             putInt(bytes, imageWidthOffset, 40000);
             putInt(bytes, imageWidthOffset + 4, 40000);
         },
         "serialization stream failure"},
        {"status cut short", true, ".status.lx.xml",
         [](std::string& text) { text.resize(text.size() / 2); }, "serialization stream failure"},
    };

    TestFolder folder;
    const std::string savedStem = folder.addTinyRender("saved");
    // Rendered once and copied for every row that needs a saved render, which spares a render per
    // row.
    ASSERT_EQ(runCli(folder, {"render", savedStem, "--frames", "1", "--quiet"}), 0);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path caseFolder =
            folder.path() / ("case" + std::to_string(++number));
        if (c.isSaved) {
            std::filesystem::copy(folder.path() / "saved", caseFolder);
        } else {
            folder.addTinyRender(caseFolder.filename().string());
        }
        const std::string stem = (caseFolder / "tiny").string();
        const std::string spoilt = stem + c.ending;
        std::string bytes = readFile(spoilt);
        c.spoil(bytes);
        writeFile(spoilt, bytes);
        // Taken after the spoiling, so the damaged bytes themselves must survive the commands. The
        // picture path lies in the same folder, so a picture written in spite of the error shows
        // up as a new file.
        const Files before = filesOf(caseFolder);

        const std::string picture = (caseFolder / "picture.png").string();
        const std::vector<std::vector<std::string>> commands = {
            {"render", stem, "--frames", "1", "--output", picture},
            {"write", stem, "--output", picture},
            {"info", stem},
        };
        // The snapshot is not renewed between commands, so a change made by the first one fails
        // the later ones as well.
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(command.front());
            std::string err;
            EXPECT_EQ(runCli(folder, command, nullptr, &err), 1) << err;
            // Without a saved image there is nothing to write pictures from, whatever else
            // is wrong.
            const std::string reason = command.front() == "write" && !c.isSaved
                                           ? "there is no saved image to write pictures from"
                                           : c.reason;
            // The file named is then the missing image, not the spoilt file.
            const std::string file =
                command.front() == "write" && !c.isSaved ? stem + ".image.lx" : spoilt;
            EXPECT_NE(err.find("lumicorder2-cli: " + stem + ": " + reason), std::string::npos)
                << err;
            EXPECT_NE(err.find(file), std::string::npos) << err;
            EXPECT_TRUE(filesOf(caseFolder) == before) << "a file changed, came or went";
        }
    }
}

}  // namespace
}  // namespace lumicorder2::cli::test
