#pragma once

#include "platform_ui/ProgramDialog.hpp"

class QLineEdit;
class QPushButton;

namespace lumicorder2::platform_ui {

/// "set background tone": the grey (0..255) of the image pane's background. The field takes
/// at most three digits, and a typed value above 255 becomes 255 at once with the cursor where
/// it was. "ok" with a number ends with 1, with an empty field it does nothing; "cancel" ends
/// with 0. The window thread; the dialog lives for one run.
class BackgroundDialog : public ProgramDialog {
    Q_OBJECT

public:
    static constexpr int maximumGray = 255;

    explicit BackgroundDialog(QWidget* parent = nullptr);
    ~BackgroundDialog() override;

    /// Shows the dialog modally for the grey; gray becomes the chosen grey unless the end code
    /// is 0. Returns the end code.
    int run(int& gray);

    /// Shows the grey in the field; `run` does this before showing the dialog.
    void begin(int gray);

    int getGray() const noexcept { return gray_; }

    QLineEdit& getEdit() noexcept { return *edit_; }

    QPushButton& getOkButton() noexcept { return *okButton_; }

    QPushButton& getCancelButton() noexcept { return *cancelButton_; }

public slots:
    void accept() override;
    void reject() override;

private:
    QLineEdit* edit_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    int gray_;
};

}  // namespace lumicorder2::platform_ui
