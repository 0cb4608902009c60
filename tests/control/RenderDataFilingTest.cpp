#include "control/RecordingThreadFactory.hpp"
#include "control/RenderDataFiling.hpp"
#include "control/RenderTestFolder.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "control/RenderingStatus.hpp"
#include "control/SaveMark.hpp"
#include "graphics/CieXyz.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "system/SystemThreadFactory.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumicorder2::control {
namespace {

using korvane::graphics::CieXyz;
using korvane::utility::Exception;
using test::RecordingThreadFactory;
using test::RenderTestFolder;

// Opens the render, waits for its first save and closes it again.
void saveRender(const RenderTestFolder& folder,
                const std::function<void(RenderDataFiling&)>& change = {}) {
    korvane::system::SystemThreadFactory factory;
    RenderDataFiling filing(folder.stem(), factory);
    if (change) {
        change(filing);
        filing.save();
    }
    filing.waitForSave();
}

std::string withoutMark(const std::string& bytes) {
    return bytes.substr(0, bytes.size() - SaveMark::size);
}

TEST(RenderDataFiling, NewRenderTakesTheOptionsAndSavesAllThreeFiles) {
    RenderTestFolder folder;
    korvane::system::SystemThreadFactory factory;
    RenderDataFiling filing(folder.stem(), factory);
    filing.waitForSave();

    std::string failure;
    EXPECT_FALSE(filing.getSaveErrorText(failure)) << failure;
    EXPECT_EQ(filing.getState()->getOptions(), filing.getOptions()->getImmutableOptions());
    EXPECT_EQ(filing.getImage()->getWidth(), RenderTestFolder::width);
    EXPECT_EQ(filing.getImage()->getHeight(), RenderTestFolder::height);
    EXPECT_EQ(filing.getState()->getImageWidth(), RenderTestFolder::width);
    for (const char* ending : {".state.lx", ".image.lx", ".status.lx.xml"}) {
        EXPECT_TRUE(std::filesystem::exists(folder.path(ending))) << ending;
        EXPECT_FALSE(std::filesystem::exists(folder.path(std::string(ending) + ".saving")))
            << ending;
    }
    // Both files of the save end in the same mark.
    const std::string state = RenderTestFolder::readFile(folder.path(".state.lx"));
    const std::string image = RenderTestFolder::readFile(folder.path(".image.lx"));
    EXPECT_EQ(state.substr(state.size() - SaveMark::size),
              image.substr(image.size() - SaveMark::size));
    EXPECT_EQ(state.substr(state.size() - SaveMark::size, SaveMark::magic.size()), SaveMark::magic);

    std::vector<std::string> extensions;
    RenderDataFiling::getFileExtensions(extensions);
    EXPECT_EQ(extensions, (std::vector<std::string>{"scene.lx.xml", "options.lx.xml"}));
}

TEST(RenderDataFiling, OpeningWithoutSavingWritesNothing) {
    RenderTestFolder folder;
    const auto before = folder.snapshot();
    {
        korvane::system::SystemThreadFactory factory;
        RenderDataFiling filing(folder.stem(), factory, false);
        EXPECT_EQ(filing.getImage()->getWidth(), RenderTestFolder::width);
    }
    EXPECT_EQ(folder.snapshot(), before);
}

struct RefusalCase {
    const char* name;
    std::function<void(RenderTestFolder&)> prepare;
    const char* message;
    const char* methodName;
};

const char* const missingMessage =
    "the state.lx or image.lx file is missing. find the missing one and put it with other, or "
    "delete the remaining one to start again";
const char* const mismatchMessage =
    "image.lx and state.lx files dont match, delete both to start again";

// A saved pair whose image has another size than its state, with or without marks.
void prepareSizesDiffering(RenderTestFolder& folder, bool isMarked) {
    saveRender(folder);
    std::string state = RenderTestFolder::readFile(folder.path(".state.lx"));
    std::filesystem::remove(folder.path(".state.lx"));
    std::filesystem::remove(folder.path(".image.lx"));
    folder.writeOptions(5, 4);
    saveRender(folder);
    if (isMarked) {
        RenderTestFolder::writeFile(folder.path(".state.lx"), state);
    } else {
        RenderTestFolder::writeFile(folder.path(".state.lx"), withoutMark(state));
        RenderTestFolder::writeFile(
            folder.path(".image.lx"),
            withoutMark(RenderTestFolder::readFile(folder.path(".image.lx"))));
    }
}

// The state of one save beside the image of the next, of the same size.
void prepareDifferentSaves(RenderTestFolder& folder) {
    saveRender(folder);
    const std::string state = RenderTestFolder::readFile(folder.path(".state.lx"));
    saveRender(folder, [](RenderDataFiling& filing) {
        filing.getImage()->get(1, 1) = CieXyz(1.0f, 2.0f, 3.0f);
    });
    RenderTestFolder::writeFile(folder.path(".state.lx"), state);
}

TEST(RenderDataFiling, InconsistentFileSetsAreRefusedAndLeftAsTheyWere) {
    const RefusalCase cases[] = {
        {"onlyState",
         [](RenderTestFolder& folder) {
             saveRender(folder);
             std::filesystem::remove(folder.path(".image.lx"));
         },
         missingMessage, "syncWriteFilesAndObjects"},
        {"onlyImage",
         [](RenderTestFolder& folder) {
             saveRender(folder);
             std::filesystem::remove(folder.path(".state.lx"));
         },
         missingMessage, "syncWriteFilesAndObjects"},
        {"sizesDifferUnmarked",
         [](RenderTestFolder& folder) { prepareSizesDiffering(folder, false); }, mismatchMessage,
         "syncForContinuingRender"},
        {"sizesDifferMarked", [](RenderTestFolder& folder) { prepareSizesDiffering(folder, true); },
         mismatchMessage, "syncForContinuingRender"},
        {"differentSaves", prepareDifferentSaves, mismatchMessage, "syncForContinuingRender"},
        {"noOptions",
         [](RenderTestFolder& folder) {
             saveRender(folder);
             std::filesystem::remove(folder.path(".options.lx.xml"));
         },
         "the options file (named something.options.lx.xml) doesnt exist",
         "syncReadFilesAndObjects"},
        {"noScene",
         [](RenderTestFolder& folder) { std::filesystem::remove(folder.path(".scene.lx.xml")); },
         "the scene file (named something.scene.lx.xml) doesnt exist", "syncReadFilesAndObjects"},
    };
    for (const RefusalCase& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        RenderTestFolder folder;
        refusal.prepare(folder);
        const auto before = folder.snapshot();
        korvane::system::SystemThreadFactory factory;
        try {
            RenderDataFiling filing(folder.stem(), factory);
            ADD_FAILURE() << "opened";
        } catch (const Exception& exception) {
            EXPECT_STREQ(exception.getMessage(), refusal.message);
            EXPECT_STREQ(exception.getClassName(), "lumicorder2::control::RenderDataFiling");
            EXPECT_STREQ(exception.getMethodName(), refusal.methodName);
        }
        EXPECT_EQ(folder.snapshot(), before);
    }
}

TEST(RenderDataFiling, ContinuingKeepsTheImmutableOptionsOfTheState) {
    RenderTestFolder folder;
    saveRender(folder);
    folder.writeOptions(10, 9);

    korvane::system::SystemThreadFactory factory;
    RenderDataFiling filing(folder.stem(), factory);
    filing.waitForSave();
    EXPECT_EQ(filing.getOptions()->getImageWidth(), RenderTestFolder::width);
    EXPECT_EQ(filing.getOptions()->getImageHeight(), RenderTestFolder::height);
    EXPECT_EQ(filing.getImage()->getWidth(), RenderTestFolder::width);
    EXPECT_EQ(filing.getImage()->getHeight(), RenderTestFolder::height);
    EXPECT_EQ(filing.getState()->getOptions(), filing.getOptions()->getImmutableOptions());
}

TEST(RenderDataFiling, StatusFileIsReadAndSavedAgain) {
    RenderTestFolder folder;
    {
        RenderingStatus status;
        status.setFramesCompleted(7);
        status.setFractionCompleted(0.25f);
        std::ofstream stream(folder.path(".status.lx.xml"));
        korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(stream, status);
    }
    korvane::system::SystemThreadFactory factory;
    {
        RenderDataFiling filing(folder.stem(), factory);
        EXPECT_EQ(filing.getStatus()->getFramesCompleted(), 7);
        EXPECT_FLOAT_EQ(filing.getStatus()->getFractionCompleted(), 0.25f);
        filing.getStatus()->setFramesCompleted(9);
        filing.save();
    }
    RenderDataFiling reopened(folder.stem(), factory, false);
    EXPECT_EQ(reopened.getStatus()->getFramesCompleted(), 9);
}

TEST(RenderDataFiling, SaveWaitsForThePreviousSaveBeforeItsSnapshots) {
    RenderTestFolder folder;
    RecordingThreadFactory factory;
    {
        RenderDataFiling filing(folder.stem(), factory);
        filing.getStatus()->setFramesCompleted(3);
        filing.save();
        filing.waitForSave();
    }
    const std::vector<std::string> expected = {"waited", "start", "run begins", "run ends",
                                               "waited", "start", "run begins", "run ends",
                                               "waited", "waited"};
    // The first "waited" is the first save's own wait, with nothing running yet.
    EXPECT_EQ(factory.getEvents(), expected);
    korvane::system::SystemThreadFactory systemFactory;
    RenderDataFiling reopened(folder.stem(), systemFactory, false);
    EXPECT_EQ(reopened.getStatus()->getFramesCompleted(), 3);
}

TEST(RenderDataFiling, ContinuesFromTheNewPairOfASaveInterruptedBetweenItsRenames) {
    const CieXyz changed(1.0f, 2.0f, 3.0f);
    for (const bool hasOldImage : {true, false}) {
        SCOPED_TRACE(hasOldImage ? "old image present" : "first save");
        RenderTestFolder folder;
        saveRender(folder);
        const std::string oldImage = RenderTestFolder::readFile(folder.path(".image.lx"));
        saveRender(folder,
                   [&](RenderDataFiling& filing) { filing.getImage()->get(1, 1) = changed; });
        // The state has been renamed, the image not yet.
        std::filesystem::rename(folder.path(".image.lx"), folder.path(".image.lx.saving"));
        if (hasOldImage) {
            RenderTestFolder::writeFile(folder.path(".image.lx"), oldImage);
        }
        const auto before = folder.snapshot();

        korvane::system::SystemThreadFactory factory;
        RenderDataFiling filing(folder.stem(), factory, false);
        EXPECT_EQ(filing.getImage()->get(1, 1), changed);
        EXPECT_EQ(folder.snapshot(), before);
    }
}

TEST(RenderDataFiling, FailedSaveKeepsThePreviousFilesAndTellsWhy) {
    RenderTestFolder folder;
    saveRender(folder);
    // A folder where the state's temporary file would go makes the save fail at its start.
    std::filesystem::create_directory(folder.path(".state.lx.saving"));
    const auto before = folder.snapshot();

    korvane::system::SystemThreadFactory factory;
    RenderDataFiling filing(folder.stem(), factory);
    filing.waitForSave();
    std::string failure;
    EXPECT_TRUE(filing.getSaveErrorText(failure));
    EXPECT_NE(failure.find("couldnt open file for writing: " + folder.stem() + ".state.lx.saving"),
              std::string::npos)
        << failure;
    EXPECT_EQ(folder.snapshot(), before);
}

}  // namespace
}  // namespace lumicorder2::control
