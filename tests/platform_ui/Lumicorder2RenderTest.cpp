/*
 * Drives the whole main window as a user would: starts small renders, handles events until the
 * session stops running, then compares title, buttons, pane, log and files with what the session
 * reports. The window learns of frame ends and the render end through the event loop, so several
 * tests process events once more after the wait. A modal dialog blocks the command that opens it,
 * so the reaction is queued with onNextModal before the command is given. Stored settings and the
 * current folder outlive a window; CurrentFolder and StoredNoiseTarget put them back at the end of
 * a test.
 */
#include "imaging/ErrorMapPicture.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "platform/HandleEvents.hpp"
#include "platform/RenderDesktopQt.hpp"
#include "platform_ui/ButtonBar.hpp"
#include "platform_ui/ChosenFile.hpp"
#include "platform_ui/Commands.hpp"
#include "platform_ui/FileDialog.hpp"
#include "platform_ui/ImagePaneSlideable.hpp"
#include "platform_ui/InfoDialog.hpp"
#include "platform_ui/Lumicorder2.hpp"
#include "platform_ui/MainMenus.hpp"
#include "platform_ui/NoiseTargetDialog.hpp"
#include "platform_ui/ProgressDisplay.hpp"
#include "platform_ui/RecentFiles.hpp"
#include "platform_ui/StopDialog.hpp"
#include "platform_ui/ToneDialog.hpp"
#include "support/LogCapture.hpp"
#include "support/TinyRender.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::platform_ui {
namespace {

using lumicorder2::test::LogCapture;
using lumicorder2::test::TinyRender;
using platform::test::handleEventsUntil;

// Either file of a render may be chosen. The matching entry tells ChosenFile where the name ends
// and the extension begins.
const std::vector<std::string> renderExtensions{".scene.lx.xml", ".options.lx.xml"};

// The buttons as the window states have them: start, stop, and save (tone and info follow
// save in every set).
struct Buttons {
    bool start;
    bool stop;
    bool save;

    // Lets one EXPECT_EQ compare the whole button state at once.
    bool operator==(const Buttons&) const = default;
};

// The values stand in the order start, stop, save. An ended render differs from an empty window in
// save alone.
constexpr Buttons emptyState{true, false, false};
constexpr Buttons renderingState{false, true, true};
constexpr Buttons endedState{true, false, true};

// Besides returning the state, checks on each call that tone and info agree with save and that
// glare is disabled, so a test that compares states covers these rules too.
Buttons getButtons(Lumicorder2& window) {
    ButtonBar& bar = window.getButtonBar();
    EXPECT_EQ(bar.isButtonEnabled(Commands::tone), bar.isButtonEnabled(Commands::save));
    EXPECT_EQ(bar.isButtonEnabled(Commands::info), bar.isButtonEnabled(Commands::save));
    EXPECT_FALSE(bar.isButtonEnabled(Commands::glare));
    return {bar.isButtonEnabled(Commands::start), bar.isButtonEnabled(Commands::stop),
            bar.isButtonEnabled(Commands::save)};
}

// Starts without the file dialog. Whatever start throws passes on to the caller, which the test of
// a failing start relies on.
void startRender(Lumicorder2& window, const TinyRender& render) {
    const ChosenFile chosen =
        ChosenFile::fromPath(render.path(".scene.lx.xml").string(), renderExtensions);
    window.start(chosen.getPath(), chosen.getFileNameOffset(), chosen.getExtensionPosition());
}

// Runs the action on the next modal widget of that type once the event loop has opened it.
template <typename Modal>
void onNextModal(QObject* context, std::function<void(Modal&)> action) {
    // The zero timer fires in the next event loop to run, which is the modal's own if the command
    // follows directly. Call this before the command; afterwards would be too late, as the command
    // does not return while the modal is open. Destroying the context cancels the action.
    QTimer::singleShot(0, context, [action] {
        // Gives null when no modal is open or when it is of another type, so a wrong dialog is
        // reported as a failure and not operated.
        auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
        ASSERT_NE(modal, nullptr);
        action(*modal);
    });
}

// A text that is missing gives texts.size(), so callers have to check the index against the size
// before they compare positions.
std::size_t indexOf(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<std::size_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
}

// Keeps the process's current folder across a test whose file dialog changes it.
struct CurrentFolder {
    CurrentFolder() : folder(QDir::currentPath()) {}

    // Runs also when a failed ASSERT leaves the test early. The tests declare the object first, so
    // it is destroyed last, after the window and the render.
    ~CurrentFolder() { QDir::setCurrent(folder); }

