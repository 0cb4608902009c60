/*
 * Shows a picture that can be zoomed, scrolled and dragged with the mouse. The zoom gives the
 * shown size, the shown size decides which scroll bars are needed and so the size of the view, and
 * the scroll bars' values are the one record of how far the picture is slid. Painting, row updates
 * and the mapping from pane to picture all start from these, so a change of picture, zoom or pane
 * size has to pass through updateScrollBars() before positions are read again. Event handlers do
 * their work inside GuardedCall, and changes of the zoom and of the pixel under the cursor go out
 * as signals.
 */
#include "platform_ui/ImagePaneSlideable.hpp"

#include "platform_ui/GuardedCall.hpp"
#include "utility/Exception.hpp"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

namespace lumicorder2::platform_ui {
namespace {

// Above 1 : 1 only whole factors, so that every screen pixel's centre lies inside one picture
// pixel and the sharp squares are all of one size.
constexpr std::array<double, 20> zoomSteps{
    1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3,
    1.0,      2.0,      3.0,      4.0,      6.0,     8.0,     12.0,    16.0,    24.0,    32.0};

// Steps compare with a little slack, so that a zoom reached by fitting that lies within
// rounding of a step counts as that step.
constexpr double stepSlack = 1e-6;

}  // namespace

ImagePaneSlideable::ImagePaneSlideable(QWidget* parent)
    : QAbstractScrollArea(parent),
      backgroundColour_(QColor::fromRgb(initialBackground)),
      isSliding_(false),
      lastMouse_(0, 0),
      zoom_(1.0),
      isFitting_(false),
      isResizing_(false),
      cursorPixel_(-1, -1) {
    // With no frame, nothing is taken off the contents rectangle that getViewSize() measures.
    setFrameShape(QFrame::NoFrame);
    // The pane paints every pixel itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and the pixel under a hovering
    // cursor would not be reported.
    viewport()->setMouseTracking(true);
    // The bars are switched only between always off and always on, by updateScrollBars(), so that
    // Qt does not decide on them by itself.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    updateCursor();
}

ImagePaneSlideable::~ImagePaneSlideable() = default;

// Replaces the back buffer, which is dropped before the new size is checked: after an exception
// the pane has none, and pixels got from getPixelBuffer() earlier must not be used again. A width
// or height of 0 is accepted and leaves the pane without a back buffer.
void ImagePaneSlideable::setImageSize(int width, int height) {
    backBuffer_ = QImage();
    if (width < 0 || height < 0) {
        updateScrollBars();
        throw korvane::utility::Exception("width, height negative", className, "setImageSize");
    }
    if (width > 0 && height > 0) {
        QImage buffer(width, height, QImage::Format_RGB32);
        // Callers get the rows as one run of ints, so a row must have no padding: 100 pixels must
        // take exactly 400 bytes.
        if (buffer.isNull() || buffer.bytesPerLine() != 4 * width) {
            updateScrollBars();
            throw korvane::utility::Exception("allocation for backbuffer failed", className,
                                              "setImageSize");
        }
        // A new QImage holds uninitialised memory, which would otherwise show until the first
        // pixels are written.
        buffer.fill(backgroundColour_);
        backBuffer_ = std::move(buffer);
    }
    showPictureChange();
}

void ImagePaneSlideable::showOverlay(const QImage& picture) {
    // RGB32 has no alpha, so the overlay is painted opaque, as the back buffer is.
    overlay_ = picture.convertToFormat(QImage::Format_RGB32);
    showPictureChange();
}

void ImagePaneSlideable::hideOverlay() {
    if (overlay_.isNull()) {
        return;
    }
    overlay_ = QImage();
    showPictureChange();
}

// Brings the view in line with a new picture. The order matters: the fitting zoom depends on the
// picture's size, the scroll bars on the zoom, the cursor shape on whether the picture can slide,
// and the reported pixel on the final scroll position. Without fitting, the zoom stays as it was.
void ImagePaneSlideable::showPictureChange() {
    if (isFitting_) {
        zoom_ = getFittingZoom();
        emit zoomChanged(zoom_);
    }
    updateScrollBars();
    updateCursor();
    redraw();
    refreshCursorPixel();
}

// Hands out the back buffer even while an overlay is shown. The pointer holds until the next
// setImageSize(), and pixels written through it appear only after redraw() or redrawRow().
void ImagePaneSlideable::getPixelBuffer(int*& pixels, int& width, int& height) noexcept {
    if (backBuffer_.isNull()) {
        pixels = nullptr;
        width = 0;
        height = 0;
        return;
    }
    // The pane holds the only reference to the picture's data, so this does not detach it
    // and the memory stays where it is.
    pixels = reinterpret_cast<int*>(backBuffer_.bits());
    width = backBuffer_.width();
    height = backBuffer_.height();
}

int ImagePaneSlideable::getBytesPerRow() const noexcept {
    return backBuffer_.isNull() ? 0 : static_cast<int>(backBuffer_.bytesPerLine());
}

void ImagePaneSlideable::redraw() {
    // update() only schedules a paint event, so several calls in a row can end in one repaint.
    viewport()->update();
}

void ImagePaneSlideable::redrawRow(int row) {
    // The rows are the back buffer's; an overlay changes only as a whole.
    if (isShowingOverlay()) {
        return;
    }
    const QRect rect = getRowRect(row);
    // A row that is scrolled out of view or out of range has an empty rectangle and costs no
    // repaint.
    if (!rect.isEmpty()) {
        viewport()->update(rect);
    }
}

void ImagePaneSlideable::setBackground(const QColor& colour) {
    // The back buffer keeps the colour it was filled with; the new one reaches it at the next
    // setImageSize().
    backgroundColour_ = colour;
    viewport()->update();
}

bool ImagePaneSlideable::isSlideable() const noexcept {
    const QSize shown = getShownSize();
    const QSize view = getViewSize();
    return !getShownPicture().isNull() &&
           SlideGeometry::isSlideable(shown.width(), shown.height(), view.width(), view.height());
}

// A scroll value of 30 becomes an offset of -30: the picture's edge lies 30 pixels before the
// pane's. A direction in which the picture fits keeps 0, and getPictureOrigin() centres it there
// instead.
SlideGeometry::Offset ImagePaneSlideable::getOffset() const noexcept {
    const QSize shown = getShownSize();
    const QSize view = getViewSize();
    SlideGeometry::Offset offset{0, 0};
    if (shown.width() > view.width()) {
        offset.x = -horizontalScrollBar()->value();
    }
    if (shown.height() > view.height()) {
        offset.y = -verticalScrollBar()->value();
    }
    return offset;
}

// The plan counts in shown pixels, after the zoom. Its source coordinates are picture pixels only
// at 1 : 1, so paintEvent() has to convert them otherwise.
SlideGeometry::Plan ImagePaneSlideable::planPaint() const {
    const QSize shown = getShownSize();
    const QSize view = getViewSize();
    SlideGeometry::Offset offset = getOffset();
    return SlideGeometry::plan(shown.width(), shown.height(), view.width(), view.height(), offset);
}

QRect ImagePaneSlideable::getRowRect(int row) const {
    const QImage& picture = getShownPicture();
    if (picture.isNull() || row < 0 || row >= picture.height()) {
        return QRect();
    }
    const QPointF origin = getPictureOrigin();
    const QSize shown = getShownSize();
    // The shown rows that show the picture's row: all of them when zoomed in, the one it
    // falls on when zoomed out.
    const double scale = static_cast<double>(shown.height()) / picture.height();
    // With the origin at 0, row 10 covers shown rows 30 to 32 at a scale of 3. At a scale of 0.25
    // it runs from 2.5 to 2.75, which floor and ceil widen to the single row 2.
    const int top = static_cast<int>(std::floor(origin.y() + row * scale));
    const int bottom =
        std::max(top + 1, static_cast<int>(std::ceil(origin.y() + (row + 1) * scale)));
    const QRect rowRect(QPoint(static_cast<int>(std::floor(origin.x())), top),
                        QSize(shown.width(), bottom - top));
    return rowRect.intersected(QRect(QPoint(0, 0), getViewSize()));
}

void ImagePaneSlideable::setZoom(double zoom, QPointF anchor) {
    // A zoom chosen explicitly ends the fitting, so later resizes leave it alone.
    isFitting_ = false;
    applyZoom(zoom, anchor);
}

void ImagePaneSlideable::zoomIn(QPointF anchor) {
    // The search is for the first step above the present zoom, which need not be a step itself:
    // from a fitted 0.7 it finds 1.0, from 2.0 it finds 3.0.
    const auto next = std::find_if(zoomSteps.begin(), zoomSteps.end(),
                                   [&](double step) { return step > zoom_ * (1.0 + stepSlack); });
    setZoom(next == zoomSteps.end() ? maximumZoom : *next, anchor);
}

void ImagePaneSlideable::zoomOut(QPointF anchor) {
    // Searching from the large end finds the nearest smaller step: 2/3 from a fitted 0.7 as well
    // as from 1.0.
    const auto next = std::find_if(zoomSteps.rbegin(), zoomSteps.rend(),
                                   [&](double step) { return step < zoom_ * (1.0 - stepSlack); });
    setZoom(next == zoomSteps.rend() ? minimumZoom : *next, anchor);
}

void ImagePaneSlideable::showActualSize(QPointF anchor) {
    setZoom(1.0, anchor);
}

void ImagePaneSlideable::fitToWindow() {
    isFitting_ = true;
    const QSize view = getViewSize();
    // applyZoom() is called directly, because setZoom() would clear isFitting_ again.
    applyZoom(getFittingZoom(), QPointF(view.width() / 2.0, view.height() / 2.0));
}

QPointF ImagePaneSlideable::getZoomAnchor() const {
    const QPoint cursorPoint = viewport()->mapFromGlobal(QCursor::pos());
    const QSize view = getViewSize();
    if (viewport()->underMouse() && QRect(QPoint(0, 0), view).contains(cursorPoint)) {
        return QPointF(cursorPoint);
    }
    return QPointF(view.width() / 2.0, view.height() / 2.0);
}

// Divides by the rounded shown size and not by zoom_, so that the picture's edges map exactly: 101
// pixels at zoom 0.5 are shown as 51, and the factor is 101 / 51, not 2. The result is not clamped
// and may lie outside the picture.
QPointF ImagePaneSlideable::mapToPicture(QPointF panePoint) const {
    const QImage& picture = getShownPicture();
    if (picture.isNull()) {
        return QPointF(-1.0, -1.0);
    }
    const QPointF origin = getPictureOrigin();
    const QSize shown = getShownSize();
    return QPointF((panePoint.x() - origin.x()) * picture.width() / shown.width(),
                   (panePoint.y() - origin.y()) * picture.height() / shown.height());
}

QPoint ImagePaneSlideable::pixelAt(QPointF panePoint) const {
    const QImage& picture = getShownPicture();
    const QPointF point = mapToPicture(panePoint + QPointF(0.5, 0.5));
    // floor is needed before the cast: -0.25 lies outside the picture and must become -1, while
    // the cast alone would turn it into pixel 0.
    const QPoint pixel(static_cast<int>(std::floor(point.x())),
                       static_cast<int>(std::floor(point.y())));
    if (picture.isNull() || !picture.rect().contains(pixel)) {
        return QPoint(-1, -1);
    }
    return pixel;
}

void ImagePaneSlideable::paintEvent(QPaintEvent* event) {
    // Exceptions must not pass through Qt's event handling, so they end in GuardedCall, which logs
    // them.
    GuardedCall::run([&] {
        const QImage& picture = getShownPicture();
        QPainter painter(viewport());
        if (picture.isNull()) {
            painter.fillRect(event->rect(), backgroundColour_);
            return;
        }
        const SlideGeometry::Plan plan = planPaint();
        for (const SlideGeometry::Rect& strip : plan.strips) {
            painter.fillRect(QRect(strip.left, strip.top, strip.getWidth(), strip.getHeight()),
                             backgroundColour_);
        }
        if (!plan.hasBlock()) {
            return;
        }
        const QSize shown = getShownSize();
        // The sizes are compared, not the zoom, since rounding can give a picture its own size at
        // another zoom: 1 x 1 at zoom 0.5 is still shown as 1 x 1.
        if (shown == picture.size()) {
            painter.drawImage(QPoint(plan.destinationX, plan.destinationY), picture,
                              QRect(plan.sourceX, plan.sourceY, plan.copyWidth, plan.copyHeight));
            return;
        }
        // Only the part of the picture that the painted area shows is scaled: the painted
        // area's rectangle in shown pixels, widened to whole picture pixels.
        const QRect block(plan.destinationX, plan.destinationY, plan.copyWidth, plan.copyHeight);
        const QRect painted = block.intersected(event->rect());
        if (painted.isEmpty()) {
            return;
        }
        // Picture pixels per shown pixel, the inverse of the scale in getRowRect().
        const double scaleX = static_cast<double>(picture.width()) / shown.width();
        const double scaleY = static_cast<double>(picture.height()) / shown.height();
        const double shownLeft = plan.sourceX + (painted.left() - plan.destinationX);
        const double shownTop = plan.sourceY + (painted.top() - plan.destinationY);
        // For a picture 100 wide shown at 300, a painted part 6 wide from shown pixel 10 spans
        // 3.33 to 5.33 in the picture and is widened to pixels 3 up to 6.
        const int left = std::max(0, static_cast<int>(std::floor(shownLeft * scaleX)));
        const int top = std::max(0, static_cast<int>(std::floor(shownTop * scaleY)));
        const int right = std::min(
            picture.width(), static_cast<int>(std::ceil((shownLeft + painted.width()) * scaleX)));
        const int bottom = std::min(
            picture.height(), static_cast<int>(std::ceil((shownTop + painted.height()) * scaleY)));
        // The widened part is mapped back to the pane, 9 to 18 in that example, so that each
        // picture pixel lands in the same place whichever part is being repainted.
        const QRectF target(plan.destinationX - plan.sourceX + left / scaleX,
                            plan.destinationY - plan.sourceY + top / scaleY,
                            (right - left) / scaleX, (bottom - top) / scaleY);
        // The target can be larger than the painted part because of the widening; the clip cuts
        // off the excess.
        painter.setClipRect(painted);
        // Smoothing is for shrinking only; enlarged pixels stay sharp squares.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1.0);
        painter.drawImage(target, picture, QRectF(left, top, right - left, bottom - top));
    });
}

void ImagePaneSlideable::mouseMoveEvent(QMouseEvent* event) {
    GuardedCall::run([&] {
        updateCursor();
        const QPoint mouse = event->position().toPoint();
        if (isSliding_) {
            // The picture follows the mouse; the scroll bars keep it within the pane.
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() -
                                            (mouse.x() - lastMouse_.x()));
            verticalScrollBar()->setValue(verticalScrollBar()->value() -
                                          (mouse.y() - lastMouse_.y()));
        }
        // Updated even when a scroll bar is at its end, so that the picture moves at once when the
        // drag turns back.
        lastMouse_ = mouse;
        reportCursorPixel(event->position());
    });
}

