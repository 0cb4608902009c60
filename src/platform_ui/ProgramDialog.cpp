#include "platform_ui/ProgramDialog.hpp"

#include "platform_ui/GuardedCall.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>

namespace lumicorder2::platform_ui {

ProgramDialog::ProgramDialog(QWidget* parent, const char* caption, int widthUnits, int heightUnits)
    : QDialog(parent), units_(DialogUnits::getDialogFont()), contentOffsetX_(0) {
    setFont(DialogUnits::getDialogFont());
    setModal(true);
    if (caption != nullptr) {
        setWindowTitle(QString::fromUtf8(caption));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    } else {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    }
    QSize size = units_.toPixels(0, 0, widthUnits, heightUnits).size();
    if (caption != nullptr) {
        // Room for the caption in the title bar's font, with the icon and the close button
        // beside it, however the window manager draws them.
        constexpr int titleBarExtra = 96;
        const QFontMetrics titleMetrics(QApplication::font("QMdiSubWindowTitleBar"));
        const int titleWidth =
            titleMetrics.horizontalAdvance(QString::fromUtf8(caption)) + titleBarExtra;
        contentOffsetX_ = std::max(0, (titleWidth - size.width()) / 2);
        size.setWidth(size.width() + 2 * contentOffsetX_);
    }
    setFixedSize(size);
    // The title stays whole at any font size: a minimum width the window manager respects.
    setMinimumWidth(size.width());
}

ProgramDialog::~ProgramDialog() = default;

void ProgramDialog::place(QWidget& control, int x, int y, int width, int height) const {
    control.setGeometry(toDialogRect(x, y, width, height));
}

QRect ProgramDialog::toDialogRect(int x, int y, int width, int height) const noexcept {
    return units_.toPixels(x, y, width, height).translated(contentOffsetX_, 0);
}

bool ProgramDialog::runHandler(const std::function<void()>& handler) {
    if (GuardedCall::run(handler)) {
        done(0);
        return false;
    }
    return true;
}

}  // namespace lumicorder2::platform_ui