    QString folder;
};

TEST(Lumicorder2, StartRendersTheChosenFileAndFrameEndsUpdateThePane) {
    TinyRender render;
    Lumicorder2 window;
    window.show();
    // Has to exist before the start, or the first message would be missed.
    const LogCapture log;
    startRender(window, render);
    EXPECT_EQ(window.windowTitle().toStdString(),
              "Lumicorder2  |  render  (" + render.stem() + ")");
    // No events have been handled since the start, so start itself must have set the buttons, the
    // timer and the buffer's size.
    EXPECT_EQ(getButtons(window), renderingState);
    EXPECT_TRUE(window.isTimerOn());
    ImagePaneSlideable& pane = window.getImagePane();
    ASSERT_TRUE(pane.hasBackBuffer());
    EXPECT_EQ(pane.getBackBuffer().size(), QSize(render.getWidth(), render.getHeight()));
    EXPECT_TRUE(log.has("started rendering: " + render.path(".scene.lx.xml").string()));

    // The tiny render completes by itself; its render end leaves the window ended.
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
    // The wait ends as soon as isRunning is false, when the window's reaction to the render end
    // may still be queued. Emptying the queue first makes the button state certain.
    QCoreApplication::processEvents();
    EXPECT_EQ(getButtons(window), endedState);
    EXPECT_FALSE(window.isTimerOn());
    EXPECT_TRUE(log.has("rendering ended"));
    control::RenderProgress progress;
    window.getRender("test").getProgress(progress);
    EXPECT_TRUE(progress.isFinished);
    EXPECT_EQ(window.getStatusText(), progress.statusText);
    // The status bar's progress follows the session's to its end.
    QProgressBar& bar = window.getProgressDisplay().getBar();
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(bar.format(), QStringLiteral("complete: %1 frames").arg(progress.framesCompleted));
    EXPECT_TRUE(window.getProgressDisplay().getTimeText().startsWith(QStringLiteral("time ")));

    // The session wrote the picture into the pane's buffer, and the pane shows it.
    const QImage& picture = pane.getBackBuffer();
    bool isLit = false;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            isLit = isLit || qGray(picture.pixel(x, y)) > 0;
        }
    }
    EXPECT_TRUE(isLit);
    const QImage shown = pane.viewport()->grab().toImage();
    // The picture is smaller than the pane and therefore centred, so half the difference of the
    // sizes is where its first pixel shows.
    const QPoint origin((pane.viewport()->width() - picture.width()) / 2,
                        (pane.viewport()->height() - picture.height()) / 2);
    // Two opposite corners and the middle are enough to notice a picture that is shifted or
    // mirrored.
    for (const QPoint& p : {QPoint(0, 0), QPoint(picture.width() / 2, picture.height() / 2),
                            QPoint(picture.width() - 1, picture.height() - 1)}) {
        EXPECT_EQ(shown.pixelColor(origin + p).rgb(), picture.pixelColor(p).rgb())
            << p.x() << "," << p.y();
    }
}

TEST(Lumicorder2, StatusBarShowsThePixelUnderTheCursorWithItsLuminance) {
    TinyRender render;
    Lumicorder2 window;
    window.show();
    startRender(window, render);
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
    ImagePaneSlideable& pane = window.getImagePane();
    // At 4.0 a picture pixel covers 4 x 4 screen pixels, so a mouse position in whole screen
    // pixels can lie clearly inside one of them.
    pane.setZoom(4.0, QPointF());
    const QPoint pixel(5, 2);
    // The picture's top-left corner, in the pane, at four screen pixels per picture pixel.
    const QPointF origin = -pane.mapToPicture(QPointF(0, 0)) * 4.0;
    // Pixel (5, 2) begins 20 and 8 screen pixels from the origin. The extra (1, 1) moves the
    // cursor into its block, so that rounding to whole pixels cannot reach a neighbour.
    QTest::mouseMove(pane.viewport(), (origin + QPointF(pixel) * 4.0 + QPointF(1, 1)).toPoint());
    EXPECT_TRUE(window.getPixelText().startsWith(QStringLiteral("x 5, y 2")))
        << window.getPixelText().toStdString();
    // The session's own value is the reference; the text must show it with four significant
    // digits.
    const float luminance = window.getRender("test").getPixelLuminance(pixel.x(), pixel.y());
    EXPECT_GT(luminance, 0.0f);
    // The position appears at once, but the luminance may follow later, so the test waits for the
    // unit at the end of the text.
    ASSERT_TRUE(handleEventsUntil(
        [&] { return window.getPixelText().endsWith(QStringLiteral(" cd/m\u00B2")); }));
    EXPECT_EQ(
        window.getPixelText(),
        QStringLiteral("x 5, y 2:  %1 cd/m\u00B2").arg(static_cast<double>(luminance), 0, 'g', 4));
    EXPECT_EQ(window.getZoomText(), QStringLiteral("400 %"));
}

// Drops the file on the window as a file manager does: the drag enters, then the drop.
bool dropFile(Lumicorder2& window, const std::string& path) {
    // Both events keep just a pointer to the data, so it has to live until the drop has been
    // delivered.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // A window that does not accept the drag is not offered the drop by Qt either, so no drop is
    // sent.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // True means that the window took the drop, not that the file is open already: opening happens
    // later from the event loop.
    return drop.isAccepted();
}

TEST(Lumicorder2, DroppedSceneStartsAndStaysInTheRecentFilesOfTheNextRun) {
    const CurrentFolder current;
    // Entries left by an earlier test could otherwise stand in front of the one checked here.
    RecentFiles::clear();
    TinyRender render;
    const std::string scene = render.path(".scene.lx.xml").string();
    {
        // The inner block destroys this window before the next one is built, so the list can reach
        // it through the stored settings alone.
        Lumicorder2 window;
        window.show();
        ASSERT_TRUE(dropFile(window, scene));
        ASSERT_TRUE(handleEventsUntil([&] { return window.hasRender(); }));
        EXPECT_EQ(window.windowTitle().toStdString(),
                  "Lumicorder2  |  render  (" + render.stem() + ")");
        ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
    }
    // The next run's window offers it first; choosing it starts it again.
    Lumicorder2 next;
    next.show();
    QMenu& recent = next.getMenus().getRecentMenu();
    ASSERT_FALSE(recent.actions().isEmpty());
    QAction* first = recent.actions().first();
    // An entry consists of its number with the & that makes it a menu shortcut, the file name and,
    // in brackets, the folder with the platform's separators.
    EXPECT_EQ(
        first->text().toStdString(),
        "&1  render.scene.lx.xml  (" +
            QDir::toNativeSeparators(QString::fromStdString(render.path("").parent_path().string()))
                .toStdString() +
            ")");
    EXPECT_TRUE(first->isEnabled());
    const LogCapture log;
    // The action starts the render before trigger returns, so the log can be read without handling
    // events.
    first->trigger();
    EXPECT_TRUE(log.has("started rendering: " + scene));
    // While it renders, the entries wait.
    if (next.isRunning()) {
        // Brings the entries up to date with the running state. The check is conditional because a
        // tiny render may have ended already.
        next.updateRecentMenu();
        EXPECT_FALSE(recent.actions().first()->isEnabled());
    }
    ASSERT_TRUE(handleEventsUntil([&] { return !next.isRunning(); }));
    // Leaves no entry that points into this test's folder to the tests that follow.
    RecentFiles::clear();
}

