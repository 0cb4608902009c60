#include "platform_ui/ProgramDialog.hpp"

#include "platform_ui/GuardedCall.hpp"

namespace lumicorder2::platform_ui {

ProgramDialog::ProgramDialog(QWidget* parent, const char* caption, int widthUnits, int heightUnits)
    : QDialog(parent), units_(DialogUnits::getDialogFont()) {
    setFont(DialogUnits::getDialogFont());
    setModal(true);
    if (caption != nullptr) {
        setWindowTitle(QString::fromUtf8(caption));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    } else {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    }
    setFixedSize(units_.toPixels(0, 0, widthUnits, heightUnits).size());
}

ProgramDialog::~ProgramDialog() = default;

void ProgramDialog::place(QWidget& control, int x, int y, int width, int height) const {
    control.setGeometry(units_.toPixels(x, y, width, height));
}

bool ProgramDialog::runHandler(const std::function<void()>& handler) {
    if (GuardedCall::run(handler)) {
        done(0);
        return false;
    }
    return true;
}

}  // namespace lumicorder2::platform_ui
