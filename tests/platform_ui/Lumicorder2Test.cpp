/*
 * Drives the main window through its own methods, its actions and simulated key events, then
 * checks button states, status text, menus, shortcuts and dialogs. Each test builds its own
 * window, so no widget state passes from one test to the next. A command that opens a modal dialog
 * returns only once the dialog is closed, so those tests queue a zero-delay timer before they
 * trigger the command. The timer fires inside the dialog's event loop, reads or fills in the
 * dialog and closes it, and the checks after the trigger then see the results. A QApplication must
 * exist before the tests run, because they create widgets.
 */
#include "platform_ui/BackgroundDialog.hpp"
#include "platform_ui/ButtonBar.hpp"
#include "platform_ui/ImagePaneSlideable.hpp"
#include "platform_ui/Lumicorder2.hpp"
#include "platform_ui/MainMenus.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <vector>

namespace lumicorder2::platform_ui {
namespace {

// Reads the caption and text of the next message box the window opens, and closes it.
void readNextMessageBox(QObject& context, QString& caption, QString& text) {
    // Call this before the action that opens the box. Both strings are captured by reference and
    // must outlive the timer; the context object cancels the callback if it is destroyed first.
    QTimer::singleShot(0, &context, [&caption, &text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed assertion here returns from the lambda only, so the calling test goes on with
        // both strings unchanged.
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        // Closing the box ends its event loop and lets the call that opened it return to the test.
        box->accept();
    });
}

TEST(Lumicorder2, OpensEmptyWithTheProgramTitle) {
    Lumicorder2 window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumicorder2"));
    ButtonBar& bar = window.getButtonBar();
    EXPECT_TRUE(bar.isButtonEnabled(Commands::start));
    EXPECT_FALSE(bar.isButtonEnabled(Commands::stop));
    EXPECT_FALSE(bar.isButtonEnabled(Commands::save));
    EXPECT_FALSE(bar.isButtonEnabled(Commands::glare));
    EXPECT_TRUE(bar.isButtonEnabled(Commands::about));
    // The same grey shows up as the starting value 64 in the background dialog's edit field.
    EXPECT_EQ(window.getImagePane().getBackground(), QColor(64, 64, 64));
    EXPECT_EQ(window.getBackgroundAction().iconText(), QStringLiteral("set background"));
}

TEST(Lumicorder2, ButtonKeysAreTakenEvenWhenTheirButtonIsOff) {
    Lumicorder2 window;
    // S with no render: the save button is off, so nothing runs, but the key is taken.
    EXPECT_TRUE(window.onKey(Qt::Key_S));
    // The glare button is off too. The result tells whether a key belongs to a button, not whether
    // a command ran, so X and Escape give false.
    EXPECT_TRUE(window.onKey(Qt::Key_G));
    EXPECT_FALSE(window.onKey(Qt::Key_X));
    EXPECT_FALSE(window.onKey(Qt::Key_Escape));
}

TEST(Lumicorder2, ReleasingAKeyRunsTheCommandOfItsEnabledButton) {
    Lumicorder2 window;
    window.show();
    QString opened;
    QTimer::singleShot(0, &window, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        // The meta-object yields the class name with its namespaces, so the dialog's type can be
        // checked without its header.
        opened = QString::fromUtf8(modal->metaObject()->className());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::keyPress(&window, Qt::Key_A);
    // Still empty after the press: had the press opened the dialog, the timer would already have
    // stored a name.
    EXPECT_TRUE(opened.isEmpty());
    QTest::keyRelease(&window, Qt::Key_A);
    EXPECT_EQ(opened, QStringLiteral("lumicorder2::platform_ui::AboutDialog"));
}

TEST(Lumicorder2, RenderEndLeavesTheEndedStateAndShowsTheStatus) {
    Lumicorder2 window;
    // Puts the buttons into their rendering state directly, so no real render is needed.
    window.changeEnablementForRender();
    EXPECT_FALSE(window.getButtonBar().isButtonEnabled(Commands::start));
    EXPECT_TRUE(window.getButtonBar().isButtonEnabled(Commands::stop));
    // The true flag marks the end of the render: start comes back, stop goes off, and save is now
    // on because there is a picture to keep.
    window.onRenderUpdate("frame 3 done", true);
    EXPECT_EQ(window.getStatusText(), "frame 3 done");
    EXPECT_TRUE(window.getButtonBar().isButtonEnabled(Commands::start));
    EXPECT_FALSE(window.getButtonBar().isButtonEnabled(Commands::stop));
    EXPECT_TRUE(window.getButtonBar().isButtonEnabled(Commands::save));
    // Save stays on after the end until this call turns it off again.
    EXPECT_TRUE(window.changeEnablementForNoRender());
    EXPECT_FALSE(window.getButtonBar().isButtonEnabled(Commands::save));
}

TEST(Lumicorder2, RowUpdatesBelowZeroChangeNothing) {
    Lumicorder2 window;
    window.setStatusText("before");
    window.onRowUpdate("after", -1);
    EXPECT_EQ(window.getStatusText(), "before");
    // Row 0 is the lowest row that updates the status, so -1 and 0 test both sides of the limit.
    window.onRowUpdate("after", 0);
    EXPECT_EQ(window.getStatusText(), "after");
}

TEST(Lumicorder2, BackgroundCommandSetsTheGreyChosenInTheDialog) {
    Lumicorder2 window;
    QTimer::singleShot(0, &window, [] {
        auto* dialog = qobject_cast<BackgroundDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getEdit().text(), QStringLiteral("64"));
        // One number serves all three channels: 200 becomes QColor(200, 200, 200).
        dialog->getEdit().setText(QStringLiteral("200"));
        QTest::mouseClick(&dialog->getOkButton(), Qt::LeftButton);
    });
    window.getBackgroundAction().trigger();
    EXPECT_EQ(window.getImagePane().getBackground(), QColor(200, 200, 200));
}

TEST(Lumicorder2, HandlerExceptionsAreShownInAnErrorBox) {
    Lumicorder2 window;
    QString caption;
    QString text;
    readNextMessageBox(window, caption, text);
    // An int does not derive from std::exception, so this exercises the handling of exceptions of
    // unknown type. The false result arrives after the timer has closed the box.
    EXPECT_FALSE(window.runHandler([] { throw 42; }));
    EXPECT_EQ(caption, QStringLiteral("Lumicorder2"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("unknown exception"))) << text.toStdString();
}

// The menus' texts in order, "|" for separators and "name >" for submenus.
std::vector<QString> menuItems(const QMenu& menu) {
    std::vector<QString> items;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            items.push_back(QStringLiteral("|"));
        } else if (action->menu() != nullptr) {
            // The mnemonic ampersand stays in the text, so a submenu reads "Open &Recent >".
            items.push_back(action->text() + QStringLiteral(" >"));
        } else {
            items.push_back(action->text());
        }
    }
    return items;
}

