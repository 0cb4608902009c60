#pragma once

#include <QSlider>

namespace lumicorder2::platform_ui {

/// The light adaptation dialog's vertical slider. It answers a press anywhere across its
/// width as a press on its groove at the same height: the styles draw the tick marks beside a
/// narrow groove, and a click there would otherwise do nothing. The window thread.
class LuminanceSlider : public QSlider {
    Q_OBJECT

public:
    explicit LuminanceSlider(QWidget* parent = nullptr);
    ~LuminanceSlider() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// The event with its point moved onto the groove's centre line.
    QMouseEvent ontoGroove(const QMouseEvent& event) const;
};

}  // namespace lumicorder2::platform_ui
