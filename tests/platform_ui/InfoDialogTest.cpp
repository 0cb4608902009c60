/*
 * Checks the dialog that shows a set of named texts, one read-only tab page for each, and reports
 * how it was closed. The pages can be read straight after begin, without opening the dialog; run
 * blocks in the dialog's event loop until it is closed, so the closing input has to be queued
 * before the call.
 */
#include "platform_ui/InfoDialog.hpp"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

namespace lumicorder2::platform_ui {
namespace {

const std::vector<std::string> names{"options summary", "scene summary", "status summary",
                                     "state summary", "image summary"};

// Same order and number as names; the line feed, carriage return and tab show how control
// characters come through.
std::vector<std::string> makeTexts() {
    return {"options\none", "scene\r\ntwo", "status\tthree", "state four", "image five"};
}

TEST(InfoDialog, ShowsOneReadOnlyMonospacePagePerSummary) {
    InfoDialog dialog;
    ASSERT_TRUE(dialog.begin(names, makeTexts()));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("rendering info"));
    ASSERT_EQ(dialog.getTabs().count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dialog.getTabs().tabText(i), QString::fromStdString(names[i]));
        const QPlainTextEdit& page = dialog.getPage(i);
        EXPECT_TRUE(page.isReadOnly());
        EXPECT_TRUE(InfoDialog::isFixedPitch(page.font()));
        EXPECT_EQ(page.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    EXPECT_EQ(dialog.getTabs().currentIndex(), 0);
    EXPECT_EQ(dialog.getPage(0).toPlainText(), QStringLiteral("options\none"));
    // Carriage returns do not show as characters.
    EXPECT_EQ(dialog.getPage(1).toPlainText(), QStringLiteral("scene\ntwo"));
    EXPECT_TRUE(dialog.getDismissButton().isDefault());
}

TEST(InfoDialog, ProportionalFontIsNotTakenForFixedPitch) {
    QFont font(QStringLiteral("Sans Serif"));
    // The size plays no part in the result; what makes isFixedPitch false is that the glyph widths
    // differ.
    font.setPixelSize(12);
    EXPECT_FALSE(InfoDialog::isFixedPitch(font));
    EXPECT_TRUE(InfoDialog::isFixedPitch(InfoDialog::getPageFont()));
}

TEST(InfoDialog, NamesAndTextsOfDifferentLengthsShowNothing) {
    InfoDialog dialog;
    std::vector<std::string> texts = makeTexts();
    texts.pop_back();
    EXPECT_FALSE(dialog.begin(names, texts));
    EXPECT_EQ(dialog.getTabs().count(), 0);
    // With lists that do not match, run returns 0 at once, the same code as for Escape, without
    // waiting for input.
    EXPECT_EQ(dialog.run(names, texts), 0);
}

TEST(InfoDialog, DismissEndsWithOneAndEscapeWithZero) {
    struct Case {
        bool isDismissed;
        int code;
    };

    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.code);
        InfoDialog dialog;
        // Fires once run has entered its event loop, when the dialog can take the click or the
        // key.
        QTimer::singleShot(0, &dialog, [&] {
            if (c.isDismissed) {
                QTest::mouseClick(&dialog.getDismissButton(), Qt::LeftButton);
            } else {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(dialog.run(names, makeTexts()), c.code);
    }
}

}  // namespace
}  // namespace lumicorder2::platform_ui
