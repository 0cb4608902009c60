/*
 * Checks the program from outside, by exit status, printed text and the bytes of the files it
 * leaves. A typical test copies the tiny render into its own folder, runs one or more child
 * processes on the path stem and then reads the saved files back through the helpers below. State
 * passes from one run to the next only through those files, so the order of the runs within a test
 * matters. Byte comparison of whole files is the main tool, which works because equal work has to
 * give equal files whatever the number of threads.
 */
#include "CliTestSupport.hpp"
#include "control/RenderDataFiling.hpp"
#include "control/SavedStateBytes.hpp"
#include "imaging/PixelMoments.hpp"
#include "utility/Sha256.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// These tests run the built lumicorder2-cli on the tiny render (tests/cli/data) in a folder of
// their own, as a user would.
namespace lumicorder2::cli::test {
namespace {

/// The frames completed that the status file of the stem records; -1 without a status file.
int framesOf(const std::string& stem) {
    // A missing file reads as an empty string, which holds no tag and so leads to the -1.
    const std::string status = readFile(stem + ".status.lx.xml");
    const std::string tag = "<framesCompleted type='dwordsigned'>";
    const std::size_t position = status.find(tag);
    if (position == std::string::npos) {
        return -1;
    }
    // The number parsing stops at the first character that is not a digit, here the start of the
    // closing tag.
    return std::stoi(status.substr(position + tag.size()));
}

// False also when there is no status file, so a false answer alone does not show that a render was
// saved.
bool isFinished(const std::string& stem) {
    return readFile(stem + ".status.lx.xml").find("<isFinished type='boolean'>1</isFinished>") !=
           std::string::npos;
}

/// The files of a saved render, for comparisons.
struct SavedSet {
    // Whole file contents, kept in memory so that a later run can be compared with them. The
    // moments file is not among them; tests that need it read it themselves.
    std::string state;
    std::string image;
    std::string status;

