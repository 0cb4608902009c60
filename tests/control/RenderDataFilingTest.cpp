/*
 * Checks how a render's state, image and status files are written, replaced and read back, with a
 * tiny render in a folder of its own. Opening a RenderDataFiling reads the folder and, unless its
 * third argument is false, starts a save on another thread, so waitForSave or the filing's end
 * comes before a look at the files. A save writes .saving files and then renames them, the state
 * before the image and the image before the status. The interruption tests build by hand the
 * folder that a stop between such steps leaves and check which pair is read.
 */
#include "control/RecordingThreadFactory.hpp"
#include "control/RenderDataFiling.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "control/RenderingStatus.hpp"
#include "control/SavedStateBytes.hpp"
#include "graphics/CieXyz.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "support/TinyRender.hpp"
#include "system/SystemThreadFactory.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::control {
namespace {

using korvane::graphics::CieXyz;
using korvane::utility::Exception;
using lumicorder2::test::TinyRender;
using test::RecordingThreadFactory;
using test::SavedStateBytes;

// Opens the render, waits for its first save and closes it again.
void saveRender(const TinyRender& folder,
                const std::function<void(RenderDataFiling&)>& change = {}) {
    // Declared before the filing so that it is destroyed after it.
    korvane::system::SystemThreadFactory factory;
    RenderDataFiling filing(folder.stem(), factory);
    // Opening has already started a save of the unchanged objects. With a change there is a second
    // save, which waits for the first, so the files end up holding the changed objects.
    if (change) {
        change(filing);
        filing.save();
    }
    // Returns only when the files are in place, so callers can read, rename or remove them at
    // once.
    filing.waitForSave();
}

// The byte form of an object, as a save writes it.
template <typename T>
std::string toBytes(const T& object) {
    std::ostringstream stream(std::ios::out | std::ios::binary);
    korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(stream, object);
    return stream.str();
}

// Looks at the folder's own entries, not into subfolders. The extension is the part from the last
// dot, so "x.state.lx.saving" counts and "x.state.lx" does not.
bool hasTemporaryFiles(const TinyRender& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.getFolder())) {
        if (entry.path().extension() == ".saving") {
            return true;
        }
    }
    return false;
}

// Covers a folder with just a scene and options: the objects are made from the options, and the
// save that opening starts writes the files.
TEST(RenderDataFiling, NewRenderTakesTheOptionsAndSavesAllThreeFiles) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    RenderDataFiling filing(folder.stem(), factory);
    filing.waitForSave();

    std::string failure;
    EXPECT_FALSE(filing.getSaveErrorText(failure)) << failure;
    // The state carries its own copy of the immutable options, which must equal that of the
    // options object from the start; continuing a render relies on the state's copy.
    EXPECT_EQ(filing.getState()->getOptions(), filing.getOptions()->getImmutableOptions());
    EXPECT_EQ(filing.getImage()->getWidth(), TinyRender::defaultWidth);
    EXPECT_EQ(filing.getImage()->getHeight(), TinyRender::defaultHeight);
    EXPECT_EQ(filing.getState()->getImageWidth(), TinyRender::defaultWidth);
    for (const char* ending : {".state.lx", ".image.lx", ".status.lx.xml"}) {
        EXPECT_TRUE(std::filesystem::exists(folder.path(ending))) << ending;
        // The temporary names must be gone as well: a finished save has renamed its files, not
        // copied them.
        EXPECT_FALSE(std::filesystem::exists(folder.path(std::string(ending) + ".saving")))
            << ending;
    }
    // Each file is exactly the byte form of its object: the image 588 + 13 bytes per pixel.
    const std::string image = TinyRender::readFile(folder.path(".image.lx"));
    // For the default 8 by 6 pixels this is 588 + 13 * 48 = 1212 bytes.
    EXPECT_EQ(image.size(), 588u + 13u * TinyRender::defaultWidth * TinyRender::defaultHeight);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the binary contents.
    EXPECT_TRUE(image == toBytes(*filing.getImage()));
    EXPECT_TRUE(TinyRender::readFile(folder.path(".state.lx")) == toBytes(*filing.getState()));

    std::vector<std::string> extensions;
    // These endings have no leading dot, unlike those passed to folder.path.
    RenderDataFiling::getFileExtensions(extensions);
    EXPECT_EQ(extensions, (std::vector<std::string>{"scene.lx.xml", "options.lx.xml"}));
}

