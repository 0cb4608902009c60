/*
 * Runs the main window: it turns buttons, menus, keys, dropped files and requests from a second
 * copy into commands, and the render session's signals into redraws, status text and button
 * states. A file to render goes through `openFile`, `startFile` and `start`, or from the file
 * dialog straight to `start`, which makes the session, lends it the pane's back buffer and starts
 * it. The session writes its pixels into that buffer, so it must be gone before the buffer is
 * replaced. The watchdog timer is switched along with the buttons. Errors end in `runHandler`,
 * which shows them in a message box.
 */
#include "platform_ui/Lumicorder2.hpp"

#include "control/RenderDataFiling.hpp"
#include "platform/RenderDesktopQt.hpp"
#include "platform_ui/AboutDialog.hpp"
#include "platform_ui/BackgroundDialog.hpp"
#include "platform_ui/ButtonBar.hpp"
#include "platform_ui/ButtonImages.hpp"
#include "platform_ui/ChosenFile.hpp"
#include "platform_ui/Commands.hpp"
#include "platform_ui/FileDialog.hpp"
#include "platform_ui/FileExtensions.hpp"
#include "platform_ui/GuardedCall.hpp"
#include "platform_ui/ImagePaneSlideable.hpp"
#include "platform_ui/InfoDialog.hpp"
#include "platform_ui/MainMenus.hpp"
#include "platform_ui/NoiseTargetDialog.hpp"
#include "platform_ui/ProgressDisplay.hpp"
#include "platform_ui/RecentFiles.hpp"
#include "platform_ui/StopDialog.hpp"
#include "platform_ui/StringTable.hpp"
#include "platform_ui/ToneDialog.hpp"
#include "platform_ui/WindowPlacement.hpp"
#include "utility/Exception.hpp"
#include "utility/Logger.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace lumicorder2::platform_ui {
namespace {

korvane::utility::Exception buttonsNotEnabled(const char* methodName) {
    return korvane::utility::Exception(StringTable::get(StringTable::buttonsNotEnabled),
                                       Lumicorder2::className, methodName);
}

void logLine(const std::string& text) {
    korvane::utility::Logger log;
    log << text;
}

/// Shows the wait cursor for its scope, on every way out of it.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

    ~WaitCursor() { QApplication::restoreOverrideCursor(); }

