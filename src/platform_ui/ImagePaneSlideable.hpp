#pragma once

#include "platform_ui/SlideGeometry.hpp"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

namespace lumicorder2::platform_ui {

/// The image pane: shows the rendered picture from its back buffer, centred on a background
/// grey where the picture is smaller than the pane, and lets the user drag ("slide") a picture
/// that is larger than the pane, the offset kept within the pane. The back buffer is a QImage
/// in Format_RGB32, which is pixel layout 0 (0xAARRGGBB, bytes B, G, R, A in memory; the A
/// byte is not shown), rows top-down without padding (bytes per row = 4 × width). Its memory
/// is written directly by the render session and stays at the same address until the next
/// `setImageSize`. The cursor is the arrow, or over a slideable picture the open hand, and the
/// closed hand while sliding.
///
/// The window thread only. The pane takes no lock while it copies the buffer to the screen, so
/// a paint that overlaps a conversion may show a partly updated picture; the redraw after the
/// frame end shows it whole.
class ImagePaneSlideable : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* className = "lumicorder2::platform_ui::ImagePaneSlideable";
    static constexpr QRgb initialBackground = 0x404040;

    explicit ImagePaneSlideable(QWidget* parent = nullptr);
    ~ImagePaneSlideable() override;

    /// Replaces the back buffer with one of the given size (filled with the background until
    /// the session writes it), updates the cursor and redraws. A negative size: `Exception`
    /// "width, height negative"; memory that cannot be had: `Exception` "allocation for
    /// backbuffer failed" (class "lumicorder2::platform_ui::ImagePaneSlideable", method
    /// "setImageSize"), and the pane is left without a back buffer. A zero width or height
    /// leaves the pane without a back buffer.
    void setImageSize(int width, int height);

    /// The back buffer's pixel memory (one int per pixel), width and height; null, 0, 0
    /// without a back buffer.
    void getPixelBuffer(int*& pixels, int& width, int& height) noexcept;

    /// Bytes from one row of the back buffer to the next; 0 without a back buffer.
    int getBytesPerRow() const noexcept;

    bool hasBackBuffer() const noexcept { return !backBuffer_.isNull(); }

    /// The picture, for reading only (a copy shares the memory the session writes).
    const QImage& getBackBuffer() const noexcept { return backBuffer_; }

    /// Redraws the whole pane.
    void redraw();

    /// Redraws the part of the pane that shows the picture's row; nothing when the row is not
    /// visible or there is no back buffer.
    void redrawRow(int row);

    QColor getBackground() const { return backgroundColour_; }

    /// Stores the colour; the next paint fills the margins with it.
    void setBackground(const QColor& colour);

    /// Whether the pane is narrower or lower than the picture (and there is a picture).
    bool isSlideable() const noexcept;

    bool isSliding() const noexcept { return isSliding_; }

    SlideGeometry::Offset getOffset() const noexcept { return offset_; }

    /// The plan of the next full paint: it clamps the offset as the paint does.
    SlideGeometry::Plan planPaint();

    /// The part of the pane that a row redraw repaints; empty when the row is not visible.
    QRect getRowRect(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateCursor();

    QImage backBuffer_;
    QColor backgroundColour_;
    bool isSliding_;
    QPoint lastMouse_;
    SlideGeometry::Offset offset_;
};

}  // namespace lumicorder2::platform_ui
