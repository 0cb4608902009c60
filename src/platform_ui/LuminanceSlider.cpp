/*
 * Hands press, move and release events to QSlider as copies whose point is shifted sideways onto
 * the groove, so a whole drag follows one vertical line. Each handler makes its copy with
 * ontoGroove and then carries the accepted flag back.
 */
#include "platform_ui/LuminanceSlider.hpp"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace lumicorder2::platform_ui {

LuminanceSlider::LuminanceSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {}

LuminanceSlider::~LuminanceSlider() = default;

void LuminanceSlider::mousePressEvent(QMouseEvent* event) {
    QMouseEvent moved = ontoGroove(*event);
    QSlider::mousePressEvent(&moved);
    // Qt reads the flag from the original event, while QSlider set it on the copy.
    event->setAccepted(moved.isAccepted());
}

void LuminanceSlider::mouseMoveEvent(QMouseEvent* event) {
    QMouseEvent moved = ontoGroove(*event);
    QSlider::mouseMoveEvent(&moved);
    event->setAccepted(moved.isAccepted());
}

void LuminanceSlider::mouseReleaseEvent(QMouseEvent* event) {
    QMouseEvent moved = ontoGroove(*event);
    QSlider::mouseReleaseEvent(&moved);
    event->setAccepted(moved.isAccepted());
}

QMouseEvent LuminanceSlider::ontoGroove(const QMouseEvent& event) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    QPointF position = event.position();
    position.setX(groove.center().x());
    // Shifted by the same offset to match: groove centre 10, press at 30, both points go 20 left.
    const QPointF global = event.globalPosition() + (position - event.position());
    return QMouseEvent(event.type(), position, position, global, event.button(), event.buttons(),
                       event.modifiers(), event.pointingDevice());
}

}  // namespace lumicorder2::platform_ui
