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
#include "platform_ui/StopDialog.hpp"
#include "platform_ui/StringTable.hpp"
#include "platform_ui/ToneDialog.hpp"
#include "utility/Exception.hpp"
#include "utility/Logger.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QVBoxLayout>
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

    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

Lumicorder2::Lumicorder2(QWidget* parent)
    : QMainWindow(parent),
      buttonBar_(new ButtonBar(this)),
      imagePane_(nullptr),
      statusText_(new QLabel(this)),
      backgroundAction_(
          new QAction(QString::fromUtf8(StringTable::lookup(StringTable::setBackground)), this)) {
    logLine("wm_create");
    setWindowTitle(QString::fromUtf8(programTitle));
    setWindowIcon(ButtonImages::makeProgramIcon());
    addToolBar(Qt::TopToolBarArea, buttonBar_);
    statusBar()->addWidget(statusText_, 1);

    // The pane sits inside a sunken edge two pixels wide.
    auto* edge = new QFrame(this);
    edge->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(edge);
    layout->setContentsMargins(0, 0, 0, 0);
    imagePane_ = new ImagePaneSlideable(edge);
    layout->addWidget(imagePane_);
    setCentralWidget(edge);

    imagePane_->addAction(backgroundAction_);
    imagePane_->setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(backgroundAction_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(backgroundAction_, &QAction::triggered, this,
            [this] { runHandler([&] { onCommand(Commands::background); }); });
    connect(buttonBar_, &ButtonBar::commandTriggered, this,
            [this](int command) { runHandler([&] { onCommand(command); }); });

    watchdog_.setInterval(watchdogMilliseconds);
    connect(&watchdog_, &QTimer::timeout, this, [this] { runHandler([&] { onTimer(); }); });

    resize(800, 600);
    const bool isIdle = changeEnablementForIdle();
    const bool isWithoutRender = changeEnablementForNoRender();
    if (!isIdle || !isWithoutRender) {
        throw buttonsNotEnabled("constructor");
    }
}

Lumicorder2::~Lumicorder2() {
    logLine("wm_destroy");
    enableTimer(false);
    GuardedCall::run([&] { deleteRender(); });
}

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

bool Lumicorder2::onCommand(int command) {
    switch (command) {
    case Commands::start:
        runStartCommand();
        return true;
    case Commands::stop:
        runStopCommand();
        return true;
    case Commands::save:
        runSaveCommand();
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

void Lumicorder2::onRowUpdate(const std::string& text, int row) {
    if (row >= 0) {
        imagePane_->redrawRow(row);
        setStatusText(text);
    }
}

void Lumicorder2::onFrameEnd(const std::string& text, bool isImageChanged) {
    if (isImageChanged) {
        imagePane_->redraw();
    }
    setStatusText(text);
}

void Lumicorder2::onRenderUpdate(const std::string& text, bool isImageChanged) {
    onFrameEnd(text, isImageChanged);
    if (!changeEnablementForIdle()) {
        throw buttonsNotEnabled("onRenderUpdate");
    }
    logLine("rendering ended");
}

void Lumicorder2::onTimer() {
    if (!isTimerOn() || !hasRender() || render_->isRunning()) {
        return;
    }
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
    if (watchdog_.isActive()) {
        return;
    }
    watchdog_.start();
    if (!watchdog_.isActive()) {
        GuardedCall::run([] {
            throw korvane::utility::Exception("timer failed to start", className, "enableTimer");
        });
    }
}

bool Lumicorder2::changeEnablementForIdle() {
    enableTimer(false);
    return buttonBar_->enableButtons(CommandEnablement::getIdleSet());
}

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

void Lumicorder2::makeNewRender(const std::string& fileNameStem) {
    deleteRender();
    try {
        render_ = std::make_unique<platform::RenderDesktopQt>(fileNameStem, *this);
    } catch (const std::bad_alloc&) {
        throw korvane::utility::Exception("couldnt get memory for render object", className,
                                          "makeNewRender");
    }
    // Connected before the buffer is given, so that its first filling is shown too.
    connectRender(*render_);
    int width = 0;
    int height = 0;
    render_->getImageSize(width, height);
    imagePane_->setImageSize(width, height);
    int* pixels = nullptr;
    imagePane_->getPixelBuffer(pixels, width, height);
    render_->setRgbImage(pixels, width, 0, height);
}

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

void Lumicorder2::deleteRender() {
    // Out of the member first, so that nothing reaches a session that is being destroyed.
    std::unique_ptr<platform::RenderDesktopQt> render = std::move(render_);
    render.reset();
    changeEnablementForNoRender();
}

platform::RenderDesktopQt& Lumicorder2::getRender(const char* methodName) {
    if (!render_) {
        throw korvane::utility::Exception("no render object to use", className, methodName);
    }
    return *render_;
}

void Lumicorder2::start(const std::string& path, int fileNameOffset, int extensionPosition) {
    try {
        const WaitCursor waitCursor;
        if (StringTable::has(StringTable::initializingRender)) {
            setStatusText(StringTable::get(StringTable::initializingRender));
        }
        const ChosenFile chosen(path, fileNameOffset, extensionPosition);
        makeNewRender(chosen.getStem());
        platform::RenderDesktopQt& render = getRender("start");
        changeEnablementForRender();
        setWindowTitle(QString::fromStdString(chosen.getTitle()));
        render.start();
    } catch (...) {
        setWindowTitle(QString::fromUtf8(programTitle));
        changeEnablementForIdle();
        deleteRender();
        setStatusText(StringTable::get(StringTable::initializingRenderFailed));
        throw;
    }
    logLine("started rendering: " + path);
}

void Lumicorder2::startFile(const std::string& path) {
    std::vector<std::string> extensions;
    control::RenderDataFiling::getFileExtensions(extensions);
    const std::vector<std::string> allowed =
        FileExtensions::getPatternExtensions(FileExtensions::makePattern(extensions));
    const ChosenFile chosen = ChosenFile::fromPath(path, allowed);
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

void Lumicorder2::stop() {
    if (!changeEnablementForIdle()) {
        throw buttonsNotEnabled("stop");
    }
    logLine("stopped rendering");
}

void Lumicorder2::save(const std::string& path, int extensionPosition) {
    platform::RenderDesktopQt& render = getRender("save");
    std::vector<std::string> names;
    render.getFormattingNames(names);
    const int formatIndex = ChosenFile(path, 0, extensionPosition).getFormatIndex(names);
    render.writeImageFile(formatIndex, path);
    logLine("saved image file: " + path);
}

bool Lumicorder2::isCloseAllowed() {
    if (!isRunning()) {
        return true;
    }
    runStopCommand();
    return !isRunning();
}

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

float Lumicorder2::getTonemapAdaptationLuminance() {
    return render_ ? render_->getTonemapAdaptationLuminance() : luminanceWithoutRender;
}

void Lumicorder2::setTonemapAdaptationLuminance(float luminance) {
    getRender("setTonemapAdaptationLuminance").setTonemapAdaptationLuminance(luminance);
    imagePane_->redraw();
}

float Lumicorder2::getAutoAdaptationLuminance() {
    return render_ ? render_->getAutoAdaptationLuminance() : luminanceWithoutRender;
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
}

std::string Lumicorder2::getStatusText() const {
    return statusText_->text().toStdString();
}

bool Lumicorder2::runHandler(const std::function<void()>& handler) {
    const std::optional<std::string> error = GuardedCall::run(handler);
    if (!error) {
        return true;
    }
    QMessageBox::critical(this, QString::fromUtf8(programTitle), QString::fromStdString(*error));
    return false;
}

void Lumicorder2::keyReleaseEvent(QKeyEvent* event) {
    // A held key repeats its release; the command runs once, when the key is let go.
    if (event->isAutoRepeat()) {
        if (Commands::getCommandForKey(event->key()) != 0) {
            event->accept();
            return;
        }
        QMainWindow::keyReleaseEvent(event);
        return;
    }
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
        event->accept();
    } else {
        event->ignore();
    }
}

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
    start(path, fileNameOffset, extensionPosition);
}

void Lumicorder2::runStopCommand() {
    enableTimer(false);
    StopDialog dialog(*this, this);
    if (dialog.run() != StopDialog::cancelled) {
        stop();
    } else if (isRunning()) {
        // A render that ended while the dialog was open has no thread left to watch.
        enableTimer(true);
    }
}

void Lumicorder2::runSaveCommand() {
    std::vector<std::string> names;
    getFormattingNames(names);
    FileDialog dialog(StringTable::get(StringTable::saveImageTitle), std::string(), names, this);
    int extensionPosition = 0;
    int fileNameOffset = 0;
    std::string path;
    if (!dialog.run(extensionPosition, fileNameOffset, path)) {
        return;
    }
    save(path, extensionPosition);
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
    int gray = (colour.red() + colour.green() + colour.blue()) / 3;
    BackgroundDialog dialog(this);
    if (dialog.run(gray) == 1) {
        imagePane_->setBackground(QColor(gray, gray, gray));
    }
}

}  // namespace lumicorder2::platform_ui
