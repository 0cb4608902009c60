#include "platform_ui/Lumicorder2.hpp"

#include "platform_ui/AboutDialog.hpp"
#include "platform_ui/BackgroundDialog.hpp"
#include "platform_ui/ButtonBar.hpp"
#include "platform_ui/ButtonImages.hpp"
#include "platform_ui/Commands.hpp"
#include "platform_ui/GuardedCall.hpp"
#include "platform_ui/ImagePaneSlideable.hpp"
#include "platform_ui/StringTable.hpp"
#include "utility/Exception.hpp"
#include "utility/Logger.hpp"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace lumicorder2::platform_ui {
namespace {

korvane::utility::Exception buttonsNotEnabled(const char* methodName) {
    return korvane::utility::Exception(StringTable::get(StringTable::buttonsNotEnabled),
                                       Lumicorder2::className, methodName);
}

}  // namespace

Lumicorder2::Lumicorder2(QWidget* parent)
    : QMainWindow(parent),
      buttonBar_(new ButtonBar(this)),
      imagePane_(nullptr),
      statusText_(new QLabel(this)),
      backgroundAction_(
          new QAction(QString::fromUtf8(StringTable::lookup(StringTable::setBackground)), this)) {
    {
        korvane::utility::Logger log;
        log << "wm_create";
    }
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

    resize(800, 600);
    const bool isIdle = changeEnablementForIdle();
    const bool isWithoutRender = changeEnablementForNoRender();
    if (!isIdle || !isWithoutRender) {
        throw buttonsNotEnabled("constructor");
    }
}

Lumicorder2::~Lumicorder2() {
    korvane::utility::Logger log;
    log << "wm_destroy";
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
    case Commands::glare:
        runGlareCommand();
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
    korvane::utility::Logger log;
    log << "rendering ended";
}

bool Lumicorder2::changeEnablementForIdle() {
    return buttonBar_->enableButtons(CommandEnablement::getIdleSet());
}

void Lumicorder2::changeEnablementForRender() {
    try {
        if (!buttonBar_->enableButtons(CommandEnablement::getRenderingSet())) {
            throw buttonsNotEnabled("changeEnablementForRender");
        }
    } catch (...) {
        changeEnablementForIdle();
        throw;
    }
}

bool Lumicorder2::changeEnablementForNoRender() {
    return buttonBar_->enableButtons(CommandEnablement::getNoRenderSet());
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

void Lumicorder2::runGlareCommand() {
    QMessageBox::information(this, QString::fromUtf8(programTitle), QStringLiteral("not done yet"));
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
