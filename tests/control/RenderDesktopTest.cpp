/*
 * Runs real renders of a tiny scene through a RenderDesktop session and checks its frame loop,
 * saves, log entries, tone mapping, pictures and ways of stopping. A TestSession counts the
 * announcements and passes them to the onFrameEnd and onRenderEnd callbacks, which the render loop
 * calls on its own thread; Signals let the test wait for such a moment. A session needs an RGB
 * buffer before start, and its end or waitForSave must come before its files are read. Attaching
 * the buffer and the loop's start announce a frame end too, besides the rendered frames.
 */
#include "control/RecordingThreadFactory.hpp"
#include "control/RenderDesktop.hpp"
#include "control/RenderProgress.hpp"
#include "control/RenderingState.hpp"
#include "control/RenderingStatus.hpp"
#include "control/SavedStateBytes.hpp"
#include "control/TestSession.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PictureProvenance.hpp"
#include "imaging/PngLibrary.hpp"
#include "support/LogCapture.hpp"
#include "support/TinyRender.hpp"
#include "system/SystemThreadFactory.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/Sha256.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::control {
namespace {

using korvane::utility::Exception;
using lumicorder2::test::LogCapture;
using lumicorder2::test::TinyRender;
using test::RecordingThreadFactory;
using test::SavedStateBytes;
using test::Signal;
using test::TestSession;

// Checks message, class and method exactly, and fails if the call returns. The class is fixed to
// RenderDesktop, so an exception from a deeper class fails the check; one of another type passes
// through to the test.
void expectException(const std::function<void()>& call, const char* message,
                     const char* methodName) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const Exception& exception) {
        EXPECT_STREQ(exception.getMessage(), message);
        EXPECT_STREQ(exception.getClassName(), "lumicorder2::control::RenderDesktop");
        EXPECT_STREQ(exception.getMethodName(), methodName);
    }
}

// Reads what is on disk, so the session must have ended or waitForSave have returned; a save still
// running could replace the file or not have written it yet.
RenderingStatus readStatus(const TinyRender& folder) {
    RenderingStatus status;
    std::ifstream stream(folder.path(".status.lx.xml"));
    korvane::utility::readObject<korvane::utility::XmlSerializerIn>(stream, "status", status);
    return status;
}

SavedStateBytes readState(const TinyRender& folder) {
    return SavedStateBytes(TinyRender::readFile(folder.path(".state.lx")));
}

imaging::ImageCieXyz readImage(const TinyRender& folder) {
    std::ifstream stream(folder.path(".image.lx"), std::ios::in | std::ios::binary);
    imaging::ImageCieXyz image;
    korvane::utility::readObject<korvane::utility::ByteSerializerIn>(stream, "image", image);
    return image;
}

// A time point's text: "Aaa, 00 Aaa 0000 00:00:00 GMT" with A a capital letter, a a small
// one and 0 a digit.
bool isTimeText(const std::string& text) {
    // Characters other than A, a and 0 stand for themselves. The form is 29 characters long, the
    // length isProgressEntry uses to cut out the time. Only the shape is checked: "Xyz, 99 Xyz
    // 0000 99:99:99 GMT" passes.
    const std::string form = "Aaa, 00 Aaa 0000 00:00:00 GMT";
    if (text.size() != form.size()) {
        return false;
    }
    for (std::size_t i = 0; i < form.size(); ++i) {
        // The character functions are undefined for negative values, which a plain char can have.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool isMatch = form[i] == 'A'   ? std::isupper(c) != 0
                             : form[i] == 'a' ? std::islower(c) != 0
                             : form[i] == '0' ? std::isdigit(c) != 0
                                              : text[i] == form[i];
        if (!isMatch) {
            return false;
        }
    }
    return true;
}

