/*
 * Keeps one flag per bar position and changes the flags by sets of command and state pairs. The
 * three fixed sets name only the buttons they change, so the rest keep the state left by earlier
 * sets, and the order in which sets are applied matters.
 */
#include "platform_ui/CommandEnablement.hpp"

namespace lumicorder2::platform_ui {

const std::vector<CommandEnablement::Change>& CommandEnablement::getIdleSet() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<Change> set{{Commands::start, true}, {Commands::stop, false}};
    return set;
}

const std::vector<CommandEnablement::Change>& CommandEnablement::getRenderingSet() {
    static const std::vector<Change> set{{Commands::start, false},
                                         {Commands::stop, true},
                                         {Commands::save, true},
                                         {Commands::tone, true},
                                         {Commands::info, true}};
    return set;
}

const std::vector<CommandEnablement::Change>& CommandEnablement::getNoRenderSet() {
    static const std::vector<Change> set{
        {Commands::save, false}, {Commands::tone, false}, {Commands::info, false}};
    return set;
}

CommandEnablement::CommandEnablement() noexcept {
    isEnabled_.fill(true);
}

bool CommandEnablement::apply(const std::vector<Change>& changes) noexcept {
    bool isAccepted = true;
    for (const Change& change : changes) {
        const int position = Commands::getButtonPosition(change.command);
        // An unknown command is reported but does not stop the loop, so later changes still apply.
        if (position < 0) {
            isAccepted = false;
            continue;
        }
        isEnabled_[position] = change.isEnabled;
    }
    // Must follow the loop, so that it overrules a change in the set that enables glare.
    isEnabled_[Commands::getButtonPosition(Commands::glare)] = false;
    return isAccepted;
}

bool CommandEnablement::isEnabled(int command) const noexcept {
    const int position = Commands::getButtonPosition(command);
    // The position is tested first, because -1 must not reach the array.
    return position >= 0 && isEnabled_[position];
}

}  // namespace lumicorder2::platform_ui
