#pragma once

#include <QList>
#include <QRect>

class QWidget;

namespace lumicorder2::platform_ui {

/// Where the main window goes when it opens: where it was when it last closed (size, place,
/// maximised or not, from the program's settings), but always on a screen that is there
/// now. A remembered place that lies mostly off every screen (a screen since removed, other
/// resolutions), or that is larger than its screen, is moved onto the screen it overlaps most
/// (the first where it overlaps none) and shrunk to fit.
/// The window thread.
class WindowPlacement {
public:
    static constexpr const char* geometryKey = "window/geometry";
    static constexpr const char* stateKey = "window/state";

    /// The part of the window's width and height that must lie on a screen for it to stay
    /// where it is.
    static constexpr double visibleShare = 0.5;

    /// The window's frame rectangle kept within the screens' available rectangles.
    static QRect fitToScreens(const QRect& frame, const QList<QRect>& screens);

    /// Stores the window's geometry and the main window's state (its toolbars).
    static void save(QWidget& window);

    /// Restores what `save` stored, kept on the screens; returns whether anything was stored.
    static bool restore(QWidget& window);

    WindowPlacement() = delete;
};

}  // namespace lumicorder2::platform_ui
