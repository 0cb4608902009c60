#include "platform/RenderDesktopQt.hpp"

#include "system/SystemThreadFactory.hpp"
#include "utility/SuspensionGate.hpp"

#include <QThread>

namespace lumicorder2::platform {
namespace {

// The session uses its factory only while it is constructed, and a SystemThreadFactory keeps
// no state, so one serves every session.
korvane::utility::ThreadFactory& getThreadFactory() {
    static korvane::system::SystemThreadFactory factory;
    return factory;
}

}  // namespace

RenderDesktopQt::RenderDesktopQt(const std::string& fileNameStem, QObject& window,
                                 bool isSavingAtOpening)
    : QObject(nullptr),
      control::RenderDesktop(getThreadFactory(), fileNameStem, isSavingAtOpening),
      channel_(*this) {
    if (thread() != window.thread()) {
        moveToThread(window.thread());
    }
}

RenderDesktopQt::~RenderDesktopQt() {
    // The render thread may be waiting for this thread to take an announcement; released
    // first, it can reach its end, which the session's end waits for.
    channel_.close();
    endRenderThread();
}

void RenderDesktopQt::stopForcibly() {
    channel_.close();
    control::RenderDesktop::stopForcibly();
}

void RenderDesktopQt::announceRowUpdate(int row, const control::RenderProgress& progress) {
    sendWindowMessage(rowUpdateMessage, row, progress.statusText);
}

void RenderDesktopQt::announceFrameEnd(bool isImageChanged,
                                       const control::RenderProgress& progress) {
    sendWindowMessage(frameEndMessage, isImageChanged ? 1 : 0, progress.statusText);
}

void RenderDesktopQt::announceRenderEnd(bool isImageChanged,
                                        const control::RenderProgress& progress) {
    sendWindowMessage(renderEndMessage, isImageChanged ? 1 : 0, progress.statusText);
}

bool RenderDesktopQt::sendWindowMessage(int message, int value, const std::string& statusText) {
    // A thread waiting for the window counts as suspended, so that the window may suspend the
    // render while it handles the announcement.
    korvane::utility::SuspensionGate::Absence away(getSuspensionGate());
    // The delivery keeps its own copy of the text: a handler that outlives the wait (the
    // session ended while it ran) still reads valid text.
    return channel_.call(
        [this, message, value, text = statusText] { emitMessage(message, value, text); },
        [this] { return isEndAwaited(); });
}

void RenderDesktopQt::emitMessage(int message, int value, const std::string& statusText) {
    switch (message) {
    case rowUpdateMessage:
        emit rowUpdated(statusText, value);
        break;
    case frameEndMessage:
        emit frameEnded(statusText, value != 0);
        break;
    case renderEndMessage:
        emit renderEnded(statusText, value != 0);
        break;
    default:
        break;
    }
}

}  // namespace lumicorder2::platform
