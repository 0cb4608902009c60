/*
 * Asks for a percentage and keeps one in the settings. run fills the field through begin and shows
 * the dialog; accept checks the text, stores the number in percent_ and ends with 1, after which
 * run copies it to the caller. The settings are touched only by getStoredPercent and storePercent,
 * so a caller of run must store the result itself.
 */
#include "platform_ui/NoiseTargetDialog.hpp"

#include "platform_ui/RecentFiles.hpp"

#include <QDoubleValidator>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QValidator>
#include <cmath>

namespace lumicorder2::platform_ui {
namespace {

// Both ends are allowed: 0 and 100 pass, while -1, 100.5, NaN and infinities fail.
bool isInRange(double percent) {
    return std::isfinite(percent) && percent >= 0.0 && percent <= NoiseTargetDialog::maximumPercent;
}

}  // namespace

NoiseTargetDialog::NoiseTargetDialog(QWidget* parent)
    : ProgramDialog(parent, "noise target", 180, 78),
      edit_(new QLineEdit(this)),
      okButton_(new QPushButton(QStringLiteral("ok"), this)),
      cancelButton_(new QPushButton(QStringLiteral("cancel"), this)),
      percent_(0.0) {
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    place(*frame, 5, 5, 170, 68);
    // The field and buttons were created earlier, in the initialiser list, so the frame would
    // otherwise lie on top of them.
    frame->lower();
    auto* explanation = new QLabel(
        QStringLiteral("Render until 99 % of the pixels have a relative error below:"), this);
    explanation->setWordWrap(true);
    place(*explanation, 12, 10, 156, 18);
    // Numbers are written with a point whatever the user's locale, as in the other dialogs.
    auto* validator = new QDoubleValidator(0.0, maximumPercent, decimals, edit_);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    edit_->setValidator(validator);
    edit_->setAlignment(Qt::AlignRight);
    place(*edit_, 12, 31, 40, 12);
    auto* unitText = new QLabel(QStringLiteral("%   (0 = off: the options decide)"), this);
    place(*unitText, 56, 33, 112, 8);
    okButton_->setDefault(true);
    place(*okButton_, 38, 51, 46, 16);
    // Otherwise the button would become the default on getting the focus, and Return would cancel.
    cancelButton_->setAutoDefault(false);
    place(*cancelButton_, 96, 51, 46, 16);

    connect(okButton_, &QPushButton::clicked, this, &NoiseTargetDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &NoiseTargetDialog::reject);
}

NoiseTargetDialog::~NoiseTargetDialog() = default;

int NoiseTargetDialog::run(double& percent) {
    begin(percent);
    const int code = exec();
    if (code != 0) {
        percent = percent_;
    }
    return code;
}

void NoiseTargetDialog::begin(double percent) {
    // An unusable start value, such as 150 or NaN, shows as 0.
    percent_ = isInRange(percent) ? percent : 0.0;
    edit_->setText(QLocale::c().toString(percent_, 'g', 6));
    edit_->selectAll();
}

void NoiseTargetDialog::accept() {
    runHandler([&] {
        QString text = edit_->text();
        int position = 0;
        if (edit_->validator()->validate(text, position) != QValidator::Acceptable) {
            // Leaves the dialog open for correction, for example when the field is empty.
            return;
        }
        bool isNumber = false;
        const double percent = QLocale::c().toDouble(text.trimmed(), &isNumber);
        if (isNumber && isInRange(percent)) {
            percent_ = percent;
            done(1);
        }
    });
}

// QDialog also calls this for Escape and the close button, so these end with 0 too.
void NoiseTargetDialog::reject() {
    done(0);
}

double NoiseTargetDialog::getStoredPercent() {
    bool isNumber = false;
    const double percent =
        RecentFiles::openSettings()->value(QString::fromUtf8(settingsKey)).toDouble(&isNumber);
    // A missing or non-numeric entry fails the conversion and counts as 0.
    return isNumber && isInRange(percent) ? percent : 0.0;
}

void NoiseTargetDialog::storePercent(double percent) {
    // The range is checked on writing as well as on reading, so 150 is stored as 0.
    RecentFiles::openSettings()->setValue(QString::fromUtf8(settingsKey),
                                          isInRange(percent) ? percent : 0.0);
}

}  // namespace lumicorder2::platform_ui