    static SavedSet of(const std::string& stem) {
        return {readFile(stem + ".state.lx"), readFile(stem + ".image.lx"),
                readFile(stem + ".status.lx.xml")};
    }
};

/// The length of a saved image file of that size: the header and its padding, width and
/// height, and 13 bytes per pixel.
std::size_t imageFileSize(int width, int height) {
    // For 24 by 16 that is 588 + 13 * 384 = 5580 bytes. The arithmetic is done in size_t, so large
    // sizes don't overflow an int.
    return 588u + 13u * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

/// The luminance moments a render saved beside its state.
imaging::PixelMoments momentsOf(const std::string& stem) {
    std::ifstream stream(stem + ".moments.lx", std::ios::binary);
    imaging::PixelMoments moments;
    moments.readFile(stream);
    return moments;
}

/// Whether the folder holds no temporary file of a save.
bool hasNoTemporaryFiles(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The extension is what follows the last dot, so tiny.moments.lx.saving counts as
        // temporary while tiny.moments.lx does not.
        if (entry.path().extension() == ".saving") {
            return false;
        }
    }
    return true;
}

// Renders 3 + 2 frames in two processes and 5 in one and expects the same bytes. The runs also
// name the render in three ways, by scene file, by bare stem and by options file with a
// capitalised ending, and all must reach the same set.
TEST(CliRender, ContinuingInANewProcessMatchesOneRun) {
    for (const bool isCameraOblique : {false, true}) {
        SCOPED_TRACE(isCameraOblique ? "oblique camera" : "camera along z");
        TestFolder folder;
        const std::string split = folder.addTinyRender("split", 24, 16, isCameraOblique);
        const std::string whole = folder.addTinyRender("whole", 24, 16, isCameraOblique);
        // Different thread counts on the way, since the result must not depend on them either.
        ASSERT_EQ(runCli(folder, {"render", split + ".scene.lx.xml", "--frames", "3", "--threads",
                                  "1", "--quiet"}),
                  0);
        // The frames option counts the frames of this run, not a total: 3 here, then 2 more, make
        // the 5 checked below.
        ASSERT_EQ(framesOf(split), 3);
        ASSERT_EQ(runCli(folder, {"render", split, "--frames", "2", "--threads", "3", "--quiet"}),
                  0);
        ASSERT_EQ(runCli(folder, {"render", whole + ".OPTIONS.lx.xml", "--frames", "5", "--quiet"}),
                  0);
        EXPECT_EQ(framesOf(split), 5);
        EXPECT_EQ(framesOf(whole), 5);

        const SavedSet continued = SavedSet::of(split);
        const SavedSet oneRun = SavedSet::of(whole);
        // A size check first, since two missing images would read as empty strings and compare
        // equal.
        EXPECT_EQ(oneRun.image.size(), imageFileSize(24, 16));
        EXPECT_TRUE(continued.image == oneRun.image) << "the image files differ";
        EXPECT_TRUE(readFile(split + ".moments.lx") == readFile(whole + ".moments.lx"))
            << "the moments files differ";

        // The state files are identical but for the accumulation's count of the samples added
        // in the session that saved them: 5 frames' worth in one, 2 frames' in the other.
        const control::test::SavedStateBytes continuedState(continued.state);
        const control::test::SavedStateBytes oneRunState(oneRun.state);
        EXPECT_TRUE(continuedState.withoutSessionCount() == oneRunState.withoutSessionCount())
            << "the state files differ";
        // Without this, two counts of zero would satisfy the proportion below.
        EXPECT_GT(continuedState.getSessionCount(), 0);
        // With n samples a frame, the counts are 5n and 2n, and both products come to 10n.
        // Multiplying crosswise avoids a division and any need to know n.
        EXPECT_EQ(oneRunState.getSessionCount() * 2, continuedState.getSessionCount() * 5);
    }
}

// Builds by hand the folder that an interrupted save leaves, then continues from it. The split
// render has 2 + 1 + 2 frames against 5 in one run, so its moments match only if those of frame 3
// were recovered from the temporary file.
TEST(CliRender, ARenderStoppedBetweenItsImageAndMomentsRenamesKeepsItsMoments) {
    TestFolder folder;
    const std::string split = folder.addTinyRender("split", 24, 16);
    const std::string whole = folder.addTinyRender("whole", 24, 16);
    ASSERT_EQ(runCli(folder, {"render", split, "--frames", "2", "--quiet"}), 0);
    // The moments after 2 frames, kept because the next run replaces them.
    const std::string olderMoments = readFile(split + ".moments.lx");
    ASSERT_EQ(runCli(folder, {"render", split, "--frames", "1", "--quiet"}), 0);
    // The save of frame 3 as a stop between its renames leaves it: state and image renamed,
    // the moments still in their temporary file beside the older ones.
    std::filesystem::rename(split + ".moments.lx", split + ".moments.lx.saving");
    // Puts the outdated file back under the proper name. Continuing from it would lose frame 3
    // from the moments and make the comparison below fail.
    writeFile(split + ".moments.lx", olderMoments);

    ASSERT_EQ(runCli(folder, {"render", split, "--frames", "2", "--quiet"}), 0);
    ASSERT_EQ(runCli(folder, {"render", whole, "--frames", "5", "--quiet"}), 0);
    EXPECT_TRUE(readFile(split + ".moments.lx") == readFile(whole + ".moments.lx"))
        << "the moments files differ";
    // The recovery must also use up the temporary file and not leave it for a later run to find.
    EXPECT_FALSE(std::filesystem::exists(split + ".moments.lx.saving"));
}

// The second run on the finished render must succeed, print nothing and add no frame.
TEST(CliRender, RunsToCompletionAndThenHasNothingLeftToDo) {
    TestFolder folder;
    const std::string stem = folder.addTinyRender("render");
    std::string out;
    ASSERT_EQ(runCli(folder, {"render", stem, "--output", stem + ".srgb.png"}, &out), 0);
    EXPECT_TRUE(isFinished(stem));
    const int frames = framesOf(stem);
    // A lower bound only, as the render ends by its own criterion and not at a fixed number of
    // frames.
    EXPECT_GE(frames, 200);
    // Plain lines, one per frame, when the output is not a terminal.
    EXPECT_NE(out.find("\nframe 2 rendered  |  "), std::string::npos) << out;
    EXPECT_NE(out.find("finished"), std::string::npos) << out;
    EXPECT_NE(out.find("wrote " + stem + ".srgb.png"), std::string::npos) << out;
    // The eight bytes that start every PNG file.
    EXPECT_EQ(readFile(stem + ".srgb.png").substr(0, 8), "\x89PNG\r\n\x1A\n");

    ASSERT_EQ(runCli(folder, {"render", stem, "--quiet"}, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(framesOf(stem), frames);
}

// A looser noise target ends the render sooner, and what each render's moments promise holds
// against a much longer render: the pixels' relative differences from it have an RMS no larger
// than the target and the reference's own error together (with room for the RMS's spread over
// the lit pixels). The error picture is the image with a legend below it.
TEST(CliRender, SlowNoiseTargetStopsWhenThePixelsMeetIt) {
    // Small pictures of 96 pixels keep the long reference render affordable.
    TestFolder folder;
    const std::string reference = folder.addTinyRender("reference", 12, 8);
    // Must equal the noise value passed as text in the next command, because the tolerance below
    // is worked out from it.
    constexpr double referenceTarget = 0.1;
    ASSERT_EQ(runCli(folder, {"render", reference, "--noise", "0.1", "--quiet"}), 0);
    const imaging::PixelMoments referenceMoments = momentsOf(reference);

    int previousFrames = 0;
    // From loose to tight: the frame count must grow from one target to the next, and starting
    // from 0 makes the first comparison hold for any render with a frame.
    for (const double target : {0.4, 0.2}) {
        SCOPED_TRACE(target);
        const std::string stem = folder.addTinyRender("target" + std::to_string(target), 12, 8);
        ASSERT_EQ(runCli(folder, {"render", stem, "--noise", std::to_string(target), "--output",
                                  stem + ".error.png", "--quiet"}),
                  0);
        EXPECT_TRUE(isFinished(stem));
        const int frames = framesOf(stem);
        EXPECT_GT(frames, previousFrames);
        previousFrames = frames;

        const imaging::PixelMoments moments = momentsOf(stem);
        // Moments and status are separate files, so this shows that both describe the same frame.
        // It also guards the comparisons below against moments from an earlier save.
        ASSERT_EQ(moments.getFrameCount(), frames);
        EXPECT_LE(moments.getErrorPercentile(0.99), target);
        double squares = 0.0;
        int lit = 0;
        for (std::size_t i = 0; i < 12 * 8; ++i) {
            const auto& pixel = moments.getPixel(i);
            const auto& referencePixel = referenceMoments.getPixel(i);
            // The mean luminance of the pixel over its samples in the reference.
            const double expected = referencePixel.sum / referencePixel.count;
            // Written as a negated comparison so that a mean that is not a number is skipped along
            // with zero.
            if (!(expected > 0.0)) {
                continue;  // a black pixel: nothing to be relative to
            }
            ++lit;
            // A relative difference: a pixel of 1.2 where the reference has 1.0 gives 0.2.
            const double difference = pixel.sum / pixel.count / expected - 1.0;
            squares += difference * difference;
        }
        // Keeps the RMS meaningful, and its division away from zero, should nearly every pixel be
        // black.
        ASSERT_GT(lit, 30);
        const double rms = std::sqrt(squares / lit);
        // The two errors are independent, so they add as squares: for target 0.4 the bound is 1.3
        // * sqrt(0.16 + 0.01), about 0.54, and for 0.2 about 0.29.
        EXPECT_LE(rms, 1.3 * std::hypot(target, referenceTarget)) << rms;

        const std::string picture = readFile(stem + ".error.png");
        // The width and height read below end at byte 24, so a shorter file must stop the test
        // here.
        ASSERT_GT(picture.size(), 24u);
        EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1A\n");
        // IHDR: at least the image's width (the legend needs some), and its height with the
        // legend below it.
        const auto word = [&picture](std::size_t at) {
            // Each char goes through an unsigned byte first. Where char is signed, a byte of 0x80
            // or more would otherwise turn negative and fill the higher bits with ones.
            return (unsigned(std::uint8_t(picture[at])) << 24) |
                   (unsigned(std::uint8_t(picture[at + 1])) << 16) |
                   (unsigned(std::uint8_t(picture[at + 2])) << 8) |
                   unsigned(std::uint8_t(picture[at + 3]));
        };
        // A PNG has 8 bytes of signature, then 4 of chunk length and 4 of chunk type, so the width
        // starts at byte 16 and the height at 20.
        EXPECT_GE(word(16), 12u);
        EXPECT_GT(word(20), 8u);
        // Like every picture of a render, it says how it was made.
        EXPECT_NE(picture.find("tEXtScene SHA-256"), std::string::npos);
        // In a PNG text chunk the keyword follows the chunk type directly, which is why the two
        // can be searched for as one string.
        EXPECT_NE(picture.find("tEXtFrames"), std::string::npos);
    }
}

// An options file without the items that came after the first files renders as one that has
// them at their old values (the radius kept, α 1; no final gathers), so that files written before
// an item give the images they gave; the new values change the image from the first frame on
// (final gathers) or the second (the progressive α 2/3).
TEST(CliRender, OptionsWithoutTheLaterItemsRenderAsBefore) {
    TestFolder folder;
    // Makes a new render whose options have the given items added at the end and answers its image
    // bytes. It returns a value, so it can only use EXPECT: a failed render is recorded and an
    // empty or partial image returned.
    const auto render = [&folder](const std::string& name, const std::string& items) {
        const std::string stem = folder.addTinyRender(name);
        std::string options = readFile(stem + ".options.lx.xml");
        const std::string end = "</lumicorder2__control__RenderingOptions>";
        // Inserted just before the closing tag, so the items become the last children of the root
        // element.
        options.insert(options.find(end), items);
        writeFile(stem + ".options.lx.xml", options);
        // Several frames are needed, since a shrinking radius shows only from the second one on.
        EXPECT_EQ(runCli(folder, {"render", stem, "--frames", "4", "--quiet"}), 0);
        return readFile(stem + ".image.lx");
    };
    const auto alpha = [](const std::string& value) {
        return "\t<photonRadiusAlpha type='floatingpointsingle'>" + value +
               "</photonRadiusAlpha>\n";
    };
    const auto gathers = [](const std::string& value) {
        return "\t<finalGatherBounces type='dwordsigned'>" + value + "</finalGatherBounces>\n";
    };
    const std::string old = render("old", "");
    // Makes sure that there is an image at all; otherwise failed renders would pass as equal
    // below.
    EXPECT_EQ(old.size(), imageFileSize(24, 16));
    EXPECT_TRUE(render("kept", alpha("1")) == old);
    EXPECT_TRUE(render("keptNoGathers", alpha("1") + gathers("0")) == old);
    EXPECT_FALSE(render("progressive", alpha("0.666667")) == old);
    EXPECT_FALSE(render("gathered", alpha("1") + gathers("1")) == old);
}

// A larger image on a single thread, so that the limit comes well before the render is finished.
// At least one frame must be complete even if it alone takes longer than the limit.
TEST(CliRender, TimeLimitStopsAtAFrameEnd) {
    TestFolder folder;
    const std::string stem = folder.addTinyRender("render", 96, 64);
    ASSERT_EQ(runCli(folder, {"render", stem, "--time", "0.2", "--threads", "1", "--quiet"}), 0);
    EXPECT_GE(framesOf(stem), 1);
    EXPECT_FALSE(isFinished(stem));
}

TEST(CliRender, StopSignalSavesWritesPicturesAndExitsWith130) {
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        TestFolder folder;
        const std::string stem = folder.addTinyRender("render", 96, 64);
        const std::string picture = stem + ".png";
        // Not quiet, because the wait below looks for the frame lines in the output. The size and
        // the single thread keep the render going until the signal arrives.
        CliProcess render(folder, {"render", stem, "--threads", "1", "--output", picture});
        // Waiting for the second frame means the signal meets a render in progress, not a program
        // still starting.
        ASSERT_TRUE(render.waitForOutput("frame 2 rendered")) << render.getOut();
        render.signal(signalNumber);
        // A process killed outright by SIGTERM would give 128 + 15 = 143 here. One killed by
        // SIGINT would give 128 + 2 = 130 as well, so for that signal it is the checks on output,
        // picture and status that show an orderly stop.
        EXPECT_EQ(render.wait(), 130) << signalNumber << render.getErr();
        EXPECT_NE(render.getOut().find("stopped"), std::string::npos) << render.getOut();
        EXPECT_EQ(readFile(picture).substr(0, 8), "\x89PNG\r\n\x1A\n");
        const int frames = framesOf(stem);
        // At least the two frames seen in the output must be in the saved set; more may have been
        // completed before the signal took effect.
        EXPECT_GE(frames, 2);
        EXPECT_FALSE(isFinished(stem));

        // The saved set continues.
        ASSERT_EQ(runCli(folder, {"render", stem, "--frames", "1", "--quiet"}), 0);
        EXPECT_EQ(framesOf(stem), frames + 1);
    }
}

// SIGKILL can't be caught, so the program gets no chance to tidy up. Whatever moment it strikes,
// the files left must still open and continue.
TEST(CliRender, SlowKillingDuringSavesNeverLeavesASetThatFailsToContinue) {
    TestFolder folder;
    const std::string stem = folder.addTinyRender("render", 160, 120);
    // Saves come at every new second (interval 0) and at every opening; the kills fall at
    // spread-out moments of them.
    const int killAfterMilliseconds[] = {30,  90,  170,  260,  380,  520,
                                         700, 910, 1150, 1420, 1730, 2080};
    // The same render is used throughout, so every kill falls on the set that the earlier kills
    // and continuations left.
    for (const int milliseconds : killAfterMilliseconds) {
        {
            CliProcess render(
                folder, {"render", stem, "--threads", "1", "--save-interval", "0", "--quiet"});
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            // A process that has ended but has not been waited for still accepts a signal, so this
            // does no harm if the render is already over.
            render.signal(SIGKILL);
            render.wait();
        }
        std::string err;
        // Reads the set before anything continues it, so a broken state shows up here and not only
        // in the next render. An early kill may come before the first save, which must not be an
        // error either.
        ASSERT_EQ(runCli(folder, {"info", stem, "--summary", "state"}, nullptr, &err), 0)
            << "after a kill at " << milliseconds << " ms: " << err;
        ASSERT_EQ(runCli(folder, {"render", stem, "--frames", "1", "--quiet"}, nullptr, &err), 0)
            << "after a kill at " << milliseconds << " ms: " << err;
        // The run just before completed one frame, so this holds even if no kill left a saved
        // frame.
        EXPECT_GE(framesOf(stem), 1);
        EXPECT_EQ(readFile(stem + ".image.lx").size(), imageFileSize(160, 120));
        // Checked after a successful run: a kill may leave temporary files, but the next render
        // has to clear them away.
        EXPECT_TRUE(hasNoTemporaryFiles(folder.path() / "render"));
    }
}

// First a render that does not exist, then one with its image removed. In both cases the program
// must report the error and create nothing.
TEST(CliRender, MissingOrInconsistentFilesAreErrors) {
    TestFolder folder;
    std::string err;
    EXPECT_EQ(runCli(folder, {"render", (folder.path() / "none").string()}, nullptr, &err), 1);
    EXPECT_NE(err.find("the options file (named something.options.lx.xml) doesnt exist"),
              std::string::npos)
        << err;
    // Counted before any further run, because each run adds its own two output files to this
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              2)
        << "only the two files of standard output and error";

    const std::string stem = folder.addTinyRender("render");
    ASSERT_EQ(runCli(folder, {"render", stem, "--frames", "1", "--quiet"}), 0);
    std::filesystem::remove(stem + ".image.lx");
    // Kept to show that the failing run neither rewrites nor deletes the file that is still there.
    const std::string state = readFile(stem + ".state.lx");
    EXPECT_EQ(runCli(folder, {"render", stem}, nullptr, &err), 1);
    EXPECT_NE(err.find("the state.lx or image.lx file is missing"), std::string::npos) << err;
    EXPECT_TRUE(readFile(stem + ".state.lx") == state);
    EXPECT_FALSE(std::filesystem::exists(stem + ".image.lx"));
}

TEST(CliWrite, WritesPicturesFromTheSavedImageAndChangesNoFile) {
    TestFolder folder;
    const std::string stem = folder.addTinyRender("render");
    ASSERT_EQ(runCli(folder, {"render", stem, "--frames", "2", "--quiet"}), 0);
    const SavedSet before = SavedSet::of(stem);
    const std::string folderOf = (folder.path() / "render").string();
    std::string out;
    std::string err;
    // Three pictures from one command, with an ending in capitals among them, and the render named
    // by its scene file.
    ASSERT_EQ(
        runCli(folder,
               {"write", stem + ".scene.lx.xml", "--output", folderOf + "/a.srgb.png", "--output",
                folderOf + "/b.PNG", "--output", folderOf + "/c.rpng", "--adaptation", "25"},
               &out, &err),
        0)
        << err;
    for (const char* name : {"a.srgb.png", "b.PNG", "c.rpng"}) {
        EXPECT_EQ(readFile(folderOf + "/" + name).substr(0, 8), "\x89PNG\r\n\x1A\n") << name;
        EXPECT_NE(out.find(name), std::string::npos) << out;
    }
    // The endings choose the content: the marker must be in the .rpng file and absent from the
    // .PNG one, though both begin with the PNG signature.
    EXPECT_NE(readFile(folderOf + "/c.rpng").find("xyZe"), std::string::npos);
    EXPECT_EQ(readFile(folderOf + "/b.PNG").find("xyZe"), std::string::npos);
    const SavedSet after = SavedSet::of(stem);
    EXPECT_TRUE(after.state == before.state);
    EXPECT_TRUE(after.image == before.image);
    EXPECT_TRUE(after.status == before.status);
    // Looks through the folder of the pictures, which is also that of the render, so leftovers of
    // either kind of writing are found.
    for (const auto& entry : std::filesystem::directory_iterator(folderOf)) {
        EXPECT_NE(entry.path().extension(), control::RenderDataFiling::temporaryFileEnding)
            << entry.path();
    }
}

TEST(CliWrite, WithoutASavedImageFailsAndMakesNoFile) {
    TestFolder folder;
    const std::string stem = folder.addTinyRender("render");
    std::string err;
    EXPECT_EQ(runCli(folder, {"write", stem, "--output", stem + ".png"}, nullptr, &err), 1);
    EXPECT_NE(err.find("there is no saved image to write pictures from"), std::string::npos) << err;
    // The scene and the options, which is what addTinyRender put there. The output files of the
    // run lie one folder higher and don't count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "render"),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(CliInfo, PrintsTheFiveSummariesOrOneAndChangesNoFile) {
    TestFolder folder;
    const std::string stem = folder.addTinyRender("render");
    std::string out;
    // A render not yet started has summaries too, and gets no files from being asked.
    ASSERT_EQ(runCli(folder, {"info", stem}, &out), 0);
    EXPECT_FALSE(std::filesystem::exists(stem + ".state.lx"));
    for (const char* name :
         {"options summary", "scene summary", "status summary", "state summary", "image summary"}) {
        // The line break is part of the search, so the name has to end its line and not just occur
        // in a sentence.
        EXPECT_NE(out.find(std::string(name) + "\n"), std::string::npos) << name << "\n" << out;
    }

    ASSERT_EQ(runCli(folder, {"render", stem, "--frames", "2", "--quiet"}), 0);
    const SavedSet before = SavedSet::of(stem);
    ASSERT_EQ(runCli(folder, {"info", stem + ".options.lx.xml", "--summary", "status"}, &out), 0);
    EXPECT_NE(out.find("\t2 frames\n"), std::string::npos) << out;
    // Asking for one summary must leave out the others; the options summary, printed in the full
    // listing above, stands for them.
    EXPECT_EQ(out.find("options summary"), std::string::npos) << out;
    const SavedSet after = SavedSet::of(stem);
    EXPECT_TRUE(after.state == before.state);
    EXPECT_TRUE(after.image == before.image);
    EXPECT_TRUE(after.status == before.status);
}

TEST(CliInfo, PicturesTellTheirScenesFramesAndCommandLine) {
    TestFolder folder;
    const std::string stem = folder.addTinyRender("render");
    const std::string png = stem + ".srgb.png";
    // The space in the name is deliberate: it makes the recorded command line need quotes around
    // this path.
    const std::string exr = stem + " shot.exr";
    const std::vector<std::string> render = {"render",    stem,       "--frames", "2",
                                             "--threads", "2",        "--quiet",  "--output",
                                             png,         "--output", exr,        "--exr-float"};
    ASSERT_EQ(runCli(folder, render), 0);
    EXPECT_EQ(readFile(exr).substr(0, 4), "\x76\x2f\x31\x01");
    // Computed here from the file itself, so the picture's record is compared with an independent
    // value.
    const std::string sceneDigest = korvane::utility::Sha256::hashFile(stem + ".scene.lx.xml");
    // 32 bytes as hexadecimal digits. An empty digest from a failed read must not get as far as
    // the comparison.
    ASSERT_EQ(sceneDigest.size(), 64u);
    for (const std::string& picture : {png, exr}) {
        SCOPED_TRACE(picture);
        std::string out;
        std::string err;
        ASSERT_EQ(runCli(folder, {"info", picture}, &out, &err), 0) << err;
        // Values known in advance are compared in full with their line end. Samples and time vary
        // between runs, so only their labels are looked for.
        const std::string expected[] = {"Software: Lumicorder2 renderer",
                                        "Scene SHA-256: " + sceneDigest + "\n",
                                        "Frames: 2\n",
                                        "Threads: 2\n",
                                        "Samples Per Pixel: ",
                                        "Render Time: ",
                                        "Command Line: lumicorder2-cli render " + stem +
                                            " --frames 2 --threads 2 --quiet "
                                            "--output " +
                                            png + " --output '" + exr + "' --exr-float\n"};
        for (const std::string& text : expected) {
            EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        }
    }

    std::string err;
    // A proper ending with foreign content: the message expected shows that the file is judged by
    // its bytes.
    const std::string notAPicture = stem + ".png";
    writeFile(notAPicture, "GIF89a");
    EXPECT_EQ(runCli(folder, {"info", notAPicture}, nullptr, &err), 1);
    EXPECT_NE(err.find("is neither a PNG nor an OpenEXR picture"), std::string::npos) << err;
    // A missing file must give a different message from an unsuitable one.
    EXPECT_EQ(runCli(folder, {"info", stem + "missing.exr"}, nullptr, &err), 1);
    EXPECT_NE(err.find("couldnt read picture file"), std::string::npos) << err;
}

TEST(CliImport, AModelBecomesAPictureInThreeCommands) {
    TestFolder folder;
    const std::string model = (folder.path() / "tetra.ply").string();
    // A tetrahedron of 4 vertices and 4 triangles, matching the counts expected in the import's
    // output.
    writeFile(model,
              "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\n"
              "property float y\nproperty float z\nelement face 4\n"
              "property list uchar int vertex_indices\nend_header\n"
              "0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n");
    const std::string stem = (folder.path() / "tetra").string();
    std::string out;
    std::string err;
    ASSERT_EQ(runCli(folder, {"import", model, "--scene", stem}, &out, &err), 0) << err;
    EXPECT_NE(out.find("(1 meshes, 4 triangles, 2 materials)"), std::string::npos) << out;
    EXPECT_NE(out.find("note: the model has no light"), std::string::npos) << out;
    // Though the model brings no light, the imported render must run as it stands.
    ASSERT_EQ(runCli(folder, {"render", stem, "--frames", "1", "--quiet"}), 0);
    ASSERT_EQ(runCli(folder, {"write", stem, "--output", stem + ".png"}), 0);
    EXPECT_EQ(readFile(stem + ".png").substr(0, 8), "\x89PNG\r\n\x1A\n");

    // A second import onto the same render, and a model that is not there, change nothing.
    const std::string scene = readFile(stem + ".scene.lx.xml");
    // An existing render is refused, not overwritten.
    EXPECT_EQ(runCli(folder, {"import", model, "--scene", stem}, nullptr, &err), 1);
    EXPECT_NE(err.find("there is a render at"), std::string::npos) << err;
    EXPECT_EQ(runCli(folder, {"import", stem + "none.obj", "--scene", stem + "2"}, nullptr, &err),
              1);
    EXPECT_NE(err.find("couldnt read model file"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(stem + "2.scene.lx.xml"));
    EXPECT_EQ(readFile(stem + ".scene.lx.xml"), scene);
    // Leaving out the scene is a mistake in the command line and gives 2, while the failures
    // above, with a valid command line, give 1.
    EXPECT_EQ(runCli(folder, {"import", model}, nullptr, &err), 2);
}

TEST(CliProgram, UsageErrorsExitTwoBeforeAnyRender) {
    TestFolder folder;
    const std::string stem = folder.addTinyRender("render");
    // In turn: no command, no render, an unsupported picture ending, a negative frame count, no
    // output to write and an unknown summary.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"render"},
        {"render", stem, "--output", stem + ".bmp"},
        {"render", stem, "--frames", "-2"},
        {"write", stem},
        {"info", stem, "--summary", "everything"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        std::string err;
        EXPECT_EQ(runCli(folder, arguments, nullptr, &err), 2) << err;
        EXPECT_FALSE(err.empty());
    }
    // The stem was valid in several of these, so a missing state file shows that the arguments
    // were refused before rendering began.
    EXPECT_FALSE(std::filesystem::exists(stem + ".state.lx"));
    std::string out;
    EXPECT_EQ(runCli(folder, {"--version"}, &out), 0);
    EXPECT_EQ(out, "lumicorder2-cli 2.1\n");
}

}  // namespace
}  // namespace lumicorder2::cli::test
