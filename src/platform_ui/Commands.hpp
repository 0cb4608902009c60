#pragma once

#include <array>

namespace lumicorder2::platform_ui {

/// The desktop program's commands: their numbers, the seven buttons of the button bar in bar
/// order with their label texts and keys, and the background command of the menus. Constant
/// data; any thread.
class Commands {
public:
    static constexpr int start = 501;
    static constexpr int stop = 502;
    static constexpr int save = 503;
    static constexpr int glare = 504;
    static constexpr int tone = 505;
    static constexpr int info = 506;
    static constexpr int about = 507;
    static constexpr int background = 508;

    /// One button: its command, the number of its label text and the key (an upper-case letter,
    /// which is also Qt's key code for it) that runs it when released.
    struct Button {
        int command;
        int labelId;
        int key;
    };

    static constexpr int buttonCount = 7;

    static const std::array<Button, buttonCount>& getButtons() noexcept;

    /// The position in the bar of a button's command; -1 for any other number.
    static int getButtonPosition(int command) noexcept;

    /// The command of a key (Qt key code); 0 when no button has that key.
    static int getCommandForKey(int key) noexcept;

    Commands() = delete;
};

}  // namespace lumicorder2::platform_ui