// With false as the third argument the folder must stay as it was, although a new render's image
// and state are made in memory.
TEST(RenderDataFiling, OpeningWithoutSavingWritesNothing) {
    TinyRender folder;
    const auto before = folder.snapshot();
    {
        korvane::system::SystemThreadFactory factory;
        RenderDataFiling filing(folder.stem(), factory, false);
        EXPECT_EQ(filing.getImage()->getWidth(), TinyRender::defaultWidth);
    }
    EXPECT_EQ(folder.snapshot(), before);
}

// One folder that must not open: prepare spoils a fresh folder, and message and methodName are
// what the exception must carry.
struct RefusalCase {
    const char* name;
    std::function<void(TinyRender&)> prepare;
    const char* message;
    const char* methodName;
};

const char* const missingMessage =
    "the state.lx or image.lx file is missing. find the missing one and put it with other, or "
    "delete the remaining one to start again";
const char* const mismatchMessage =
    "image.lx and state.lx files dont match, delete both to start again";

// A saved pair whose image has another size than its state.
void prepareSizesDiffering(TinyRender& folder) {
    // The state kept here is for 8 by 6 pixels. With both files removed and the options set to 5
    // by 4, the next save starts a new render of that size; putting the old state back leaves a 48
    // pixel state beside a 20 pixel image.
    saveRender(folder);
    const std::string state = TinyRender::readFile(folder.path(".state.lx"));
    std::filesystem::remove(folder.path(".state.lx"));
    std::filesystem::remove(folder.path(".image.lx"));
    folder.writeOptions(5, 4);
    saveRender(folder);
    TinyRender::writeFile(folder.path(".state.lx"), state);
}

