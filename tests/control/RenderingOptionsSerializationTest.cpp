/*
 * Checks that rendering options survive being written as XML and read back, and that malformed
 * documents raise the expected exceptions. The helpers turn options into text and text into
 * options, so a round trip can be compared on both sides. One test sends the options through a
 * real file, in a folder that is deleted afterwards. All but one of the malformed documents are
 * cut or edited from the default document, so the line numbers in the expected messages depend on
 * its layout. The plain text summary is only written, then searched for a few items.
 */
#include "control/OptionsItems.hpp"
#include "control/RenderingOptions.hpp"
#include "graphics/Vector3f.hpp"
#include "imaging/DisplayMeasures.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/TextSerializerOut.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace lumicorder2::control {
namespace {

using korvane::graphics::Vector3f;
using korvane::utility::Exception;
using korvane::utility::XmlSerializerIn;
using korvane::utility::XmlSerializerOut;
using test::defaultDocument;
using test::fileName;
using test::optionsDocument;
using test::otherItems;
using test::prolog;
using test::readOptions;
using test::writeOptions;

// The tolerance is relative, because six significant digits give a step that grows with the value.
// An expected 250 allows 0.00125, while printing it in steps of 0.001 moves it by at most 0.0005.
// An expected 0 allows no difference.
void expectSixDigitsEqual(const Vector3f& actual, const Vector3f& expected) {
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(actual[axis], expected[axis], std::fabs(expected[axis]) * 5.0e-6f)
            << actual << " " << expected;
    }
}

// The whole text is compared, so a change in item order, indentation or number format fails here
// as well as a changed default.
TEST(RenderingOptions, WritesTheDefaultsInItemOrder) {
    EXPECT_EQ(writeOptions(RenderingOptions()), defaultDocument);
}

TEST(RenderingOptions, WrittenDefaultsReadBackEqual) {
    const RenderingOptions options;
    const RenderingOptions readBack = readOptions(writeOptions(options));
    EXPECT_EQ(readBack.getImmutableOptions(), options.getImmutableOptions());
    // The file keeps six significant digits of a float, and the display defaults are products
    // (D65 × 2.5, D65 × 85) that need more: those come back within half a unit in the sixth
    // digit. Everything else is exact.
    const imaging::DisplayMeasures& display = options.getDisplayCharacteristics();
    const imaging::DisplayMeasures& displayReadBack = readBack.getDisplayCharacteristics();
    expectSixDigitsEqual(displayReadBack.getBlackPoint(), display.getBlackPoint());
    expectSixDigitsEqual(displayReadBack.getWhitePoint(), display.getWhitePoint());
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(displayReadBack.getChromaticities()[row], display.getChromaticities()[row]);
    }
    EXPECT_EQ(displayReadBack.getGamma(), display.getGamma());
    // With the display taken from the file, the options compare equal.
    EXPECT_EQ(readOptions(writeOptions(readBack)), readBack);
    // Rounding happens only once: the values that lost digits on the first trip print as the same
    // six digits again.
    EXPECT_EQ(writeOptions(readBack), defaultDocument);
}

TEST(RenderingOptions, CompleteFileRoundTrip) {
    const RenderingOptions options = readOptions(optionsDocument(otherItems()));
    // If the items were read as the defaults, the comparisons below would hold without showing
    // that any item was carried over, so the test stops here.
    ASSERT_FALSE(options == RenderingOptions());
    const std::string written = writeOptions(options);
    const RenderingOptions readBack = readOptions(written);
    EXPECT_EQ(readBack, options);
    EXPECT_EQ(writeOptions(readBack), written);
}

// A new folder of its own under the system's temporary folder.
/// A new folder of its own under the system's temporary folder, removed with everything in it
/// when the test ends, passed or not.
class TemporaryFolder {
public:
    // create_directory returns false when the folder already exists, and the loop then draws
    // another number, so two runs at once do not share a folder. Other failures throw and end the
    // loop.
    TemporaryFolder() {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device device;
        do {
            path_ = base / ("lumicorder2-options-test-" + std::to_string(device()));
        } while (!std::filesystem::create_directory(path_));
    }

    // Two copies would hold the same path, and the first one destroyed would delete the folder
    // under the other. Declaring these also keeps the class from being moved.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The overload with an error code reports a failed removal there instead of throwing; an
    // exception leaving a destructor would end the whole test program.
    ~TemporaryFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }

    const std::filesystem::path& getPath() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

TEST(RenderingOptions, FileOnDiskRoundTrip) {
    // Declared first, so it is destroyed last, after the streams below have closed their file.
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.getPath() / "render.options.lx.xml";
    const RenderingOptions options = readOptions(optionsDocument(otherItems()));
    {
        // The inner scope closes the stream, which flushes it, before the file is opened for
        // reading. Binary mode keeps line ends as they are written on each platform.
        std::ofstream file(path, std::ios::binary);
        korvane::utility::writeObject<XmlSerializerOut>(file, options);
    }
    // Starts with the defaults, which differ from the options written, so equality at the end
    // needs the values to come from the file.
    RenderingOptions readBack;
    {
        std::ifstream file(path, std::ios::binary);
        korvane::utility::readObject<XmlSerializerIn>(file, path.string(), readBack);
    }
    EXPECT_EQ(readBack, options);
}

