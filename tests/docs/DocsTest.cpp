#include "cli/CliTestSupport.hpp"
#include "control/RenderingOptions.hpp"
#include "modelling/Scene.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The user documentation kept true: the files of the tutorial and of the two format references
// are taken from their Markdown and used with the real program, and the items the references
// describe are exactly those the readers ask for.

namespace {

namespace cli = lumicorder2::cli::test;

const std::filesystem::path sourceFolder = LUMICORDER2_SOURCE_FOLDER;
const std::filesystem::path docsFolder = sourceFolder / "docs";

std::string readText(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    EXPECT_TRUE(stream) << path;
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

/// A Markdown document's fenced blocks: the files (```xml file=NAME) and the commands of the
/// blocks marked ```sh run, one per line.
struct Blocks {
    std::map<std::string, std::string> files;
    std::vector<std::string> commands;
};

/// The text between `open` at the line's start and the next `close`, if it is a word of letters
/// and digits (also colons where allowed) and `close` follows; empty otherwise.
std::string wordAfter(const std::string& line, const std::string& open, const std::string& close,
                      bool isColonAllowed = false) {
    if (line.rfind(open, 0) != 0) {
        return std::string();
    }
    const std::size_t end = line.find(close, open.size());
    if (end == std::string::npos || end == open.size()) {
        return std::string();
    }
    const std::string word = line.substr(open.size(), end - open.size());
    for (const char c : word) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && !(isColonAllowed && c == ':')) {
            return std::string();
        }
    }
    return word;
}

/// NAME of a fence line "```LANGUAGE file=NAME", or empty.
std::string fencedFileName(const std::string& line) {
    const std::string key = " file=";
    const std::size_t at = line.find(key);
    if (line.rfind("```", 0) != 0 || at == std::string::npos) {
        return std::string();
    }
    const std::string name = line.substr(at + key.size());
    return name.find(' ') == std::string::npos ? name : std::string();
}

Blocks readBlocks(const std::filesystem::path& document) {
    Blocks blocks;
    std::istringstream lines(readText(document));
    std::string line;
    while (std::getline(lines, line)) {
        std::string* file = nullptr;
        bool isCommands = false;
        if (const std::string name = fencedFileName(line); !name.empty()) {
            EXPECT_EQ(blocks.files.count(name), 0U) << "two blocks for " << name;
            file = &blocks.files[name];
        } else if (line == "```sh run") {
            isCommands = true;
        } else {
            continue;
        }
        while (std::getline(lines, line) && line != "```") {
            if (file != nullptr) {
                *file += line + "\n";
            } else if (isCommands && !line.empty()) {
                blocks.commands.push_back(line);
            }
        }
    }
    return blocks;
}

void writeFiles(const Blocks& blocks, const std::filesystem::path& folder) {
    for (const auto& [name, text] : blocks.files) {
        cli::writeFile(folder / name, text);
    }
}

