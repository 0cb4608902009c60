/*
 * Checks the progress figures of a render: working time, frames, fraction done, estimates, status
 * texts and the XML form. Time comes from a settable clock handed to the status, so durations are
 * exact and no test waits. The usual path is to start a session, move the clock, then set the
 * frame count, which is the step that adds the elapsed seconds. One reference document serves both
 * as the expected output and, with single figures replaced, as input for the reading tests.
 * Session figures are not taken over by reading, while the total is, and later sessions add to it.
 */
#include "control/RenderingStatus.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

namespace lumicorder2::control {
namespace {

using korvane::utility::Exception;
using korvane::utility::XmlSerializerIn;
using korvane::utility::XmlSerializerOut;

// A clock that says what the test sets.
struct FakeClock {
    // Sessions in these tests mostly start at 1000, a figure that can be told apart from the 0 of
    // a status that has not started.
    std::int32_t now = 1000;

    RenderingStatus::Clock clock() {
        // The function keeps a pointer to this object, so later changes of `now` are seen by the
        // status. The clock must therefore outlive each status that uses it and must not be moved
        // to another address.
        return [this] { return now; };
    }
};

// A status that has worked `duration` seconds over `frames` frames and is `fraction` done,
// still working.
struct WorkedStatus {
    FakeClock time;
    // Initialised from `time`, which has to be declared first. Don't copy a WorkedStatus: the
    // copied status would go on reading the clock inside the original.
    RenderingStatus status{time.clock()};