// For each case the constructor must throw the exact message from the named method and leave the
// folder as prepare left it, so that the user can still put things right by hand.
TEST(RenderDataFiling, InconsistentFileSetsAreRefusedAndLeftAsTheyWere) {
    const RefusalCase cases[] = {
        {"onlyState",
         [](TinyRender& folder) {
             // The state alone, with no image under either name, cannot be continued. The same
             // state beside an .image.lx.saving could be, as the test of a save interrupted
             // between its renames shows.
             saveRender(folder);
             std::filesystem::remove(folder.path(".image.lx"));
         },
         missingMessage, "syncWriteFilesAndObjects"},
        {"onlyImage",
         [](TinyRender& folder) {
             saveRender(folder);
             std::filesystem::remove(folder.path(".state.lx"));
         },
         missingMessage, "syncWriteFilesAndObjects"},
        // An image temporary file counts only beside a state file.
        {"onlyImageWithItsTemporaryFile",
         [](TinyRender& folder) {
             saveRender(folder);
             std::filesystem::copy_file(folder.path(".image.lx"), folder.path(".image.lx.saving"));
             std::filesystem::remove(folder.path(".state.lx"));
         },
         missingMessage, "syncWriteFilesAndObjects"},
        {"onlyStateWithAStateTemporaryFile",
         [](TinyRender& folder) {
             saveRender(folder);
             // Renaming the image to the state's temporary name leaves a state file and a state
             // temporary file, but no image under any name. The leftover must not be mistaken for
             // half of a pair.
             std::filesystem::rename(folder.path(".image.lx"), folder.path(".state.lx.saving"));
         },
         missingMessage, "syncWriteFilesAndObjects"},
        {"sizesDiffer", prepareSizesDiffering, mismatchMessage, "syncForContinuingRender"},
        {"noOptions",
         [](TinyRender& folder) {
             // A complete saved pair does not make up for absent options: they are looked for even
             // when continuing.
             saveRender(folder);
             std::filesystem::remove(folder.path(".options.lx.xml"));
         },
         "the options file (named something.options.lx.xml) doesnt exist",
         "syncReadFilesAndObjects"},
        {"noScene",
         [](TinyRender& folder) { std::filesystem::remove(folder.path(".scene.lx.xml")); },
         "the scene file (named something.scene.lx.xml) doesnt exist", "syncReadFilesAndObjects"},
    };
    // Each case gets a new folder, so one case's leftovers cannot change the outcome of the next.
    for (const RefusalCase& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        TinyRender folder;
        refusal.prepare(folder);
        // Taken after prepare, as the spoiled folder is what must survive the refusal.
        const auto before = folder.snapshot();
        korvane::system::SystemThreadFactory factory;
        try {
            // The constructor itself must throw. ADD_FAILURE is reached only if it returns, and an
            // exception of another type would leave the loop and fail the test.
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

// The options file is changed to 10 by 9 after the first save, but the accumulated samples belong
// to an 8 by 6 image. The state's immutable options must therefore win over the file's, in the
// options object as well.
TEST(RenderDataFiling, ContinuingKeepsTheImmutableOptionsOfTheState) {
    TinyRender folder;
    saveRender(folder);
    folder.writeOptions(10, 9);

    korvane::system::SystemThreadFactory factory;
    RenderDataFiling filing(folder.stem(), factory);
    filing.waitForSave();
    EXPECT_EQ(filing.getOptions()->getImageWidth(), TinyRender::defaultWidth);
    EXPECT_EQ(filing.getOptions()->getImageHeight(), TinyRender::defaultHeight);
    EXPECT_EQ(filing.getImage()->getWidth(), TinyRender::defaultWidth);
    EXPECT_EQ(filing.getImage()->getHeight(), TinyRender::defaultHeight);
    EXPECT_EQ(filing.getState()->getOptions(), filing.getOptions()->getImmutableOptions());
}

TEST(RenderDataFiling, StatusFileIsReadAndSavedAgain) {
    TinyRender folder;
    {
        // Written by hand before there is a state or an image, so the values 7 and 0.25 can come
        // from nowhere but this file. A new render thus accepts an existing status file.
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
        // Opening has already started a save that may still be running; save waits for it, so the
        // files of the later save, with the 9, are the last ones written.
        filing.getStatus()->setFramesCompleted(9);
        // No waitForSave is needed here: the filing's destructor waits before the block ends and
        // the folder is opened again.
        filing.save();
    }
    RenderDataFiling reopened(folder.stem(), factory, false);
    EXPECT_EQ(reopened.getStatus()->getFramesCompleted(), 9);
}

// Pins the order of thread events over two saves. A second save that started without waiting would
// have two threads writing the same temporary files.
TEST(RenderDataFiling, SaveWaitsForThePreviousSaveBeforeItsSnapshots) {
    TinyRender folder;
    RecordingThreadFactory factory;
    {
        RenderDataFiling filing(folder.stem(), factory);
        // The status may change while the first save runs, but the new value must reach the files
        // through the second save.
        filing.getStatus()->setFramesCompleted(3);
        filing.save();
        filing.waitForSave();
    }
    // By source: the opening's save gives the first four events and the explicit save the next
    // four, its "waited" coming after the first "run ends". The last two are waitForSave and the
    // wait in the filing's destructor.
    const std::vector<std::string> expected = {"waited", "start", "run begins", "run ends",
                                               "waited", "start", "run begins", "run ends",
                                               "waited", "waited"};
    // The first "waited" is the first save's own wait, with nothing running yet.
    EXPECT_EQ(factory.getEvents(), expected);
    // The check of the files uses plain system threads, so it adds nothing to the recorded list.
    korvane::system::SystemThreadFactory systemFactory;
    RenderDataFiling reopened(folder.stem(), systemFactory, false);
    EXPECT_EQ(reopened.getStatus()->getFramesCompleted(), 3);
}

// The files of two saves of one render, the second after a sample that changed both the
// image and the state; the folder holds the second.
struct TwoSaves {
    // Whole file contents, so that a test can put back either pair, or a part of one, under the
    // usual or the temporary names.
    std::string oldState;
    std::string oldImage;
    std::string newState;
    std::string newImage;

    // Expects a folder without saved files and leaves it with the second pair. The old contents
    // must be read before the second saveRender, which replaces them.
    explicit TwoSaves(const TinyRender& folder) {
        saveRender(folder);
        oldState = TinyRender::readFile(folder.path(".state.lx"));
        oldImage = TinyRender::readFile(folder.path(".image.lx"));
        saveRender(folder, [](RenderDataFiling& filing) {
            // One sample and the frame's analysis, as a frame would leave them.
            imaging::ImageAccumulation& accumulation = filing.getState()->getImageAccumulation();
            // The sample changes the state and analyse carries it into the image; the interruption
            // tests assert that both files differ, as equal ones could not show which pair was
            // read.
            accumulation.addSample(1, 1, 1.0f, CieXyz(1.0f, 2.0f, 3.0f), 0.5f, 0.5f);
            accumulation.analyse();
        });
        newState = TinyRender::readFile(folder.path(".state.lx"));
        newImage = TinyRender::readFile(folder.path(".image.lx"));
    }
};

// Whether the filing holds that pair: the image byte for byte, the state apart from the count
// of samples of the session that saved it.
void expectPair(RenderDataFiling& filing, const std::string& state, const std::string& image) {
    // The objects are turned back into bytes with the serializer a save uses, so equality covers
    // what is stored and not just a few getters.
    EXPECT_TRUE(toBytes(*filing.getImage()) == image);
    EXPECT_TRUE(SavedStateBytes(toBytes(*filing.getState())).withoutSessionCount() ==
                SavedStateBytes(state).withoutSessionCount());
}

// Whether the folder holds that pair as its state and image files, and no temporary file.
void expectSavedPair(const TinyRender& folder, const std::string& state, const std::string& image) {
    EXPECT_TRUE(TinyRender::readFile(folder.path(".image.lx")) == image);
    EXPECT_TRUE(
        SavedStateBytes(TinyRender::readFile(folder.path(".state.lx"))).withoutSessionCount() ==
        SavedStateBytes(state).withoutSessionCount());
    // A save that got the pair right but left a .saving file behind would mislead the next
    // opening, so that counts as a failure too.
    EXPECT_FALSE(hasTemporaryFiles(folder));
}

// After the state's rename the new state stands under its usual name while the new image is still
// in .image.lx.saving. Opening must take the image from there, whether or not an old image.lx is
// present; pairing the new state with the old image would mix two saves.
TEST(RenderDataFiling, ContinuesFromTheNewPairOfASaveInterruptedBetweenItsRenames) {
    for (const bool hasOldImage : {true, false}) {
        SCOPED_TRACE(hasOldImage ? "old image present" : "first save");
        TinyRender folder;
        const TwoSaves saves(folder);
        // Guards the test itself: were the two saves alike, reading the wrong pair would go
        // unnoticed.
        ASSERT_FALSE(saves.newImage == saves.oldImage);
        ASSERT_FALSE(SavedStateBytes(saves.newState).withoutSessionCount() ==
                     SavedStateBytes(saves.oldState).withoutSessionCount());
        // The state has been renamed, the image not yet.
        std::filesystem::rename(folder.path(".image.lx"), folder.path(".image.lx.saving"));
        // Without this the folder is like that of a very first save, which had no old image to
        // leave behind.
        if (hasOldImage) {
            TinyRender::writeFile(folder.path(".image.lx"), saves.oldImage);
        }
        const auto before = folder.snapshot();

        korvane::system::SystemThreadFactory factory;
        {
            // Opened without a save so that reading alone is tested; the snapshot below then shows
            // that reading did not move or delete the temporary file.
            RenderDataFiling filing(folder.stem(), factory, false);
            expectPair(filing, saves.newState, saves.newImage);
            // The usual name is reported although the contents came from the temporary file.
            EXPECT_EQ(filing.getImageFileName(), folder.stem() + ".image.lx");
        }
        EXPECT_EQ(folder.snapshot(), before);

        // The next save leaves the new pair in the usual files.
        saveRender(folder);
        expectSavedPair(folder, saves.newState, saves.newImage);
    }
}

// As long as the state has not been renamed, the old pair under the usual names is the valid one.
// Whatever the temporary files hold, even a complete new pair, must be ignored when reading.
TEST(RenderDataFiling, ContinuesFromTheOldPairOfASaveInterruptedBeforeItsRenames) {
    struct Case {
        const char* name;
        // The parts of the new state and image written to their temporary files; -1 none.
        double stateWritten;
        double imageWritten;
    };

    // Ordered as a save proceeds: the state's temporary file is written first and the image's
    // after it. A part of 0.0 makes an empty file, which differs from -1.0, no file.
    const Case cases[] = {
        {"state half written", 0.5, -1.0}, {"state written", 1.0, -1.0}, {"image begun", 1.0, 0.0},
        {"image half written", 1.0, 0.5},  {"both written", 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinyRender folder;
        const TwoSaves saves(folder);
        // Puts the old pair back under the usual names, since TwoSaves leaves the new one there.
        TinyRender::writeFile(folder.path(".state.lx"), saves.oldState);
        TinyRender::writeFile(folder.path(".image.lx"), saves.oldImage);
        const auto writePart = [&](const char* ending, const std::string& bytes, double part) {
            if (part >= 0.0) {
                // The part is a share of the bytes, cut down to a whole number: 0.5 of the 1212
                // byte image writes its first 606 bytes.
                TinyRender::writeFile(
                    folder.path(ending),
                    bytes.substr(0, static_cast<std::size_t>(part * bytes.size())));
            }
        };
        // In the "both written" case the folder differs from one left between the renames in that
        // .state.lx.saving still exists and .state.lx is still old.
        writePart(".state.lx.saving", saves.newState, c.stateWritten);
        writePart(".image.lx.saving", saves.newImage, c.imageWritten);
        const auto before = folder.snapshot();

        korvane::system::SystemThreadFactory factory;
        {
            RenderDataFiling filing(folder.stem(), factory, false);
            expectPair(filing, saves.oldState, saves.oldImage);
        }
        EXPECT_EQ(folder.snapshot(), before);

        // The next save removes the leftovers.
        saveRender(folder);
        // The old pair is saved unchanged, as no sample was added after opening.
        expectSavedPair(folder, saves.oldState, saves.oldImage);
    }
}

// A filing whose saves stop right after clearing the temporary files, as if the program had
// ended there.
class FilingStoppingAfterClearing : public RenderDataFiling {
public:
    using RenderDataFiling::RenderDataFiling;

protected:
    // Runs on the save's thread. The exception takes the place of writing, so the folder is left
    // with just what clearTemporaryFiles did to it.
    void writeStateImageAndMomentsFiles() override {
        clearTemporaryFiles();
        throw Exception("stopped", "test", "writeStateImageAndMomentsFiles");
    }
};

// Clearing must not lose data. Between the renames .image.lx.saving is the sole copy of the new
// image, so clearing has to leave it as image.lx; before the renames the temporary files are
// leftovers and can go.
TEST(RenderDataFiling, SaveStoppingAfterClearingTheTemporaryFilesKeepsThePairThatWasRead) {
    struct Case {
        const char* name;
        bool isBetweenRenames;
    };

    for (const Case& c : {Case{"between renames", true}, Case{"before renames", false}}) {
        SCOPED_TRACE(c.name);
        TinyRender folder;
        const TwoSaves saves(folder);
        if (c.isBetweenRenames) {
            // The new state keeps its usual name and the new image gets the temporary one, with
            // the old image beside it.
            std::filesystem::rename(folder.path(".image.lx"), folder.path(".image.lx.saving"));
            TinyRender::writeFile(folder.path(".image.lx"), saves.oldImage);
        } else {
            // Both new files move to their temporary names and the old pair takes the usual ones.
            std::filesystem::rename(folder.path(".state.lx"), folder.path(".state.lx.saving"));
            std::filesystem::rename(folder.path(".image.lx"), folder.path(".image.lx.saving"));
            TinyRender::writeFile(folder.path(".state.lx"), saves.oldState);
            TinyRender::writeFile(folder.path(".image.lx"), saves.oldImage);
        }
        const std::string& state = c.isBetweenRenames ? saves.newState : saves.oldState;
        const std::string& image = c.isBetweenRenames ? saves.newImage : saves.oldImage;
        korvane::system::SystemThreadFactory factory;
        {
            // Opened without a save because one started by the base class's constructor could run
            // before this class's override is in effect. For the same reason waitForSave comes
            // before the filing is destroyed.
            FilingStoppingAfterClearing filing(folder.stem(), factory, false);
            filing.save();
            filing.waitForSave();
            std::string failure;
            // Shows that the override ran: the exception from the save's thread is kept as the
            // save error and not thrown at the caller.
            EXPECT_TRUE(filing.getSaveErrorText(failure));
        }
        // Opened by the ordinary class, as a program started afterwards would find the folder.
        RenderDataFiling reopened(folder.stem(), factory, false);
        expectPair(reopened, state, image);
        EXPECT_FALSE(hasTemporaryFiles(folder));
    }
}

TEST(RenderDataFiling, StateThatCannotBeReplacedLeavesTheOldImageAndStatusInPlace) {
    // The state is replaced first, then the image, then the status: a save that fails at the
    // state's rename (here a folder has taken the state's place) must not have put a new image
    // or a new status beside the old state.
    TinyRender folder;
    saveRender(folder);
    const std::string oldImage = TinyRender::readFile(folder.path(".image.lx"));
    const std::string oldStatus = TinyRender::readFile(folder.path(".status.lx.xml"));
    korvane::system::SystemThreadFactory factory;
    RenderDataFiling filing(folder.stem(), factory, false);
    std::filesystem::remove(folder.path(".state.lx"));
    // Made after opening, so the state has been read already and just the save meets the folder. A
    // file cannot be renamed over a folder, and the inner folder keeps this one from being empty.
    std::filesystem::create_directories(folder.path(".state.lx") / "in the way");
    // Image and status are changed so that their new files would differ from the old ones;
    // otherwise the comparisons below could not tell whether they were replaced.
    filing.getImage()->get(1, 1) = CieXyz(1.0f, 2.0f, 3.0f);
    filing.getStatus()->setFramesCompleted(7);
    filing.save();
    filing.waitForSave();
    std::string failure;
    EXPECT_TRUE(filing.getSaveErrorText(failure));
    // The new image may have been written to its temporary file; what counts is that the usual
    // name still has the old contents.
    EXPECT_TRUE(TinyRender::readFile(folder.path(".image.lx")) == oldImage);
    EXPECT_EQ(TinyRender::readFile(folder.path(".status.lx.xml")), oldStatus);
}

TEST(RenderDataFiling, FailedSaveKeepsThePreviousFilesAndTellsWhy) {
    TinyRender folder;
    saveRender(folder);
    // A folder where the state's temporary file would go makes the save fail at its start.
    std::filesystem::create_directory(folder.path(".state.lx.saving"));
    const auto before = folder.snapshot();

    korvane::system::SystemThreadFactory factory;
    // This opening starts a save that fails, yet the constructor succeeds: the render is usable
    // and the error is asked for afterwards.
    RenderDataFiling filing(folder.stem(), factory);
    filing.waitForSave();
    std::string failure;
    EXPECT_TRUE(filing.getSaveErrorText(failure));
    // Only part of the text is checked, the reason and the file's name.
    EXPECT_NE(failure.find("couldnt open file for writing: " + folder.stem() + ".state.lx.saving"),
              std::string::npos)
        << failure;
    EXPECT_EQ(folder.snapshot(), before);
}

}  // namespace
}  // namespace lumicorder2::control
