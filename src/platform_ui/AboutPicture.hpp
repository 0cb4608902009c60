#pragma once

#include <QImage>

namespace lumicorder2::platform_ui {

/// The about box's picture, drawn in code: two shaded spheres on a chequered floor under an
/// evening sky, with the program's name and the about text. Drawing needs no display. Plain
/// functions; any thread.
class AboutPicture {
public:
    static constexpr int width = 400;
    static constexpr int height = 248;

    /// A new 400 × 248 picture (null only when no memory could be had).
    static QImage draw();

    AboutPicture() = delete;
};

}  // namespace lumicorder2::platform_ui
