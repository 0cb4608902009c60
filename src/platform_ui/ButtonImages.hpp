#pragma once

#include <QIcon>
#include <QImage>

namespace lumicorder2::platform_ui {

/// The images of the seven buttons (start, stop, save, glare, tone, info, about, in bar
/// order) and the program's icon, all drawn in code on a 16-unit grid at any pixel size: a
/// green triangle, a red square, a disk, a star of glare, a half-lit disc, an "i" and a shaded
/// sphere; and the image of the error map's toggle, a strip of its colour scale. Drawing needs no
/// display; the icons need the application. The window thread.
class ButtonImages {
public:
    static constexpr int imageSize = 16;

    /// The image of the button at a bar position (0..6) at size × size pixels; a transparent
    /// image for any other position.
    static QImage drawButton(int position, int size = imageSize);

    /// The strip of the seven images side by side, 112 × 16.
    static QImage drawStrip();

    /// The image of the program's icon at size × size pixels.
    static QImage drawProgramIcon(int size);

    /// The button's icon at 16, 24 and 32 pixels.
    static QIcon makeButtonIcon(int position);

    /// The program's icon at 16 and 32 pixels.
    static QIcon makeProgramIcon();

    /// The image of the error map's button: the error map's colour scale from its low end on
    /// the left to its high end on the right, in a dark frame, at size × size pixels.
    static QImage drawErrorMapButton(int size = imageSize);

    /// The error map button's icon at 16, 24 and 32 pixels.
    static QIcon makeErrorMapIcon();

    ButtonImages() = delete;
};

}  // namespace lumicorder2::platform_ui