    WorkedStatus(int duration, int frames, float fraction) {
        // The order matters. start() notes the time 1000, the clock then moves, and
        // setFramesCompleted measures the difference. Moving the clock before start() would leave
        // a duration of 0.
        status.start();
        time.now += duration;
        status.setFramesCompleted(frames);
        status.setFractionCompleted(fraction);
    }
};

// Writes the figures as they stand without measuring the clock again, so the result also serves to
// compare two statuses.
std::string writeStatus(const RenderingStatus& status) {
    std::ostringstream stream;
    korvane::utility::writeObject<XmlSerializerOut>(stream, status);
    return stream.str();
}

// The XML counterpart of writeStatus. Exceptions from a malformed document reach the caller.
void readStatus(const std::string& document, RenderingStatus& status) {
    std::istringstream stream(document);
    korvane::utility::readObject<XmlSerializerIn>(stream, "render.status.lx.xml", status);
}

// Replaces the first match only. Include the closing tag in `from`, since ">100<" alone occurs in
// both the total and the session duration. If nothing matches, the test is marked as failed and
// the text comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t position = text.find(from);
    EXPECT_NE(position, std::string::npos) << from;
    if (position != std::string::npos) {
        text.replace(position, from.size(), to);
    }
    return text;
}

// The exact output for WorkedStatus(100, 7, 0.25f): 100 seconds over 7 frames is 14.2857 at six
// digits, and the remaining 303 seconds are the estimated 403 less the 100 taken. Tabs, comments
// and item order are all part of the comparison, and the tests that use `replaced` search for
// pieces of this text.
const char* const workingDocument =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
    "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' "
    "'exact class match required'?>\n"
    "\n"
    "<!-- various user/programmer oriented stats, measures and indications of the rendering -->\n"
    "<lumicorder2__control__RenderingStatus type='lumicorder2::control::RenderingStatus'>\n"
    "\t<isWorking type='boolean'>1</isWorking>\n"
    "\t<isFinished type='boolean'>0</isFinished>\n"
    "\t<!-- total rendering duration in seconds -->\n"
    "\t<workDurationTotal type='dwordsigned'>100</workDurationTotal>\n"
    "\t<!-- number of frames completed -->\n"
    "\t<framesCompleted type='dwordsigned'>7</framesCompleted>\n"
    "\t<!-- fraction completed -->\n"
    "\t<fractionCompleted type='floatingpointsingle'>0.25</fractionCompleted>\n"
    "\t<!-- average time taken per frame -->\n"
    "\t<frameTimeMean type='floatingpointsingle'>14.2857</frameTimeMean>\n"
    "\t<!-- estimated total rendering duration -->\n"
    "\t<estimatedTotalDuration type='dwordsigned'>403</estimatedTotalDuration>\n"
    "\t<!-- estimated rendering duration remaining -->\n"
    "\t<estimatedRemainingDuration type='dwordsigned'>303</estimatedRemainingDuration>\n"
    "\t<!-- latest session start time -->\n"
    "\t<sessionStartTime type='dwordsigned'>1000</sessionStartTime>\n"
    "\t<!-- latest session rendering duration in seconds -->\n"
    "\t<workDurationSession type='dwordsigned'>100</workDurationSession>\n"
    "</lumicorder2__control__RenderingStatus>\n";

// The mean frame time is 0 while there are no frames, so no division by zero takes place.
TEST(RenderingStatus, StartsWithEveryFigureFalseOrZero) {
    const RenderingStatus status;
    EXPECT_FALSE(status.isWorking());
    EXPECT_FALSE(status.isFinished());
    EXPECT_EQ(status.getWorkDurationTotal(), 0);
    EXPECT_EQ(status.getFramesCompleted(), 0);
    EXPECT_EQ(status.getFractionCompleted(), 0.0f);
    EXPECT_EQ(status.getSessionStartTime(), 0);
    EXPECT_EQ(status.getWorkDurationSession(), 0);
    EXPECT_EQ(status.getFrameTimeMean(), 0.0f);
}

// The expected totals lie a little above plain division: 59 s at one half gives 118, and 120 is
// expected. A fraction of 0 gives no estimate at all, so both results are 0.
TEST(RenderingStatus, EstimatesTotalAndRemainingTime) {
    struct Case {
        int duration;
        float fraction;
        int total;
        int remaining;
    };

    constexpr int most = std::numeric_limits<std::int32_t>::max();
    // In the last case neighbouring single-precision numbers are 16 apart, so a total near
    // 134217731 becomes 134217728. Subtracting the time taken would give -3, and the remaining
    // time is held at 0.
    const Case cases[] = {
        // 402.9999999 becomes 403 in single precision before its integer part is taken.
        {100, 0.25f, 403, 303},
        {100, 0.0f, 0, 0},
        {0, 1.0f, 1, 1},
        {59, 0.5f, 120, 61},
        {100, 1.0f, 101, 1},
        // Estimates beyond 32 bits are held at the largest.
        {1000, 1e-30f, most, most - 1000},
        // Single precision rounds this total below the time taken: nothing is left, not less.
        {134217731, 1.0f, 134217728, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.duration << " s, " << c.fraction);
        const WorkedStatus worked(c.duration, 1, c.fraction);
        // Stops here if the duration is wrong, since both estimates are derived from it.
        ASSERT_EQ(worked.status.getWorkDurationTotal(), c.duration);
        // Starting at -1, a value that no case expects, shows up an output that getEstimates
        // leaves unset.
        int total = -1;
        int remaining = -1;
        worked.status.getEstimates(total, remaining);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(remaining, c.remaining);
    }
}

// The temporaries live until the end of each statement, which keeps the clock valid while the mean
// is computed.
TEST(RenderingStatus, FrameTimeMeanIsSecondsPerFrame) {
    EXPECT_EQ(WorkedStatus(100, 0, 0.0f).status.getFrameTimeMean(), 0.0f);
    EXPECT_EQ(WorkedStatus(100, 8, 0.0f).status.getFrameTimeMean(), 12.5f);
    EXPECT_EQ(WorkedStatus(5, 2, 0.0f).status.getFrameTimeMean(), 2.5f);
    // Not an integer division; exact to single precision.
    EXPECT_EQ(WorkedStatus(100, 7, 0.0f).status.getFrameTimeMean(), 100.0f / 7.0f);
}

// Walks the two flags through their changes: stop() clears working without claiming that the
// render is finished, finish() sets finished, and a new start() clears finished again.
TEST(RenderingStatus, StartStopAndFinishSetTheFlags) {
    FakeClock time;
    RenderingStatus status(time.clock());
    status.start();
    EXPECT_TRUE(status.isWorking());
    EXPECT_FALSE(status.isFinished());
    EXPECT_EQ(status.getSessionStartTime(), 1000);
    status.stop();
    EXPECT_FALSE(status.isWorking());
    EXPECT_FALSE(status.isFinished());
    status.finish();
    EXPECT_FALSE(status.isWorking());
    EXPECT_TRUE(status.isFinished());
    time.now = 2000;
    status.start();
    EXPECT_TRUE(status.isWorking());
    EXPECT_FALSE(status.isFinished());
    EXPECT_EQ(status.getSessionStartTime(), 2000);
    // A new session begins at 0 seconds, measured from the new start time of 2000.
    EXPECT_EQ(status.getWorkDurationSession(), 0);
}

// Time is counted when a frame count is set during a session. The steps run on one status, so each
// expected duration builds on the previous step and their order can't be changed.
TEST(RenderingStatus, WorkDurationsAdvanceWithEachFrameWhileWorking) {
    FakeClock time;
    RenderingStatus status(time.clock());

    // Before any session there is no start to measure from.
    time.now = 1500;
    // The frame count is accepted outside a session, but the 1500 on the clock adds nothing to the
    // durations.
    status.setFramesCompleted(2);
    EXPECT_EQ(status.getFramesCompleted(), 2);
    EXPECT_EQ(status.getWorkDurationTotal(), 0);

    struct Step {
        const char* name;
        std::int32_t now;
        int frames;
        int total;
        int session;
    };

    // Up to the fourth step the durations are the clock less 1000. When the clock falls to 900,
    // the 131 seconds are kept and 900 becomes the new point to measure from, so 1010 adds 110 and
    // gives 241.
    const Step firstSession[] = {
        {"first frame", 1100, 1, 100, 100},
        {"same second", 1100, 2, 100, 100},
        {"later", 1130, 3, 130, 130},
        {"negative count", 1131, -4, 131, 131},
        // A clock set back loses nothing, and the session counts on from there.
        {"clock set back", 900, 5, 131, 131},
        {"same second again", 900, 5, 131, 131},
        {"clock forward again", 1010, 6, 241, 241},
    };
    time.now = 1000;
    status.start();
    for (const Step& step : firstSession) {
        SCOPED_TRACE(step.name);
        time.now = step.now;
        status.setFramesCompleted(step.frames);
        // A negative count is stored as 0, and the second that passed before it is still counted.
        EXPECT_EQ(status.getFramesCompleted(), step.frames < 0 ? 0 : step.frames);
        EXPECT_EQ(status.getWorkDurationTotal(), step.total);
        EXPECT_EQ(status.getWorkDurationSession(), step.session);
    }
    status.stop();
    // The clock has moved on by almost 3000 seconds since the session was stopped, and the total
    // stays at 241.
    time.now = 4000;
    status.setFramesCompleted(7);
    EXPECT_EQ(status.getWorkDurationTotal(), 241);

    // The next session adds to the total.
    time.now = 5000;
    status.start();
    EXPECT_EQ(status.getWorkDurationSession(), 0);
    EXPECT_EQ(status.getWorkDurationTotal(), 241);
    time.now = 5025;
    status.setFramesCompleted(8);
    // The session counts from its own start, 5025 - 5000 = 25, and the total becomes 241 + 25 =
    // 266.
    EXPECT_EQ(status.getWorkDurationSession(), 25);
    EXPECT_EQ(status.getWorkDurationTotal(), 266);
}

// 2147483600 + 1000 would pass the 32-bit limit of 2147483647, so the sum is held there instead of
// wrapping to a negative number.
TEST(RenderingStatus, WorkDurationTotalIsHeldAtTheLargest) {
    RenderingStatus status;
    readStatus(
        replaced(workingDocument, ">100</workDurationTotal>", ">2147483600</workDurationTotal>"),
        status);
    FakeClock time;
    RenderingStatus timed(time.clock());
    // Takes over the large total but keeps the settable clock of `timed`, which the next steps
    // need in order to move time.
    timed.assign(status);
    timed.start();
    time.now += 1000;
    timed.setFramesCompleted(8);
    EXPECT_EQ(timed.getWorkDurationTotal(), std::numeric_limits<std::int32_t>::max());
}

// NaN needs care here because its comparisons with 0 and 1 are all false, so a clamp made of plain
// comparisons could let it through. It has to end up as 0.
TEST(RenderingStatus, FractionCompletedIsClampedToTheUnitInterval) {
    struct Case {
        float given;
        float kept;
    };

    const Case cases[] = {
        {0.3f, 0.3f},
        {0.0f, 0.0f},
        {1.0f, 1.0f},
        {-0.5f, 0.0f},
        {1.5f, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        RenderingStatus status;
        status.setFractionCompleted(c.given);
        EXPECT_EQ(status.getFractionCompleted(), c.kept);
    }
}

/// A worked status ended one way, and the text it is expected to give.
struct TextCase {
    const char* name;
    int duration;
    int frames;
    float fraction;
    int end;  // 0 working, 1 stopped, 2 finished
    const char* expected;
};

/// The text `getText` gives for the case's status, written over a left-over text.
std::string textOf(const TextCase& c, void (RenderingStatus::*getText)(std::string&) const) {
    WorkedStatus worked(c.duration, c.frames, c.fraction);
    // With `end` at 0 neither call is made and the status stays working.
    if (c.end == 1) {
        worked.status.stop();
    } else if (c.end == 2) {
        worked.status.finish();
    }
    // The getter must replace this text. If it appended instead, the comparison in the calling
    // test would fail.
    std::string text = "left over";
    (worked.status.*getText)(text);
    return text;
}

// Durations are split into hours, minutes and seconds: 403 s is 0h 6m 43s, and 3661 s is 1h 1m 1s.
// In the stopped case 3661 / 2 gives the mean of 1830.5, and the total of 7324 s less 3661 leaves
// 3663 s, or 1h 1m 3s.
TEST(RenderingStatus, SummaryIsTheLongStatusText) {
    const TextCase cases[] = {
        {"working", 100, 7, 0.25f, 0,
         "\nrendered\n\t7 frames\n\tin 0h 1m 40s\n\naverage frame time: 14.2857 seconds\n\n"
         "percent done: 25 %\nestimated total time: 0h 6m 43s\n"
         "estimated remaining time: 0h 5m 3s\n\nworking...\n\n"},
        {"stopped", 3661, 2, 0.5f, 1,
         "\nrendered\n\t2 frames\n\tin 1h 1m 1s\n\naverage frame time: 1830.5 seconds\n\n"
         "percent done: 50 %\nestimated total time: 2h 2m 4s\n"
         "estimated remaining time: 1h 1m 3s\n\nstopped\n\n"},
        // Finished: no remaining time line.
        {"finished", 100, 7, 1.0f, 2,
         "\nrendered\n\t7 frames\n\tin 0h 1m 40s\n\naverage frame time: 14.2857 seconds\n\n"
         "percent done: 100 %\nestimated total time: 0h 1m 41s\n\nfinished\n\n"},
        {"nothing yet", 0, 0, 0.0f, 1,
         "\nrendered\n\t0 frames\n\tin 0h 0m 0s\n\naverage frame time: 0 seconds\n\n"
         "percent done: 0 %\nestimated total time: 0h 0m 0s\n"
         "estimated remaining time: 0h 0m 0s\n\nstopped\n\n"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c, &RenderingStatus::getSummary), c.expected);
    }
}

// While working, the text names the frame in progress, one above the completed count: 7 completed
// shows frame 8. Once stopped or finished it shows the completed count itself.
TEST(RenderingStatus, ShortTextIsTheOneLineStatus) {
    // 0.29 as a float lies slightly below 0.29. Times 100 it rounds to 29 in single precision,
    // while double precision gives about 28.9999992, whose integer part is 28. The largest frame
    // count needs a type wider than 32 bits for the addition of 1, or it would overflow.
    const TextCase cases[] = {
        // The frame being rendered; no bracket while nothing is done.
        {"first frame", 0, 0, 0.0f, 0, "rendering: frame 1;  taken 0h 0m 0s"},
        {"under way", 100, 7, 0.25f, 0,
         "rendering: frame 8;  taken 0h 1m 40s (25% done, 0h 5m 3s left)"},
        {"percent in single precision", 100, 7, 0.29f, 0,
         "rendering: frame 8;  taken 0h 1m 40s (29% done, 0h 4m 7s left)"},
        {"stopped", 100, 7, 0.25f, 1, "rendered: 7 frames in 0h 1m 40s;  stopped"},
        {"finished", 100, 7, 1.0f, 2, "rendered: 7 frames in 0h 1m 40s;  finished"},
        {"largest frame count", 10, std::numeric_limits<int>::max(), 0.0f, 0,
         "rendering: frame 2147483648;  taken 0h 0m 10s"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c, &RenderingStatus::getShortText), c.expected);
    }
}