TEST(Lumicorder2, MenusHoldEveryCommandAndShareTheButtonsActions) {
    Lumicorder2 window;
    std::vector<QString> titles;
    for (const QAction* action : window.menuBar()->actions()) {
        titles.push_back(action->text());
    }
    EXPECT_EQ(titles, (std::vector<QString>{"&File", "&Render", "&View", "&Help"}));
    // The indexes below follow the title order just checked: 0 is File, 1 Render, 2 View and 3
    // Help.
    const QList<QAction*> menus = window.menuBar()->actions();
    EXPECT_EQ(menuItems(*menus[0]->menu()),
              (std::vector<QString>{"&Open Scene or Options File...", "Open &Recent >", "|",
                                    "&Save Image...", "Save Image &As...", "|", "&Quit"}));
    EXPECT_EQ(menuItems(*menus[1]->menu()),
              (std::vector<QString>{"S&top Rendering...", "|", "&Light Adaptation...",
                                    "Rendering &Information...", "|", "&Noise Target..."}));
    EXPECT_EQ(menuItems(*menus[2]->menu()),
              (std::vector<QString>{"&Error Map", "|", "Zoom &In", "Zoom &Out", "&Fit to Window",
                                    "&Actual Size (1 : 1)", "|", "&Background Tone..."}));
    EXPECT_EQ(menuItems(*menus[3]->menu()),
              (std::vector<QString>{"&Contents", "&About Lumicorder2..."}));

    // A button and its menu entry are one action: enabled together, one command.
    ButtonBar& bar = window.getButtonBar();
    // Compares pointers, so an equal but separate action would fail.
    EXPECT_EQ(menus[0]->menu()->actions()[0], bar.getAction(Commands::start));
    EXPECT_EQ(menus[1]->menu()->actions()[0], bar.getAction(Commands::stop));
    EXPECT_FALSE(menus[1]->menu()->actions()[0]->isEnabled());
    // The buttons keep their short labels.
    EXPECT_EQ(bar.getAction(Commands::start)->iconText(), QStringLiteral("start"));
    // A tool button takes its label from the action's icon text, which lets one action read "&Open
    // Scene or Options File..." in the menu and "start" on the bar.
    auto* startButton =
        qobject_cast<QToolButton*>(bar.widgetForAction(bar.getAction(Commands::start)));
    ASSERT_NE(startButton, nullptr);
    EXPECT_EQ(startButton->text(), QStringLiteral("start"));
}

