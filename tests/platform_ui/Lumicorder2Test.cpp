#include "platform_ui/BackgroundDialog.hpp"
#include "platform_ui/ButtonBar.hpp"
#include "platform_ui/ImagePaneSlideable.hpp"
#include "platform_ui/Lumicorder2.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace lumicorder2::platform_ui {
namespace {

TEST(Lumicorder2, OpensEmptyWithTheProgramTitle) {
    Lumicorder2 window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumicorder2"));
    ButtonBar& bar = window.getButtonBar();
    EXPECT_TRUE(bar.isButtonEnabled(Commands::start));
    EXPECT_FALSE(bar.isButtonEnabled(Commands::stop));
    EXPECT_FALSE(bar.isButtonEnabled(Commands::save));
    EXPECT_FALSE(bar.isButtonEnabled(Commands::glare));
    EXPECT_TRUE(bar.isButtonEnabled(Commands::about));
    EXPECT_EQ(window.getImagePane().getBackground(), QColor(64, 64, 64));
    EXPECT_EQ(window.getBackgroundAction().text(), QStringLiteral("set background"));
}

TEST(Lumicorder2, ButtonKeysAreTakenEvenWhenTheirButtonIsOff) {
    Lumicorder2 window;
    // S with no render: the save button is off, so nothing runs, but the key is taken.
    EXPECT_TRUE(window.onKey(Qt::Key_S));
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
        opened = QString::fromUtf8(modal->metaObject()->className());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::keyPress(&window, Qt::Key_A);
    EXPECT_TRUE(opened.isEmpty());
    QTest::keyRelease(&window, Qt::Key_A);
    EXPECT_EQ(opened, QStringLiteral("lumicorder2::platform_ui::AboutDialog"));
}

TEST(Lumicorder2, RenderEndLeavesTheEndedStateAndShowsTheStatus) {
    Lumicorder2 window;
    window.changeEnablementForRender();
    EXPECT_FALSE(window.getButtonBar().isButtonEnabled(Commands::start));
    EXPECT_TRUE(window.getButtonBar().isButtonEnabled(Commands::stop));
    window.onRenderUpdate("frame 3 done", true);
    EXPECT_EQ(window.getStatusText(), "frame 3 done");
    EXPECT_TRUE(window.getButtonBar().isButtonEnabled(Commands::start));
    EXPECT_FALSE(window.getButtonBar().isButtonEnabled(Commands::stop));
    EXPECT_TRUE(window.getButtonBar().isButtonEnabled(Commands::save));
    EXPECT_TRUE(window.changeEnablementForNoRender());
    EXPECT_FALSE(window.getButtonBar().isButtonEnabled(Commands::save));
}

TEST(Lumicorder2, RowUpdatesBelowZeroChangeNothing) {
    Lumicorder2 window;
    window.setStatusText("before");
    window.onRowUpdate("after", -1);
    EXPECT_EQ(window.getStatusText(), "before");
    window.onRowUpdate("after", 0);
    EXPECT_EQ(window.getStatusText(), "after");
}

TEST(Lumicorder2, BackgroundCommandSetsTheGreyChosenInTheDialog) {
    Lumicorder2 window;
    QTimer::singleShot(0, &window, [] {
        auto* dialog = qobject_cast<BackgroundDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getEdit().text(), QStringLiteral("64"));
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
    QTimer::singleShot(0, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        box->accept();
    });
    EXPECT_FALSE(window.runHandler([] { throw 42; }));
    EXPECT_EQ(caption, QStringLiteral("Lumicorder2"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("unknown exception"))) << text.toStdString();
}

}  // namespace
}  // namespace lumicorder2::platform_ui
