#include "platform/WindowChannel.hpp"

#include "utility/Exception.hpp"
#include "utility/Logger.hpp"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <string>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define LUMICORDER2_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUMICORDER2_TSAN 1
#endif
#endif

namespace lumicorder2::platform {

namespace {

#ifdef LUMICORDER2_TSAN
// Qt's event queue, which carries a posted call (the slot object that holds the call's
// captures) to the context's thread, is not built with ThreadSanitizer, so the order it makes
// between the posting and the delivery is invisible to it. In that build a mutex makes the
// order visible: the poster holds it while it makes and posts the slot object, and a delivery
// takes it before it reads the slot object, which cannot happen before the post has ended.
std::mutex postOrder;
#endif

/// Held by the poster across the making and posting of a call (ThreadSanitizer builds only).
class PostingOrder {
public:
    PostingOrder() {
#ifdef LUMICORDER2_TSAN
        postOrder.lock();
#endif
    }

    PostingOrder(const PostingOrder&) = delete;
    PostingOrder& operator=(const PostingOrder&) = delete;

    ~PostingOrder() {
#ifdef LUMICORDER2_TSAN
        postOrder.unlock();
#endif
    }
};

/// The delivery's side of `PostingOrder`, before it reads what the post carries.
void awaitPosting() {
#ifdef LUMICORDER2_TSAN
    const std::lock_guard<std::mutex> lock(postOrder);
#endif
}

}  // namespace

struct WindowChannel::Delivery {
    enum class Stage { queued, running, finished, dropped };

    std::function<void()> function;
    std::mutex mutex;
    std::condition_variable changed;
    Stage stage = Stage::queued;
};

WindowChannel::WindowChannel(QObject& context) : context_(context) {}

WindowChannel::~WindowChannel() {
    close();
}

bool WindowChannel::call(std::function<void()> function, const std::function<bool()>& isGivingUp) {
    if (isContextThread()) {
        runGuarded(function);
        return true;
    }
    auto delivery = std::make_shared<Delivery>();
    delivery->function = std::move(function);
    {
        std::lock_guard lock(mutex_);
        if (isClosed_.load()) {
            return false;
        }
        waiting_.push_back(delivery);
    }
    bool isPosted = false;
    {
        const PostingOrder order;
        isPosted = QMetaObject::invokeMethod(
            &context_,
            [delivery] {
                awaitPosting();
                deliver(delivery);
            },
            Qt::QueuedConnection);
    }
    bool isFinished = false;
    {
        std::unique_lock lock(delivery->mutex);
        const auto isOver = [&] {
            return delivery->stage == Delivery::Stage::finished || isClosed_.load() ||
                   (isGivingUp && isGivingUp());
        };
        while (isPosted && !isOver()) {
            // Nothing wakes the caller when only its give-up test changes, so it looks again
            // now and then.
            if (isGivingUp) {
                delivery->changed.wait_for(lock, giveUpPollPeriod);
            } else {
                delivery->changed.wait(lock);
            }
        }
        isFinished = delivery->stage == Delivery::Stage::finished;
        if (delivery->stage == Delivery::Stage::queued) {
            delivery->stage = Delivery::Stage::dropped;
        }
    }
    std::lock_guard lock(mutex_);
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), delivery), waiting_.end());
    return isFinished;
}

void WindowChannel::close() {
    std::lock_guard lock(mutex_);
    isClosed_.store(true);
    for (const std::shared_ptr<Delivery>& delivery : waiting_) {
        // Taking the delivery's mutex orders the wake-up after its caller's last look at the
        // closed flag, so that no caller misses it.
        std::lock_guard deliveryLock(delivery->mutex);
        delivery->changed.notify_all();
    }
}

bool WindowChannel::isContextThread() const {
    return QThread::currentThread() == context_.thread();
}

void WindowChannel::deliver(const std::shared_ptr<Delivery>& delivery) noexcept {
    {
        std::lock_guard lock(delivery->mutex);
        if (delivery->stage != Delivery::Stage::queued) {
            return;
        }
        delivery->stage = Delivery::Stage::running;
    }
    runGuarded(delivery->function);
    std::lock_guard lock(delivery->mutex);
    delivery->stage = Delivery::Stage::finished;
    delivery->changed.notify_all();
}

void WindowChannel::runGuarded(const std::function<void()>& function) noexcept {
    std::string text;
    try {
        function();
        return;
    } catch (...) {
        text = korvane::utility::caughtExceptionText();
    }
    try {
        korvane::utility::Logger log;
        log << "***  " << text;
    } catch (...) {
        // Nothing may leave the window thread's event handling.
    }
}

}  // namespace lumicorder2::platform
