/*
 * Keeps three views of one luminance in step: the number in the field, the slider's handle and the
 * render behind AdaptationControl. A slider move writes the field and applies the value; a change
 * of text moves the slider and applies the value; opening the dialog and "auto adapt" only write
 * the text and let that second path do the rest. Because each control's change raises the other's
 * signal, the shared flag isUpdating_ marks the handler at work, and the handler it triggers
 * returns at once. The handlers do their work inside runHandler, and run decides from the end code
 * whether the caller or the render gets a value back.
 */
#include "platform_ui/ToneDialog.hpp"

#include "platform_ui/DialogControls.hpp"
#include "platform_ui/LuminanceScale.hpp"
#include "platform_ui/LuminanceSlider.hpp"

#include <QDoubleValidator>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <array>

namespace lumicorder2::platform_ui {
namespace {

/// Marks an update as under way for its scope, so that the changes it makes to the other
/// control are not taken as the user's.
class UpdateScope {
public:
    explicit UpdateScope(bool& isUpdating) : isUpdating_(isUpdating) { isUpdating_ = true; }

    // Clears the flag instead of restoring its former value, so scopes must not nest: an inner one
    // would reopen the handlers too early. That is why both handlers test the flag before they
    // open a scope. Unwinding from an exception clears it as well, so a failed update does not
    // leave the dialog ignoring its controls.
    ~UpdateScope() { isUpdating_ = false; }

    // A copy's destructor would clear the flag while the first scope is still open.
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    bool& isUpdating_;
};

// The parent owns the frame, so callers only place it and keep no pointer.
QFrame* makeEtchedFrame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // A frame is drawn around controls made before it; at the bottom of the stacking order it
    // never takes their mouse clicks.
    frame->lower();
    return frame;
}

// The position is in slider units: 0 is the bright end at the top, and 1250 units make a decade.
struct ScaleText {
    const char* text;
    int position;
};

// The decade marks of the scale, and the kinds of light at their places on it.
constexpr std::array<ScaleText, 9> decadeTexts{{{"10000", 0},
                                                {"1000", 1250},
                                                {"100", 2500},
                                                {"10", 3750},
                                                {"1", 5000},
                                                {"0.1", 6250},
                                                {"0.01", 7500},
                                                {"0.001", 8750},
                                                {"0.0001", 10000}}};
// These positions follow the same logarithmic spacing as the decades. For example 1921 / 1250 is
// about 1.54 decades below 10000, which is roughly 290 cd/m2, between the marks 1000 and 100.
constexpr std::array<ScaleText, 5> lightTexts{{{"sunlight", 1921},
                                               {"indoors", 3113},
                                               {"twilight", 3974},
                                               {"moonlight", 6026},
                                               {"starlight", 8411}}};

}  // namespace