void ImagePaneSlideable::mousePressEvent(QMouseEvent* event) {
    GuardedCall::run([&] {
        // A picture that fits the pane has nowhere to go, so no slide begins.
        if (event->button() == Qt::LeftButton && isSlideable()) {
            isSliding_ = true;
            lastMouse_ = event->position().toPoint();
            updateCursor();
        }
    });
}

void ImagePaneSlideable::mouseReleaseEvent(QMouseEvent* event) {
    GuardedCall::run([&] {
        if (event->button() == Qt::LeftButton) {
            isSliding_ = false;
            updateCursor();
        }
    });
}

void ImagePaneSlideable::wheelEvent(QWheelEvent* event) {
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    GuardedCall::run([&] {
        // Only the sign counts: one event moves one zoom step however large its delta, and a
        // purely horizontal turn leaves the zoom alone.
        const int delta = event->angleDelta().y();
        if (delta > 0) {
            zoomIn(event->position());
        } else if (delta < 0) {
            zoomOut(event->position());
        }
        reportCursorPixel(event->position());
    });
    event->accept();
}

void ImagePaneSlideable::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (isResizing_) {
        return;
    }
    // Showing or hiding a scroll bar resizes the view, which comes back here.
    isResizing_ = true;
    GuardedCall::run([&] {
        if (isFitting_) {
            const double zoom = getFittingZoom();
            // Only a real change is announced, as many resize events can arrive while a window is
            // being dragged.
            if (zoom != zoom_) {
                zoom_ = zoom;
                emit zoomChanged(zoom_);
            }
        }
        updateScrollBars();
        updateCursor();
    });
    // GuardedCall::run() does not throw, so the flag is cleared even when the work above failed;
    // left set, it would make later resizes return early.
    isResizing_ = false;
}