bool isPng(const std::filesystem::path& path) {
    return cli::readFile(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

/// Runs a documented lumicorder2-cli command line in the folder: its file arguments are taken
/// in the folder, and a frame count becomes 1, so that the test stays short.
int runDocumented(const cli::TestFolder& folder, const std::string& commandLine, std::string& out,
                  std::string& err) {
    std::istringstream words(commandLine);
    std::string word;
    words >> word;
    EXPECT_EQ(word, "lumicorder2-cli") << commandLine;
    std::vector<std::string> arguments;
    bool isFrameCount = false;
    while (words >> word) {
        if (isFrameCount) {
            word = "1";
        } else if (!arguments.empty() && word.rfind("--", 0) != 0) {
            word = (folder.path() / word).string();
        }
        isFrameCount = word == "--frames";
        arguments.push_back(word);
    }
    return cli::runCli(folder, arguments, &out, &err);
}

TEST(Tutorial, ItsFilesRenderContinueAndWriteWithItsOwnCommands) {
    const Blocks blocks = readBlocks(docsFolder / "tutorial.md");
    ASSERT_EQ(blocks.files.size(), 2U);
    ASSERT_EQ(blocks.files.count("tutorial.scene.lx.xml"), 1U);
    ASSERT_EQ(blocks.files.count("tutorial.options.lx.xml"), 1U);
    ASSERT_GE(blocks.commands.size(), 3U);
    cli::TestFolder folder;
    writeFiles(blocks, folder.path());

    int renders = 0;
    for (const std::string& command : blocks.commands) {
        std::string out;
        std::string err;
        ASSERT_EQ(runDocumented(folder, command, out, err), 0) << command << "\n" << err;
        if (command.find(" render ") != std::string::npos) {
            ++renders;
            // The second render goes on from the first one's saved state.
            EXPECT_NE(out.find("frame " + std::to_string(renders) + " rendered"), std::string::npos)
                << command << "\n"
                << out;
        }
    }
    EXPECT_EQ(renders, 2);
    EXPECT_TRUE(isPng(folder.path() / "tutorial.srgb.png"));
    EXPECT_TRUE(isPng(folder.path() / "tutorial.error.png"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "tutorial.exr"));
}

TEST(FormatReferences, TheirExamplesRenderTogether) {
    cli::TestFolder folder;
    const Blocks scene = readBlocks(docsFolder / "scene-format.md");
    const Blocks options = readBlocks(docsFolder / "options-format.md");
    ASSERT_EQ(scene.files.count("example.scene.lx.xml"), 1U);
    ASSERT_EQ(options.files.count("example.options.lx.xml"), 1U);
    writeFiles(scene, folder.path());
    writeFiles(options, folder.path());
    std::string out;
    std::string err;
    ASSERT_EQ(cli::runCli(folder,
                          {"render", (folder.path() / "example").string(), "--frames", "1",
                           "--output", (folder.path() / "example.srgb.png").string()},
                          &out, &err),
              0)
        << err;
    EXPECT_TRUE(isPng(folder.path() / "example.srgb.png"));
}

/// The XML reader, noting every item name the reading asks for (also those it only looks
/// ahead for, such as items a file may leave out) and the object types it is given.
class RecordingXmlIn : public korvane::utility::XmlSerializerIn {
public:
    using XmlSerializerIn::XmlSerializerIn;
    using XmlSerializerIn::operator>>;

    bool readTagOpen(const char* name) override {
        note(name);
        lastOpened_ = name;
        return XmlSerializerIn::readTagOpen(name);
    }

    bool readTagOpenElement(const char* sequenceName, const char* elementName,
                            bool& isSequenceEnded) override {
        note(elementName);
        lastOpened_ = elementName;
        return XmlSerializerIn::readTagOpenElement(sequenceName, elementName, isSequenceEnded);
    }

    bool isNextItem(const char* name) override {
        note(name);
        return XmlSerializerIn::isNextItem(name);
    }

    SerializerIn& operator>>(std::string& value) override {
        XmlSerializerIn::operator>>(value);
        if (lastOpened_ == "objectType") {
            objectTypes_.insert(value);
        }
        return *this;
    }

    const std::set<std::string>& getNames() const noexcept { return names_; }

    const std::set<std::string>& getObjectTypes() const noexcept { return objectTypes_; }

private:
    // Class names frame whole documents; they are not items a user writes.
    void note(const std::string& name) {
        if (name.find("::") == std::string::npos) {
            names_.insert(name);
        }
    }

    std::set<std::string> names_;
    std::set<std::string> objectTypes_;
    std::string lastOpened_;
};

struct ReaderTable {
    std::set<std::string> names;
    std::set<std::string> objectTypes;
};

void add(ReaderTable& table, const RecordingXmlIn& in) {
    table.names.insert(in.getNames().begin(), in.getNames().end());
    table.objectTypes.insert(in.getObjectTypes().begin(), in.getObjectTypes().end());
}

void readScene(const std::string& text, const std::string& fileName, ReaderTable& table) {
    using lumicorder2::modelling::Scene;
    std::istringstream stream(text);
    RecordingXmlIn in(stream, fileName);
    Scene scene;
    in.readHeader(Scene::className);
    ASSERT_TRUE(in.readTagOpen(Scene::className));
    scene.read(in);
    in.readTagClose(Scene::className);
    // Every object was made: an unknown type would have left its entry empty.
    ASSERT_GT(scene.getObjectCount(), 0) << fileName;
    for (int index = 0; index < scene.getObjectCount(); ++index) {
        ASSERT_NE(scene.getObject(index), nullptr) << fileName << " object " << index;
    }
    add(table, in);
}

void readOptions(const std::string& text, const std::string& fileName, ReaderTable& table) {
    using lumicorder2::control::RenderingOptions;
    std::istringstream stream(text);
    RecordingXmlIn in(stream, fileName);
    RenderingOptions options;
    in.readHeader(RenderingOptions::className);
    ASSERT_TRUE(korvane::utility::readItem(in, RenderingOptions::className, options));
    add(table, in);
}

/// The items a reference describes: the first cell of its tables' rows, where that is a name
/// in backticks; and the object types of its headings ("### `lumicorder2::…`").
ReaderTable documentedItems(const std::filesystem::path& document) {
    ReaderTable table;
    std::istringstream lines(readText(document));
    std::string line;
    while (std::getline(lines, line)) {
        if (const std::string name = wordAfter(line, "| `", "` |"); !name.empty()) {
            table.names.insert(name);
        } else if (const std::string type = wordAfter(line, "### `", "`", true);
                   type.rfind("lumicorder2::", 0) == 0) {
            table.objectTypes.insert(type);
        }
    }
    return table;
}

TEST(FormatReferences, DescribeExactlyTheItemsTheReadersAskFor) {
    // The showcase holds every kind of object and both forms of the block, and the cornell
    // options every item written out (an empty item's inner items are not asked for); together
    // with the documents' own files the readers are asked for all of their items.
    const std::filesystem::path showcase =
        sourceFolder / "examples" / "showcase" / "showcase.scene.lx.xml";
    const std::filesystem::path cornellOptions =
        sourceFolder / "examples" / "cornell" / "cornell.options.lx.xml";
    const Blocks sceneReference = readBlocks(docsFolder / "scene-format.md");
    const Blocks optionsReference = readBlocks(docsFolder / "options-format.md");
    const Blocks tutorial = readBlocks(docsFolder / "tutorial.md");

    ReaderTable sceneReader;
    readScene(readText(showcase), showcase.string(), sceneReader);
    readScene(sceneReference.files.at("example.scene.lx.xml"), "example.scene.lx.xml", sceneReader);
    readScene(tutorial.files.at("tutorial.scene.lx.xml"), "tutorial.scene.lx.xml", sceneReader);
    ReaderTable optionsReader;
    readOptions(readText(cornellOptions), cornellOptions.string(), optionsReader);
    readOptions(optionsReference.files.at("example.options.lx.xml"), "example.options.lx.xml",
                optionsReader);
    readOptions(tutorial.files.at("tutorial.options.lx.xml"), "tutorial.options.lx.xml",
                optionsReader);

    const ReaderTable sceneDocumented = documentedItems(docsFolder / "scene-format.md");
    const ReaderTable optionsDocumented = documentedItems(docsFolder / "options-format.md");
    EXPECT_EQ(sceneDocumented.names, sceneReader.names);
    EXPECT_EQ(sceneDocumented.objectTypes, sceneReader.objectTypes);
    EXPECT_EQ(optionsDocumented.names, optionsReader.names);
    EXPECT_TRUE(optionsDocumented.objectTypes.empty());
}

}  // namespace
