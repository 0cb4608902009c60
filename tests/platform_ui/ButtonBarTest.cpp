/*
 * Tests the tool bar that turns the command table into actions, and the images drawn for its
 * buttons. The bar is filled from the same order that Commands::getButtons() gives; enablement
 * sets are applied one after another and change what is already there, and a triggered action is
 * announced as its command number.
 */
#include "platform_ui/ButtonBar.hpp"
#include "platform_ui/ButtonImages.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QToolButton>
#include <set>
#include <vector>

namespace lumicorder2::platform_ui {
namespace {

TEST(ButtonBar, HasTheSevenButtonsInOrderWithSeparatorsAfterStopAndBeforeAbout) {
    ButtonBar bar;
    std::vector<QString> items;
    for (QAction* action : bar.actions()) {
        items.push_back(action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    EXPECT_EQ(items, (std::vector<QString>{"start", "stop", "|", "save", "glare", "tone", "info",
                                           "|", "about"}));
    for (int position = 0; position < Commands::buttonCount; ++position) {
        EXPECT_FALSE(bar.getAction(Commands::getButtons()[position].command)->icon().isNull());
    }
    // The background command has no button, so the lookup gives null, and callers must check
    // before using the result for such a command.
    EXPECT_EQ(bar.getAction(Commands::background), nullptr);
}

TEST(ButtonBar, ButtonsFollowTheEnablementSets) {
    ButtonBar bar;
    EXPECT_TRUE(bar.enableButtons(CommandEnablement::getIdleSet()));
    // This set is applied on top of the idle set; together they leave start and about enabled
    // while save is off.
    EXPECT_TRUE(bar.enableButtons(CommandEnablement::getNoRenderSet()));
    EXPECT_TRUE(bar.getAction(Commands::start)->isEnabled());
    EXPECT_FALSE(bar.getAction(Commands::save)->isEnabled());
    EXPECT_FALSE(bar.getAction(Commands::glare)->isEnabled());
    EXPECT_TRUE(bar.getAction(Commands::about)->isEnabled());
    EXPECT_TRUE(bar.enableButtons(CommandEnablement::getRenderingSet()));
    EXPECT_FALSE(bar.getAction(Commands::start)->isEnabled());
    EXPECT_TRUE(bar.getAction(Commands::info)->isEnabled());
    EXPECT_TRUE(bar.isButtonEnabled(Commands::info));
}

TEST(ButtonBar, ClickOnAButtonAnnouncesItsCommand) {
    ButtonBar bar;
    bar.enableButtons(CommandEnablement::getIdleSet());
    QSignalSpy triggered(&bar, &ButtonBar::commandTriggered);
    bar.getAction(Commands::about)->trigger();
    // Glare is disabled, and a disabled QAction emits nothing when triggered, so the spy must
    // still count one signal, the one from about.
    bar.getAction(Commands::glare)->trigger();
    ASSERT_EQ(triggered.count(), 1);
    EXPECT_EQ(triggered.at(0).at(0).toInt(), Commands::about);
}

TEST(ButtonImages, EachButtonHasItsOwnOpaqueImage) {
    std::set<QByteArray> images;
    for (int position = 0; position < Commands::buttonCount; ++position) {
        SCOPED_TRACE(position);
        const QImage image = ButtonImages::drawButton(position);
        ASSERT_EQ(image.size(), QSize(16, 16));
        EXPECT_GT(qAlpha(image.pixel(8, 8)), 0);
        // The set compares the raw pixel bytes by value, so two buttons with the same picture
        // would collapse into one entry and the size would fall below 7.
        images.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()),
                                 static_cast<int>(image.sizeInBytes())));
    }
    EXPECT_EQ(images.size(), 7u);
    // Seven images of 16 pixels side by side give the width of 112.
    EXPECT_EQ(ButtonImages::drawStrip().size(), QSize(112, 16));
    EXPECT_EQ(ButtonImages::drawButton(3, 32).size(), QSize(32, 32));
}

}  // namespace
}  // namespace lumicorder2::platform_ui