void ImagePaneSlideable::scrollContentsBy(int, int) {
    // The distances are ignored and the whole view is repainted, since painting reads the offset
    // afresh from the scroll bars.
    viewport()->update();
    refreshCursorPixel();
}

void ImagePaneSlideable::refreshCursorPixel() {
    // The picture moved under a cursor that stayed where it was.
    if (viewport()->underMouse()) {
        reportCursorPixel(QPointF(viewport()->mapFromGlobal(QCursor::pos())));
    }
}

bool ImagePaneSlideable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        reportCursorPixel(QPointF(-1.0e9, -1.0e9));
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QSize ImagePaneSlideable::getShownSize() const noexcept {
    const QImage& picture = getShownPicture();
    if (picture.isNull()) {
        return QSize(0, 0);
    }
    // At least 1 pixel each way: 10 pixels at zoom 1/32 would round to 0, and mapToPicture()
    // divides by this size.
    return QSize(std::max(1, static_cast<int>(std::lround(picture.width() * zoom_))),
                 std::max(1, static_cast<int>(std::lround(picture.height() * zoom_))));
}

QPointF ImagePaneSlideable::getPictureOrigin() const {
    const QSize shown = getShownSize();
    const SlideGeometry::Offset offset = getOffset();
    const QSize view = getViewSize();
    const int width = view.width();
    const int height = view.height();
    return QPointF(shown.width() > width ? offset.x : (width - shown.width()) / 2,
                   shown.height() > height ? offset.y : (height - shown.height()) / 2);
}

