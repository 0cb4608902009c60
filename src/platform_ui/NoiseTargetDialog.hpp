#pragma once

#include "platform_ui/ProgramDialog.hpp"

class QLineEdit;
class QPushButton;

namespace lumicorder2::platform_ui {

/// "noise target": the relative standard error, in percent, that 99 % of the pixels' mean
/// luminances are to reach before the render ends (0: none; the options' own rule decides when
/// the image is complete). The field takes a number from 0 to 100 with up to four decimals,
/// written with a point. "ok" with an acceptable number ends with 1, otherwise it does nothing;
/// "cancel" ends with 0. The value is kept in the program's settings (`getStoredPercent`,
/// `storePercent`), so that every render starts with it. The window thread; the dialog lives
/// for one run.
class NoiseTargetDialog : public ProgramDialog {
    Q_OBJECT

public:
    static constexpr double maximumPercent = 100.0;
    static constexpr int decimals = 4;
    static constexpr const char* settingsKey = "noiseTargetPercent";

    explicit NoiseTargetDialog(QWidget* parent = nullptr);
    ~NoiseTargetDialog() override;

    /// Shows the dialog modally for the percentage; percent becomes the chosen one unless the
    /// end code is 0. Returns the end code.
    int run(double& percent);

    /// Shows the percentage in the field; `run` does this before showing the dialog.
    void begin(double percent);

    double getPercent() const noexcept { return percent_; }

    QLineEdit& getEdit() noexcept { return *edit_; }

    QPushButton& getOkButton() noexcept { return *okButton_; }

    QPushButton& getCancelButton() noexcept { return *cancelButton_; }

    /// The percentage kept in the settings; 0 when none is kept or it is out of range.
    static double getStoredPercent();

    static void storePercent(double percent);

public slots:
    void accept() override;
    void reject() override;

private:
    QLineEdit* edit_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    double percent_;
};

}  // namespace lumicorder2::platform_ui
