#pragma once

#include <QFont>
#include <QRect>

namespace lumicorder2::platform_ui {

/// Places controls by dialog units, the font-relative units the dialog layouts are given in:
/// a horizontal unit is a quarter of the font's average character width (of the 52 Latin
/// letters), a vertical unit an eighth of its line height. A plain value; the window thread.
class DialogUnits {
public:
    /// The font every dialog of the program uses: Arial (or its nearest), 8 points.
    static QFont getDialogFont();

    explicit DialogUnits(const QFont& font);

    int toPixelsX(int units) const noexcept;

    int toPixelsY(int units) const noexcept;

    /// The rectangle (x, y, width, height) given in dialog units, in pixels.
    QRect toPixels(int x, int y, int width, int height) const noexcept;

private:
    int baseX_;
    int baseY_;
};

}  // namespace lumicorder2::platform_ui