TEST(Lumicorder2, DroppedPictureIsShownAndOtherFilesAreRefusedByName) {
    TinyRender render;
    // The colours differ from pixel to pixel, with red up to 180 and green up to 160, so a swapped
    // or shifted row or column would show in the comparison.
    QImage picture(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            picture.setPixel(x, y, qRgb(30 * x, 40 * y, 99));
        }
    }
    const std::string pictureName = render.path(".srgb.png").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(pictureName), "PNG"));
    Lumicorder2 window;
    window.show();
    ASSERT_TRUE(dropFile(window, pictureName));
    ASSERT_TRUE(handleEventsUntil([&] { return window.getImagePane().hasBackBuffer(); }));
    // Compares size and all pixels, so the picture must arrive unscaled and with unchanged
    // colours.
    EXPECT_EQ(window.getImagePane().getBackBuffer(), picture);
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Lumicorder2  |  render.srgb.png")));
    EXPECT_FALSE(window.hasRender());

    const std::string other = render.path(".txt").string();
    std::ofstream(other) << "text";
    // The drop opens the file from the event loop, so the box is looked for after it.
    ASSERT_TRUE(dropFile(window, other));
    QString text;
    onNextModal<QMessageBox>(&window, [&](QMessageBox& box) {
        text = box.text();
        box.accept();
    });
    // The text is set from inside the box's own event loop, so a text that is no longer empty
    // means that the box was found and accepted.
    ASSERT_TRUE(handleEventsUntil([&] { return !text.isEmpty(); }));
    EXPECT_TRUE(text.startsWith(QStringLiteral("render.txt cannot be opened")))
        << text.toStdString();
}

TEST(Lumicorder2, WindowSizeAndPlaceAreRestoredByTheNextWindow) {
    QRect closed;
    {
        Lumicorder2 window;
        window.show();
        window.resize(640, 480);
        window.move(30, 40);
        // Read back after the move instead of assumed, and before closing, so the next window is
        // compared with what this one really had.
        closed = window.geometry();
        ASSERT_TRUE(window.close());
    }
    Lumicorder2 next;
    next.show();
    EXPECT_EQ(next.size(), QSize(640, 480));
    EXPECT_EQ(next.geometry(), closed);
}

TEST(Lumicorder2, FailedStartLeavesTheWindowEmpty) {
    TinyRender render;
    Lumicorder2 window;
    // A finished render first, so that the failure also ends the session that was there.
    startRender(window, render);
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
    // The scene file is still there, so the second start gets as far as looking for the options
    // file and fails there.
    std::filesystem::remove(render.path(".options.lx.xml").string());
    try {
        startRender(window, render);
        FAIL() << "started without options";
    } catch (const korvane::utility::Exception& exception) {
        EXPECT_STREQ(exception.getMessage(),
                     "the options file (named something.options.lx.xml) doesnt exist");
    }
    // After the exception nothing of the earlier render remains: the title loses the name, the
    // session is gone and the buttons are those of a new window.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumicorder2"));
    EXPECT_EQ(window.getStatusText(), "initializing render failed");
    EXPECT_FALSE(window.hasRender());
    EXPECT_EQ(getButtons(window), emptyState);
    EXPECT_FALSE(window.isTimerOn());
    // A waiting cursor must not outlive the failed start; null means that none is set on the
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Lumicorder2, StartCommandStartsTheFileChosenInItsDialog) {
    const CurrentFolder keep;
    TinyRender render;
    Lumicorder2 window;
    QString title;
    onNextModal<FileDialog>(&window, [&](FileDialog& dialog) {
        title = dialog.windowTitle();
        // Chooses the options file instead of the scene file; the title below shows that the same
        // render starts.
        dialog.selectFile(QString::fromStdString(render.path(".options.lx.xml").string()));
        dialog.accept();
    });
    // Does not return before the dialog is closed, so title and session can be checked right after
    // it.
    window.onCommand(Commands::start);
    EXPECT_EQ(title, QStringLiteral("choose a Lumicorder2 scene or options file"));
    ASSERT_TRUE(window.hasRender());
    EXPECT_EQ(window.windowTitle().toStdString(),
              "Lumicorder2  |  render  (" + render.stem() + ")");
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));

    // Cancelling the dialog changes nothing.
    QApplication::processEvents();
    onNextModal<FileDialog>(&window, [](FileDialog& dialog) { dialog.reject(); });
    window.onCommand(Commands::start);
    EXPECT_TRUE(window.hasRender());
    // A cancelled dialog must leave the buttons of the ended render as they were.
    EXPECT_EQ(getButtons(window), endedState);
}

