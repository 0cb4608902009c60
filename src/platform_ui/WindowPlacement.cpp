/*
 * Stores a window's geometry in the settings and brings it back onto a screen that exists now.
 * Restoring lets Qt apply the stored bytes first, then measures the resulting frame against the
 * available screen areas and corrects it only if needed. The geometry calculation works on plain
 * rectangles, apart from the window and the settings.
 */
#include "platform_ui/WindowPlacement.hpp"

#include "platform_ui/RecentFiles.hpp"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>

namespace lumicorder2::platform_ui {
namespace {

long long area(const QRect& rect) {
    // Rectangles that do not meet intersect in an empty one, which counts as 0; the wider type
    // keeps the product from overflowing int.
    return rect.isEmpty() ? 0 : static_cast<long long>(rect.width()) * rect.height();
}

}  // namespace

QRect WindowPlacement::fitToScreens(const QRect& frame, const QList<QRect>& screens) {
    if (screens.isEmpty()) {
        return frame;
    }
    const QRect* best = &screens.first();
    for (const QRect& screen : screens) {
        // Strictly greater, so the earlier screen wins a tie, and the first one stays when nothing
        // overlaps.
        if (area(screen.intersected(frame)) > area(best->intersected(frame))) {
            best = &screen;
        }
    }
    const QRect overlap = best->intersected(frame);
    // Both directions must pass: a frame 1000 wide with 600 showing passes in width, with 400 it
    // does not.
    const bool isMostlyVisible = overlap.width() >= frame.width() * visibleShare &&
                                 overlap.height() >= frame.height() * visibleShare;
    if (isMostlyVisible && frame.width() <= best->width() && frame.height() <= best->height()) {
        return frame;
    }
    // Onto the screen, as large as before where it fits, and as near its old place as the
    // screen allows.
    QRect moved(frame.topLeft(), frame.size().boundedTo(best->size()));
    // QRect's right() is left + width - 1, hence the + 1. On a screen from 0 to 1919 a frame 800
    // wide may start at 1120 at most. The size was bounded first, so the upper limit is never
    // below the lower one.
    moved.moveLeft(std::clamp(moved.left(), best->left(), best->right() - moved.width() + 1));
    moved.moveTop(std::clamp(moved.top(), best->top(), best->bottom() - moved.height() + 1));
    return moved;
}

void WindowPlacement::save(QWidget& window) {
    const std::unique_ptr<QSettings> settings = RecentFiles::openSettings();
    settings->setValue(QString::fromUtf8(geometryKey), window.saveGeometry());
    if (auto* mainWindow = qobject_cast<QMainWindow*>(&window)) {
        settings->setValue(QString::fromUtf8(stateKey), mainWindow->saveState());
    }
}

bool WindowPlacement::restore(QWidget& window) {
    const std::unique_ptr<QSettings> settings = RecentFiles::openSettings();
    const QByteArray geometry = settings->value(QString::fromUtf8(geometryKey)).toByteArray();
    if (geometry.isEmpty() || !window.restoreGeometry(geometry)) {
        return false;
    }
    if (auto* mainWindow = qobject_cast<QMainWindow*>(&window)) {
        mainWindow->restoreState(settings->value(QString::fromUtf8(stateKey)).toByteArray());
    }
    // The window system sizes these states, so there is no frame to correct.
    if (window.isMaximized() || window.isFullScreen()) {
        return true;
    }
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.append(screen->availableGeometry());
    }
    const QRect frame = window.frameGeometry();
    const QRect fitted = fitToScreens(frame, screens);
    if (fitted != frame) {
        // The frame's border stays as it was around the client area.
        const QRect client = window.geometry();
        window.move(fitted.topLeft());
        // move takes the frame's corner but resize takes the client size, so the border is
        // subtracted: a frame of 816 x 639 around a client of 800 x 600 loses 16 x 39.
        window.resize(fitted.size() - (frame.size() - client.size()));
    }
    return true;
}

}  // namespace lumicorder2::platform_ui
