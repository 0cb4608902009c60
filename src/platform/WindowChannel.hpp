#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lumicorder2::platform {

/// Carries calls from other threads into the thread of one QObject (the window's) and makes
/// each caller wait until its call has returned there, like a blocking queued call, with one
/// difference that matters when the window thread itself waits for the caller: the wait can be
/// given up. Once the channel is closed, or the caller's own give-up test turns true, a waiting
/// caller returns at once and a call not yet begun is dropped; later calls from other threads
/// are dropped without waiting. A call that has begun runs to its end on the window thread,
/// holding its own copies of everything it uses, so the caller may leave meanwhile.
///
/// A call from the window thread itself runs at once, whatever the channel's state.
///
/// Threads: `call` from any thread; `close` from any thread, typically the window thread right
/// before it waits for the threads that call. The context object lives in the window thread and
/// outlives the channel; the channel must be closed before it is destroyed while any other
/// thread may still call it.
class WindowChannel {
public:
    /// How often a waiting caller looks at its give-up test when nothing wakes it.
    static constexpr std::chrono::milliseconds giveUpPollPeriod{100};

    /// The calls run in the thread of the context object.
    explicit WindowChannel(QObject& context);
    WindowChannel(const WindowChannel&) = delete;
    WindowChannel& operator=(const WindowChannel&) = delete;
    ~WindowChannel();

    /// Runs the function in the context's thread and waits until it has returned there, or
    /// until the channel is closed or isGivingUp (when given) returns true. Returns whether the
    /// function ran to its end while the caller waited. An exception from the function is
    /// logged as "***  " and its text and does not leave the window thread.
    bool call(std::function<void()> function, const std::function<bool()>& isGivingUp = {});

    /// Releases every waiting caller and drops every call not yet begun, now and from now on.
    void close();

    bool isClosed() const noexcept { return isClosed_.load(); }

    /// Whether the calling thread is the context's thread.
    bool isContextThread() const;

private:
    /// One call on its way; shared by the caller and the queued delivery, so that either may
    /// be gone first.
    struct Delivery;

    static void deliver(const std::shared_ptr<Delivery>& delivery) noexcept;
    static void runGuarded(const std::function<void()>& function) noexcept;

    QObject& context_;
    std::atomic<bool> isClosed_{false};
    // Guards waiting_, the deliveries whose callers wait, so that `close` can wake them.
    std::mutex mutex_;
    std::vector<std::shared_ptr<Delivery>> waiting_;
};

}  // namespace lumicorder2::platform