// Compares the whole document, so a new item, a changed comment or another number format has to be
// carried over into workingDocument.
TEST(RenderingStatus, WritesTheTenItemsAsXml) {
    const WorkedStatus worked(100, 7, 0.25f);
    EXPECT_EQ(writeStatus(worked.status), workingDocument);
}

// Reading restores the totals and the finished flag but not the session: its start time and
// duration are 0 afterwards, and working is false even when the file says otherwise.
TEST(RenderingStatus, XmlRoundTripKeepsTheTotalsAndStartsNoSession) {
    WorkedStatus worked(100, 7, 0.25f);
    worked.status.finish();
    const std::string written = writeStatus(worked.status);

    FakeClock time;
    RenderingStatus read(time.clock());
    readStatus(written, read);
    EXPECT_FALSE(read.isWorking());
    EXPECT_TRUE(read.isFinished());
    EXPECT_EQ(read.getWorkDurationTotal(), 100);
    EXPECT_EQ(read.getFramesCompleted(), 7);
    EXPECT_EQ(read.getFractionCompleted(), 0.25f);
    EXPECT_EQ(read.getSessionStartTime(), 0);
    EXPECT_EQ(read.getWorkDurationSession(), 0);
    // The rewritten document may differ from the first in the two session figures alone. The total
    // duration also says 100 and must stay, which is why the closing tags are part of the search.
    EXPECT_EQ(writeStatus(read),
              replaced(replaced(written, ">1000</sessionStartTime>", ">0</sessionStartTime>"),
                       ">100</workDurationSession>", ">0</workDurationSession>"));

    // A status saved while working belongs to no session of this run; the totals continue
    // from it when the next session starts.
    readStatus(workingDocument, read);
    EXPECT_FALSE(read.isWorking());
    std::string text;
    read.getShortText(text);
    EXPECT_EQ(text, "rendered: 7 frames in 0h 1m 40s;  stopped");
    // No session has been started since the read, so even a clock at 50000 leaves the total at
    // 100. After start() the 30 seconds to 50030 bring it to 130.
    time.now = 50000;
    read.setFramesCompleted(8);
    EXPECT_EQ(read.getWorkDurationTotal(), 100);
    read.start();
    time.now = 50030;
    read.setFramesCompleted(8);
    EXPECT_EQ(read.getWorkDurationTotal(), 130);
}

