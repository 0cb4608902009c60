#pragma once

#include "platform_ui/AdaptationControl.hpp"
#include "platform_ui/StopControl.hpp"

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;

namespace lumicorder2::platform {
class RenderDesktopQt;
}  // namespace lumicorder2::platform

namespace lumicorder2::platform_ui {

class ButtonBar;
class ImagePaneSlideable;
class MainMenus;
class ProgressDisplay;

/// The desktop program's main window: the button bar at the top, the image pane inside a
/// sunken 2-pixel edge in the middle and the status bar at the bottom, titled "Lumicorder2".
/// It runs the commands of its buttons and menus (`MainMenus`, which share the buttons'
/// actions), of the buttons' keys (O P S T I A G without Ctrl, Alt or Meta, on release, only
/// while the button is enabled; the seven keys are taken either way) and of "set background"
/// (a menu entry and the image pane's and the window's context menu). The status bar shows
/// the render's status, its progress (frames and times), the picture's pixel under the cursor with
/// its luminance, and the zoom. Every handler runs inside one catch: an exception is logged "***  "
/// + text and shown in an error box captioned "Lumicorder2".
///
/// The window owns at most one render session at a time. "start" makes a session for a chosen
/// scene or options file, gives it the pane's pixel buffer and starts it; "stop" stops it
/// through the stop dialog; "save", "tone" and "info" work on the current session, also after
/// its render has ended. The buttons follow the states empty (start only), rendering (stop,
/// save, tone, info) and ended (start, save, tone, info). The session's row, frame-end and
/// render-end announcements arrive on the window thread while the render thread waits, and
/// update the pane and the status bar; the render end leaves the window ended. While rendering
/// an 8-second watchdog notices a render thread that ended without its render end (through an
/// exception). Closing the window while rendering goes through the stop dialog, and cancelling
/// it keeps the window open.
///
/// The render menu's noise target (remembered between runs) makes every render end once 99 % of
/// its pixels have reached it; the status bar shows the error so far against it. The view
/// menu's and the button bar's error map action shows, while on, the session's error map (each
/// pixel's relative error in false colour with its legend) in the pane in place of the picture,
/// refreshed at every frame end.
///
/// Files can be opened by dropping them on the window and from the recent files (the last
/// ten scene and options files started); the window's size, place and state are remembered
/// between runs (`WindowPlacement`).
///
/// The stop and light adaptation dialogs act on the render through this window (`StopControl`,
/// `AdaptationControl`), never on the session directly. The window thread only.
class Lumicorder2 : public QMainWindow, public StopControl, public AdaptationControl {
    Q_OBJECT

public:
    static constexpr const char* className = "lumicorder2::platform_ui::Lumicorder2";
    static constexpr const char* programTitle = "Lumicorder2";
    static constexpr int watchdogMilliseconds = 8000;
    /// How long the pixel under the cursor waits before its luminance is read.
    static constexpr int pixelProbeMilliseconds = 60;
    /// How long the status bar names a file just saved.
    static constexpr int savedMessageMilliseconds = 15000;
    static constexpr int smallestWidth = 480;
    static constexpr int smallestHeight = 360;
    /// The luminance (cd/m2) the light adaptation dialog starts from without a session.
    static constexpr float luminanceWithoutRender = 30.0f;

    /// Builds the window in the empty state. If the buttons cannot be set: `Exception`
    /// "couldnt enable buttons" (method "constructor").
    explicit Lumicorder2(QWidget* parent = nullptr);

    /// Turns the watchdog off and destroys the session (which waits for its render thread).
    ~Lumicorder2() override;

    /// Runs the command of a button key when its button is enabled. Returns true for the seven
    /// keys whether or not the button was enabled, false for any other key.
    bool onKey(int key);

    /// Runs a command without looking at the buttons; returns whether the window took it.
    bool onCommand(int command);

    /// A row of the picture has changed: redraws it, then shows the status text; rows below 0
    /// change nothing.
    void onRowUpdate(const std::string& text, int row);

    /// A frame has ended: redraws the picture when it changed, then shows the status text.
    void onFrameEnd(const std::string& text, bool isImageChanged);

    /// The render has ended: as a frame end, then the ended state; logs "rendering ended". If
    /// the buttons cannot be set: `Exception` "couldnt enable buttons" (method
    /// "onRenderUpdate").
    void onRenderUpdate(const std::string& text, bool isImageChanged);

