#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

class QAction;
class QLabel;

namespace lumicorder2::platform_ui {

class ButtonBar;
class ImagePaneSlideable;

/// The desktop program's main window: the button bar at the top, the image pane inside a
/// sunken 2-pixel edge in the middle and the status bar at the bottom, titled "Lumicorder2".
/// It runs the commands of its buttons, of their keys (O P S G T I A, on release, only while
/// the button is enabled; the seven keys are taken either way) and of "set background" (the
/// image pane's and the window's context menu), keeps the buttons in one of the three states
/// empty, rendering and ended through the enablement sets, and shows the render's progress
/// (row, frame-end and render-end announcements) in the pane and the status bar. Every handler
/// runs inside one catch: an exception is logged "***  " + text and shown in an error box
/// captioned "Lumicorder2".
///
/// The commands that drive a render session (start, stop, save, tone, info), the watchdog and
/// the close check that stops a running render are not part of this window yet; their buttons
/// follow the enablement sets but their commands do nothing here. The window thread only.
class Lumicorder2 : public QMainWindow {
    Q_OBJECT

public:
    static constexpr const char* className = "lumicorder2::platform_ui::Lumicorder2";
    static constexpr const char* programTitle = "Lumicorder2";

    /// Builds the window in the empty state. If the buttons cannot be set: `Exception`
    /// "couldnt enable buttons" (method "constructor").
    explicit Lumicorder2(QWidget* parent = nullptr);
    ~Lumicorder2() override;

    /// Runs the command of a button key when its button is enabled. Returns true for the seven
    /// keys whether or not the button was enabled, false for any other key.
    bool onKey(int key);

    /// Runs a command without looking at the buttons; returns whether the window took it.
    bool onCommand(int command);

    /// A row of the picture has changed: redraws it (rows below 0 draw nothing), then shows
    /// the status text.
    void onRowUpdate(const std::string& text, int row);

    /// A frame has ended: redraws the picture when it changed, then shows the status text.
    void onFrameEnd(const std::string& text, bool isImageChanged);

    /// The render has ended: as a frame end, then the ended state; logs "rendering ended". If
    /// the buttons cannot be set: `Exception` "couldnt enable buttons" (method
    /// "onRenderUpdate").
    void onRenderUpdate(const std::string& text, bool isImageChanged);

    /// The idle set (start on, stop off); returns whether it was accepted.
    bool changeEnablementForIdle();

    /// The rendering set. If it is refused: `Exception` "couldnt enable buttons" (method
    /// "changeEnablementForRender"); whatever throws here leaves the window idle first.
    void changeEnablementForRender();

    /// The no-render set (save, tone and info off); returns whether it was accepted.
    bool changeEnablementForNoRender();

    void setStatusText(const std::string& text);

    std::string getStatusText() const;

    ButtonBar& getButtonBar() noexcept { return *buttonBar_; }

    ImagePaneSlideable& getImagePane() noexcept { return *imagePane_; }

    QAction& getBackgroundAction() noexcept { return *backgroundAction_; }

    /// Runs a handler inside the window's catch: an exception is logged and shown in an error
    /// box. Returns whether the handler returned normally.
    bool runHandler(const std::function<void()>& handler);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void runGlareCommand();
    void runAboutCommand();
    void runBackgroundCommand();

    ButtonBar* buttonBar_;
    ImagePaneSlideable* imagePane_;
    QLabel* statusText_;
    QAction* backgroundAction_;
};

}  // namespace lumicorder2::platform_ui