// A duration text: "Nh Nm Ns" with N one or more digits.
bool isDurationText(const std::string& text) {
    // Takes digits and then a unit, three times. "25h 0m 0s" moves the position to 4, 7 and 9,
    // which is its length. "25h 0m" fails at the second unit, as "m " needs its space.
    std::size_t position = 0;
    for (const char* unit : {"h ", "m ", "s"}) {
        const std::size_t digits = position;
        while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) {
            ++position;
        }
        // Rejects a unit without digits before it as well as a wrong unit.
        if (position == digits || text.compare(position, std::strlen(unit), unit) != 0) {
            return false;
        }
        position += std::strlen(unit);
    }
    // Text after the seconds makes the whole a mismatch.
    return position == text.size();
}

// An entry made of the head, a time text, and, with a tail, "; total work duration " and a
// duration text.
bool isProgressEntry(const std::string& entry, const std::string& head, bool hasDuration) {
    // An entry shorter than the head compares as different, so the substr below cannot start
    // beyond the end.
    if (entry.compare(0, head.size(), head) != 0) {
        return false;
    }
    const std::string rest = entry.substr(head.size());
    if (!hasDuration) {
        return isTimeText(rest);
    }
    const std::string separator = "; total work duration ";
    const std::size_t timeLength = 29;
    // The order of the checks matters: a valid time proves that the rest has at least 29
    // characters, without which compare would throw, and the matched separator does the same for
    // the last substr.
    return isTimeText(rest.substr(0, timeLength)) &&
           rest.compare(timeLength, separator.size(), separator) == 0 &&
           isDurationText(rest.substr(timeLength + separator.size()));
}

std::string imageFile(const TinyRender& folder) {
    return TinyRender::readFile(folder.path(".image.lx"));
}

// Drives the save clock by hand, without rendering. At 1010 exactly 10 s have passed since 1000
// and nothing is saved; 1011 saves and restarts the clock, so 1021 is again exactly 10 s later and
// 1022 saves.
TEST(RenderDesktop, FrameEndsSaveOnceMoreThanTheIntervalHasPassed) {
    // The first frame end of a session starts the save clock; later ones save when strictly
    // more than the interval (10 s) has passed since the last save, and restart the clock.
    struct Step {
        std::int64_t now;
        bool isSaved;
    };

    const Step steps[] = {
        {1000, false}, {1005, false}, {1010, false}, {1011, true},
        {1020, false}, {1021, false}, {1022, true},  {1500, true},
    };
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    // Opened without a save, as that one would add its log entry to the count.
    TestSession session(factory, folder.stem(), false);
    session.setSecondsBetweenSaves(10);
    std::int64_t now = 0;
    // The clock reads the variable by reference, so setting it in the loop moves the session's
    // time.
    session.setSaveClock([&now] { return now; });
    const LogCapture log;
    int saves = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        now = step.now;
        session.notifyFrameEnd(false);
        // The save and its log entry are made on another thread; without the wait the count could
        // come too early.
        session.waitForSave();
        saves += step.isSaved ? 1 : 0;
        EXPECT_EQ(saves, log.count("saved status render data"));
    }
    EXPECT_EQ(3, saves);
}

TEST(RenderDesktop, StartNeedsTheRgbImageOfTheRightSize) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    TestSession session(factory, folder.stem());
    // No buffer has been attached yet, and start must refuse before it makes a thread.
    expectException([&] { session.start(); }, "rgb image size hasnt been initialized", "start");

    // One pixel narrower: refused, the buffer untouched, and still no RGB image.
    std::vector<int> narrow((TinyRender::defaultWidth - 1) * TinyRender::defaultHeight, 7);
    expectException(
        [&] {
            session.setRgbImage(narrow.data(), TinyRender::defaultWidth - 1, 0,
                                TinyRender::defaultHeight);
        },
        "rgb image size doesnt match render image size", "setRgbImage");
    // The value 7 given at construction would be overwritten by a conversion; 42 untouched sevens
    // show that the size is checked first.
    EXPECT_EQ(narrow, std::vector<int>(narrow.size(), 7));
    // The same message as before shows that the refused buffer was not kept.
    expectException([&] { session.start(); }, "rgb image size hasnt been initialized", "start");
    // Neither the refused buffer nor the refused starts announced a frame end.
    EXPECT_EQ(session.getFrameEnds(), 0);
    EXPECT_FALSE(session.isRunning());
}

