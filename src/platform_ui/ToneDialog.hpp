#pragma once

#include "platform_ui/AdaptationControl.hpp"
#include "platform_ui/ProgramDialog.hpp"

class QLineEdit;
class QPushButton;
class QSlider;

namespace lumicorder2::platform_ui {

/// "light adaptation": sets the luminance (cd/m2) that the display tone mapping adapts to,
/// with a vertical slider over eight decades (`LuminanceScale`) and an edit field showing the
/// value with five significant digits. Every change, from the slider, from typing or from "auto
/// adapt", is applied to the render at once, so the picture shows the effect while the dialog
/// is open; values are always clamped to [0.0001, 10000]. Text that does not read as a number
/// changes nothing, and "ok" then puts the focus back on the field. Cancelling gives the render
/// back the luminance the dialog was opened with. End codes: 1 ok, 0 cancelled (and 0 after an
/// exception). The window thread; the dialog lives for one run.
class ToneDialog : public ProgramDialog {
    Q_OBJECT

public:
    static constexpr int editPrecision = 5;
    /// Decimals the field accepts: enough for five significant digits of the smallest value.
    static constexpr int editDecimals = 8;

    ToneDialog(AdaptationControl& control, QWidget* parent = nullptr);
    ~ToneDialog() override;

    /// Shows the dialog modally for the luminance; on "ok" the luminance becomes the dialog's,
    /// on cancel the render gets the given luminance back. Returns the end code.
    int run(float& luminance);

    /// Sets the dialog up for the luminance: the field shows it clamped, which moves the
    /// slider and applies it to the render. `run` does this before showing the dialog.
    void begin(float luminance);

    float getLuminance() const noexcept { return luminance_; }

    QLineEdit& getEdit() noexcept { return *edit_; }

    QSlider& getSlider() noexcept { return *slider_; }

    QPushButton& getAutoAdaptButton() noexcept { return *autoAdaptButton_; }

    QPushButton& getOkButton() noexcept { return *okButton_; }

    QPushButton& getCancelButton() noexcept { return *cancelButton_; }

public slots:
    void accept() override;
    void reject() override;

private:
    void addScale();
    /// Writes the luminance into the field, whose update moves the slider and applies it.
    void showLuminance();
    void onSliderMoved();
    void onEditUpdate();
    void onAutoAdapt();

    AdaptationControl& control_;
    QLineEdit* edit_;
    QSlider* slider_;
    QPushButton* autoAdaptButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    float luminance_;
    bool isUpdating_;
};

}  // namespace lumicorder2::platform_ui
