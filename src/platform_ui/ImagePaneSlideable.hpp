#pragma once

#include "platform_ui/SlideGeometry.hpp"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <optional>

namespace lumicorder2::platform_ui {

/// The image pane: shows the rendered picture from its back buffer, scaled by a zoom factor,
/// centred on a background grey where the shown picture is smaller than the pane, and in a
/// dimension where it is larger with a scroll bar and by dragging ("sliding") it with the
/// mouse, the offset kept within the pane. The zoom goes in steps (Ctrl with the wheel, or
/// `zoomIn`/`zoomOut`), to fit the window or to 1 : 1, and keeps the picture's point under the
/// cursor (or under the pane's centre) where it was. Zoomed out the picture is scaled smoothly,
/// zoomed in each pixel becomes a sharp square.
///
/// The back buffer is a QImage in Format_RGB32, which is pixel layout 0 (0xAARRGGBB, bytes B,
/// G, R, A in memory; the A byte is not shown), rows top-down without padding (bytes per row =
/// 4 × width). Its memory is written directly by the render session and stays at the same
/// address until the next `setImageSize`. The cursor is the arrow, or over a slideable picture
/// the open hand, and the closed hand while sliding. `cursorPixelChanged` tells which pixel of
/// the picture is under the cursor.
///
/// The window thread only. The pane takes no lock while it copies the buffer to the screen, so
/// a paint that overlaps a conversion may show a partly updated picture; the redraw after the
/// frame end shows it whole.
class ImagePaneSlideable : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr const char* className = "lumicorder2::platform_ui::ImagePaneSlideable";
    static constexpr QRgb initialBackground = 0x404040;
    static constexpr double minimumZoom = 1.0 / 32.0;
    static constexpr double maximumZoom = 32.0;

    explicit ImagePaneSlideable(QWidget* parent = nullptr);
    ~ImagePaneSlideable() override;

    /// Replaces the back buffer with one of the given size (filled with the background until
    /// the session writes it), updates the cursor and redraws. A negative size: `Exception`
    /// "width, height negative"; memory that cannot be had: `Exception` "allocation for
    /// backbuffer failed" (class "lumicorder2::platform_ui::ImagePaneSlideable", method
    /// "setImageSize"), and the pane is left without a back buffer. A zero width or height
    /// leaves the pane without a back buffer. The zoom stays, or fits the new picture while
    /// fitting.
    void setImageSize(int width, int height);

    /// The back buffer's pixel memory (one int per pixel), width and height; null, 0, 0
    /// without a back buffer.
    void getPixelBuffer(int*& pixels, int& width, int& height) noexcept;

    /// Bytes from one row of the back buffer to the next; 0 without a back buffer.
    int getBytesPerRow() const noexcept;

    bool hasBackBuffer() const noexcept { return !backBuffer_.isNull(); }

    /// The picture, for reading only (a copy shares the memory the session writes).
    const QImage& getBackBuffer() const noexcept { return backBuffer_; }

    /// Shows the picture (converted to Format_RGB32) in place of the back buffer, which stays
    /// as it is and goes on being written, until `hideOverlay`. The picture's top-left corner
    /// takes the back buffer's place, so the view stays where it was as far as the sizes allow;
    /// the zoom stays, or fits the picture while fitting. Row redraws do nothing meanwhile.
    void showOverlay(const QImage& picture);

    /// Shows the back buffer again; nothing when no overlay is shown.
    void hideOverlay();

    bool isShowingOverlay() const noexcept { return !overlay_.isNull(); }

    /// What the pane shows: the overlay when there is one, otherwise the back buffer.
    const QImage& getShownPicture() const noexcept {
        return overlay_.isNull() ? backBuffer_ : overlay_;
    }

    /// Redraws the whole pane.
    void redraw();

    /// Redraws the part of the pane that shows the picture's row; nothing when the row is not
    /// visible, there is no back buffer or an overlay is shown.
    void redrawRow(int row);

    QColor getBackground() const { return backgroundColour_; }

    /// Stores the colour; the next paint fills the margins with it.
    void setBackground(const QColor& colour);

    /// Whether the pane is narrower or lower than the shown picture (and there is a picture).
    /// From here on "the picture" is the shown one.
    bool isSlideable() const noexcept;

    bool isSliding() const noexcept { return isSliding_; }

    /// Where the shown picture's top-left corner lies relative to the pane's, in the
    /// dimensions where the picture is larger than the pane (0 in the others).
    SlideGeometry::Offset getOffset() const noexcept;

    /// The plan of the next full paint, in pane pixels of the shown (zoomed) picture.
    SlideGeometry::Plan planPaint() const;

    /// The part of the pane that a row redraw repaints; empty when the row is not visible.
    QRect getRowRect(int row) const;

    double getZoom() const noexcept { return zoom_; }

    bool isFitting() const noexcept { return isFitting_; }

    /// Sets the zoom (kept within [1/32, 32]) so that the picture's point under the anchor (a
    /// point of the pane) stays under it where the picture is larger than the pane. Ends
    /// fitting.
    void setZoom(double zoom, QPointF anchor);

    /// The next larger or smaller of the zoom steps (1/32 ... 1/2, 2/3, 1, then whole factors 2 ...
    /// 32), about the anchor.
    void zoomIn(QPointF anchor);
    void zoomOut(QPointF anchor);

    /// 1 : 1 about the anchor.
    void showActualSize(QPointF anchor);

    /// The whole picture in the pane, as large as it fits (also after the pane is resized),
    /// until the zoom is set otherwise.
    void fitToWindow();

    /// The point of the pane the zoom commands keep in place: the cursor when it is over the
    /// pane, the pane's centre otherwise.
    QPointF getZoomAnchor() const;

    /// The picture's point (in picture pixels, fractional) under a point of the pane; it may
    /// lie outside the picture.
    QPointF mapToPicture(QPointF panePoint) const;

    /// The picture's pixel under a point of the pane (the screen pixel at it, taken at its
    /// centre); (-1, -1) off the picture.
    QPoint pixelAt(QPointF panePoint) const;

signals:
    /// The picture's pixel under the cursor has changed; (-1, -1) when it left the picture.
    void cursorPixelChanged(QPoint pixel);
    /// The zoom factor or the fitting has changed.
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    /// The picture's size as shown at the zoom, in pane pixels.
    QSize getShownSize() const noexcept;
    /// The part of the pane that shows the picture: all of it but the scroll bars it needs.
    QSize getViewSize() const;
    /// Where the shown picture's top-left corner lies in the pane.
    QPointF getPictureOrigin() const;
    void updateScrollBars();
    void updateCursor();
    void reportCursorPixel(QPointF panePoint);
    /// Reports the pixel under the cursor again after the picture moved or was zoomed.
    void refreshCursorPixel();
    /// Applies a zoom, keeping the picture's point under the anchor in place.
    void applyZoom(double zoom, QPointF anchor);
    double getFittingZoom() const;

    /// After the shown picture was replaced: the fitting zoom, the scroll bars, the cursor and
    /// a redraw.
    void showPictureChange();

    QImage backBuffer_;
    QImage overlay_;
    QColor backgroundColour_;
    bool isSliding_;
    QPoint lastMouse_;

    /// The picture point the last zoom kept under its anchor, and where that left the view.
    struct ZoomFocus {
        QPointF anchor;
        QPointF point;
        QPoint scroll;
        double zoom;
    };

    double zoom_;
    bool isFitting_;
    bool isResizing_;
    QPoint cursorPixel_;
    std::optional<ZoomFocus> zoomFocus_;
};

}  // namespace lumicorder2::platform_ui