TEST(RenderDesktop, SetRgbImageFillsTheBufferAndAnnouncesAFrameEnd) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    TestSession session(factory, folder.stem());
    session.attachBuffer();
    // A new render's image is black and uncovered: every pixel becomes 0 in layout 0.
    EXPECT_EQ(session.pixels, std::vector<int>(session.pixels.size(), 0));
    // setRgbImage converts the image and announces it before it returns, so no wait is needed
    // here.
    EXPECT_EQ(session.getFrameEnds(), 1);
    // An image without lit pixels has the log-mean luminance 0.0001.
    EXPECT_FLOAT_EQ(session.getTonemapAdaptationLuminance(), 0.0001f);
    EXPECT_FLOAT_EQ(session.getAutoAdaptationLuminance(), 0.0001f);
    int width = 0;
    int height = 0;
    session.getImageSize(width, height);
    EXPECT_EQ(width, TinyRender::defaultWidth);
    EXPECT_EQ(height, TinyRender::defaultHeight);
}

// Holds the render thread inside a callback so that the second start surely meets a running
// thread, however fast the tiny render is.
TEST(RenderDesktop, StartingTwiceIsRefusedWhileTheRenderThreadRuns) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    TestSession session(factory, folder.stem());
    Signal isInFrameEnd;
    Signal mayGoOn;
    session.onFrameEnd = [&](TestSession&, const RenderProgress& progress) {
        // The condition selects the frame end at the loop's start. The one from attachBuffer comes
        // while the session is not working; blocking there would hold up the test's own thread,
        // which has to raise mayGoOn.
        if (progress.isWorking && progress.framesCompleted == 0) {
            isInFrameEnd.raise();
            mayGoOn.wait();
        }
    };
    session.attachBuffer();
    session.start();
    isInFrameEnd.wait();
    EXPECT_TRUE(session.isRunning());
    expectException([&] { session.start(); }, "render thread already started", "start");
    // Asked while the render thread is still held, so the request is in place before the loop goes
    // on.
    session.stopAtFrameEnd();
    mayGoOn.raise();
    session.waitForEnd();
    EXPECT_FALSE(session.isRunning());
    // One render end: the refused second start did not bring about another loop.
    EXPECT_EQ(session.getRenderEnds().size(), 1u);
}

TEST(RenderDesktop, SummariesAreTheFiveNamedTexts) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    TestSession session(factory, folder.stem());

    // Nine old entries must become five: the list is replaced, not added to. The two empty
    // summaries below check the same for a list that is too short.
    std::vector<std::string> names(9, "old");
    session.getSummaryNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"options summary", "scene summary", "status summary",
                                               "state summary", "image summary"}));
    std::vector<std::string> summaries(2);
    session.getSummaries(summaries);
    ASSERT_EQ(summaries.size(), 5u);
    EXPECT_NE(summaries[0].find("imageWidth:  8"), std::string::npos) << summaries[0];
    EXPECT_NE(summaries[0].find("photonMapSize:  300"), std::string::npos) << summaries[0];
    EXPECT_NE(summaries[1].find("number of objects: "), std::string::npos) << summaries[1];
    EXPECT_NE(summaries[2].find("rendered"), std::string::npos) << summaries[2];
    EXPECT_NE(summaries[3].find("sampling statistics"), std::string::npos) << summaries[3];
    // 48 is the 8 by 6 pixels of the tiny render.
    EXPECT_NE(summaries[3].find("pixel count:  48"), std::string::npos) << summaries[3];
    EXPECT_FALSE(summaries[4].empty());

    std::string text;
    session.getFileNameStem(text);
    EXPECT_EQ(text, folder.stem());
    session.getStatusText(text);
    // The session was opened but not started, hence no frames, no time and "stopped".
    EXPECT_EQ(text, "rendered: 0 frames in 0h 0m 0s;  stopped");
}