TEST(Lumicorder2, StandardShortcutsAreSetAndNamedInTheTooltips) {
    Lumicorder2 window;
    MainMenus& menus = window.getMenus();
    ButtonBar& bar = window.getButtonBar();

    // One row per action; buttonKey is null where the tooltip need not end with a button key.
    struct Case {
        QAction* action;
        QKeySequence::StandardKey key;
        QKeySequence fallback;
        const char* buttonKey;
    };

    const Case cases[] = {
        {bar.getAction(Commands::start), QKeySequence::Open, Qt::CTRL | Qt::Key_O, "O"},
        {bar.getAction(Commands::save), QKeySequence::Save, Qt::CTRL | Qt::Key_S, "S"},
        {&menus.getSaveAsAction(), QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S, nullptr},
        {&menus.getQuitAction(), QKeySequence::Quit, Qt::CTRL | Qt::Key_Q, nullptr},
        {&menus.getHelpAction(), QKeySequence::HelpContents, Qt::Key_F1, nullptr},
        {&menus.getZoomInAction(), QKeySequence::ZoomIn, Qt::CTRL | Qt::Key_Plus, nullptr},
        {&menus.getZoomOutAction(), QKeySequence::ZoomOut, Qt::CTRL | Qt::Key_Minus, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action->text().toStdString());
        // The platform's own key where it has one, the common key where it has none.
        QList<QKeySequence> standard = QKeySequence::keyBindings(c.key);
        // Appended last, the fallback comes first only when the platform list is empty; it also
        // keeps first() from being called on an empty list.
        standard.append(c.fallback);
        // Stops the test here, since first() on an empty list is undefined.
        ASSERT_FALSE(c.action->shortcuts().isEmpty());
        const QKeySequence first = c.action->shortcuts().first();
        EXPECT_EQ(first, standard.first());
        const QString tip = c.action->toolTip();
        EXPECT_TRUE(tip.contains(first.toString(QKeySequence::NativeText))) << tip.toStdString();
        if (c.buttonKey != nullptr) {
            // For start the tooltip must end with ", O)", so the button key follows the shortcut
            // inside the parentheses.
            EXPECT_TRUE(tip.endsWith(QStringLiteral(", ") + QString::fromUtf8(c.buttonKey) +
                                     QStringLiteral(")")))
                << tip.toStdString();
        }
    }
    // With only a button key to name, the parentheses hold just T.
    EXPECT_EQ(bar.getAction(Commands::tone)->toolTip(), QStringLiteral("Light Adaptation (T)"));
    EXPECT_EQ(bar.getAction(Commands::glare)->toolTip(), QStringLiteral("glare: not done yet"));
    // The whole button bar fits the smallest window.
    EXPECT_GE(window.minimumWidth(), bar.sizeHint().width());
    EXPECT_GE(window.minimumHeight(), 300);
}

// Shortcuts reach the window only while it is the active one.
void showActive(Lumicorder2& window) {
    window.show();
    window.activateWindow();
    // A failure here ends this helper but not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST(Lumicorder2, ControlOOpensTheStartDialogOnceAndControlQCloses) {
    Lumicorder2 window;
    showActive(window);
    int opened = 0;
    std::function<void()> closeModal;
    closeModal = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Finding no modal is a normal outcome: the second timer below is expected to meet none.
        if (modal != nullptr) {
            ++opened;
            modal->close();
        }
    };
    QTimer::singleShot(0, &window, closeModal);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    // The release of O with Ctrl held is not the start key.
    QTimer::singleShot(0, &window, closeModal);
    // Runs the second timer. A further dialog would be closed and counted, making opened 2 instead
    // of 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);

    // The dialog took the activation, so the window must get it back before Ctrl+Q can reach it.
    showActive(window);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
}

TEST(Lumicorder2, F1ShowsTheHelpWithEveryMenuCommand) {
    Lumicorder2 window;
    showActive(window);
    QString caption;
    QString text;
    readNextMessageBox(window, caption, text);
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(caption, QStringLiteral("Lumicorder2 Help"));
    EXPECT_TRUE(text.contains(QStringLiteral("Fit to Window")));
    // Each command in a row with its keys.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Light Adaptation<.*?<td>T</td>"))))
        << text.toStdString();
}

}  // namespace
}  // namespace lumicorder2::platform_ui
