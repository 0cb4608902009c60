#pragma once

#include "platform_ui/CommandEnablement.hpp"

#include <QToolBar>
#include <array>
#include <vector>

class QAction;

namespace lumicorder2::platform_ui {

/// The main window's button bar: the seven command buttons with their images and labels, in
/// bar order, with separators after "stop" and before "about". Its buttons are enabled only
/// through enablement sets (`CommandEnablement`), so the glare button is never enabled. A
/// click on an enabled button emits `commandTriggered`. The window thread.
class ButtonBar : public QToolBar {
    Q_OBJECT

public:
    explicit ButtonBar(QWidget* parent = nullptr);
    ~ButtonBar() override;

    /// Applies an enablement set; returns whether every change named a button.
    bool enableButtons(const std::vector<CommandEnablement::Change>& changes);

    bool isButtonEnabled(int command) const noexcept;

    /// The action of a command's button; null for a number that is no button's.
    QAction* getAction(int command) const noexcept;

signals:
    void commandTriggered(int command);

private:
    CommandEnablement enablement_;
    std::array<QAction*, Commands::buttonCount> actions_;
};

}  // namespace lumicorder2::platform_ui