TEST(Lumicorder2, StartFileRefusesANameWithoutARenderExtension) {
    Lumicorder2 window;
    QString text;
    onNextModal<QMessageBox>(&window, [&](QMessageBox& box) {
        text = box.text();
        box.accept();
    });
    // Unlike start, which throws, startFile reports the problem in a message box and returns once
    // that is closed, so text is set by then.
    window.startFile("/nowhere/picture.png");
    EXPECT_EQ(text,
              QStringLiteral("the filename must end with one of the allowed file extensions"));
    EXPECT_FALSE(window.hasRender());
}

TEST(Lumicorder2, StopCommandWaitsForTheFrameEndAndItsDialogClosesByItself) {
    // More pixels make the render last longer, so that it is still running when the stop command
    // comes.
    TinyRender render(64, 48);
    Lumicorder2 window;
    startRender(window, render);
    ASSERT_TRUE(handleEventsUntil([&] {
        control::RenderProgress progress;
        window.getRender("test").getProgress(progress);
        return progress.framesCompleted >= 2;
    }));
    const LogCapture log;
    // No reaction is queued for the stop dialog: the call returns only because the dialog closes
    // itself once the render has ended.
    window.onCommand(Commands::stop);
    EXPECT_FALSE(window.isRunning());
    EXPECT_EQ(getButtons(window), endedState);
    EXPECT_FALSE(window.isTimerOn());
    // The render end arrived while the dialog was open, then the dialog reported the stop.
    const std::vector<std::string> texts = log.getTexts();
    const std::size_t ended = indexOf(texts, "rendering ended");
    const std::size_t stopped = indexOf(texts, "stopped rendering");
    // An index equal to the size means that the text was not logged, and comparing the order would
    // then say nothing.
    ASSERT_LT(ended, texts.size());
    ASSERT_LT(stopped, texts.size());
    EXPECT_LT(ended, stopped);
}

TEST(Lumicorder2, ClosingWhileRenderingAndCancellingKeepsTheWindowAndTheRender) {
    TinyRender render(64, 48);
    Lumicorder2 window;
    window.show();
    startRender(window, render);
    // The flags start with the values that would fail the checks below, so a handler that does not
    // run cannot pass the test.
    bool isAsked = false;
    bool isClosed = true;
    bool isRunningAfterwards = false;
    bool isTimerOnAfterwards = false;
    // Inside an announcement the render thread waits, so the render cannot end meanwhile.
    QObject::connect(&window.getRender("test"), &platform::RenderDesktopQt::frameEnded, &window,
                     [&] {
                         // More frames end after the cancelled close, and their announcements must
                         // not close the window a second time.
                         if (isAsked) {
                             return;
                         }
                         isAsked = true;
                         // Queued before close, which opens the stop dialog and does not return
                         // until the dialog is gone.
                         onNextModal<StopDialog>(&window, [](StopDialog& dialog) {
                             QTest::mouseClick(&dialog.getCancelButton(), Qt::LeftButton);
                         });
                         isClosed = window.close();
                         // Read here, directly after close returns, while the render thread still
                         // waits in the announcement.
                         isRunningAfterwards = window.isRunning();
                         isTimerOnAfterwards = window.isTimerOn();
                     });
    ASSERT_TRUE(handleEventsUntil([&] { return isAsked; }));
    EXPECT_FALSE(isClosed);
    EXPECT_TRUE(isRunningAfterwards);
    EXPECT_TRUE(isTimerOnAfterwards);
    EXPECT_TRUE(window.isVisible());
    // The render goes on: more frames end (a stop left standing would have ended it).
    const auto getFrames = [&] {
        control::RenderProgress progress;
        window.getRender("test").getProgress(progress);
        return progress.framesCompleted;
    };
    const int framesAtCancel = getFrames();
    // Waits for at least three more frames, so that a single frame already under way at the cancel
    // does not count as going on.
    ASSERT_TRUE(handleEventsUntil([&] { return getFrames() > framesAtCancel + 2; }));
    EXPECT_TRUE(window.isRunning());
    // Ends the render in an orderly way, so that the window is not destroyed while it still runs.
    window.stopAtFrameEnd();
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
}

TEST(Lumicorder2, ClosingWhileRenderingClosesOnceTheStopDialogHasStoppedIt) {
    TinyRender render(64, 48);
    Lumicorder2 window;
    window.show();
    startRender(window, render);
    const LogCapture log;
    // Blocks in the stop dialog until the render has ended and then reports that the window has
    // closed; no click is needed.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isRunning());
    EXPECT_TRUE(log.has("stopped rendering"));
    // Without a render the window closes at once.
    Lumicorder2 idle;
    idle.show();
    EXPECT_TRUE(idle.close());
}

/// A PNG file's bytes without its "Creation Time" text chunk, which names the second it was
/// written in (two writes of one image may fall in different seconds); other bytes unchanged.
std::string withoutCreationTime(const std::string& bytes) {
    const std::string signature = "\x89PNG\r\n\x1A\n";
    // Data that does not begin with the PNG signature is returned unchanged, so the caller can
    // pass files of other formats through here too.
    if (bytes.compare(0, signature.size(), signature) != 0) {
        return bytes;
    }
    std::string kept = signature;
    // A chunk is four bytes of length, four of type, the data and four of checksum, so fewer than
    // 12 remaining bytes cannot hold another one.
    for (std::size_t at = signature.size(); at + 12 <= bytes.size();) {
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i) {
            // The length is stored highest byte first: 00 00 00 0D gives 13. The cast keeps bytes
            // above 0x7F from being sign-extended into the upper bits.
            length = (length << 8) | static_cast<unsigned char>(bytes[at + i]);
        }
        // The stored length counts the data alone; 13 bytes of data make a chunk of 25 bytes.
        const std::size_t chunkSize = 12 + static_cast<std::size_t>(length);
        const std::string chunk = bytes.substr(at, chunkSize);
        // Skips the four length bytes and compares the type tEXt together with the 13 characters
        // of the keyword, 17 in all. Text chunks with another keyword are kept.
        if (chunk.compare(4, 17, std::string("tEXtCreation Time", 17)) != 0) {
            kept += chunk;
        }
        at += chunkSize;
    }
    return kept;
}

