#include "platform/HandleEvents.hpp"
#include "platform/RenderDesktopQt.hpp"
#include "support/TinyRender.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumicorder2::platform {
namespace {

using lumicorder2::test::TinyRender;
using test::handleEventsUntil;

// One announcement as the window received it.
struct Heard {
    int message;
    std::string text;
    int value;
    bool isOnWindowThread;
    bool isRenderThreadRunning;
};

// A window for the session: an object of the test thread that records every announcement.
class RecordingWindow : public QObject {
public:
    void listenTo(RenderDesktopQt& session) {
        auto record = [this, &session](int message, const std::string& text, int value) {
            heard.push_back(
                {message, text, value, QThread::currentThread() == thread(), session.isRunning()});
        };
        connect(&session, &RenderDesktopQt::rowUpdated, this,
                [record](const std::string& text, int row) {
                    record(RenderDesktopQt::rowUpdateMessage, text, row);
                });
        connect(&session, &RenderDesktopQt::frameEnded, this,
                [record](const std::string& text, bool isImageChanged) {
                    record(RenderDesktopQt::frameEndMessage, text, isImageChanged ? 1 : 0);
                });
        connect(&session, &RenderDesktopQt::renderEnded, this,
                [record](const std::string& text, bool isImageChanged) {
                    record(RenderDesktopQt::renderEndMessage, text, isImageChanged ? 1 : 0);
                });
    }

    int count(int message) const {
        int n = 0;
        for (const Heard& h : heard) {
            n += h.message == message ? 1 : 0;
        }
        return n;
    }

    std::vector<Heard> heard;
};

// A session on a tiny render with its buffer given, ready to start.
struct Session {
    explicit Session(RecordingWindow& window, int width = TinyRender::defaultWidth,
                     int height = TinyRender::defaultHeight)
        : render(width, height),
          pixels(static_cast<std::size_t>(width) * height, 0),
          session(std::make_unique<RenderDesktopQt>(render.stem(), window)) {
        window.listenTo(*session);
        session->setRgbImage(pixels.data(), width, 0, height);
    }