// The index into the names selects the format, so their order is part of what callers rely on.
TEST(RenderDesktop, WriteImageWritesEachFormatByItsIndex) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    TestSession session(factory, folder.stem(), false);
    std::vector<std::string> names;
    session.getFormattingNames(names);
    EXPECT_EQ(names,
              (std::vector<std::string>{"srgb.png", "png", "rpng", "exr", "float.exr", "xyz.exr"}));
    for (int index = 0; index < static_cast<int>(names.size()); ++index) {
        SCOPED_TRACE(names[static_cast<std::size_t>(index)]);
        std::ostringstream picture;
        session.writeImage(index, picture);
        // Indices 0 to 2 must begin with the PNG signature and 3 to 5 with the OpenEXR magic
        // number. The lengths 8 and 4 are given so that whole signatures are compared.
        const std::string magic =
            index < 3 ? std::string("\x89PNG\r\n\x1a\n", 8) : std::string("\x76\x2f\x31\x01", 4);
        EXPECT_EQ(picture.str().substr(0, magic.size()), magic);
    }
    std::ostringstream picture;
    try {
        // Index 6 is the first one past the six names.
        session.writeImage(static_cast<int>(names.size()), picture);
        ADD_FAILURE() << "written";
    } catch (const Exception& exception) {
        EXPECT_STREQ(exception.getMessage(), "image file format not available");
    }
}

// Renders two frames with two workers and reads the texts back from the finished PNG bytes, so
// both writing and reading them are covered.
TEST(RenderDesktop, PicturesSayWhichFilesFramesAndCommandMadeThem) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    TestSession session(factory, folder.stem());
    session.setWorkerCount(2);
    session.setCommandLineText("lumicorder2-cli render x --frames 2");
    session.renderUntil(2);
    // Two of the PNG forms, "srgb.png" and "rpng"; the texts must not depend on which one is
    // written.
    for (const int index : {0, 2}) {
        SCOPED_TRACE(index);
        std::ostringstream picture;
        session.writeImage(index, picture);
        std::istringstream in(picture.str());
        imaging::PictureProvenance texts;
        // An ASSERT, as the lookups below have nothing to find if no texts can be read.
        ASSERT_TRUE(imaging::PngLibrary::readTexts(in, texts));
        using imaging::PictureProvenance;
        // A lookup gives an optional; an empty one is unequal to every string, so an absent key
        // fails here too.
        EXPECT_EQ(texts.find(PictureProvenance::sceneFileKey),
                  folder.path(".scene.lx.xml").string());
        EXPECT_EQ(texts.find(PictureProvenance::sceneSha256Key),
                  korvane::utility::Sha256::hashFile(folder.path(".scene.lx.xml").string()));
        EXPECT_EQ(texts.find(PictureProvenance::optionsSha256Key),
                  korvane::utility::Sha256::hashFile(folder.path(".options.lx.xml").string()));
        // A SHA-256 digest has 32 bytes, written as 64 hexadecimal digits.
        EXPECT_EQ(texts.find(PictureProvenance::sceneSha256Key)->size(), 64u);
        EXPECT_EQ(texts.find(PictureProvenance::framesKey), "2");
        EXPECT_EQ(texts.find(PictureProvenance::threadsKey), "2");
        EXPECT_EQ(texts.find(PictureProvenance::commandLineKey),
                  "lumicorder2-cli render x --frames 2");
        // Only the presence of these two is checked; their values are left open.
        EXPECT_TRUE(texts.find(PictureProvenance::samplesPerPixelKey).has_value());
        EXPECT_TRUE(texts.find(PictureProvenance::renderTimeKey).has_value());
    }
}

