/*
 * Measures a font once, in the constructor, and turns dialog units into whole pixels with the two
 * measures kept from it.
 */
#include "platform_ui/DialogUnits.hpp"

#include <QFontMetrics>
#include <QString>
#include <algorithm>

namespace lumicorder2::platform_ui {

QFont DialogUnits::getDialogFont() {
    QFont font(QStringLiteral("Arial"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average rounds to the nearest pixel, as the width of 52 letters divided by 52 does.
    baseX_ = std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
    baseY_ = std::max(1, metrics.height());
}

int DialogUnits::toPixelsX(int units) const noexcept {
    return units * baseX_ / 4;
}

int DialogUnits::toPixelsY(int units) const noexcept {
    return units * baseY_ / 8;
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const noexcept {
    const int left = toPixelsX(x);
    const int top = toPixelsY(y);
    // The far edges are converted and then subtracted, so that neighbouring controls meet without
    // gaps: with a horizontal base of 7, x 1 and width 1 give edges 7 / 4 = 1 and 14 / 4 = 3, a
    // width of 2, where the width converted alone would give 1.
    return QRect(left, top, toPixelsX(x + width) - left, toPixelsY(y + height) - top);
}

}  // namespace lumicorder2::platform_ui