    // Qt keeps override cursors on a stack, one restore for each set; a copy would restore twice.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// `imagePane_` and `menus_` start as null because they are made in the body: the pane needs its
// edge as parent, the menus need the button bar and the background action. The menus must exist
// before `connectMenus`, `updateRecentMenu` and whatever else asks them for an action. Throws when
// the first button states cannot be set.
Lumicorder2::Lumicorder2(QWidget* parent)
    : QMainWindow(parent),
      buttonBar_(new ButtonBar(this)),
      imagePane_(nullptr),
      statusText_(new QLabel(this)),
      backgroundAction_(
          new QAction(QString::fromUtf8(StringTable::lookup(StringTable::setBackground)), this)),
      menus_(nullptr),
      progress_(new ProgressDisplay(this)),
      pixelText_(new QLabel(this)),
      zoomText_(new QLabel(this)) {
    logLine("wm_create");
    setWindowTitle(QString::fromUtf8(programTitle));
    setWindowIcon(ButtonImages::makeProgramIcon());
    addToolBar(Qt::TopToolBarArea, buttonBar_);
    statusBar()->addWidget(statusText_, 1);
    // The status line may be cut rather than push the permanent parts out of the window.
    statusText_->setMinimumWidth(1);
    for (QLabel* label : {pixelText_, zoomText_}) {
        label->setContentsMargins(8, 0, 4, 0);
    }
    statusBar()->addPermanentWidget(progress_);
    statusBar()->addPermanentWidget(pixelText_);
    statusBar()->addPermanentWidget(zoomText_);

    // The pane sits inside a sunken edge two pixels wide.
    auto* edge = new QFrame(this);
    edge->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(edge);
    layout->setContentsMargins(0, 0, 0, 0);
    imagePane_ = new ImagePaneSlideable(edge);
    layout->addWidget(imagePane_);
    setCentralWidget(edge);

    // The same action hangs on the pane and on the window, so a right click on either offers it.
    imagePane_->addAction(backgroundAction_);
    imagePane_->setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(backgroundAction_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Qt does not support exceptions that leave a slot, so the command runs inside `runHandler`.
    connect(backgroundAction_, &QAction::triggered, this,
            [this] { runHandler([&] { onCommand(Commands::background); }); });
    connect(buttonBar_, &ButtonBar::commandTriggered, this,
            [this](int command) { runHandler([&] { onCommand(command); }); });
    menus_ = new MainMenus(*this, *buttonBar_, *backgroundAction_);
    // There is no error map without a session.
    menus_->getErrorMapAction().setEnabled(false);
    connectMenus();

    watchdog_.setInterval(watchdogMilliseconds);
    connect(&watchdog_, &QTimer::timeout, this, [this] { runHandler([&] { onTimer(); }); });

    pixelProbe_.setSingleShot(true);
    pixelProbe_.setInterval(pixelProbeMilliseconds);
    connect(&pixelProbe_, &QTimer::timeout, this,
            [this] { runHandler([&] { showPixelLuminance(); }); });
    // Fills the zoom text once; from here on `zoomChanged` keeps it up to date.
    showZoom();

    // Room for the whole button bar and a useful part of a picture.
    setMinimumSize(std::max(buttonBar_->sizeHint().width(), smallestWidth), smallestHeight);
    if (!WindowPlacement::restore(*this)) {
        resize(800, 600);
    }
    setAcceptDrops(true);
    connect(&menus_->getRecentMenu(), &QMenu::aboutToShow, this, [this] { updateRecentMenu(); });
    updateRecentMenu();
    // Both sets are applied before either result is tested, so a failure of the first does not
    // skip the second. The set for no render comes last and so has the final word where the two
    // overlap.
    const bool isIdle = changeEnablementForIdle();
    const bool isWithoutRender = changeEnablementForNoRender();
    if (!isIdle || !isWithoutRender) {
        throw buttonsNotEnabled("constructor");
    }
}

// The session is destroyed here in the body, while the pane, the menus and the progress display
// that `deleteRender` uses still exist. `GuardedCall` holds back an exception, which would end the
// program if it left a destructor.
Lumicorder2::~Lumicorder2() {
    logLine("wm_destroy");
    enableTimer(false);
    GuardedCall::run([&] { deleteRender(); });
}

// Returns whether the key belongs to a command, not whether the command ran: the key of a
// switched-off button is taken as well and goes no further.
bool Lumicorder2::onKey(int key) {
    const int command = Commands::getCommandForKey(key);
    if (command == 0) {
        return false;
    }
    if (buttonBar_->isButtonEnabled(command)) {
        onCommand(command);
    }
    return true;
}

// Returns false for a number that no case knows. Exceptions from the commands pass through, so
// callers wrap the call in `runHandler`.
bool Lumicorder2::onCommand(int command) {
    switch (command) {
    case Commands::start:
        runStartCommand();
        return true;
    case Commands::stop:
        runStopCommand();
        return true;
    case Commands::save:
        runSaveCommand(false);
        return true;
    case Commands::glare:
        runGlareCommand();
        return true;
    case Commands::tone:
        runToneCommand();
        return true;
    case Commands::info:
        runInfoCommand();
        return true;
    case Commands::about:
        runAboutCommand();
        return true;
    case Commands::background:
        runBackgroundCommand();
        return true;
    default:
        return false;
    }
}

// A negative row changes nothing, not even the status text. While the error map is shown the pane
// ignores the row, but the text still moves on.
void Lumicorder2::onRowUpdate(const std::string& text, int row) {
    if (row >= 0) {
        imagePane_->redrawRow(row);
        setStatusText(text);
    }
}

void Lumicorder2::onFrameEnd(const std::string& text, bool isImageChanged) {
    if (isImageChanged) {
        // The map is a picture of its own and does not follow the back buffer, so it is made again
        // from the session after each frame that changed the image.
        if (isShowingErrorMap()) {
            updateErrorMap();
        }
        imagePane_->redraw();
    }
    setStatusText(text);
    showProgress();
}

void Lumicorder2::showProgress() {
    if (!render_) {
        progress_->clear();
        return;
    }
    control::RenderProgress progress;
    render_->getProgress(progress);
    progress_->showProgress(progress);
}

// Handles the end of a render: the last picture and text are shown as for a frame, then the
// buttons go to idle. That also stops the watchdog, which would otherwise take the ended thread
// for one that stopped oddly.
void Lumicorder2::onRenderUpdate(const std::string& text, bool isImageChanged) {
    onFrameEnd(text, isImageChanged);
    if (!changeEnablementForIdle()) {
        throw buttonsNotEnabled("onRenderUpdate");
    }
    logLine("rendering ended");
}

void Lumicorder2::onTimer() {
    // Having no session, or one that still runs, is the normal case. Past this line the thread has
    // ended while the watchdog was still on, so no regular end has switched the window to idle.
    if (!isTimerOn() || !hasRender() || render_->isRunning()) {
        return;
    }
    // Stops the timer before the box opens, so the warning comes once and not again at every
    // interval.
    changeEnablementForIdle();
    setStatusText(StringTable::get(StringTable::renderingStoppedOddly));
    const std::string text = StringTable::get(StringTable::renderThreadStoppedOddly);
    logLine("---  " + text);
    QMessageBox::warning(this, QString::fromUtf8(programTitle), QString::fromStdString(text));
}

void Lumicorder2::enableTimer(bool on) {
    if (!on) {
        watchdog_.stop();
        return;
    }
    // Starting an active `QTimer` would begin its interval anew, so a running one is left alone.
    if (watchdog_.isActive()) {
        return;
    }
    watchdog_.start();
    if (!watchdog_.isActive()) {
        // The exception stays within `GuardedCall`, so the caller goes on and the render runs
        // without its watchdog.
        GuardedCall::run([] {
            throw korvane::utility::Exception("timer failed to start", className, "enableTimer");
        });
    }
}

// Stops the watchdog in any case and returns whether the buttons could be set. Callers that can
// report a failure throw on false; those that are already handling one ignore it.
bool Lumicorder2::changeEnablementForIdle() {
    enableTimer(false);
    return buttonBar_->enableButtons(CommandEnablement::getIdleSet());
}

// The watchdog starts only once the buttons are set. If either step throws, the window goes back
// to idle before the exception moves on, so the buttons do not claim a render that never began.
void Lumicorder2::changeEnablementForRender() {
    try {
        if (!buttonBar_->enableButtons(CommandEnablement::getRenderingSet())) {
            throw buttonsNotEnabled("changeEnablementForRender");
        }
        enableTimer(true);
    } catch (...) {
        changeEnablementForIdle();
        throw;
    }
}

bool Lumicorder2::changeEnablementForNoRender() {
    return buttonBar_->enableButtons(CommandEnablement::getNoRenderSet());
}

// Replaces the session and joins the new one to the pane. The old one is destroyed first because
// `setImageSize` below frees the buffer it writes into. If a later step throws, the new session
// stays in `render_`, and `start` removes it.
void Lumicorder2::makeNewRender(const std::string& fileNameStem) {
    deleteRender();
    try {
        // Only a lack of memory is reworded; other exceptions, such as one about the file itself,
        // reach the user with their own text.
        render_ = std::make_unique<platform::RenderDesktopQt>(fileNameStem, *this);
    } catch (const std::bad_alloc&) {
        throw korvane::utility::Exception("couldnt get memory for render object", className,
                                          "makeNewRender");
    }
    render_->setNoiseTarget(static_cast<float>(getStoredNoiseTarget()));
    menus_->getErrorMapAction().setEnabled(true);
    // Connected before the buffer is given, so that its first filling is shown too.
    connectRender(*render_);
    int width = 0;
    int height = 0;
    render_->getImageSize(width, height);
    imagePane_->setImageSize(width, height);
    int* pixels = nullptr;
    // Overwrites the width and height with those of the buffer itself, which are 0 with a null
    // pointer when the image has an empty side. The pointer holds until the next `setImageSize`.
    imagePane_->getPixelBuffer(pixels, width, height);
    render_->setRgbImage(pixels, width, 0, height);
}

// Called once for each new session. Qt drops the connections when the session is destroyed, so
// `deleteRender` has nothing to disconnect. Each slot goes through `runHandler`, which keeps
// exceptions from running back into the session's emit.
void Lumicorder2::connectRender(platform::RenderDesktopQt& render) {
    // The session emits its announcements on this thread while its render thread waits, so
    // the text is valid for the direct call.
    connect(
        &render, &platform::RenderDesktopQt::rowUpdated, this,
        [this](const std::string& text, int row) { runHandler([&] { onRowUpdate(text, row); }); },
        Qt::DirectConnection);
    connect(
        &render, &platform::RenderDesktopQt::frameEnded, this,
        [this](const std::string& text, bool isImageChanged) {
            runHandler([&] { onFrameEnd(text, isImageChanged); });
        },
        Qt::DirectConnection);
    connect(
        &render, &platform::RenderDesktopQt::renderEnded, this,
        [this](const std::string& text, bool isImageChanged) {
            runHandler([&] { onRenderUpdate(text, isImageChanged); });
        },
        Qt::DirectConnection);
}

// May be called without a session and then only resets the window, which is what `start` relies on
// when making the session failed. The back buffer stays, so the last picture remains visible.
void Lumicorder2::deleteRender() {
    // Out of the member first, so that nothing reaches a session that is being destroyed.
    std::unique_ptr<platform::RenderDesktopQt> render = std::move(render_);
    render.reset();
    // The action is switched off but keeps its check mark, so a map that was on comes back with
    // the next session.
    menus_->getErrorMapAction().setEnabled(false);
    imagePane_->hideOverlay();
    progress_->clear();
    changeEnablementForNoRender();
}

// For work that makes no sense without a session: throws and names the calling method in the
// error. Functions with a sensible answer for that case test `render_` themselves instead.
platform::RenderDesktopQt& Lumicorder2::getRender(const char* methodName) {
    if (!render_) {
        throw korvane::utility::Exception("no render object to use", className, methodName);
    }
    return *render_;
}

// The order matters: the session and its buffer come first, then the buttons and the watchdog,
// then the title and names, and the render itself last, so that its first signals find the window
// ready. Any failure on the way undoes this in the handler below and is thrown on for the caller
// to show.
void Lumicorder2::start(const std::string& path, int fileNameOffset, int extensionPosition) {
    try {
        // Ends with the try block, also when something throws, so the normal cursor is back before
        // an error box opens.
        const WaitCursor waitCursor;
        if (StringTable::has(StringTable::initializingRender)) {
            setStatusText(StringTable::get(StringTable::initializingRender));
        }
        const ChosenFile chosen(path, fileNameOffset, extensionPosition);
        makeNewRender(chosen.getStem());
        platform::RenderDesktopQt& render = getRender("start");
        changeEnablementForRender();
        setWindowTitle(QString::fromStdString(chosen.getTitle()));
        renderName_ = chosen.getName();
        // The first save of a new render asks for a name again instead of replacing the previous
        // render's picture.
        lastSavedPath_.clear();
        render.start();
        showProgress();
    } catch (...) {
        setWindowTitle(QString::fromUtf8(programTitle));
        changeEnablementForIdle();
        deleteRender();
        setStatusText(StringTable::get(StringTable::initializingRenderFailed));
        throw;
    }
    // Reached only when the render has started, so a file that failed does not enter the recent
    // list.
    logLine("started rendering: " + path);
    RecentFiles::add(QString::fromStdString(path));
    updateRecentMenu();
}

// The way in for a bare path, as from a drop or the recent list, where no file dialog has found
// the name and the extension. It finds both positions itself and then joins the dialog's way at
// `start`.
void Lumicorder2::startFile(const std::string& path) {
    std::vector<std::string> extensions;
    control::RenderDataFiling::getFileExtensions(extensions);
    const std::vector<std::string> allowed =
        FileExtensions::getPatternExtensions(FileExtensions::makePattern(extensions));
    const ChosenFile chosen = ChosenFile::fromPath(path, allowed);
    // A position at or beyond the end means that no allowed extension was found: for a path of 12
    // characters, 12 or more. The user is told and nothing has changed yet.
    if (chosen.getExtensionPosition() >= static_cast<int>(chosen.getPath().size())) {
        QMessageBox::warning(
            this, QString::fromUtf8(StringTable::lookup(StringTable::inappropriateFileType)),
            QString::fromUtf8(StringTable::lookup(StringTable::extensionRequired)));
        return;
    }
    // As a choice in the file dialog does, so that names relative to the file's folder
    // resolve there while the session is made.
    QDir::setCurrent(QFileInfo(QString::fromStdString(path)).absolutePath());
    start(chosen.getPath(), chosen.getFileNameOffset(), chosen.getExtensionPosition());
}

// Only brings the window to idle and does not touch the session. `runStopCommand` calls it once
// its dialog has ended with anything but `cancelled`.
void Lumicorder2::stop() {
    if (!changeEnablementForIdle()) {
        throw buttonsNotEnabled("stop");
    }
    logLine("stopped rendering");
}

// The format follows from the path's extension, looked up among the names the session can write,
// so the user picks it through the file name. Throws without a session.
void Lumicorder2::save(const std::string& path, int extensionPosition) {
    platform::RenderDesktopQt& render = getRender("save");
    std::vector<std::string> names;
    render.getFormattingNames(names);
    const int formatIndex = ChosenFile(path, 0, extensionPosition).getFormatIndex(names);
    render.writeImageFile(formatIndex, path);
    logLine("saved image file: " + path);
    // Set after the write, so one that throws leaves the former path in place.
    lastSavedPath_ = path;
    // A temporary message: Qt hides the status text behind it and shows that again when the time
    // is up.
    statusBar()->showMessage(QStringLiteral("saved image file: ") +
                                 QDir::toNativeSeparators(QString::fromStdString(path)),
                             savedMessageMilliseconds);
}

// An idle window may close at once. A running render brings up the stop dialog first, and the
// close goes on only if the render is no longer running afterwards; cancelling the dialog
// therefore keeps the window.
bool Lumicorder2::isCloseAllowed() {
    if (!isRunning()) {
        return true;
    }
    runStopCommand();
    return !isRunning();
}

// Like the three functions after it, this passes the wish on to the session and does nothing
// without one, so a caller need not check first.
void Lumicorder2::stopMidFrame() {
    if (render_) {
        render_->stopMidFrame();
    }
}

void Lumicorder2::stopAtFrameEnd() {
    if (render_) {
        render_->stopAtFrameEnd();
    }
}

void Lumicorder2::stopForcibly() {
    if (render_) {
        render_->stopForcibly();
    }
}

void Lumicorder2::cancelStop() {
    if (render_) {
        render_->cancelStop();
    }
}

bool Lumicorder2::isRunning() {
    return render_ && render_->isRunning();
}

// Reading works without a session and gives a fixed value, while the setter throws.
float Lumicorder2::getTonemapAdaptationLuminance() {
    return render_ ? render_->getTonemapAdaptationLuminance() : luminanceWithoutRender;
}

void Lumicorder2::setTonemapAdaptationLuminance(float luminance) {
    getRender("setTonemapAdaptationLuminance").setTonemapAdaptationLuminance(luminance);
    // The pane is not told when the session writes into its buffer, so it has to be asked to
    // redraw.
    imagePane_->redraw();
}

float Lumicorder2::getAutoAdaptationLuminance() {
    return render_ ? render_->getAutoAdaptationLuminance() : luminanceWithoutRender;
}

double Lumicorder2::getStoredNoiseTarget() {
    return NoiseTargetDialog::getStoredPercent() / 100.0;
}

// Takes a fraction while the store holds percent: 0.05 is stored as 5. The value is stored even
// without a session, and the next one picks it up in `makeNewRender`.
void Lumicorder2::setNoiseTarget(double target) {
    NoiseTargetDialog::storePercent(target * 100.0);
    if (render_) {
        // Read back from the store rather than taken from `target`, so this session works with
        // exactly the value a later one will get.
        render_->setNoiseTarget(static_cast<float>(getStoredNoiseTarget()));
        updateErrorMap();
    }
}

// The session is tested too, because the action can stay checked when its session is gone.
bool Lumicorder2::isShowingErrorMap() const {
    return render_ && menus_->getErrorMapAction().isChecked();
}

// Serves both ways: makes the map anew while it is wanted, and otherwise gives the pane back to
// the rendered picture. Past the first test `render_` is known to be set.
void Lumicorder2::updateErrorMap() {
    if (!isShowingErrorMap()) {
        imagePane_->hideOverlay();
        return;
    }
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    render_->makeErrorMapPixels(width, height, pixels);
    // Four bytes a pixel and no padding, so a width of 640 gives rows of 2560 bytes. The image
    // only refers to `pixels` and must not outlive it.
    const QImage map(pixels.data(), width, height, width * 4, QImage::Format_RGBA8888);
    // Converted while the pixels are still there; the pane keeps its own copy.
    imagePane_->showOverlay(map);
}

void Lumicorder2::runNoiseTargetCommand() {
    double percent = NoiseTargetDialog::getStoredPercent();
    NoiseTargetDialog dialog(this);
    // `percent` goes in as the stored value and comes out as the chosen one; an end code of 0
    // leaves the target as it was.
    if (dialog.run(percent) != 0) {
        setNoiseTarget(percent / 100.0);
    }
}

void Lumicorder2::getSummaryNames(std::vector<std::string>& names) {
    getRender("getSummaryNames").getSummaryNames(names);
}

void Lumicorder2::getSummaries(std::vector<std::string>& summaries) {
    getRender("getSummaries").getSummaries(summaries);
}

void Lumicorder2::getFormattingNames(std::vector<std::string>& names) {
    getRender("getFormattingNames").getFormattingNames(names);
}

void Lumicorder2::setStatusText(const std::string& text) {
    statusText_->setText(QString::fromStdString(text));
    // A narrow window cuts the line; the whole of it stays at hand.
    statusText_->setToolTip(statusText_->text());
}

std::string Lumicorder2::getStatusText() const {
    return statusText_->text().toStdString();
}

// The place where errors become visible: runs the handler, shows what it threw and returns whether
// it went through. A context goes above the reason, parted by an empty line. As the error ends
// here, nested calls show one box, not two. The box runs its own event loop, so timers and other
// events go on while it is open.
bool Lumicorder2::runHandler(const std::function<void()>& handler, const QString& context) {
    const std::optional<std::string> error = GuardedCall::run(handler);
    if (!error) {
        return true;
    }
    const QString text = QString::fromStdString(*error);
    QMessageBox::critical(this, QString::fromUtf8(programTitle),
                          context.isEmpty() ? text : context + QStringLiteral("\n\n") + text);
    return false;
}

void Lumicorder2::keyReleaseEvent(QKeyEvent* event) {
    // With Ctrl, Alt or Meta a letter is part of a shortcut (Ctrl+S), which has run already.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QMainWindow::keyReleaseEvent(event);
        return;
    }
    // A held key repeats its release; the command runs once, when the key is let go.
    if (event->isAutoRepeat()) {
        // A repeated release of a command's key is taken here without running anything; for other
        // keys it goes on to the base class.
        if (Commands::getCommandForKey(event->key()) != 0) {
            event->accept();
            return;
        }
        QMainWindow::keyReleaseEvent(event);
        return;
    }
    // Stays false when `onKey` throws, so the event then goes on to the base class after the
    // message box.
    bool isTaken = false;
    runHandler([&] { isTaken = onKey(event->key()); });
    if (isTaken) {
        event->accept();
    } else {
        QMainWindow::keyReleaseEvent(event);
    }
}

void Lumicorder2::closeEvent(QCloseEvent* event) {
    // A close whose check fails keeps the window, as a refused close does.
    bool isAllowed = false;
    runHandler([&] { isAllowed = isCloseAllowed(); });
    if (isAllowed) {
        WindowPlacement::save(*this);
        event->accept();
    } else {
        event->ignore();
    }
}

// Asks for a scene and starts it; a cancelled dialog changes nothing. The inner `runHandler` names
// the file above the reason, and the one around the command then has nothing left to show.
void Lumicorder2::runStartCommand() {
    std::vector<std::string> extensions;
    control::RenderDataFiling::getFileExtensions(extensions);
    FileDialog dialog(StringTable::get(StringTable::chooseSceneTitle), std::string(), false,
                      extensions, this);
    int extensionPosition = 0;
    int fileNameOffset = 0;
    std::string path;
    if (!dialog.run(extensionPosition, fileNameOffset, path)) {
        return;
    }
    runHandler([&] { start(path, fileNameOffset, extensionPosition); },
               QStringLiteral("Rendering %1 could not start.")
                   .arg(QDir::toNativeSeparators(QString::fromStdString(path))));
}

void Lumicorder2::runStopCommand() {
    // Off while the dialog is open: a render that is stopped there would look to the watchdog like
    // a thread that ended by itself.
    enableTimer(false);
    StopDialog dialog(*this, this);
    if (dialog.run() != StopDialog::cancelled) {
        // Cancelling leaves the buttons as they are. They still fit, since a render that ended
        // meanwhile has set them to idle through `onRenderUpdate`.
        stop();
    } else if (isRunning()) {
        // A render that ended while the dialog was open has no thread left to watch.
        enableTimer(true);
    }
}

void Lumicorder2::runSaveCommand(bool isAskingAlways) {
    std::vector<std::string> names;
    // Throws without a session, so neither way of saving gets as far as a dialog.
    getFormattingNames(names);
    std::string path;
    int extensionPosition = 0;
    if (!isAskingAlways && !lastSavedPath_.empty()) {
        // Saved before in this render: the better picture replaces that file.
        path = lastSavedPath_;
        // Only the path was kept from the last save, so the extension's position is worked out
        // again from the formats the session offers.
        extensionPosition =
            ChosenFile::fromPath(
                path, FileExtensions::getPatternExtensions(FileExtensions::makePattern(names)))
                .getExtensionPosition();
    } else {
        FileDialog dialog(StringTable::get(StringTable::saveImageTitle), std::string(), names,
                          this);
        dialog.selectFile(QString::fromStdString(getDefaultSavePath()));
        int fileNameOffset = 0;
        if (!dialog.run(extensionPosition, fileNameOffset, path)) {
            return;
        }
    }
    runHandler([&] { save(path, extensionPosition); },
               QStringLiteral("The picture %1 could not be saved.")
                   .arg(QDir::toNativeSeparators(QString::fromStdString(path))));
}

// Suggests the file saved last in this render, so that saving under another name starts from
// there. Otherwise it builds a name in the current folder: a render named `room` gives
// `room.srgb.png`, and no name gives `picture.srgb.png`.
std::string Lumicorder2::getDefaultSavePath() const {
    if (!lastSavedPath_.empty()) {
        return lastSavedPath_;
    }
    const std::string name = renderName_.empty() ? std::string("picture") : renderName_;
    return QDir::current().filePath(QString::fromStdString(name + ".srgb.png")).toStdString();
}

void Lumicorder2::runGlareCommand() {
    QMessageBox::information(this, QString::fromUtf8(programTitle), QStringLiteral("not done yet"));
}

void Lumicorder2::runToneCommand() {
    float luminance = getTonemapAdaptationLuminance();
    ToneDialog dialog(*this, this);
    dialog.run(luminance);
}

void Lumicorder2::runInfoCommand() {
    std::vector<std::string> names;
    // Both getters throw without a session, so the dialog opens only for an existing one.
    // `InfoDialog::run` pairs the two lists by index and returns without showing if their lengths
    // differ.
    getSummaryNames(names);
    std::vector<std::string> texts;
    getSummaries(texts);
    InfoDialog dialog(this);
    dialog.run(names, texts);
}

void Lumicorder2::runAboutCommand() {
    AboutDialog dialog(this);
    dialog.run();
}

void Lumicorder2::runBackgroundCommand() {
    const QColor colour = imagePane_->getBackground();
    // The dialog knows only one grey value, so a colour is reduced to the whole-number mean of its
    // parts: 64, 64 and 65 make 193, which gives 64. A pure grey keeps its value.
    int gray = (colour.red() + colour.green() + colour.blue()) / 3;
    BackgroundDialog dialog(this);
    if (dialog.run(gray) == 1) {
        imagePane_->setBackground(QColor(gray, gray, gray));
    }
}

// Judges by the file's name alone and does not open it. The first list that matches decides: the
// render extensions, then `rpng`, then `png`.
Lumicorder2::FileKind Lumicorder2::getFileKind(const std::string& path) {
    std::vector<std::string> renderExtensions;
    control::RenderDataFiling::getFileExtensions(renderExtensions);
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    const auto matches = [&](const std::vector<std::string>& extensions) {
        return FileExtensions::findExtension(name, FileExtensions::getPatternExtensions(
                                                       FileExtensions::makePattern(extensions)))
            .has_value();
    };
    if (matches(renderExtensions)) {
        return FileKind::render;
    }
    if (matches({"rpng"})) {
        return FileKind::realPicture;
    }
    return matches({"png"}) ? FileKind::picture : FileKind::other;
}

// The common way in for dropped files, the recent list and a second copy. Only render files and
// plain pictures need an idle window, since they replace what is shown; the other two kinds just
// bring up an explanation.
void Lumicorder2::openFile(const std::string& path) {
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    const FileKind kind = getFileKind(path);
    // Start is off exactly while a render runs; a running render is never replaced unasked.
    if ((kind == FileKind::render || kind == FileKind::picture) &&
        !buttonBar_->isButtonEnabled(Commands::start)) {
        QMessageBox::information(
            this, QString::fromUtf8(programTitle),
            QStringLiteral("A render is running. Stop it before opening %1.").arg(name));
        return;
    }
    switch (kind) {
    case FileKind::render:
        runHandler([&] { startFile(path); },
                   QStringLiteral("Rendering %1 could not start.")
                       .arg(QDir::toNativeSeparators(QString::fromStdString(path))));
        return;
    case FileKind::picture:
        // Has no `runHandler` of its own; an unreadable picture is reported by the one around
        // `openFile`.
        showPicture(path);
        return;
    case FileKind::realPicture:
        QMessageBox::information(
            this, QString::fromUtf8(programTitle),
            QStringLiteral("%1 is a real-PNG picture: it holds luminance data for other "
                           "programs and is not shown here. Open the scene or options file of "
                           "its render instead.")
                .arg(name));
        return;
    case FileKind::other:
        QMessageBox::warning(
            this, QString::fromUtf8(StringTable::lookup(StringTable::inappropriateFileType)),
            QStringLiteral("%1 cannot be opened: it is neither a scene or options file "
                           "(.scene.lx.xml, .options.lx.xml) nor a PNG picture.")
                .arg(name));
        return;
    }
}

// The returned text is the answer to the second copy: empty when the request is taken, otherwise
// the reason for refusing it. The window comes to the front in either case, and without a path
// that is all there is to do.
std::string Lumicorder2::takeHandOver(const std::optional<std::string>& path) {
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    if (!path) {
        return std::string();
    }
    const FileKind kind = getFileKind(*path);
    if ((kind == FileKind::render || kind == FileKind::picture) &&
        !buttonBar_->isButtonEnabled(Commands::start)) {
        const QString title = windowTitle();
        // Takes everything after the first separator: a title of the form `program  |  room
        // (/scenes)` gives `room  (/scenes)`.
        const QString rendering = title.section(QStringLiteral("  |  "), 1);
        return "Lumicorder2 is busy rendering " + rendering.toStdString() +
               ". Stop that render before opening " + *path + ".";
    }
    // From the event loop, so that the second copy has its answer before any box opens here.
    const std::string file = *path;
    QTimer::singleShot(0, this, [this, file] { runHandler([&] { openFile(file); }); });
    return std::string();
}

void Lumicorder2::showPicture(const std::string& path) {
    const QString fileName = QString::fromStdString(path);
    QImage picture(fileName);
    // Tested before anything is replaced, so an unreadable file leaves the session and the shown
    // picture as they were.
    if (picture.isNull()) {
        throw korvane::utility::Exception("couldnt read the picture " + path, className,
                                          "showPicture");
    }
    // Brings the picture to the pane's layout of four bytes a pixel, which lets the rows below be
    // copied as plain memory.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    // Must come before `setImageSize`, which frees the buffer the session writes into.
    deleteRender();
    imagePane_->setImageSize(picture.width(), picture.height());
    int* pixels = nullptr;
    int width = 0;
    int height = 0;
    imagePane_->getPixelBuffer(pixels, width, height);
    // Copied row by row, with the source address asked for each row, so the two images need not
    // agree on row padding. `pixels` counts whole pixels and `memcpy` bytes: at a width of 100,
    // row 2 starts at pixel 200 and takes 400 bytes.
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * width, picture.constScanLine(y),
                    static_cast<std::size_t>(width) * 4);
    }
    imagePane_->redraw();
    changeEnablementForIdle();
    const QFileInfo info(fileName);
    setWindowTitle(QString::fromUtf8(programTitle) + QStringLiteral("  |  ") + info.fileName() +
                   QStringLiteral("  (") + info.absolutePath() + QLatin1Char(')'));
    // The names belonged to a render; cleared, they cannot turn up as suggestions for a later
    // save.
    renderName_.clear();
    lastSavedPath_.clear();
    setStatusText("showing picture " + path);
    logLine("showing picture: " + path);
}