// Works out the view from the contents rectangle and the bars' size hints, not from the viewport,
// so the answer does not depend on which bars happen to be visible now.
QSize ImagePaneSlideable::getViewSize() const {
    const QSize shown = getShownSize();
    const QSize area = contentsRect().size();
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    // A scroll bar in one direction takes room from the other, which may then need one too.
    bool isWide = shown.width() > area.width();
    bool isTall = shown.height() > area.height();
    // With an area of 800 x 600, bars 15 thick and a shown size of 900 x 590, the horizontal bar
    // leaves a height of 585, so a vertical bar is needed as well and the view is 785 x 585.
    isTall = isTall || (isWide && shown.height() > area.height() - barHeight);
    isWide = isWide || (isTall && shown.width() > area.width() - barWidth);
    return QSize(std::max(0, area.width() - (isTall ? barWidth : 0)),
                 std::max(0, area.height() - (isWide ? barHeight : 0)));
}

void ImagePaneSlideable::updateScrollBars() {
    const QSize shown = getShownSize();
    const QSize view = getViewSize();
    const bool isWide = shown.width() > view.width();
    const bool isTall = shown.height() > view.height();
    // The bars are shown or hidden here and now, so that the view has its size at once.
    const Qt::ScrollBarPolicy horizontal = isWide ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy vertical = isTall ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    verticalScrollBar()->setPageStep(std::max(1, view.height()));
    // The last position shows the far edge: 900 shown in a view of 785 scrolls from 0 to 115.
    // setRange() also pulls a value beyond the new end back into the range.
    horizontalScrollBar()->setRange(0, isWide ? shown.width() - view.width() : 0);
    verticalScrollBar()->setRange(0, isTall ? shown.height() - view.height() : 0);
    // Each policy change lays the bars out and resizes the view; the resize must not come
    // back here before both policies are set.
    const bool wasResizing = isResizing_;
    isResizing_ = true;
    if (horizontalScrollBarPolicy() != horizontal) {
        setHorizontalScrollBarPolicy(horizontal);
    }
    if (verticalScrollBarPolicy() != vertical) {
        setVerticalScrollBarPolicy(vertical);
    }
    // Restored, not cleared: when resizeEvent() is the caller, its own guard must stay set until
    // it is done.
    isResizing_ = wasResizing;
}

