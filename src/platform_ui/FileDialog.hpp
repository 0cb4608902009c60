#pragma once

#include <QFileDialog>
#include <optional>
#include <string>
#include <vector>

namespace lumicorder2::platform_ui {

/// The program's file chooser over QFileDialog: an open or a save dialog whose only filter is
/// made of the allowed extensions ("(srgb.png, png, rpng)" with "*.srgb.png;*.png;*.rpng",
/// listing files in any letter case). A chosen name must end with one of the allowed
/// extensions, in any letter case, and be longer than it; otherwise a warning "the filename
/// must end with one of the allowed file extensions" / "inappropriate file type" is shown and
/// the dialog stays open. The earliest-starting match is the chosen file's extension. A
/// choice leaves the process's current folder at the chosen file's folder, so that names
/// relative to it resolve there while a render is set up. The window thread.
class FileDialog : public QFileDialog {
    Q_OBJECT

public:
    static constexpr const char* className = "lumicorder2::platform_ui::FileDialog";

    /// An open dialog for an existing file (any file when isNewFileAllowed). The extensions
    /// are given without their leading dot; an empty initial folder is the current one.
    FileDialog(const std::string& title, const std::string& initialFolder, bool isNewFileAllowed,
               const std::vector<std::string>& extensions, QWidget* parent = nullptr);

    /// A save dialog, which asks before replacing a file.
    FileDialog(const std::string& title, const std::string& initialFolder,
               const std::vector<std::string>& extensions, QWidget* parent = nullptr);

    ~FileDialog() override;

    /// Shows the dialog modally. On a choice returns true with the full path ("/" separates
    /// folders), the position of the file name in it and the position of the matched
    /// extension's dot; otherwise false.
    bool run(int& extensionPosition, int& fileNameOffset, std::string& path);

    const std::string& getFilterDescription() const noexcept { return description_; }

    const std::string& getFilterPattern() const noexcept { return pattern_; }

    /// The extensions a name is checked against, each with its dot (".srgb.png").
    const std::vector<std::string>& getAllowedExtensions() const noexcept { return allowed_; }

    /// The matched extension's position counted back from the end of the last accepted name.
    std::optional<int> getMatchOffset() const noexcept { return matchOffset_; }

public slots:
    /// Checks the chosen name before the dialog takes it (folders are entered as usual).
    void accept() override;

private:
    void setUp(const std::string& title, const std::string& initialFolder,
               const std::vector<std::string>& extensions);

    std::string description_;
    std::string pattern_;
    std::vector<std::string> allowed_;
    std::optional<int> matchOffset_;
};

}  // namespace lumicorder2::platform_ui