// Rebuilt whenever the menu is about to open, so the entries follow the start button's state at
// that moment, and also after a start or a clearing of the list.
void Lumicorder2::updateRecentMenu() {
    QMenu& menu = menus_->getRecentMenu();
    // Also deletes the old entries, which belong to the menu, and their connections with them.
    menu.clear();
    const QStringList files = RecentFiles::get();
    const bool isStartEnabled = buttonBar_->isButtonEnabled(Commands::start);
    int number = 1;
    for (const QString& file : files) {
        const QFileInfo info(file);
        // The first nine take their number as the accelerator key.
        const QString prefix =
            number < 10 ? QStringLiteral("&%1  ").arg(number) : QStringLiteral("%1  ").arg(number);
        QAction* action =
            menu.addAction(prefix + info.fileName() + QStringLiteral("  (") +
                           QDir::toNativeSeparators(info.absolutePath()) + QLatin1Char(')'));
        action->setEnabled(isStartEnabled);
        action->setData(file);
        // Captures the path by value, as the loop's `file` is gone when the entry is chosen.
        connect(action, &QAction::triggered, this,
                [this, file] { runHandler([&] { openFile(file.toStdString()); }); });
        ++number;
    }
    if (files.isEmpty()) {
        menu.addAction(QStringLiteral("(none)"))->setEnabled(false);
        return;
    }
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("&Clear List")), &QAction::triggered, this, [this] {
        RecentFiles::clear();
        updateRecentMenu();
    });
}

