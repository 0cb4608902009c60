/*
 * Builds the tool bar from the command table and turns clicks into commandTriggered with the
 * command's number. The enablement_ table holds the button states, and enableButtons copies them
 * to the actions after each set. actions_ is indexed by bar position, so lookups by command go
 * through Commands::getButtonPosition first.
 */
#include "platform_ui/ButtonBar.hpp"

#include "platform_ui/ButtonImages.hpp"
#include "platform_ui/StringTable.hpp"

#include <QAction>

namespace lumicorder2::platform_ui {

ButtonBar::ButtonBar(QWidget* parent) : QToolBar(parent), actions_{} {
    setObjectName(QStringLiteral("buttonBar"));
    setMovable(false);
    setFloatable(false);
    // Keeps a right click from reaching the main window, whose standard menu can hide tool bars.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(ButtonImages::imageSize, ButtonImages::imageSize));
    const auto& buttons = Commands::getButtons();
    for (int position = 0; position < Commands::buttonCount; ++position) {
        // The separator goes in before the button, so these two stand between 1 and 2 and between
        // 5 and 6.
        if (position == 2 || position == 6) {
            addSeparator();
        }
        const Commands::Button& button = buttons[position];
        QAction* action = addAction(ButtonImages::makeButtonIcon(position),
                                    QString::fromUtf8(StringTable::lookup(button.labelId)));
        const int command = button.command;
        connect(action, &QAction::triggered, this, [this, command] {
            if (isButtonEnabled(command)) {
                emit commandTriggered(command);
            }
        });
        actions_[position] = action;
    }
}

ButtonBar::~ButtonBar() = default;

bool ButtonBar::enableButtons(const std::vector<CommandEnablement::Change>& changes) {
    const bool isAccepted = enablement_.apply(changes);
    // Refreshes every action, not just those named in the set, because apply also switches off
    // glare. An unknown command makes the result false, but the other changes still take effect.
    for (int position = 0; position < Commands::buttonCount; ++position) {
        actions_[position]->setEnabled(
            enablement_.isEnabled(Commands::getButtons()[position].command));
    }
    return isAccepted;
}

bool ButtonBar::isButtonEnabled(int command) const noexcept {
    return enablement_.isEnabled(command);
}

QAction* ButtonBar::getAction(int command) const noexcept {
    const int position = Commands::getButtonPosition(command);
    // The check must come before the indexing, since -1 is no valid array position.
    return position < 0 ? nullptr : actions_[position];
}

}  // namespace lumicorder2::platform_ui