    /// The watchdog's tick: when the watchdog is on and the session's render thread has ended
    /// without its render end, the window goes to the ended state, shows "rendering stopped
    /// oddly", logs "---  the render thread has stopped in an odd manner" and shows that in a
    /// warning box.
    void onTimer();

    /// On: starts the 8-second watchdog unless it runs; if it cannot be started, `Exception`
    /// "timer failed to start" (method "enableTimer") is logged, not thrown. Off: stops it.
    void enableTimer(bool on);

    bool isTimerOn() const noexcept { return watchdog_.isActive(); }

    /// The watchdog off, then the idle set (start on, stop off); returns whether it was
    /// accepted.
    bool changeEnablementForIdle();

    /// The rendering set, then the watchdog on. If the set is refused: `Exception` "couldnt
    /// enable buttons" (method "changeEnablementForRender"); whatever throws here leaves the
    /// window idle first.
    void changeEnablementForRender();

    /// The no-render set (save, tone and info off); returns whether it was accepted.
    bool changeEnablementForNoRender();

    /// Replaces the session with a new one for the stem, gives it the kept noise target,
    /// connects its announcements, sizes the pane's picture to the session's image and gives
    /// the session the pane's pixel buffer, which it fills at once. An exception from the session's
    /// files passes through (and there is no session then); memory that cannot be had: `Exception`
    /// "couldnt get memory for render object" (method "makeNewRender").
    void makeNewRender(const std::string& fileNameStem);

    /// Destroys the session if there is one (it stops its render thread and waits for it),
    /// shows the pane's picture in place of an error map, then the no-render set.
    void deleteRender();

    bool hasRender() const noexcept { return render_ != nullptr; }

    /// The session; without one: `Exception` "no render object to use" with the method name.
    platform::RenderDesktopQt& getRender(const char* methodName);

    /// Starts rendering a chosen file: path, the position of its name and of its matched
    /// extension's dot. The session's files are named by the path without the extension, so
    /// they stay in the chosen file's folder; the title becomes "Lumicorder2  |  NAME  (STEM)".
    /// If anything fails, the window is reset to the empty state with the status "initializing
    /// render failed" and the exception goes on. Logs "started rendering: " and the path.
    void start(const std::string& path, int fileNameOffset, int extensionPosition);

    /// Starts rendering the file as if it had been chosen with "start" (for the program's
    /// command line). A name without one of the two extensions gets the file dialog's warning
    /// and starts nothing.
    void startFile(const std::string& path);

    /// What a file is to the window: a render's scene or options file, a picture it can show,
    /// a real-PNG picture (which holds data for other programs), or none of these.
    enum class FileKind { render, picture, realPicture, other };

    static FileKind getFileKind(const std::string& path);

    /// Opens a file dropped on the window, chosen from the recent files or handed over by a
    /// second copy: a scene or options file starts rendering it (while a render runs, a box
    /// says so and nothing changes), a PNG picture is shown in the pane without a session;
    /// any other file gets a box that names it and says why it cannot be opened.
    void openFile(const std::string& path);

    /// A second copy of the program has handed over its file (or none): the window comes to
    /// the front and opens the file from the event loop. While a render runs, a render or
    /// picture file is not opened; the returned text, for the second copy to show, says why.
    /// The empty text when the window took the request.
    std::string takeHandOver(const std::optional<std::string>& path);

    /// Shows a PNG picture in the pane for inspection; the session, if any, is closed first.
    /// A picture that cannot be read: `Exception` naming the file (method "showPicture").
    void showPicture(const std::string& path);

    /// The recent files' menu rebuilt from the stored list; its entries are enabled while
    /// "start" is.
    void updateRecentMenu();

    /// After the stop dialog reported a stop: the ended state, and the log line "stopped
    /// rendering". If the buttons cannot be set: `Exception` "couldnt enable buttons" (method
    /// "stop").
    void stop();

    /// Writes the session's picture to the path in the format its extension names
    /// (`getFormattingNames`; the extension's dot at extensionPosition). The file is replaced
    /// only by a complete picture: an existing file stays as it was when writing fails. Logs
    /// "saved image file: " and the path.
    void save(const std::string& path, int extensionPosition);

    /// Whether the window may close: with a running render, only after the stop dialog has
    /// stopped it.
    bool isCloseAllowed();