void Lumicorder2::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Takes exactly one file from this machine. Anything else is not accepted, and the dragging
    // program shows that it cannot be dropped here.
    if (urls.size() == 1 && urls.first().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void Lumicorder2::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) {
        return;
    }
    event->acceptProposedAction();
    const std::string path = urls.first().toLocalFile().toStdString();
    // Opened from the event loop, so that the dragging program is released first.
    QTimer::singleShot(0, this, [this, path] { runHandler([&] { openFile(path); }); });
}

// Builds the command table from the tooltips of the menu actions, so a new command or a changed
// key shows up here without further work.
void Lumicorder2::runHelpCommand() {
    QString text = QStringLiteral(
        "<p>Lumicorder2 renders a scene progressively: open a scene or options file and the "
        "picture grows better frame by frame until it is complete or you stop it. A stopped "
        "render continues where it left off when its file is opened again.</p>"
        "<p>Drag the picture or use the scroll bars to move it; Ctrl with the mouse wheel "
        "zooms about the cursor. The status bar shows the pixel under the cursor and its "
        "luminance.</p><table cellspacing=\"4\">");
    for (const QAction* action : menus_->getMenuActions()) {
        // A tooltip is the command's text, then its keys in brackets.
        const QString tip = action->toolTip();
        // For `Save (Ctrl+S)` the last ` (` is at 4: the first 4 characters are the command, and
        // the text from 6 on without its last character is `Ctrl+S`. A tooltip that does not end
        // in a bracket has no keys, marked by -1.
        const qsizetype keys =
            tip.endsWith(QLatin1Char(')')) ? tip.lastIndexOf(QStringLiteral(" (")) : -1;
        const QString command = keys < 0 ? tip : tip.left(keys);
        const QString shortcuts = keys < 0 ? QString() : tip.mid(keys + 2).chopped(1);
        // The box reads the text as HTML, so a `<` or `&` in a command has to be escaped to appear
        // as itself.
        text += QStringLiteral("<tr><td>") + command.toHtmlEscaped() +
                QStringLiteral("</td><td>&nbsp;&nbsp;</td><td>") + shortcuts.toHtmlEscaped() +
                QStringLiteral("</td></tr>");
    }
    text += QStringLiteral("</table>");
    QMessageBox box(QMessageBox::Information, QStringLiteral("Lumicorder2 Help"), text,
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

void Lumicorder2::connectMenus() {
    connect(&menus_->getSaveAsAction(), &QAction::triggered, this, [this] {
        runHandler([&] {
            // The save button's state counts for this action too: while saving is switched off,
            // choosing it does nothing.
            if (buttonBar_->isButtonEnabled(Commands::save)) {
                runSaveCommand(true);
            }
        });
    });
    // Goes through `closeEvent`, so a running render is asked about here as well.
    connect(&menus_->getQuitAction(), &QAction::triggered, this, &Lumicorder2::close);
    connect(&menus_->getHelpAction(), &QAction::triggered, this,
            [this] { runHandler([&] { runHelpCommand(); }); });
    connect(&menus_->getNoiseTargetAction(), &QAction::triggered, this,
            [this] { runHandler([&] { runNoiseTargetCommand(); }); });
    // `toggled` rather than `triggered`, so the pane also follows when code changes the check
    // mark.
    connect(&menus_->getErrorMapAction(), &QAction::toggled, this,
            [this] { runHandler([&] { updateErrorMap(); }); });
    connect(&menus_->getZoomInAction(), &QAction::triggered, this,
            [this] { imagePane_->zoomIn(imagePane_->getZoomAnchor()); });
    connect(&menus_->getZoomOutAction(), &QAction::triggered, this,
            [this] { imagePane_->zoomOut(imagePane_->getZoomAnchor()); });
    connect(&menus_->getFitToWindowAction(), &QAction::triggered, this,
            [this] { imagePane_->fitToWindow(); });
    connect(&menus_->getActualSizeAction(), &QAction::triggered, this,
            [this] { imagePane_->showActualSize(imagePane_->getZoomAnchor()); });
    connect(imagePane_, &ImagePaneSlideable::zoomChanged, this, [this] { showZoom(); });
    connect(imagePane_, &ImagePaneSlideable::cursorPixelChanged, this,
            [this](QPoint pixel) { showCursorPixel(pixel); });
}

// Shows the position at once and leaves the luminance to the timer, so that fast mouse movement
// does not ask the session for every pixel passed. A negative x means that the cursor is off the
// picture, and a waiting probe is dropped.
void Lumicorder2::showCursorPixel(QPoint pixel) {
    cursorPixel_ = pixel;
    if (pixel.x() < 0) {
        pixelProbe_.stop();
        pixelText_->clear();
        return;
    }
    pixelText_->setText(QStringLiteral("x %1, y %2").arg(pixel.x()).arg(pixel.y()));
    pixelText_->setToolTip(QStringLiteral("the picture's pixel under the cursor"));
    // A probe that is already waiting is not restarted: during steady movement it still fires
    // after its interval and reads the latest `cursorPixel_`. Restarting would put the value off
    // until the mouse rests.
    if (render_ && !pixelProbe_.isActive()) {
        pixelProbe_.start();
    }
}

void Lumicorder2::showPixelLuminance() {
    // The session may have gone since the probe was started, so both conditions are tested again.
    if (!render_ || cursorPixel_.x() < 0) {
        return;
    }
    const float luminance = render_->getPixelLuminance(cursorPixel_.x(), cursorPixel_.y());
    // A negative luminance stands for no value; the label then keeps the plain position that
    // `showCursorPixel` wrote.
    if (luminance < 0.0f) {
        return;
    }
    // Four significant digits: 123.456 is shown as 123.5.
    pixelText_->setText(QStringLiteral("x %1, y %2:  %3 cd/m\u00B2")
                            .arg(cursorPixel_.x())
                            .arg(cursorPixel_.y())
                            .arg(static_cast<double>(luminance), 0, 'g', 4));
}

void Lumicorder2::showZoom() {
    // Below 10 % one decimal is kept, as small steps would otherwise lose too much: 1/32 is 3.125
    // % and appears as `3.1 %`, while 1/2 appears as `50 %`.
    const QString percent =
        QString::number(imagePane_->getZoom() * 100.0, 'f', imagePane_->getZoom() < 0.1 ? 1 : 0) +
        QStringLiteral(" %");
    zoomText_->setText(imagePane_->isFitting() ? QStringLiteral("fit, ") + percent : percent);
}

QString Lumicorder2::getPixelText() const {
    return pixelText_->text();
}

QString Lumicorder2::getZoomText() const {
    return zoomText_->text();
}

}  // namespace lumicorder2::platform_ui
