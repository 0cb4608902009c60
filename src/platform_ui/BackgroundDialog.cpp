/*
 * Lets the user type a grey and hands it back once it is accepted. begin fills the field, exec
 * blocks, and run copies gray_ to the caller for a non-zero end code. While the dialog is open,
 * each text change is clamped in place, and accept parses the text again before it stores the
 * number in gray_.
 */
#include "platform_ui/BackgroundDialog.hpp"

#include "platform_ui/DialogControls.hpp"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace lumicorder2::platform_ui {

BackgroundDialog::BackgroundDialog(QWidget* parent)
    : ProgramDialog(parent, "set background tone", 119, 62),
      edit_(new QLineEdit(this)),
      okButton_(new QPushButton(QStringLiteral("ok"), this)),
      cancelButton_(new QPushButton(QStringLiteral("cancel"), this)),
      gray_(0) {
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    place(*frame, 5, 5, 109, 52);
    // Made first and kept at the bottom, so that the frame never lies over the controls.
    frame->lower();
    edit_->setMaxLength(3);
    edit_->setAlignment(Qt::AlignRight);
    // The pattern also matches an empty text, so the field can be cleared before a new number is
    // typed.
    edit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    place(*edit_, 14, 13, 21, 12);
    auto* rangeText = new QLabel(QStringLiteral("0 - 255 gray"), this);
    place(*rangeText, 43, 15, 66, 8);
    okButton_->setDefault(true);
    place(*okButton_, 13, 33, 42, 16);
    // Push buttons in a dialog are auto-default, so with the focus this one would otherwise take
    // the Enter key from "ok".
    cancelButton_->setAutoDefault(false);
    place(*cancelButton_, 63, 33, 42, 16);

    // Three digits still allow 999, so the length limit alone does not keep the range: 300 becomes
    // 255 here.
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        runHandler([&] { DialogControls::clampEditInteger(*edit_, 0, maximumGray); });
    });
    connect(okButton_, &QPushButton::clicked, this, &BackgroundDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &BackgroundDialog::reject);
}

BackgroundDialog::~BackgroundDialog() = default;

int BackgroundDialog::run(int& gray) {
    begin(gray);
    const int code = exec();
    if (code != 0) {
        gray = gray_;
    }
    return code;
}

void BackgroundDialog::begin(int gray) {
    // A grey outside the range is shown as the nearest limit, so -5 starts as 0.
    gray_ = std::clamp(gray, 0, maximumGray);
    edit_->setText(QString::number(gray_));
}

void BackgroundDialog::accept() {
    runHandler([&] {
        const std::optional<long long> value =
            DialogControls::clampIntegerText(edit_->text().toStdString(), false, 0, maximumGray);
        // An empty field gives no value, so the dialog stays open and gray_ keeps its old number.
        if (value) {
            gray_ = static_cast<int>(*value);
            done(1);
        }
    });
}

void BackgroundDialog::reject() {
    done(0);
}

}  // namespace lumicorder2::platform_ui