ToneDialog::ToneDialog(AdaptationControl& control, QWidget* parent)
    : ProgramDialog(parent, "light adaptation", 99, 288),
      control_(control),
      edit_(new QLineEdit(this)),
      slider_(new LuminanceSlider(this)),
      autoAdaptButton_(new QPushButton(this)),
      okButton_(new QPushButton(QStringLiteral("ok"), this)),
      cancelButton_(new QPushButton(QStringLiteral("cancel"), this)),
      luminance_(LuminanceScale::positionToLuminance(LuminanceScale::initialPosition)),
      isUpdating_(false) {
    // The three frames share the left edge 5 and the width 89, so they end at 94 and leave a
    // margin of 5 in the dialog's width of 99. The cancel button ends at the same edge (45 + 49).
    place(*makeEtchedFrame(this), 5, 5, 89, 32);
    auto* luminanceText = new QLabel(QStringLiteral("Luminance"), this);
    luminanceText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(*luminanceText, 9, 12, 44, 8);
    auto* unitText = new QLabel(QStringLiteral("cd / m2"), this);
    unitText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(*unitText, 9, 20, 44, 8);
    edit_->setAlignment(Qt::AlignRight);
    // The validator refuses keys that cannot make a number, so the text never needs cutting:
    // what the field shows is what is applied. Values out of range stay typeable (they are
    // clamped when applied), as are exponents.
    auto* validator = new QDoubleValidator(LuminanceScale::minimumLuminance,
                                           LuminanceScale::maximumLuminance, editDecimals, edit_);
    validator->setNotation(QDoubleValidator::ScientificNotation);
    // With the C locale the decimal separator is a dot whatever the system's language.
    validator->setLocale(QLocale::c());
    edit_->setValidator(validator);
    edit_->setMaxLength(DialogControls::floatTextCapacity);
    place(*edit_, 56, 16, 29, 12);

    place(*makeEtchedFrame(this), 5, 43, 89, 180);
    slider_->setRange(0, LuminanceScale::maximumPosition);
    slider_->setPageStep(LuminanceScale::positionsPerDecade);
    // With the 1250 positions per decade of the marks above, an arrow key moves 25 positions,
    // which changes the luminance by a factor of about 1.05.
    slider_->setSingleStep(LuminanceScale::positionsPerDecade / 50);
    slider_->setTickInterval(LuminanceScale::positionsPerDecade);
    slider_->setTickPosition(QSlider::TicksLeft);
    // Position 0 (the brightest) at the top, and the arrow keys move the handle the way
    // they point.
    slider_->setInvertedAppearance(true);
    slider_->setInvertedControls(true);
    place(*slider_, 63, 49, 24, 167);
    {
        const UpdateScope scope(isUpdating_);
        slider_->setValue(LuminanceScale::initialPosition);
    }
    // Needs the slider's final range, ticks, inversion and geometry, since the texts are placed
    // from them once.
    addScale();

    place(*makeEtchedFrame(this), 5, 228, 89, 32);
    auto* autoText = new QLabel(QStringLiteral("auto adapt"), this);
    autoText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(*autoText, 13, 240, 44, 8);
    // Buttons in a QDialog are auto-default unless told otherwise and would take the Enter key
    // while focused; without that, Enter presses "ok".
    autoAdaptButton_->setAutoDefault(false);
    place(*autoAdaptButton_, 62, 238, 23, 12);
    okButton_->setDefault(true);
    place(*okButton_, 5, 266, 34, 16);
    cancelButton_->setAutoDefault(false);
    place(*cancelButton_, 45, 266, 49, 16);

    // Connected after the set-up, so building the dialog applies nothing to the render; the first
    // value goes out from begin.
    connect(slider_, &QSlider::valueChanged, this, [this] { onSliderMoved(); });
    connect(edit_, &QLineEdit::textChanged, this, [this] { onEditUpdate(); });
    connect(autoAdaptButton_, &QPushButton::clicked, this, [this] { onAutoAdapt(); });
    connect(okButton_, &QPushButton::clicked, this, &ToneDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &ToneDialog::reject);
}

ToneDialog::~ToneDialog() = default;

int ToneDialog::run(float& luminance) {
    // Kept unclamped for the cancel path: opened with 20000, the dialog applies 10000, and
    // cancelling gives the render 20000 again.
    const float given = luminance;
    begin(luminance);
    const int code = exec();
    if (code != 0) {
        luminance = luminance_;
    } else {
        runHandler([&] { control_.setTonemapAdaptationLuminance(given); });
    }
    return code;
}

void ToneDialog::begin(float luminance) {
    luminance_ = LuminanceScale::clamp(luminance);
    showLuminance();
}

// The value makes a round trip through the text, so luminance_ ends up as what the field shows:
// 123.456 is written as 123.46 and read back as that. Call it outside an UpdateScope, or the
// update that moves the slider is ignored.
void ToneDialog::showLuminance() {
    const QString text =
        QString::fromStdString(DialogControls::formatFloat(editPrecision, luminance_));
    if (edit_->text() == text) {
        // The field already shows it, so setting it raises no update: update here.
        onEditUpdate();
    } else {
        DialogControls::setEditFloat(*edit_, editPrecision, luminance_);
    }
}