// Follows a whole session of three frames through its announcements, log entries, thread starts
// and saved status.
TEST(RenderDesktop, RendersFramesLogsThemAndSavesWhenStopped) {
    TinyRender folder;
    // Made before the session so that it also catches what is logged while the session is
    // destroyed.
    const LogCapture log;
    RecordingThreadFactory factory;
    {
        // The inner block ends the session, so its saves are finished before the starts are
        // counted and the status is read.
        TestSession session(factory, folder.stem());
        session.renderUntil(3);
        const std::vector<RenderProgress> ends = session.getRenderEnds();
        // Reaching the frame limit is a stop, not a completion: the end is announced once, neither
        // working nor finished.
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].framesCompleted, 3);
        EXPECT_FALSE(ends[0].isWorking);
        EXPECT_FALSE(ends[0].isFinished);
        // setRgbImage, the loop's start and three frames.
        EXPECT_EQ(session.getFrameEnds(), 5);
    }
    // These two check the helper itself before it is relied on. The first also shows that hours
    // may go beyond 24; the second lacks the seconds.
    ASSERT_TRUE(isProgressEntry(
        "= x at Thu, 01 Jan 1970 00:00:00 GMT; total work duration 25h 0m 0s", "= x at ", true));
    ASSERT_FALSE(isProgressEntry("= x at Thu, 01 Jan 1970 00:00:00 GMT; total work duration 25h 0m",
                                 "= x at ", true));
    const std::vector<std::string> entries = log.getTextsBeginning("= ");
    // The start, three frames and the interruption. The start has no duration, as the false passed
    // for it says.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_TRUE(isProgressEntry(entries[0], "= render started at ", false)) << entries[0];
    for (std::size_t frame = 1; frame <= 3; ++frame) {
        EXPECT_TRUE(isProgressEntry(entries[frame],
                                    "= rendered frame " + std::to_string(frame) + " at ", true))
            << entries[frame];
    }
    EXPECT_TRUE(isProgressEntry(entries[4], "= render interrupted at frame end at ", true))
        << entries[4];

    // Saved at opening and at the end, not between: the interval is 240 seconds. The other
    // start is the render thread's.
    EXPECT_EQ(factory.count("start"), 3);
    const RenderingStatus status = readStatus(folder);
    EXPECT_EQ(status.getFramesCompleted(), 3);
    EXPECT_FALSE(status.isWorking());
    EXPECT_FALSE(status.isFinished());
    EXPECT_GT(status.getFractionCompleted(), 0.0f);
}

// Renders 2 frames with one worker and 3 more with three workers in a second session, then
// compares the files with those of 5 frames in one go. Neither the break nor the number of workers
// may change a byte of the image, so whatever decides the samples has to be carried by the saved
// files.
TEST(RenderDesktop, ContinuingGivesTheSameRenderAsOneSession) {
    TinyRender split;
    TinyRender whole;
    korvane::system::SystemThreadFactory factory;
    {
        TestSession session(factory, split.stem());
        session.setWorkerCount(1);
        session.renderUntil(2);
    }
    {
        TestSession session(factory, split.stem());
        session.setWorkerCount(3);
        session.renderUntil(5);
    }
    {
        TestSession session(factory, whole.stem());
        session.renderUntil(5);
    }
    // Something was rendered: the image is not black.
    EXPECT_GT(readImage(whole).getLogMeanLuminance(), 0.001f);
    EXPECT_EQ(readStatus(split).getFramesCompleted(), 5);
    EXPECT_EQ(readStatus(whole).getFramesCompleted(), 5);
    // The image files are identical; the state files too, but for the count of the samples
    // of the session that saved them (3 frames' against 5 frames').
    const std::string image = imageFile(whole);
    EXPECT_EQ(image.size(), 588u + 13u * TinyRender::defaultWidth * TinyRender::defaultHeight);
    EXPECT_TRUE(imageFile(split) == image);
    const SavedStateBytes splitState = readState(split);
    const SavedStateBytes wholeState = readState(whole);
    // The count of the session's samples is left out because the sessions that saved last rendered
    // different numbers of frames.
    EXPECT_TRUE(splitState.withoutSessionCount() == wholeState.withoutSessionCount());
    EXPECT_GT(splitState.getSessionCount(), 0);
    EXPECT_LT(splitState.getSessionCount(), wholeState.getSessionCount());
}