void ImagePaneSlideable::updateCursor() {
    if (!isSlideable()) {
        viewport()->setCursor(Qt::ArrowCursor);
    } else {
        viewport()->setCursor(isSliding_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    }
}

void ImagePaneSlideable::reportCursorPixel(QPointF panePoint) {
    const QPoint pixel = pixelAt(panePoint);
    if (pixel != cursorPixel_) {
        // Stored before the signal, so that a slot which leads to another report compares with the
        // new pixel. Repeated reports of one pixel send nothing.
        cursorPixel_ = pixel;
        emit cursorPixelChanged(pixel);
    }
}

// Changes the zoom while keeping the picture point under the anchor in place. The point is found
// while zoom_ still has its old value, and the scroll bars get their new ranges before their new
// values, which the old ranges could cut short.
void ImagePaneSlideable::applyZoom(double zoom, QPointF anchor) {
    const QImage& picture = getShownPicture();
    // A pane point names the screen pixel at it; its centre is what stays in place. Zoom
    // steps about the same place, with no scrolling between them, keep the first step's
    // picture point, so that rounding never makes the picture drift under the cursor.
    const QPointF centre = anchor + QPointF(0.5, 0.5);
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The zoom can be compared exactly, because the focus holds a copy of the value that was set.
    // A scroll or another zoom in between makes a difference, and the point is then measured anew.
    const bool isSameFocus = zoomFocus_ && zoomFocus_->anchor == centre &&
                             zoomFocus_->scroll == scroll && zoomFocus_->zoom == zoom_;
    const QPointF point = isSameFocus ? zoomFocus_->point : mapToPicture(centre);
    const double previous = zoom_;
    zoom_ = std::clamp(zoom, minimumZoom, maximumZoom);
    updateScrollBars();
    if (!picture.isNull()) {
        // Where the picture is larger than the pane, scrolling puts the point back under the
        // anchor (as far as the picture's edges allow); elsewhere the picture is centred.
        const QSize shown = getShownSize();
        const double scaleX = static_cast<double>(shown.width()) / picture.width();
        const double scaleY = static_cast<double>(shown.height()) / picture.height();
        // With the picture's left edge at the pane's, an anchor at 200 has its centre at 200.5.
        // Going from 1 : 1 to 3 : 1 moves that picture point to 601.5, so scrolling by 601.5 -
        // 200.5 = 401 brings it back.
        horizontalScrollBar()->setValue(
            static_cast<int>(std::lround(point.x() * scaleX - centre.x())));
        verticalScrollBar()->setValue(
            static_cast<int>(std::lround(point.y() * scaleY - centre.y())));
        // The scroll values are read back after the bars have limited them; the requested ones
        // might not match at the next step.
        zoomFocus_ =
            ZoomFocus{centre, point,
                      QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), zoom_};
    }
    updateCursor();
    viewport()->update();
    refreshCursorPixel();
    // Fitting is reported even when the zoom stays the same.
    if (zoom_ != previous || isFitting_) {
        emit zoomChanged(zoom_);
    }
}

// The smaller ratio makes both directions fit: 1600 x 1000 in 800 x 600 gives min(0.5, 0.6) = 0.5,
// shown as 800 x 500. A small picture is enlarged, and the result need not be one of the zoom
// steps. The clamp also covers an area of zero size; where it raises the zoom, the picture can
// still be larger than the pane.
double ImagePaneSlideable::getFittingZoom() const {
    const QImage& picture = getShownPicture();
    if (picture.isNull()) {
        return 1.0;
    }
    const QSize area = contentsRect().size();
    const double zoom = std::min(static_cast<double>(area.width()) / picture.width(),
                                 static_cast<double>(area.height()) / picture.height());
    return std::clamp(zoom, minimumZoom, maximumZoom);
}

}  // namespace lumicorder2::platform_ui
