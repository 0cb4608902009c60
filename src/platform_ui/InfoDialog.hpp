#pragma once

#include "platform_ui/ProgramDialog.hpp"

#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace lumicorder2::platform_ui {

/// "rendering info": the render session's summary texts, one tab per summary, each on a page
/// of read-only monospace text with a vertical scroll bar and a tab stop every 16 dialog
/// units. "dismiss" ends with 1, Escape with 0. The window thread; the dialog lives for one
/// run.
class InfoDialog : public ProgramDialog {
    Q_OBJECT

public:
    static constexpr int pageFontPixels = 9;

    explicit InfoDialog(QWidget* parent = nullptr);
    ~InfoDialog() override;

    /// Shows the texts modally under their names; does nothing and returns 0 unless there are
    /// as many names as texts. Returns the end code.
    int run(const std::vector<std::string>& names, const std::vector<std::string>& texts);

    /// Makes the tabs and pages; `run` does this before showing the dialog. False (and no
    /// pages) unless there are as many names as texts.
    bool begin(const std::vector<std::string>& names, const std::vector<std::string>& texts);

    QTabWidget& getTabs() noexcept { return *tabs_; }

    /// The page of a tab.
    QPlainTextEdit& getPage(int index);

    QPushButton& getDismissButton() noexcept { return *dismissButton_; }

    /// The page font: the face of text 418 ("lucida console"), or the system's fixed-pitch font
    /// where that face is missing, 9 pixels high.
    static QFont getPageFont();

    /// Whether every character of the font is equally wide.
    static bool isFixedPitch(const QFont& font);

private:
    QTabWidget* tabs_;
    QPushButton* dismissButton_;
    std::vector<QPlainTextEdit*> pages_;
};

}  // namespace lumicorder2::platform_ui
