/*
 * Checks how the noise target dialog turns typed text into a percentage, and how that percentage
 * is kept in the settings. Where a test needs the result of run, which blocks in its own event
 * loop, a zero-delay timer queued beforehand fills the field and clicks once that loop is running.
 */
#include "platform_ui/NoiseTargetDialog.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace lumicorder2::platform_ui {
namespace {

// Restores the kept target of the run's settings after a test that changes it.
struct StoredTarget {
    StoredTarget() : percent(NoiseTargetDialog::getStoredPercent()) {}

    ~StoredTarget() { NoiseTargetDialog::storePercent(percent); }

    double percent;
};

TEST(NoiseTargetDialog, OkTakesOnlyAPercentageFromZeroToHundred) {
    // What is typed, whether "ok" ends the dialog, and the percentage it gives.
    struct Case {
        const char* typed;
        bool isTaken;
        double percent;
    };

    // The written form counts as well as the value: 1e-2 and 0.00001 lie between 0 and 100 and are
    // refused all the same, as is a decimal comma.
    const Case cases[] = {
        {"1", true, 1.0},     {"0.25", true, 0.25}, {"0", true, 0.0},        {"100", true, 100.0},
        {"150", false, 0.0},  {"", false, 0.0},     {"-1", false, 0.0},      {"0,5", false, 0.0},
        {"1e-2", false, 0.0}, {"abc", false, 0.0},  {"0.00001", false, 0.0},
    };
    for (const Case& c : cases) {
        NoiseTargetDialog dialog;
        bool wasOpenAfterOk = false;
        QTimer::singleShot(0, &dialog, [&] {
            // Set directly: the validator would stop some of these keys from reaching the field.
            dialog.getEdit().setText(QString::fromUtf8(c.typed));
            QTest::mouseClick(&dialog.getOkButton(), Qt::LeftButton);
            wasOpenAfterOk = dialog.isVisible();
            if (wasOpenAfterOk) {
                // A refused entry leaves the dialog open, so only this click lets run return.
                QTest::mouseClick(&dialog.getCancelButton(), Qt::LeftButton);
            }
        });
        // No case gives 7, so finding it afterwards shows that run left the caller's value alone.
        double percent = 7.0;
        const int code = dialog.run(percent);
        EXPECT_EQ(code == 1, c.isTaken) << c.typed;
        EXPECT_EQ(wasOpenAfterOk, !c.isTaken) << c.typed;
        EXPECT_DOUBLE_EQ(percent, c.isTaken ? c.percent : 7.0) << c.typed;
    }
}

TEST(NoiseTargetDialog, StartsFromTheGivenPercentageWrittenWithAPoint) {
    NoiseTargetDialog dialog;
    dialog.begin(0.5);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("noise target"));
    EXPECT_EQ(dialog.getEdit().text(), QStringLiteral("0.5"));
    EXPECT_TRUE(dialog.getOkButton().isDefault());
    dialog.begin(-3.0);
    EXPECT_EQ(dialog.getEdit().text(), QStringLiteral("0"));
}

TEST(NoiseTargetDialog, SettingsKeepThePercentageAndRefuseOneOutOfRange) {
    const StoredTarget kept;
    NoiseTargetDialog::storePercent(2.5);
    EXPECT_DOUBLE_EQ(NoiseTargetDialog::getStoredPercent(), 2.5);
    // Reading gives 0 after this, neither 250 nor the 2.5 stored before.
    NoiseTargetDialog::storePercent(250.0);
    EXPECT_DOUBLE_EQ(NoiseTargetDialog::getStoredPercent(), 0.0);
}

}  // namespace
}  // namespace lumicorder2::platform_ui
