#pragma once

#include "platform_ui/ProgramDialog.hpp"

#include <QImage>

namespace lumicorder2::platform_ui {

/// The about box: the program's picture (`AboutPicture`) in a bordered window without a
/// caption, centred on the screen. Enter, Escape or a left mouse press close it with 1.
/// Without a picture, a message box with the about text takes its place. The window thread;
/// the dialog lives for one run.
class AboutDialog : public ProgramDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    /// Shows the picture modally, or the message box without one. Returns the end code.
    int run();

    bool hasPicture() const noexcept { return !picture_.isNull(); }

    const QImage& getPicture() const noexcept { return picture_; }

public slots:
    void accept() override;
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QImage picture_;
};

}  // namespace lumicorder2::platform_ui
