/*
 * Holds the fixed table of buttons and searches it from the front, by command or by key.
 */
#include "platform_ui/Commands.hpp"

#include "platform_ui/StringTable.hpp"

namespace lumicorder2::platform_ui {
namespace {

// The order is the bar order, and the position doubles as an index elsewhere: ButtonImages picks
// its picture by it and ButtonBar places its separators by it. Moving a row means changing those
// too.
constexpr std::array<Commands::Button, Commands::buttonCount> buttons{{
    {Commands::start, StringTable::labelStart, 'O'},
    {Commands::stop, StringTable::labelStop, 'P'},
    {Commands::save, StringTable::labelSave, 'S'},
    {Commands::glare, StringTable::labelGlare, 'G'},
    {Commands::tone, StringTable::labelTone, 'T'},
    {Commands::info, StringTable::labelInfo, 'I'},
    {Commands::about, StringTable::labelAbout, 'A'},
}};

}  // namespace

const std::array<Commands::Button, Commands::buttonCount>& Commands::getButtons() noexcept {
    return buttons;
}

int Commands::getButtonPosition(int command) noexcept {
    for (int position = 0; position < buttonCount; ++position) {
        if (buttons[position].command == command) {
            return position;
        }
    }
    // The background command, 508, also ends here, as it has no button.
    return -1;
}

int Commands::getCommandForKey(int key) noexcept {
    for (const Button& button : buttons) {
        if (button.key == key) {
            return button.command;
        }
    }
    // 0 is free to mean "none", since the commands are numbered from 501.
    return 0;
}

}  // namespace lumicorder2::platform_ui