// Stored figures are brought into range on reading: negative counts become 0 and the fraction is
// clamped to 0 to 1. The stored estimates and session figures have no effect on the result.
TEST(RenderingStatus, ReadingRaisesNegativeFiguresAndDropsDerivedOnes) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        int total;
        int frames;
        float fraction;
    };

    // Each case changes one item, and the expected columns show that the other figures keep the
    // document's values of 100, 7 and 0.25.
    const Case cases[] = {
        {"negative frames", ">7</framesCompleted>", ">-3</framesCompleted>", 100, 0, 0.25f},
        {"negative total", ">100</workDurationTotal>", ">-5</workDurationTotal>", 0, 7, 0.25f},
        {"fraction above 1", ">0.25</fractionCompleted>", ">1.5</fractionCompleted>", 100, 7, 1.0f},
        {"negative fraction", ">0.25</fractionCompleted>", ">-0.2</fractionCompleted>", 100, 7,
         0.0f},
        {"derived figures", ">403</estimatedTotalDuration>", ">-99</estimatedTotalDuration>", 100,
         7, 0.25f},
        {"session figures", ">1000</sessionStartTime>", ">123456</sessionStartTime>", 100, 7,
         0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderingStatus status;
        readStatus(replaced(workingDocument, c.from, c.to), status);
        EXPECT_EQ(status.getWorkDurationTotal(), c.total);
        EXPECT_EQ(status.getFramesCompleted(), c.frames);
        EXPECT_EQ(status.getFractionCompleted(), c.fraction);
        EXPECT_EQ(status.getSessionStartTime(), 0);
        EXPECT_EQ(status.getWorkDurationSession(), 0);
        int total = 0;
        int remaining = 0;
        // The estimates are computed from the figures read, so the -99 in the file must not show
        // up as a negative remaining time.
        status.getEstimates(total, remaining);
        EXPECT_GE(remaining, 0);
    }
}

