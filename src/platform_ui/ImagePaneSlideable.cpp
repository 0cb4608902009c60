#include "platform_ui/ImagePaneSlideable.hpp"

#include "platform_ui/GuardedCall.hpp"
#include "utility/Exception.hpp"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace lumicorder2::platform_ui {

ImagePaneSlideable::ImagePaneSlideable(QWidget* parent)
    : QWidget(parent),
      backgroundColour_(QColor::fromRgb(initialBackground)),
      isSliding_(false),
      lastMouse_(0, 0),
      offset_{0, 0} {
    // The pane paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    updateCursor();
}

ImagePaneSlideable::~ImagePaneSlideable() = default;

void ImagePaneSlideable::setImageSize(int width, int height) {
    backBuffer_ = QImage();
    if (width < 0 || height < 0) {
        throw korvane::utility::Exception("width, height negative", className, "setImageSize");
    }
    if (width > 0 && height > 0) {
        QImage buffer(width, height, QImage::Format_RGB32);
        if (buffer.isNull() || buffer.bytesPerLine() != 4 * width) {
            throw korvane::utility::Exception("allocation for backbuffer failed", className,
                                              "setImageSize");
        }
        buffer.fill(backgroundColour_);
        backBuffer_ = std::move(buffer);
    }
    updateCursor();
    redraw();
}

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
    update();
}

void ImagePaneSlideable::redrawRow(int row) {
    const QRect rect = getRowRect(row);
    if (!rect.isEmpty()) {
        update(rect);
    }
}

void ImagePaneSlideable::setBackground(const QColor& colour) {
    backgroundColour_ = colour;
    update();
}

bool ImagePaneSlideable::isSlideable() const noexcept {
    return !backBuffer_.isNull() &&
           SlideGeometry::isSlideable(backBuffer_.width(), backBuffer_.height(), width(), height());
}

SlideGeometry::Plan ImagePaneSlideable::planPaint() {
    return SlideGeometry::plan(backBuffer_.width(), backBuffer_.height(), width(), height(),
                               offset_);
}

QRect ImagePaneSlideable::getRowRect(int row) {
    if (backBuffer_.isNull()) {
        return QRect();
    }
    const SlideGeometry::Rect limit{0, row, backBuffer_.width(), row + 1};
    const SlideGeometry::Plan plan = SlideGeometry::plan(backBuffer_.width(), backBuffer_.height(),
                                                         width(), height(), offset_, &limit);
    if (!plan.hasBlock()) {
        return QRect();
    }
    return QRect(plan.destinationX, plan.destinationY, plan.copyWidth, plan.copyHeight);
}

void ImagePaneSlideable::paintEvent(QPaintEvent* event) {
    GuardedCall::run([&] {
        QPainter painter(this);
        if (backBuffer_.isNull()) {
            painter.fillRect(event->rect(), backgroundColour_);
            return;
        }
        const SlideGeometry::Plan plan = planPaint();
        for (const SlideGeometry::Rect& strip : plan.strips) {
            painter.fillRect(QRect(strip.left, strip.top, strip.getWidth(), strip.getHeight()),
                             backgroundColour_);
        }
        if (plan.hasBlock()) {
            painter.drawImage(QPoint(plan.destinationX, plan.destinationY), backBuffer_,
                              QRect(plan.sourceX, plan.sourceY, plan.copyWidth, plan.copyHeight));
        }
    });
}

void ImagePaneSlideable::mouseMoveEvent(QMouseEvent* event) {
    GuardedCall::run([&] {
        updateCursor();
        const QPoint mouse = event->position().toPoint();
        if (isSliding_) {
            offset_.x += mouse.x() - lastMouse_.x();
            offset_.y += mouse.y() - lastMouse_.y();
            update();
        }
        lastMouse_ = mouse;
    });
}

void ImagePaneSlideable::mousePressEvent(QMouseEvent* event) {
    GuardedCall::run([&] {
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

void ImagePaneSlideable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateCursor();
}

void ImagePaneSlideable::updateCursor() {
    if (!isSlideable()) {
        setCursor(Qt::ArrowCursor);
    } else {
        setCursor(isSliding_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    }
}

}  // namespace lumicorder2::platform_ui