// One document that must be refused, with the complete message and the class and method names the
// exception has to report.
struct MalformedCase {
    const char* name;
    std::string document;
    std::string message;
    const char* className;
    const char* methodName;
};

// Removes the first occurrence only. When the text is not found, the failure is recorded and erase
// then throws std::out_of_range, so no case runs on an unchanged document. ASSERT_NE cannot be
// used here, since it returns no value.
std::string withoutItem(const std::string& document, const std::string& itemText) {
    const std::size_t position = document.find(itemText);
    EXPECT_NE(position, std::string::npos) << itemText;
    std::string result = document;
    result.erase(position, itemText.size());
    return result;
}

// Changes the first occurrence only, so the search text has to be specific: "624</imageWidth>"
// reaches just the closing tag and ">624<" just the value. Text that is not found ends in
// std::out_of_range, as above.
std::string replaced(const std::string& document, const std::string& from, const std::string& to) {
    const std::size_t position = document.find(from);
    EXPECT_NE(position, std::string::npos) << from;
    std::string result = document;
    result.replace(position, from.size(), to);
    return result;
}

TEST(RenderingOptions, MalformedFilesGiveTheReadersMessages) {
    const char* const xmlReader = "korvane::utility::XmlSerializerIn";
    // Each case that reports a line appends its number. Swapping the two sizes and breaking the
    // closing tag both give 36, because the swapped imageHeight stands on the line where
    // imageWidth was. The two stream failures name the file without a line.
    const std::string where = std::string("\n(file: ") + fileName + ", line: ";
    const MalformedCase cases[] = {
        {"missingItem",
         withoutItem(defaultDocument,
                     "\t<photonMapSize type='dwordsigned'>50000</photonMapSize>\n"),
         "xml structure doesnt match class: expected 'photonMapSize' tag, but found "
         "'lightsourceEmittanceThreshold' tag" +
             where + "49)",
         xmlReader, "readTagOpen"},
        {"itemsOutOfOrder",
         replaced(defaultDocument,
                  "\t\t<imageWidth type='dwordsigned'>624</imageWidth>\n"
                  "\t\t<imageHeight type='dwordsigned'>400</imageHeight>\n",
                  "\t\t<imageHeight type='dwordsigned'>400</imageHeight>\n"
                  "\t\t<imageWidth type='dwordsigned'>624</imageWidth>\n"),
         "xml structure doesnt match class: expected 'imageWidth' tag, but found "
         "'imageHeight' tag" +
             where + "36)",
         xmlReader, "readTagOpen"},
        {"wrongClosingTag", replaced(defaultDocument, "624</imageWidth>", "624</imageHeight>"),
         "xml structure doesnt match class: expected 'imageWidth' tag, but found "
         "'imageHeight' tag" +
             where + "36)",
         xmlReader, "readTagClose"},
        {"anotherDocument",
         std::string(prolog) +
             "<lumicorder2__modelling__Scene type='lumicorder2::modelling::Scene'>\n"
             "</lumicorder2__modelling__Scene>\n",
         "xml structure doesnt match class: expected 'lumicorder2::control::RenderingOptions' "
         "tag, but found 'lumicorder2__modelling__Scene' tag" +
             where + "3)",
         xmlReader, "readTagOpen"},
        {"noProlog", defaultDocument.substr(std::string(prolog).size()),
         "xml serialization version not supported" + where + "3)", xmlReader, "readProlog"},
        {"notANumber", replaced(defaultDocument, ">624<", ">wide<"),
         "serialization stream failure - iostream object has failbit set\n(file: "
         "render.options.lx.xml)",
         "korvane::utility::SerializerIn", "unknown-method"},
        {"cutShort", defaultDocument.substr(0, defaultDocument.find("\t<photonMapSize")),
         "serialization stream failure - iostream object has failbit set\n(file: "
         "render.options.lx.xml)",
         "korvane::utility::SerializerIn", "unknown-method"},
    };
    // An exception of another type is not caught here and ends the test, leaving the later cases
    // unchecked.
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readOptions(c.document);
            // Also catches a case that lost its purpose: if the search text of cutShort were not
            // found, substr would keep the whole document and it would be read without error.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& exception) {
            EXPECT_EQ(std::string(exception.getMessage()), c.message);
            // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
            // addresses.
            EXPECT_STREQ(exception.getClassName(), c.className);
            EXPECT_STREQ(exception.getMethodName(), c.methodName);
        }
    }
}

TEST(RenderingOptions, TextSummaryListsTheItems) {
    std::ostringstream stream;
    korvane::utility::writeObject<korvane::utility::TextSerializerOut>(stream, RenderingOptions());
    const std::string summary = stream.str();
    // The two spaces after the colon are part of the expected format.
    EXPECT_NE(summary.find("imageWidth:  624"), std::string::npos) << summary;
    EXPECT_NE(summary.find("photonMapSize:  50000"), std::string::npos) << summary;
    EXPECT_NE(summary.find("focalLength:  4"), std::string::npos) << summary;
    // The summary must not contain this unit anywhere, so the whole text is searched.
    EXPECT_EQ(summary.find("cd/m2"), std::string::npos) << summary;
}

}  // namespace
}  // namespace lumicorder2::control
