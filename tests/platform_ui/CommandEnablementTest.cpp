/*
 * Tests which buttons are enabled as a render starts and ends. States are built by applying sets
 * in turn: a set changes only some commands, so the outcome depends on what was applied before,
 * and the tests compare the whole bar after each sequence. The last test covers the keys that
 * stand for the buttons.
 */
#include "platform_ui/CommandEnablement.hpp"

#include <gtest/gtest.h>

#include <array>

namespace lumicorder2::platform_ui {
namespace {

// Enabled buttons in bar order: start, stop, save, glare, tone, info, about.
using Buttons = std::array<bool, Commands::buttonCount>;

// Reads the state through the button table, so the array index is the position in the bar and not
// the command number.
Buttons buttonsOf(const CommandEnablement& enablement) {
    Buttons buttons{};
    for (int position = 0; position < Commands::buttonCount; ++position) {
        buttons[position] = enablement.isEnabled(Commands::getButtons()[position].command);
    }
    return buttons;
}

// Gives the state with no render at all. The idle set alone would not do after a render, since it
// leaves save, tone and info enabled. The checks are EXPECT because ASSERT can't be used in a
// function that returns a value.
CommandEnablement makeEmpty() {
    CommandEnablement enablement;
    EXPECT_TRUE(enablement.apply(CommandEnablement::getIdleSet()));
    EXPECT_TRUE(enablement.apply(CommandEnablement::getNoRenderSet()));
    return enablement;
}

TEST(CommandEnablement, EmptyStateEnablesOnlyStartAndAbout) {
    const CommandEnablement enablement = makeEmpty();
    EXPECT_EQ(buttonsOf(enablement), (Buttons{true, false, false, false, false, false, true}));
}

TEST(CommandEnablement, RenderingStateEnablesAllButStartAndGlare) {
    CommandEnablement enablement = makeEmpty();
    EXPECT_TRUE(enablement.apply(CommandEnablement::getRenderingSet()));
    EXPECT_EQ(buttonsOf(enablement), (Buttons{false, true, true, false, true, true, true}));
}

TEST(CommandEnablement, EndedStateKeepsSaveToneAndInfoForTheEndedRender) {
    CommandEnablement enablement = makeEmpty();
    enablement.apply(CommandEnablement::getRenderingSet());
    // Compared with the rendering state only start and stop swap; save, tone and info stay on.
    EXPECT_TRUE(enablement.apply(CommandEnablement::getIdleSet()));
    EXPECT_EQ(buttonsOf(enablement), (Buttons{true, false, true, false, true, true, true}));
}

TEST(CommandEnablement, GlareIsNeverEnabledEvenWhenASetAsksForIt) {
    CommandEnablement enablement;
    // Glare does have a button, so the set is accepted and apply() returns true, but the command
    // stays disabled.
    EXPECT_TRUE(enablement.apply({{Commands::glare, true}}));
    EXPECT_FALSE(enablement.isEnabled(Commands::glare));
}

TEST(CommandEnablement, ASetNamingNoButtonIsRefusedButItsOtherChangesHold) {
    CommandEnablement enablement = makeEmpty();
    // Background has no button, which makes the result false. Stop comes after it in the list and
    // is still applied, so the refusal neither ends the loop early nor undoes changes.
    EXPECT_FALSE(enablement.apply({{Commands::background, true}, {Commands::stop, true}}));
    EXPECT_TRUE(enablement.isEnabled(Commands::stop));
    EXPECT_FALSE(enablement.isEnabled(Commands::background));
}

TEST(Commands, KeysNameTheButtonsInBarOrder) {
    struct Case {
        int key;
        int command;
    };

    // Only the capital letters are known: 's' gives 0 just as the unassigned 'X' does.
    constexpr Case cases[] = {{'O', Commands::start},
                              {'P', Commands::stop},
                              {'S', Commands::save},
                              {'G', Commands::glare},
                              {'T', Commands::tone},
                              {'I', Commands::info},
                              {'A', Commands::about},
                              {'X', 0},
                              {'s', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Commands::getCommandForKey(c.key), c.command);
    }
}

}  // namespace
}  // namespace lumicorder2::platform_ui