// An item without a value is accepted and leaves that figure as it was, unlike a missing item,
// which makes the read fail.
TEST(RenderingStatus, EmptyItemsKeepTheFigures) {
    std::string document = workingDocument;
    for (const char* item : {"<isFinished type='boolean'>0</isFinished>",
                             "<workDurationTotal type='dwordsigned'>100</workDurationTotal>",
                             "<framesCompleted type='dwordsigned'>7</framesCompleted>"}) {
        std::string element = item;
        // Cuts at the first '>', the end of the opening tag, and closes the tag there: <isFinished
        // type='boolean'>0</isFinished> becomes <isFinished type='boolean'/>.
        const std::string empty = element.substr(0, element.find('>')) + "/>";
        document = replaced(document, element, empty);
    }
    // These starting figures all differ from the document's, so it is clear which ones were kept:
    // 50, 3 and finished stay, while the fraction still has a value in the document and changes
    // from 0.1 to 0.25.
    WorkedStatus worked(50, 3, 0.1f);
    worked.status.finish();
    readStatus(document, worked.status);
    EXPECT_TRUE(worked.status.isFinished());
    EXPECT_EQ(worked.status.getWorkDurationTotal(), 50);
    EXPECT_EQ(worked.status.getFramesCompleted(), 3);
    EXPECT_EQ(worked.status.getFractionCompleted(), 0.25f);
}