// A first session renders until the image is complete; a second one on the same files must find
// nothing left to do, yet end like a render.
TEST(RenderDesktop, CompleteRenderFinishesAndIsNotRenderedAgain) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    {
        const LogCapture log;
        TestSession session(factory, folder.stem());
        // The tiny image completes in a few hundred frames; the limit only guards against a
        // render that never would.
        session.renderUntil(5000);
        ASSERT_EQ(session.getRenderEnds().size(), 1u);
        // Fails here if the frame limit was reached before completion, as the rest of the test
        // needs a finished render.
        ASSERT_TRUE(session.getRenderEnds()[0].isFinished);
        EXPECT_FLOAT_EQ(session.getRenderEnds()[0].fractionCompleted, 1.0f);
        EXPECT_EQ(log.getTextsBeginning("= render completed at ").size(), 1u);
        EXPECT_TRUE(log.getTextsBeginning("= render interrupted").empty());
    }
    const RenderingStatus status = readStatus(folder);
    EXPECT_TRUE(status.isFinished());
    // Read before the second session, whose save must leave the same bytes.
    const std::string image = imageFile(folder);

    // A second capture, so the entries of the first session are not counted. The session below
    // opens without a save, which leaves the render end's as the only one.
    const LogCapture log;
    TestSession session(factory, folder.stem(), false);
    session.renderUntil(-1);
    // No frame and no entry of the loop, but the render end with its save.
    EXPECT_TRUE(log.getTextsBeginning("= ").empty());
    // The one frame end comes from attaching the buffer; the loop's start announces none for a
    // finished render.
    EXPECT_EQ(session.getFrameEnds(), 1);
    ASSERT_EQ(session.getRenderEnds().size(), 1u);
    EXPECT_EQ(session.getRenderEnds()[0].framesCompleted, status.getFramesCompleted());
    session.waitForSave();
    EXPECT_EQ(log.getTextsBeginning("saved image render data").size(), 1u);
    EXPECT_TRUE(imageFile(folder) == image);
}

// A frame cut short must leave saved files that a later session can take up again.
TEST(RenderDesktop, StopBeforeTheFrameFinishedLeavesAStateThatContinues) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    {
        TestSession session(factory, folder.stem());
        // Asked before the first frame's first row: the frame traces nothing but still counts.
        session.onFrameEnd = [](TestSession& self, const RenderProgress& progress) {
            // Leaves out the frame end of attachBuffer, which comes before the render thread
            // exists. The first one with isWorking set is at the loop's start, with no frame
            // completed.
            if (progress.isWorking) {
                self.stopMidFrame();
            }
        };
        session.attachBuffer();
        session.start();
        session.waitForEnd();
        ASSERT_EQ(session.getRenderEnds().size(), 1u);
        // The frame that was cut short is counted, so the next session goes on from 1 and renders
        // two more to reach 3.
        EXPECT_EQ(session.getRenderEnds()[0].framesCompleted, 1);
    }
    TestSession session(factory, folder.stem());
    session.renderUntil(3);
    ASSERT_EQ(session.getRenderEnds().size(), 1u);
    EXPECT_EQ(session.getRenderEnds()[0].framesCompleted, 3);
}

// Stops a running render from outside and checks that it still gets its log entry, its save and
// its one announcement.
TEST(RenderDesktop, ForcedStopLogsSavesAndAnnouncesLikeAnyStop) {
    TinyRender folder;
    const LogCapture log;
    korvane::system::SystemThreadFactory factory;
    TestSession session(factory, folder.stem());
    Signal hasFramed;
    // Atomic because the render thread writes it and the test thread reads it.
    std::atomic<bool> wasEndAwaited{false};
    session.onFrameEnd = [&](TestSession&, const RenderProgress& progress) {
        if (progress.framesCompleted == 1) {
            hasFramed.raise();
        }
    };
    session.onRenderEnd = [&](TestSession& self, const RenderProgress&) {
        // The end is announced while stopForcibly is still waiting for the thread. A callback can
        // ask isEndAwaited to learn that another thread is blocked on it.
        wasEndAwaited = self.isEndAwaited();
    };
    session.attachBuffer();
    session.start();
    // Makes sure that at least one frame is done before the stop; otherwise the count of frames
    // could be 0.
    hasFramed.wait();
    session.stopForcibly();
    EXPECT_FALSE(session.isRunning());
    EXPECT_TRUE(wasEndAwaited);
    ASSERT_EQ(session.getRenderEnds().size(), 1u);
    // The exact number depends on how soon the stop takes effect, so it is taken from the
    // announcement and then compared with the saved status.
    const int frames = session.getRenderEnds()[0].framesCompleted;
    EXPECT_GE(frames, 1);
    EXPECT_EQ(log.getTextsBeginning("= render interrupted at frame end at ").size(), 1u);
    EXPECT_EQ(log.getTextsBeginning("---  thread ").size(), 1u);
    // The save started at the render end runs on its own thread and may outlast the render thread.
    session.waitForSave();
    EXPECT_EQ(readStatus(folder).getFramesCompleted(), frames);
}