    TinyRender render;
    std::vector<int> pixels;
    std::unique_ptr<RenderDesktopQt> session;
};

// Lets the render thread reach its first announcement without handling events, so that the
// announcement is waiting for this thread.
void waitUntilWorking(RenderDesktopQt& session) {
    control::RenderProgress progress;
    do {
        std::this_thread::yield();
        session.getProgress(progress);
    } while (!progress.isWorking);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(RenderDesktopQt, AnnouncesOnTheWindowThreadWhileTheRenderThreadWaits) {
    RecordingWindow window;
    Session s(window);
    // The frame end of setRgbImage, on this thread, is delivered at once.
    ASSERT_EQ(window.heard.size(), 1u);
    EXPECT_EQ(window.heard[0].message, RenderDesktopQt::frameEndMessage);
    EXPECT_EQ(window.heard[0].value, 1);
    EXPECT_FALSE(window.heard[0].isRenderThreadRunning);

    s.session->start();
    ASSERT_TRUE(
        handleEventsUntil([&] { return window.count(RenderDesktopQt::renderEndMessage) > 0; }));
    ASSERT_TRUE(handleEventsUntil([&] { return !s.session->isRunning(); }));

    // A complete render: the start's frame end, one per frame, then the render end, each
    // handled here while the render thread was still inside its announcement.
    control::RenderProgress progress;
    s.session->getProgress(progress);
    EXPECT_TRUE(progress.isFinished);
    ASSERT_EQ(window.count(RenderDesktopQt::frameEndMessage), progress.framesCompleted + 2);
    EXPECT_EQ(window.heard.back().message, RenderDesktopQt::renderEndMessage);
    EXPECT_EQ(window.heard.back().text, progress.statusText);
    for (std::size_t i = 1; i < window.heard.size(); ++i) {
        EXPECT_TRUE(window.heard[i].isOnWindowThread) << i;
        EXPECT_TRUE(window.heard[i].isRenderThreadRunning) << i;
        EXPECT_EQ(window.heard[i].value, 1) << i;
        EXPECT_FALSE(window.heard[i].text.empty()) << i;
    }
    EXPECT_TRUE(s.session->isDelivering());
}

TEST(RenderDesktopQt, RowUpdatesFromAnotherThreadArriveOnTheWindowThread) {
    RecordingWindow window;
    Session s(window);
    QThread* caller = nullptr;
    auto update = std::async(std::launch::async, [&] {
        caller = QThread::currentThread();
        s.session->notifyRowUpdate(2);
        // Below 0 a row means nothing, and nothing is announced.
        s.session->notifyRowUpdate(-1);
    });
    ASSERT_TRUE(handleEventsUntil(
        [&] { return update.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_EQ(window.count(RenderDesktopQt::rowUpdateMessage), 1);
    const Heard& row = window.heard.back();
    EXPECT_EQ(row.value, 2);
    EXPECT_TRUE(row.isOnWindowThread);
    EXPECT_NE(caller, QThread::currentThread());
    std::string statusText;
    s.session->getStatusText(statusText);
    EXPECT_EQ(row.text, statusText);
}

TEST(RenderDesktopQt, TheWindowMayUseTheSessionWhileItHandlesAnAnnouncement) {
    RecordingWindow window;
    Session s(window);
    int handled = 0;
    int framesBefore = -1;
    int framesAfter = -2;
    QObject::connect(s.session.get(), &RenderDesktopQt::frameEnded, &window, [&] {
        if (!s.session->isRunning() || handled++ != 3) {
            return;
        }
        // Locked and suspended operations: the render thread holds no lock and counts as
        // suspended while it waits here, so none of them waits for it.
        control::RenderProgress progress;
        s.session->getProgress(progress);
        framesBefore = progress.framesCompleted;
        s.session->setTonemapAdaptationLuminance(12.5f);
        std::vector<std::string> summaries;
        s.session->getSummaries(summaries);
        EXPECT_EQ(summaries.size(), 5u);
        EXPECT_GT(s.session->getAutoAdaptationLuminance(), 0.0f);
        // Frames take milliseconds; while this thread waits, none may pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.session->getProgress(progress);
        framesAfter = progress.framesCompleted;
        s.session->stopAtFrameEnd();
    });
    s.session->start();
    ASSERT_TRUE(handleEventsUntil([&] { return !s.session->isRunning(); }));
    EXPECT_EQ(framesBefore, framesAfter);
    EXPECT_EQ(window.count(RenderDesktopQt::renderEndMessage), 1);
}

TEST(RenderDesktopQt, ForcedStopFromTheWindowThreadGivesUpTheWaitingAnnouncement) {
    RecordingWindow window;
    // A larger picture, so that the render is far from its end when it is stopped.
    Session s(window, 64, 48);
    s.session->start();
    waitUntilWorking(*s.session);
    // The render thread waits for this thread, which now waits for the render thread.
    s.session->stopForcibly();
    EXPECT_FALSE(s.session->isRunning());
    EXPECT_FALSE(s.session->isDelivering());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.count(RenderDesktopQt::frameEndMessage), 1);
    EXPECT_EQ(window.count(RenderDesktopQt::renderEndMessage), 0);
    // The stop still ended the render as any stop does: saved, the status no longer working.
    control::RenderProgress progress;
    s.session->getProgress(progress);
    EXPECT_FALSE(progress.isWorking);
    EXPECT_TRUE(std::filesystem::exists(s.render.path(".state.lx").string()));
}

TEST(RenderDesktopQt, EndingTheSessionWhileAnAnnouncementWaitsReturns) {
    struct Case {
        const char* name;
        void (*end)(Session&);
    };

    const Case cases[] = {
        {"destruction", [](Session& s) { s.session.reset(); }},
        {"waitForEnd",
         [](Session& s) {
             s.session->stopAtFrameEnd();
             s.session->waitForEnd();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        Session s(window, 64, 48);
        s.session->start();
        waitUntilWorking(*s.session);
        c.end(s);
        EXPECT_TRUE(s.session == nullptr || !s.session->isRunning());
        QCoreApplication::processEvents();
        EXPECT_EQ(window.count(RenderDesktopQt::frameEndMessage), 1);
    }
}

TEST(RenderDesktopQt, TheWindowMayEndTheSessionInsideAnAnnouncement) {
    RecordingWindow window;
    Session s(window, 64, 48);
    bool isEnded = false;
    QObject::connect(s.session.get(), &RenderDesktopQt::frameEnded, &window, [&] {
        if (s.session && s.session->isRunning()) {
            // As a start of a new render would, from inside the handling.
            s.session.reset();
            isEnded = true;
        }
    });
    s.session->start();
    ASSERT_TRUE(handleEventsUntil([&] { return isEnded; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.session, nullptr);
    EXPECT_TRUE(std::filesystem::exists(s.render.path(".state.lx").string()));
}

TEST(RenderDesktopQt, MissingFilesLeaveTheConstructor) {
    RecordingWindow window;
    TinyRender render;
    std::filesystem::remove(render.path(".scene.lx.xml").string());
    try {
        RenderDesktopQt session(render.stem(), window);
        FAIL() << "constructed without a scene";
    } catch (const korvane::utility::Exception& exception) {
        EXPECT_STREQ(exception.getMessage(),
                     "the scene file (named something.scene.lx.xml) doesnt exist");
    }
}

}  // namespace
}  // namespace lumicorder2::platform
