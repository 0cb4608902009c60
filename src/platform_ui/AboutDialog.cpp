/*
 * Shows a picture as a modal box that closes on a click or key, or a plain message box when no
 * picture could be made. The constructor draws the picture once and fits the window to it; run
 * then chooses between the two forms, and each way of closing handled here ends through done(1).
 */
#include "platform_ui/AboutDialog.hpp"

#include "platform_ui/AboutPicture.hpp"
#include "platform_ui/StringTable.hpp"

#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace lumicorder2::platform_ui {

AboutDialog::AboutDialog(QWidget* parent)
    : ProgramDialog(parent, nullptr, 260, 160), picture_(AboutPicture::draw()) {
    if (!picture_.isNull()) {
        setFixedSize(picture_.size());
    }
}

AboutDialog::~AboutDialog() = default;

// Returns 0 after the message box and otherwise the code passed to done.
int AboutDialog::run() {
    if (picture_.isNull()) {
        QMessageBox::information(parentWidget(),
                                 QString::fromUtf8(StringTable::lookup(StringTable::aboutCaption)),
                                 QString::fromUtf8(StringTable::lookup(StringTable::aboutText)));
        return 0;
    }
    return exec();
}

void AboutDialog::accept() {
    done(1);
}

// Dismissal counts the same as acceptance, so the end code does not tell them apart.
void AboutDialog::reject() {
    done(1);
}

void AboutDialog::paintEvent(QPaintEvent* event) {
    runHandler([&] {
        QPainter painter(this);
        // The exposed rectangle serves as both target and source, because the picture fills the
        // window at one to one.
        painter.drawImage(event->rect().topLeft(), picture_, event->rect());
    });
}

void AboutDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        done(1);
        return;
    }
    ProgramDialog::mousePressEvent(event);
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
    // Without buttons, Enter has nothing to press: it closes the box itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done(1);
        return;
    }
    ProgramDialog::keyPressEvent(event);
}

void AboutDialog::showEvent(QShowEvent* event) {
    ProgramDialog::showEvent(event);
    const QScreen* screen = this->screen();
    if (screen != nullptr) {
        // Rounds toward zero like the halving of the free space on either side.
        const QRect desktop = screen->availableGeometry();
        // Adding the available area's left and top keeps the centring right when that area does
        // not start at the origin, as on a second screen.
        move(desktop.left() + (desktop.width() - frameGeometry().width()) / 2,
             desktop.top() + (desktop.height() - frameGeometry().height()) / 2);
    }
}

}  // namespace lumicorder2::platform_ui