    // StopControl: forwarded to the session, nothing without one.
    void stopMidFrame() override;
    void stopAtFrameEnd() override;
    void stopForcibly() override;
    void cancelStop() override;
    /// True only when there is a session and its render thread runs.
    bool isRunning() override;

    // AdaptationControl
    /// The session's value; 30 without a session.
    float getTonemapAdaptationLuminance() override;
    /// The session's operation, then the pane redrawn. Without a session: `Exception` "no
    /// render object to use" (method "setTonemapAdaptationLuminance").
    void setTonemapAdaptationLuminance(float luminance) override;
    /// The session's value; 30 without a session.
    float getAutoAdaptationLuminance() override;

    /// The noise target (a relative error, 0: none) every new session starts with: the one kept
    /// in the settings by the noise target dialog.
    static double getStoredNoiseTarget();

    /// Sets the noise target (a relative error, 0: none), keeps it in the settings for the
    /// renders to come and hands it to the session, if any: a running render takes it at its
    /// next frame end (it may then end at once), an ended one keeps it for its error map.
    void setNoiseTarget(double target);

    /// Whether the image pane shows the error map: the error map action is on and there is a
    /// session.
    bool isShowingErrorMap() const;

    /// Shows the session's error map in the image pane while the error map action is on and
    /// there is a session (made again at every frame end), the picture otherwise.
    void updateErrorMap();

    /// The session's summary names, summaries and picture format names; without a session:
    /// `Exception` "no render object to use" with the operation's name as method.
    void getSummaryNames(std::vector<std::string>& names);
    void getSummaries(std::vector<std::string>& summaries);
    void getFormattingNames(std::vector<std::string>& names);

    void setStatusText(const std::string& text);

    std::string getStatusText() const;

    ButtonBar& getButtonBar() noexcept { return *buttonBar_; }

    ImagePaneSlideable& getImagePane() noexcept { return *imagePane_; }

    QAction& getBackgroundAction() noexcept { return *backgroundAction_; }

    MainMenus& getMenus() noexcept { return *menus_; }

    ProgressDisplay& getProgressDisplay() noexcept { return *progress_; }

    /// The status bar's texts of the picture's pixel under the cursor with its luminance, and
    /// of the zoom.
    QString getPixelText() const;
    QString getZoomText() const;

    /// Runs a handler inside the window's catch: an exception is logged and shown in an error
    /// box, after the context (a sentence naming the file the handler worked on) when there is
    /// one. Returns whether the handler returned normally.
    bool runHandler(const std::function<void()>& handler, const QString& context = QString());

    /// Where the save dialog starts: the file this render was last saved to, otherwise the
    /// render's name with ".srgb.png" in the current folder (the folder of the file last
    /// chosen in a file dialog).
    std::string getDefaultSavePath() const;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void runStartCommand();
    void runStopCommand();
    /// The save command: to the file this render was last saved to, or (always when asked
    /// to) to a file chosen in the save dialog. A failure is shown naming the file.
    void runSaveCommand(bool isAskingAlways);
    void runGlareCommand();
    void runToneCommand();
    void runInfoCommand();
    void runAboutCommand();
    void runBackgroundCommand();
    void runHelpCommand();
    void runNoiseTargetCommand();
    void connectRender(platform::RenderDesktopQt& render);
    void connectMenus();
    /// Shows the pixel under the cursor at once; its luminance, which needs the render thread
    /// to pause, follows after a moment, once for a whole sweep of the mouse.
    void showCursorPixel(QPoint pixel);
    void showPixelLuminance();
    void showZoom();
    /// The session's progress in the status bar; emptied without a session.
    void showProgress();

    ButtonBar* buttonBar_;
    ImagePaneSlideable* imagePane_;
    QLabel* statusText_;
    QAction* backgroundAction_;
    MainMenus* menus_;
    ProgressDisplay* progress_;
    QLabel* pixelText_;
    QLabel* zoomText_;
    std::unique_ptr<platform::RenderDesktopQt> render_;
    QTimer watchdog_;
    QTimer pixelProbe_;
    QPoint cursorPixel_;
    /// The name of the file being rendered (without folder and extension), and where its
    /// picture was last saved; both empty without a render.
    std::string renderName_;
    std::string lastSavedPath_;
};

}  // namespace lumicorder2::platform_ui