// An exception on the render thread must not end the program. It is logged, kept for
// getRenderErrorText, and ends the thread without a render end.
TEST(RenderDesktop, ExceptionInTheLoopIsLoggedAndEndsTheThreadUnannounced) {
    TinyRender folder;
    const LogCapture log;
    korvane::system::SystemThreadFactory factory;
    TestSession session(factory, folder.stem());
    session.onFrameEnd = [](TestSession&, const RenderProgress& progress) {
        // Waits for a completed frame, so that the exception is thrown on the render thread and
        // not out of attachBuffer below.
        if (progress.framesCompleted == 1) {
            throw Exception("broken frame", "test", "onFrameEnd");
        }
    };
    session.attachBuffer();
    session.start();
    session.waitForEnd();
    EXPECT_FALSE(session.isRunning());
    EXPECT_TRUE(session.getRenderEnds().empty());
    std::string text;
    EXPECT_TRUE(session.getRenderErrorText(text));
    // The text is the message, then a new line with a tab and the class and method in brackets.
    EXPECT_EQ(text, "broken frame\n\t[ test.onFrameEnd ]");
    EXPECT_EQ(log.getTextsBeginning("***  broken frame").size(), 1u);
    // The loop's usual ending is skipped as well, so no entry claims that the render was
    // interrupted.
    EXPECT_TRUE(log.getTextsBeginning("= render interrupted").empty());
}

// Tells the adaptation luminance set by the user from the one computed from the image, and checks
// when each is in force.
TEST(RenderDesktop, UserAdaptationHoldsUntilTheRenderEnds) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    TestSession session(factory, folder.stem());
    std::vector<float> duringFrames;
    session.onFrameEnd = [&](TestSession& self, const RenderProgress& progress) {
        if (progress.isWorking) {
            // Written on the render thread and read after renderUntil has returned, so it needs no
            // lock.
            duringFrames.push_back(self.getTonemapAdaptationLuminance());
        }
    };
    session.attachBuffer();
    // Set after the buffer is attached and before the render starts, so each frame end of the loop
    // meets a value that is already there.
    session.setTonemapAdaptationLuminance(50.0f);
    session.renderUntil(2);
    // Three entries for two frames, as the loop's start announces a frame end too. A value
    // computed from the image at any of them would show here.
    EXPECT_EQ(duringFrames, std::vector<float>(3, 50.0f));
    // Recomputed from the image at the end: the lit image's log-mean luminance.
    EXPECT_EQ(session.getTonemapAdaptationLuminance(), session.getAutoAdaptationLuminance());
    EXPECT_NE(session.getTonemapAdaptationLuminance(), 50.0f);

    // 0 counts as not set: the next frame end takes the image's value again.
    session.setTonemapAdaptationLuminance(0.0f);
    // The 0 is stored as it is; the image's value comes back only with the next frame end, which
    // attachBuffer brings about.
    EXPECT_EQ(session.getTonemapAdaptationLuminance(), 0.0f);
    session.attachBuffer();
    EXPECT_EQ(session.getTonemapAdaptationLuminance(), session.getAutoAdaptationLuminance());
}

