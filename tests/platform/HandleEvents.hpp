#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

namespace lumicorder2::platform::test {

/// Handles the window thread's events until the condition holds; false if it still does not
/// after a minute, which only a hang reaches (a guard, not a measure of speed).
inline bool handleEventsUntil(const std::function<bool()>& condition) {
    const QDeadlineTimer guard(60000);
    while (!condition()) {
        if (guard.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace lumicorder2::platform::test
