/*
 * Checks how WindowChannel hands a function from a calling thread to the thread of its context
 * object, here the test thread. A Caller makes the call in the background, while the test decides
 * when the function can run by handling events or holding them back. The result of call is checked
 * together with what the function left behind, in normal delivery, after closing, when giving up
 * and when the function throws.
 */
#include "platform/HandleEvents.hpp"
#include "platform/WindowChannel.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace lumicorder2::platform {
namespace {

using test::handleEventsUntil;

// A caller on a thread of its own, as the render thread is.
struct Caller {
    // The thread starts here, and the future's destructor waits for it to end. The tests therefore
    // declare the Caller after the channel and the variables its body uses, so that those outlive
    // the thread.
    explicit Caller(std::function<bool()> body) : result(std::async(std::launch::async, body)) {}

    // Polls without blocking and leaves the result in place. It must not be used after
    // result.get(), which empties the future.
    bool isDone() const {
        return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    std::future<bool> result;
};

TEST(WindowChannel, CallFromAnotherThreadRunsOnTheContextThreadWhileTheCallerWaits) {
    QObject window;
    WindowChannel channel(window);
    std::atomic<bool> isCallerBack{false};
    QThread* ranOn = nullptr;
    bool wasCallerWaiting = false;
    Caller caller([&] {
        const bool isRun = channel.call([&] {
            ranOn = QThread::currentThread();
            wasCallerWaiting = !isCallerBack.load();
        });
        // Set only once call has returned, so a function that still reads false ran while its
        // caller was waiting.
        isCallerBack = true;
        return isRun;
    });
    ASSERT_TRUE(handleEventsUntil([&] { return caller.isDone(); }));
    EXPECT_TRUE(caller.result.get());
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_TRUE(wasCallerWaiting);
}

TEST(WindowChannel, CallOnTheContextThreadRunsAtOnceEvenWhenClosed) {
    QObject window;
    WindowChannel channel(window);
    int runs = 0;
    EXPECT_TRUE(channel.call([&] { ++runs; }));
    channel.close();
    // Closing affects calls from other threads; on the context's own thread the function still
    // runs directly and call returns true.
    EXPECT_TRUE(channel.call([&] { ++runs; }));
    EXPECT_EQ(runs, 2);
}

TEST(WindowChannel, ClosingReleasesAWaitingCallerAndDropsItsCall) {
    QObject window;
    WindowChannel channel(window);
    std::atomic<bool> isCalling{false};
    bool isRun = false;
    Caller caller([&] {
        isCalling = true;
        return channel.call([&] { isRun = true; });
    });
    // No events are handled meanwhile, so the call cannot run before the close, whether the
    // caller is already waiting or not yet posted.
    while (!isCalling.load()) {
        std::this_thread::yield();
    }
    // Makes it likely that the caller is already waiting when the channel closes; the expected
    // result is the same if it is not.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    channel.close();
    EXPECT_FALSE(caller.result.get());
    // Gives anything still queued its chance to run, so that isRun staying false shows the call
    // was really dropped.
    QCoreApplication::processEvents();
    EXPECT_FALSE(isRun);
    EXPECT_TRUE(channel.isClosed());
}

TEST(WindowChannel, CallsAfterClosingAreDroppedWithoutWaiting) {
    QObject window;
    WindowChannel channel(window);
    channel.close();
    bool isRun = false;
    Caller caller([&] { return channel.call([&] { isRun = true; }); });
    EXPECT_FALSE(caller.result.get());
    QCoreApplication::processEvents();
    EXPECT_FALSE(isRun);
}

TEST(WindowChannel, GivingUpReleasesTheCallerWithoutAWakeUp) {
    QObject window;
    WindowChannel channel(window);
    std::atomic<bool> isGivingUp{false};
    bool isRun = false;
    Caller caller(
        [&] { return channel.call([&] { isRun = true; }, [&] { return isGivingUp.load(); }); });
    // Nothing notifies the channel of this change, so a waiting caller has to check the condition
    // again by itself. No events are handled before the result is read, which keeps the function
    // from running first.
    isGivingUp = true;
    EXPECT_FALSE(caller.result.get());
    QCoreApplication::processEvents();
    EXPECT_FALSE(isRun);
    EXPECT_FALSE(channel.isClosed());
}

TEST(WindowChannel, CallBegunBeforeTheCloseFinishesWithItsOwnCopies) {
    QObject window;
    WindowChannel channel(window);
    std::string seen;
    Caller caller([&] {
        // The text is moved into the function object itself, which must stay alive after the
        // released caller has left call.
        return channel.call([&, text = std::string("frame 7")] {
            // The window ends the session while it handles the announcement: the caller is
            // released at once, and the call goes on with its own text.
            channel.close();
            // Runs on the test thread inside handleEventsUntil, when caller is fully constructed.
            // The loop ends only if close releases the caller before this function returns.
            while (!caller.isDone()) {
                std::this_thread::yield();
            }
            seen = text;
        });
    });
    ASSERT_TRUE(handleEventsUntil([&] { return !seen.empty(); }));
    // False although the function ran to its end, because the caller was released by the close and
    // not by completion.
    EXPECT_FALSE(caller.result.get());
    EXPECT_EQ(seen, "frame 7");
}

TEST(WindowChannel, ExceptionsOfACallStayOnTheContextThread) {
    struct Case {
        const char* name;
        std::function<void()> function;
    };

    const Case cases[] = {
        {"exception", [] { throw korvane::utility::Exception("refused", "Test", "call"); }},
        {"other", [] { throw 42; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject window;
        WindowChannel channel(window);
        Caller caller([&] { return channel.call(c.function); });
        ASSERT_TRUE(handleEventsUntil([&] { return caller.isDone(); }));
        // A function that throws still counts as run, so the caller gets true and no exception
        // through the future.
        EXPECT_TRUE(caller.result.get());
        // The same holds for a direct call on the context thread, where an exception could
        // otherwise reach the test itself.
        EXPECT_NO_THROW(channel.call(c.function));
    }
}

}  // namespace
}  // namespace lumicorder2::platform
