/*
 * Tests the grey level dialog from begin(), which fills the field, to run(), which hands the
 * result back through its argument. Tests of the field type straight into a dialog after begin();
 * tests of the end code queue their input with a zero timer, as run() blocks until a button ends
 * it.
 */
#include "platform_ui/BackgroundDialog.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace lumicorder2::platform_ui {
namespace {

TEST(BackgroundDialog, ShowsTheGreyInAThreeDigitField) {
    BackgroundDialog dialog;
    dialog.begin(64);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("set background tone"));
    EXPECT_EQ(dialog.getEdit().text(), QStringLiteral("64"));
    EXPECT_EQ(dialog.getEdit().maxLength(), 3);
    EXPECT_TRUE(dialog.getOkButton().isDefault());
}

TEST(BackgroundDialog, TypedValueAboveTheRangeBecomes255WithTheCursorKept) {
    BackgroundDialog dialog;
    dialog.begin(0);
    dialog.getEdit().clear();
    // The keys arrive one by one, so the field holds 3, then 30, and only the third key makes 300,
    // which is replaced by 255.
    QTest::keyClicks(&dialog.getEdit(), QStringLiteral("300"));
    EXPECT_EQ(dialog.getEdit().text(), QStringLiteral("255"));
    EXPECT_EQ(dialog.getEdit().cursorPosition(), 3);
}

TEST(BackgroundDialog, FieldTakesDigitsOnly) {
    BackgroundDialog dialog;
    dialog.begin(0);
    dialog.getEdit().clear();
    QTest::keyClicks(&dialog.getEdit(), QStringLiteral("1-a2"));
    EXPECT_EQ(dialog.getEdit().text(), QStringLiteral("12"));
}

TEST(BackgroundDialog, OkGivesTheTypedGrey) {
    BackgroundDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.getEdit().clear();
        QTest::keyClicks(&dialog.getEdit(), QStringLiteral("300"));
        QTest::mouseClick(&dialog.getOkButton(), Qt::LeftButton);
    });
    int gray = 64;
    EXPECT_EQ(dialog.run(gray), 1);
    EXPECT_EQ(gray, 255);
}

TEST(BackgroundDialog, OkWithAnEmptyFieldDoesNothingAndCancelKeepsTheGrey) {
    BackgroundDialog dialog;
    bool wasOpenAfterOk = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.getEdit().clear();
        QTest::mouseClick(&dialog.getOkButton(), Qt::LeftButton);
        wasOpenAfterOk = dialog.isVisible();
        // The 9 makes the field valid again, so an unchanged 64 after Cancel shows that a usable
        // value was dropped.
        QTest::keyClicks(&dialog.getEdit(), QStringLiteral("9"));
        QTest::mouseClick(&dialog.getCancelButton(), Qt::LeftButton);
    });
    int gray = 64;
    EXPECT_EQ(dialog.run(gray), 0);
    EXPECT_TRUE(wasOpenAfterOk);
    EXPECT_EQ(gray, 64);
}

}  // namespace
}  // namespace lumicorder2::platform_ui