TEST(RenderDesktop, RowUpdateConvertsOneRowAndAnnouncesIt) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    TestSession session(factory, folder.stem());
    session.renderUntil(2);
    const std::vector<int> rendered = session.pixels;
    // Guards the comparison below: a picture of zeros could not show that the row was converted
    // from a lit image.
    ASSERT_NE(rendered, std::vector<int>(rendered.size(), 0));

    // Marks every pixel, so that any written outside the row asked for are noticed.
    std::fill(session.pixels.begin(), session.pixels.end(), 7);
    // A row of -1 must be ignored: it converts nothing and is not announced, so the list below
    // holds just the 2.
    session.notifyRowUpdate(-1);
    session.notifyRowUpdate(2);
    EXPECT_EQ(session.getRowUpdates(), std::vector<int>{2});
    for (int y = 0; y < TinyRender::defaultHeight; ++y) {
        for (int x = 0; x < TinyRender::defaultWidth; ++x) {
            // Rows lie one after another in the buffer: with 8 pixels a row, row 2 has the indices
            // 16 to 23.
            const std::size_t index = static_cast<std::size_t>(y * TinyRender::defaultWidth + x);
            EXPECT_EQ(session.pixels[index], y == 2 ? rendered[index] : 7) << x << ", " << y;
        }
    }
}

// Calls what a window would call while four workers render, to show that reading, writing pictures
// and changing the adaptation can go on beside the frames.
TEST(RenderDesktop, WindowOperationsRunBesideTheFrames) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    TestSession session(factory, folder.stem());
    session.setWorkerCount(4);
    // Sets the limit directly and starts by hand, as renderUntil returns only after the render has
    // ended.
    session.frameLimit = 40;
    session.attachBuffer();
    session.start();
    // Each of these reads the image while frames run; none may wait for the render to end.
    int calls = 0;
    // Runs until the render ends or 10000 rounds are done. How many rounds there are depends on
    // the machine, so their number is not checked.
    for (; session.isRunning() && calls < 10000; ++calls) {
        std::ostringstream picture;
        // Goes through the three PNG forms in turn.
        session.writeImage(calls % 3, picture);
        EXPECT_FALSE(picture.str().empty());
        EXPECT_GT(session.getAutoAdaptationLuminance(), 0.0f);
        // Switches between a user's value and 0, so that frame ends meet both the set and the
        // unset case.
        session.setTonemapAdaptationLuminance(calls % 2 == 0 ? 40.0f : 0.0f);
        std::vector<std::string> summaries;
        session.getSummaries(summaries);
        RenderProgress progress;
        session.getProgress(progress);
        EXPECT_LE(progress.framesCompleted, 40);
    }
    session.waitForEnd();
    ASSERT_EQ(session.getRenderEnds().size(), 1u);
    // The calls neither stopped the render early nor let it run past its limit.
    EXPECT_EQ(session.getRenderEnds()[0].framesCompleted, 40);
}

// The block ends without a stop or a wait, so the session's destructor must stop the loop, let it
// save and wait for the threads before the files are read.
TEST(RenderDesktop, DestructionWhileRenderingStopsSavesAndWaits) {
    TinyRender folder;
    korvane::system::SystemThreadFactory factory;
    {
        TestSession session(factory, folder.stem());
        Signal hasFramed;
        session.onFrameEnd = [&](TestSession&, const RenderProgress& progress) {
            if (progress.framesCompleted == 1) {
                hasFramed.raise();
            }
        };
        session.attachBuffer();
        session.start();
        // At least one frame is done when destruction begins, so the saved count cannot be 0.
        hasFramed.wait();
    }
    // The render end saved a consistent pair that continues.
    const int frames = readStatus(folder).getFramesCompleted();
    EXPECT_GE(frames, 1);
    TestSession session(factory, folder.stem(), false);
    // One more frame is enough to show that the saved state and image belong together: a
    // mismatched pair would be refused at opening.
    session.renderUntil(frames + 1);
    EXPECT_EQ(session.getRenderEnds()[0].framesCompleted, frames + 1);
}

}  // namespace
}  // namespace lumicorder2::control