// The frame count is also changed to 9, and it comes before the missing item. A reader that stored
// values as it went would leave the 9 behind, so all of them must be read before the status is
// changed.
TEST(RenderingStatus, MalformedFileChangesNothing) {
    const WorkedStatus worked(100, 7, 0.25f);
    RenderingStatus status = worked.status;
    const std::string before = writeStatus(status);
    // The frame time mean missing: the next item comes where it should be.
    const std::string document =
        replaced(workingDocument,
                 "\t<!-- average time taken per frame -->\n"
                 "\t<frameTimeMean type='floatingpointsingle'>14.2857</frameTimeMean>\n",
                 "");
    EXPECT_THROW(
        readStatus(replaced(document, ">7</framesCompleted>", ">9</framesCompleted>"), status),
        Exception);
    EXPECT_EQ(writeStatus(status), before);
}

// Copy construction takes the clock along with the figures, while assignment takes the figures and
// leaves the target's clock in place.
TEST(RenderingStatus, CopiesTakeTheFiguresAndAssignmentKeepsTheClock) {
    const WorkedStatus worked(100, 7, 0.25f);
    const std::string written = writeStatus(worked.status);

    // The copy measures with the original's clock.
    RenderingStatus copy(worked.status);
    EXPECT_EQ(writeStatus(copy), written);
    copy.setFramesCompleted(8);
    // The shared clock still stands at 1100, where the total was last measured, so setting another
    // frame adds no time.
    EXPECT_EQ(copy.getWorkDurationTotal(), 100);

    FakeClock other;
    // 50 seconds after the last measurement at 1100. The assigned status carries on the running
    // session with its own clock, so its total goes from 100 to 150.
    other.now = 1150;
    RenderingStatus assigned(other.clock());
    assigned.assign(worked.status);
    // The clocks differ, yet the documents are equal, because assigning and writing do not measure
    // time. The next setFramesCompleted does.
    EXPECT_EQ(writeStatus(assigned), written);
    assigned.assign(assigned);
    EXPECT_EQ(writeStatus(assigned), written);
    assigned.setFramesCompleted(8);
    EXPECT_EQ(assigned.getWorkDurationTotal(), 150);

    RenderingStatus operatorAssigned(other.clock());
    operatorAssigned = worked.status;
    EXPECT_EQ(writeStatus(operatorAssigned), written);
}

}  // namespace
}  // namespace lumicorder2::control