void ToneDialog::accept() {
    runHandler([&] {
        float value = 0.0f;
        // Reads the field instead of trusting luminance_, which still holds the last readable
        // value when the text has become unreadable; "ok" would otherwise return a number the user
        // no longer sees.
        if (DialogControls::getEditFloat(*edit_, value)) {
            luminance_ = LuminanceScale::clamp(value);
            done(1);
        } else {
            edit_->setFocus();
        }
    });
}

// QDialog also comes here for the Escape key and the window's close button, so these give the
// render its old luminance back too.
void ToneDialog::reject() {
    done(0);
}

void ToneDialog::addScale() {
    // The texts stand at the slider's own tick marks, wherever the style puts them.
    QStyleOptionSlider option;
    option.initFrom(slider_);
    option.orientation = Qt::Vertical;
    option.minimum = slider_->minimum();
    option.maximum = slider_->maximum();
    option.tickPosition = slider_->tickPosition();
    option.tickInterval = slider_->tickInterval();
    // For a vertical slider Qt counts from the bottom unless the appearance is inverted. Here the
    // result is false, so offsets grow downwards with the position.
    option.upsideDown = !slider_->invertedAppearance();
    const QRect groove = slider_->geometry();
    const int handle = slider_->style()->pixelMetric(QStyle::PM_SliderLength, &option, slider_);
    // The handle's centre travels from half a handle below the top to half a handle above the
    // bottom, so only this shorter span is divided among the positions. With a span of 300 pixels,
    // position 2500 of 10000 lies 75 pixels down.
    const int span = groove.height() - handle;
    const int textHeight = getUnits().toPixelsY(8);
    auto centreOf = [&](int position) {
        return groove.top() + handle / 2 +
               QStyle::sliderPositionFromValue(option.minimum, option.maximum, position, span,
                                               option.upsideDown);
    };
    for (const ScaleText& decade : decadeTexts) {
        auto* text = new QLabel(QString::fromUtf8(decade.text), this);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Only the horizontal place and width come from the box; the vertical place comes from the
        // scale.
        const QRect box = toDialogRect(30, 0, 30, 8);
        text->setGeometry(box.left(), centreOf(decade.position) - textHeight / 2, box.width(),
                          textHeight);
    }
    for (const ScaleText& light : lightTexts) {
        auto* text = new QLabel(QString::fromUtf8(light.text), this);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // This column (12 to 52) overlaps that of the decades (30 to 60); the opposite alignments
        // keep the texts at opposite ends.
        const QRect box = toDialogRect(12, 0, 40, 8);
        text->setGeometry(box.left(), centreOf(light.position) - textHeight / 2, box.width(),
                          textHeight);
    }
}

void ToneDialog::onSliderMoved() {
    // The handle was moved by onEditUpdate. Going on would replace the text being typed with the
    // value of the nearest whole slider position.
    if (isUpdating_) {
        return;
    }
    runHandler([&] {
        const UpdateScope scope(isUpdating_);
        luminance_ = LuminanceScale::positionToLuminance(slider_->value());
        DialogControls::setEditFloat(*edit_, editPrecision, luminance_);
        control_.setTonemapAdaptationLuminance(luminance_);
    });
}

void ToneDialog::onEditUpdate() {
    if (isUpdating_) {
        return;
    }
    runHandler([&] {
        const UpdateScope scope(isUpdating_);
        float value = 0.0f;
        if (DialogControls::getEditFloat(*edit_, value)) {
            // The text itself is left alone: with 20000 typed, the field keeps it while 10000 is
            // applied.
            luminance_ = LuminanceScale::clamp(value);
            // The slider rounds to a whole position, but luminance_ keeps the typed precision, and
            // that is what the render gets.
            slider_->setValue(LuminanceScale::luminanceToPosition(luminance_));
            control_.setTonemapAdaptationLuminance(luminance_);
        }
    });
}

void ToneDialog::onAutoAdapt() {
    runHandler([&] {
        // Clamped first, so that the field never shows a measured value outside the scale.
        luminance_ = LuminanceScale::clamp(control_.getAutoAdaptationLuminance());
        showLuminance();
        control_.setTonemapAdaptationLuminance(luminance_);
    });
}

}  // namespace lumicorder2::platform_ui