TEST(Lumicorder2, SaveWritesThePictureInTheFormatOfItsExtension) {
    struct Case {
        const char* fileName;
        int formatIndex;
    };

    // The longest matching extension has to win: shot.srgb.png also ends in .png but must give
    // format 0, not 1. Upper and lower case count as the same, as SHOT.PNG and .XYZ.exr show.
    const Case cases[] = {{"shot.srgb.png", 0}, {"shot.png", 1}, {"shot.rpng", 2},
                          {"SHOT.PNG", 1},      {"shot.exr", 3}, {"shot.float.exr", 4},
                          {"shot.XYZ.exr", 5}};
    TinyRender render;
    Lumicorder2 window;
    startRender(window, render);
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string path = (render.getFolder() / c.fileName).string();
        const LogCapture log;
        // The extensions stand in the order of the format indices, from 0 for .srgb.png to 5 for
        // .xyz.exr.
        const ChosenFile chosen = ChosenFile::fromPath(
            path, {".srgb.png", ".png", ".rpng", ".exr", ".float.exr", ".xyz.exr"});
        window.save(path, chosen.getExtensionPosition());
        std::ostringstream expected;
        // The session writes the same format to memory, so the saved file is compared byte for
        // byte except for its creation time.
        window.getRender("test").writeImage(c.formatIndex, expected);
        EXPECT_EQ(withoutCreationTime(TinyRender::readFile(path)),
                  withoutCreationTime(expected.str()));
        EXPECT_TRUE(log.has("saved image file: " + path));
        // The picture is first written under this name; nothing of it may remain after a
        // successful save.
        EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
        // Where the file system ignores case, shot.png and SHOT.PNG are one file, so each case
        // starts without the file of the one before.
        std::filesystem::remove(path);
    }
}

TEST(Lumicorder2, SaveThatFailsLeavesTheFileItWouldReplace) {
    TinyRender render;
    Lumicorder2 window;
    startRender(window, render);
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
    const std::string path = (render.getFolder() / "shot.png").string();
    TinyRender::writeFile(path, "the picture saved before");
    // Something that is not a file stands where the new picture would be written first.
    std::filesystem::create_directory(path + ".saving");
    // The size minus 4 is where the four characters of .png begin.
    EXPECT_THROW(window.save(path, static_cast<int>(path.size()) - 4), korvane::utility::Exception);
    EXPECT_EQ(TinyRender::readFile(path), "the picture saved before");
    // The failing save must not clear away what it found in its way.
    EXPECT_TRUE(std::filesystem::is_directory(path + ".saving"));

    const std::string missing = (render.getFolder() / "missing" / "shot.png").string();
    EXPECT_THROW(window.save(missing, static_cast<int>(missing.size()) - 4),
                 korvane::utility::Exception);
    // A missing folder makes the save fail; it is not created on the way.
    EXPECT_FALSE(std::filesystem::exists(render.getFolder() / "missing"));
}

TEST(Lumicorder2, SaveProposesTheRenderNameSavesAgainWithoutAskingAndNamesTheFile) {
    const CurrentFolder keep;
    TinyRender render;
    Lumicorder2 window;
    window.show();
    startRender(window, render);
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
    const std::filesystem::path folder = render.getFolder() / "pictures";
    std::filesystem::create_directory(folder);
    // Must come after the start, which moves the current folder to that of the render; otherwise
    // the proposed name would point there.
    QDir::setCurrent(QString::fromStdString(folder.string()));
    const std::string proposed = (folder / "render.srgb.png").string();

    // The first save asks, proposing the render's name in the current folder.
    QString offered;
    onNextModal<FileDialog>(&window, [&](FileDialog& dialog) {
        // Read before the dialog is accepted, while it still holds the proposal. value(0) gives an
        // empty string for an empty list, which then fails the comparison.
        offered = dialog.selectedFiles().value(0);
        dialog.accept();
    });
    window.onCommand(Commands::save);
    EXPECT_EQ(offered.toStdString(), proposed);
    ASSERT_TRUE(std::filesystem::exists(proposed));
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(),
              "saved image file: " +
                  QDir::toNativeSeparators(QString::fromStdString(proposed)).toStdString());

    // Saving again replaces that file without a dialog (a dialog would be left open).
    std::filesystem::remove(proposed);
    // The saved path is remembered from the first time. No reaction is queued, as no dialog is
    // expected.
    window.onCommand(Commands::save);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(proposed));

    // "Save as" always asks, starting from the file saved last.
    offered.clear();
    // Rejecting shows that the proposal is the remembered file and that asking alone writes
    // nothing.
    onNextModal<FileDialog>(&window, [&](FileDialog& dialog) {
        offered = dialog.selectedFiles().value(0);
        dialog.reject();
    });
    window.getMenus().getSaveAsAction().trigger();
    EXPECT_EQ(offered.toStdString(), proposed);

    // A save that fails names the file and the reason.
    std::filesystem::remove_all(folder);
    QString text;
    // With its folder removed the remembered path can no longer be written, so the save has to end
    // in a message box.
    onNextModal<QMessageBox>(&window, [&](QMessageBox& box) {
        text = box.text();
        box.accept();
    });
    window.onCommand(Commands::save);
    const QString named = QStringLiteral("The picture %1 could not be saved.\n\n")
                              .arg(QDir::toNativeSeparators(QString::fromStdString(proposed)));
    EXPECT_TRUE(text.startsWith(named)) << text.toStdString();
    // Text beyond the fixed part means that a reason was added, whatever the system's wording is.
    EXPECT_GT(text.size(), named.size()) << "no reason given";
}

