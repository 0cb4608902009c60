#pragma once

#include "platform_ui/Commands.hpp"

#include <array>
#include <vector>

namespace lumicorder2::platform_ui {

/// Which of the seven buttons are enabled, changed only by the window's enablement sets. After
/// every set the glare button is disabled again, so it is never enabled; the about button is in
/// no set. The window states follow from the sets: empty (idle + no render, at construction and
/// after a failed start), rendering (rendering) and ended (idle, after a render). Before the
/// first set every button is enabled. A plain value; the window thread.
class CommandEnablement {
public:
    /// One change of a set: a command and whether its button is to be enabled.
    struct Change {
        int command;
        bool isEnabled;
    };

    /// start on, stop off.
    static const std::vector<Change>& getIdleSet();
    /// start off, stop on, save on, tone on, info on.
    static const std::vector<Change>& getRenderingSet();
    /// save off, tone off, info off.
    static const std::vector<Change>& getNoRenderSet();

    CommandEnablement() noexcept;

    /// Applies the changes in order, then disables the glare button. Returns whether every
    /// change named a button of the bar.
    bool apply(const std::vector<Change>& changes) noexcept;

    /// Whether the command's button is enabled; false for a number that is no button's.
    bool isEnabled(int command) const noexcept;

private:
    std::array<bool, Commands::buttonCount> isEnabled_;
};

}  // namespace lumicorder2::platform_ui
