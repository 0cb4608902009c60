#pragma once

#include "platform_ui/DialogUnits.hpp"

#include <QDialog>
#include <functional>

namespace lumicorder2::platform_ui {

/// The common ground of the program's dialogs: a modal dialog with a caption, the program's
/// dialog font, a fixed size and controls placed in dialog units, and the one catch around
/// every handler (an exception is logged "***  " + text and ends the dialog with 0). A dialog
/// is made wide enough for its whole caption, with its controls centred in the extra width, so
/// that window managers do not cut the title. The window thread.
class ProgramDialog : public QDialog {
    Q_OBJECT

public:
    /// A caption of null makes a dialog without a title bar.
    ProgramDialog(QWidget* parent, const char* caption, int widthUnits, int heightUnits);
    ~ProgramDialog() override;

protected:
    const DialogUnits& getUnits() const noexcept { return units_; }

    /// Places the control at (x, y) with the size (width, height), all in dialog units.
    void place(QWidget& control, int x, int y, int width, int height) const;

    /// The rectangle given in dialog units, in pixels of the dialog (with the centring).
    QRect toDialogRect(int x, int y, int width, int height) const noexcept;

    /// Runs the handler inside the dialogs' catch; after an exception the dialog ends with 0.
    /// Returns whether the handler returned normally.
    bool runHandler(const std::function<void()>& handler);

private:
    DialogUnits units_;
    /// How far the controls move right to stay centred in a dialog widened for its caption.
    int contentOffsetX_;
};

}  // namespace lumicorder2::platform_ui