TEST(Lumicorder2, ToneAndInfoWorkOnTheEndedRender) {
    TinyRender render;
    Lumicorder2 window;
    startRender(window, render);
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
    platform::RenderDesktopQt& session = window.getRender("test");

    // An unusual value, so that the dialog below can show it only by asking the session.
    window.setTonemapAdaptationLuminance(12.5f);
    EXPECT_FLOAT_EQ(session.getTonemapAdaptationLuminance(), 12.5f);
    QString shown;
    onNextModal<ToneDialog>(&window, [&](ToneDialog& dialog) {
        shown = dialog.getEdit().text();
        dialog.getEdit().setText(QStringLiteral("100"));
        QTest::mouseClick(&dialog.getOkButton(), Qt::LeftButton);
    });
    window.onCommand(Commands::tone);
    // The dialog opens with the session's present value, and OK hands the edited one back to the
    // session.
    EXPECT_EQ(shown, QStringLiteral("12.5"));
    EXPECT_FLOAT_EQ(session.getTonemapAdaptationLuminance(), 100.0f);

    std::vector<QString> tabs;
    onNextModal<InfoDialog>(&window, [&](InfoDialog& dialog) {
        for (int i = 0; i < dialog.getTabs().count(); ++i) {
            tabs.push_back(dialog.getTabs().tabText(i));
        }
        QTest::mouseClick(&dialog.getDismissButton(), Qt::LeftButton);
    });
    window.onCommand(Commands::info);
    // The order of the tabs counts too, since the vectors are compared element by element.
    EXPECT_EQ(tabs, (std::vector<QString>{"options summary", "scene summary", "status summary",
                                          "state summary", "image summary"}));
}

TEST(Lumicorder2, WithoutARenderTheDialogOperationsDoNothingOrRefuse) {
    Lumicorder2 window;
    // These four may be called at any time: without a session they return quietly, while the
    // methods in the table below throw.
    window.stopMidFrame();
    window.stopAtFrameEnd();
    window.stopForcibly();
    window.cancelStop();
    EXPECT_FALSE(window.isRunning());
    // Without a session both getters return 30 instead of failing.
    EXPECT_FLOAT_EQ(window.getTonemapAdaptationLuminance(), 30.0f);
    EXPECT_FLOAT_EQ(window.getAutoAdaptationLuminance(), 30.0f);

    struct Case {
        const char* methodName;
        std::function<void()> call;
    };

    std::vector<std::string> texts;
    const Case cases[] = {
        {"setTonemapAdaptationLuminance", [&] { window.setTonemapAdaptationLuminance(1.0f); }},
        {"getSummaryNames", [&] { window.getSummaryNames(texts); }},
        {"getSummaries", [&] { window.getSummaries(texts); }},
        {"getFormattingNames", [&] { window.getFormattingNames(texts); }},
        {"save", [&] { window.save("/nowhere/shot.png", 12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.methodName);
        try {
            c.call();
            // Unlike FAIL, this does not leave the test, so the remaining methods are checked as
            // well.
            ADD_FAILURE() << "no exception";
        } catch (const korvane::utility::Exception& exception) {
            EXPECT_STREQ(exception.getMessage(), "no render object to use");
            EXPECT_STREQ(exception.getClassName(), Lumicorder2::className);
            // The exception names the method that was called, so its caller can be told which
            // operation lacked a render.
            EXPECT_STREQ(exception.getMethodName(), c.methodName);
        }
    }
}

TEST(Lumicorder2, WatchdogFindsARenderThreadGoneWithoutItsEnd) {
    TinyRender render(64, 48);
    Lumicorder2 window;
    startRender(window, render);
    // While the render runs the watchdog leaves everything as it is.
    window.onTimer();
    EXPECT_EQ(getButtons(window), renderingState);
    EXPECT_TRUE(window.isTimerOn());

    // A forced stop without the stop dialog: the render thread ends and its render end is
    // given up, as after an exception in the render.
    window.stopForcibly();
    ASSERT_FALSE(window.isRunning());
    // Handles whatever is queued, to show that no render end arrives and that the buttons keep the
    // rendering state until the watchdog acts.
    QCoreApplication::processEvents();
    EXPECT_EQ(getButtons(window), renderingState);
    const LogCapture log;
    QString caption;
    QString text;
    onNextModal<QMessageBox>(&window, [&](QMessageBox& box) {
        caption = box.windowTitle();
        text = box.text();
        box.accept();
    });
    // Called directly instead of waiting for the timer. It opens a message box and returns when
    // the queued action has accepted it.
    window.onTimer();
    EXPECT_EQ(caption, QStringLiteral("Lumicorder2"));
    EXPECT_EQ(text, QStringLiteral("the render thread has stopped in an odd manner"));
    EXPECT_EQ(window.getStatusText(), "rendering stopped oddly");
    EXPECT_TRUE(log.has("---  the render thread has stopped in an odd manner"));
    // The session is still there after the odd end, so saving, tone and info stay available, and
    // the stopped timer cannot raise the message again.
    EXPECT_EQ(getButtons(window), endedState);
    EXPECT_FALSE(window.isTimerOn());
}

// Keeps the noise target of the run's settings across a test that sets one, so that the other
// renders of the run are not stopped by it.
struct StoredNoiseTarget {
    // Reads the percentage before the test stores its own; the destructor writes it back even when
    // an ASSERT ends the test early.
    StoredNoiseTarget() : percent(NoiseTargetDialog::getStoredPercent()) {}

    ~StoredNoiseTarget() { NoiseTargetDialog::storePercent(percent); }

    double percent;
};

// The session's error map as the pane is to show it.
QImage makeErrorMap(platform::RenderDesktopQt& session) {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    session.makeErrorMapPixels(width, height, pixels);
    // This image only refers to the vector's memory, with four bytes per pixel and no row padding.
    // The conversion makes a copy, which may outlive the vector.
    return QImage(pixels.data(), width, height, width * 4, QImage::Format_RGBA8888)
        .convertToFormat(QImage::Format_RGB32);
}

// The picture's pixel as the pane shows it on the screen, at a zoom of 1.
QRgb shownPixel(ImagePaneSlideable& pane, QPoint pixel) {
    const QImage shot = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // mapToPicture gives the picture position of the viewport's corner. Negated, at zoom 1, it is
    // the place of the picture's corner on the screen.
    const QPointF origin = -pane.mapToPicture(QPointF(0, 0));
    return shot.pixel((origin + QPointF(pixel)).toPoint());
}

TEST(Lumicorder2, ErrorMapActionShowsTheMapInThePaneRefreshedAtFrameEndsAndBack) {
    const StoredNoiseTarget kept;
    // Zero means no target, so a value stored earlier cannot end this render sooner than its
    // options do.
    NoiseTargetDialog::storePercent(0.0);
    TinyRender render;
    Lumicorder2 window;
    window.show();
    QAction& errorMap = window.getMenus().getErrorMapAction();
    EXPECT_TRUE(errorMap.isCheckable());
    EXPECT_FALSE(errorMap.isEnabled());
    // Menu and button bar hold the same action object, so its checked and enabled states cannot
    // differ between them.
    EXPECT_TRUE(window.getButtonBar().actions().contains(&errorMap));
    EXPECT_EQ(errorMap.toolTip(), QStringLiteral("Error Map (Ctrl+E, E)"));
    startRender(window, render);
    EXPECT_TRUE(errorMap.isEnabled());
    // On while rendering: what the pane shows at the end is the map of the last frame end.
    errorMap.trigger();
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
    // The last frame end may still be queued, and with it the refresh of the map that is compared
    // below.
    QCoreApplication::processEvents();
    ImagePaneSlideable& pane = window.getImagePane();
    ASSERT_TRUE(pane.isShowingOverlay());
    const QImage map = makeErrorMap(window.getRender("test"));
    const QImage& shown = pane.getShownPicture();
    // The map can be larger than the render: it is as wide as the legend needs, and the legend
    // adds its rows below the picture.
    ASSERT_EQ(shown.size(), QSize(imaging::ErrorMapPicture::minimumWidth,
                                  render.getHeight() + imaging::ErrorMapPicture::legendHeight));
    EXPECT_EQ(shown, map);
    // The rendered pixels have estimates by now: none is the grey of a pixel without one.
    for (int y = 0; y < render.getHeight(); ++y) {
        for (int x = 0; x < render.getWidth(); ++x) {
            EXPECT_NE(map.pixel(x, y), qRgb(96, 96, 96)) << x << "," << y;
        }
    }
    // On the screen: the map's pixels, its legend's colour bar at the bottom included.
    const int barRow = render.getHeight() + 8;
    for (const QPoint& p :
         {QPoint(0, 0), QPoint(render.getWidth() - 1, render.getHeight() - 1), QPoint(20, barRow),
          QPoint(map.width() - 20, barRow), QPoint(map.width() / 2, map.height() - 1)}) {
        EXPECT_EQ(shownPixel(pane, p), map.pixel(p)) << p.x() << "," << p.y();
    }
    // The two ends of the colour bar have to differ, so a bar filled with a single colour would
    // fail.
    EXPECT_NE(map.pixel(20, barRow), map.pixel(map.width() - 20, barRow));
    // Zoomed, the map stays and the pixel under the cursor is the map's.
    pane.setZoom(4.0, QPointF());
    EXPECT_TRUE(pane.isShowingOverlay());
    // Two screen pixels from the corner are half a picture pixel at zoom 4, so the position still
    // belongs to pixel (0, 0).
    EXPECT_EQ(pane.pixelAt(QPointF(2, 2) - pane.mapToPicture(QPointF(0, 0)) * 4.0), QPoint(0, 0));
    // shownPixel maps positions without a scale, so the zoom has to be 1 again before it is used.
    pane.setZoom(1.0, QPointF());

    errorMap.trigger();
    EXPECT_FALSE(pane.isShowingOverlay());
    const QImage& picture = pane.getBackBuffer();
    for (const QPoint& p : {QPoint(0, 0), QPoint(render.getWidth() - 1, render.getHeight() - 1)}) {
        EXPECT_EQ(shownPixel(pane, p), picture.pixel(p)) << p.x() << "," << p.y();
    }
    // Without a session there is no map to show.
    errorMap.trigger();
    // Deleting the session takes the map out of the pane and disables the action, although it was
    // switched on just before.
    window.deleteRender();
    EXPECT_FALSE(pane.isShowingOverlay());
    EXPECT_FALSE(errorMap.isEnabled());
}

TEST(Lumicorder2, NoiseTargetDialogSetsTheTargetAndATinyRenderEndsByIt) {
    const StoredNoiseTarget kept;
    NoiseTargetDialog::storePercent(0.0);
    // Without a target the options' rule asks every pixel for its 200 samples.
    int framesWithoutTarget = 0;
    {
        // This render runs to the end of its own rule and gives the frame count that the run with
        // a target has to stay below.
        TinyRender render;
        Lumicorder2 window;
        startRender(window, render);
        ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
        control::RenderProgress progress;
        window.getRender("test").getProgress(progress);
        EXPECT_TRUE(progress.isFinished);
        framesWithoutTarget = progress.framesCompleted;
    }

    TinyRender render;
    Lumicorder2 window;
    window.show();
    QString shown;
    // The dialog works in percent: the 20 typed here is kept as 20.0 and reaches the session as
    // the fraction 0.2.
    onNextModal<NoiseTargetDialog>(&window, [&](NoiseTargetDialog& dialog) {
        shown = dialog.getEdit().text();
        dialog.getEdit().setText(QStringLiteral("20"));
        QTest::mouseClick(&dialog.getOkButton(), Qt::LeftButton);
    });
    window.getMenus().getNoiseTargetAction().trigger();
    EXPECT_EQ(shown, QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(NoiseTargetDialog::getStoredPercent(), 20.0);
    EXPECT_DOUBLE_EQ(Lumicorder2::getStoredNoiseTarget(), 0.2);

    startRender(window, render);
    platform::RenderDesktopQt& session = window.getRender("test");
    // Nothing was set on the session directly; the start took over the stored target.
    EXPECT_FLOAT_EQ(session.getNoiseTarget(), 0.2f);
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
    QCoreApplication::processEvents();
    control::RenderProgress progress;
    session.getProgress(progress);
    EXPECT_TRUE(progress.isFinished);
    // The session holds the target as a float, and 0.2f widened to double is not the double 0.2,
    // so the expected value takes the same way.
    EXPECT_DOUBLE_EQ(progress.noiseTarget, static_cast<double>(0.2f));
    EXPECT_GE(progress.errorPercentile, 0.0);
    EXPECT_LE(progress.errorPercentile, 0.2);
    // Fewer frames than without a target show that the noise target ended the render, not the
    // options' rule.
    EXPECT_LT(progress.framesCompleted, framesWithoutTarget);
    EXPECT_EQ(window.getProgressDisplay().getErrorText(),
              ProgressDisplay::formatError(progress.errorPercentile, progress.noiseTarget));
    EXPECT_TRUE(
        window.getProgressDisplay().getErrorText().endsWith(QStringLiteral(" (target 20 %)")));

    // The next dialog starts from the kept target.
    onNextModal<NoiseTargetDialog>(&window, [&](NoiseTargetDialog& dialog) {
        shown = dialog.getEdit().text();
        // Cancelling leaves the kept target alone; the dialog is opened here just to read its
        // starting value.
        QTest::mouseClick(&dialog.getCancelButton(), Qt::LeftButton);
    });
    window.getMenus().getNoiseTargetAction().trigger();
    EXPECT_EQ(shown, QStringLiteral("20"));
}

TEST(Lumicorder2, NoiseTargetSetWhileRenderingCountsFromTheNextFrameEnd) {
    const StoredNoiseTarget kept;
    NoiseTargetDialog::storePercent(0.0);
    TinyRender render;
    Lumicorder2 window;
    startRender(window, render);
    platform::RenderDesktopQt& session = window.getRender("test");
    // Set at a frame end, while the render thread waits for the window, so that the render
    // cannot have ended by its own rule first.
    int frameEnds = 0;
    // Stays -1 if the third frame end does not come, which the ASSERT after the wait reports.
    int framesAtSetting = -1;
    QObject::connect(
        &session, &platform::RenderDesktopQt::frameEnded, &window,
        [&](const std::string&, bool) {
            // True once, at the third frame end, so the target is set a single time while the
            // frames go on being counted.
            if (++frameEnds == 3) {
                control::RenderProgress progress;
                session.getProgress(progress);
                framesAtSetting = progress.framesCompleted;
                window.setNoiseTarget(0.2);
            }
        },
        Qt::DirectConnection);
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
    ASSERT_GE(framesAtSetting, 0);
    control::RenderProgress progress;
    session.getProgress(progress);
    EXPECT_TRUE(progress.isFinished);
    EXPECT_DOUBLE_EQ(progress.noiseTarget, static_cast<double>(0.2f));
    EXPECT_LE(progress.errorPercentile, 0.2);
    // At least one more frame is needed: the new target is not applied to the frame end at which
    // it was set.
    EXPECT_GT(progress.framesCompleted, framesAtSetting);
    // Without the target the options' rule takes a frame for each of its minimum samples.
    EXPECT_LT(progress.framesCompleted,
              static_cast<int>(imaging::ImageAccumulation::minimumSamples));
    // setNoiseTarget also stores the value for later renders, as the percentage 20 for the
    // fraction 0.2, which is why the test keeps the old one.
    EXPECT_DOUBLE_EQ(NoiseTargetDialog::getStoredPercent(), 20.0);
}

}  // namespace
}  // namespace lumicorder2::platform_ui
