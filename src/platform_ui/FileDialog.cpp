/*
 * Lets the user choose a file whose name ends with an allowed extension. Both constructors pass
 * through setUp(), which builds the filter and the list that names are checked against. run()
 * shows the dialog; when a choice is made there, accept() either records the match in matchOffset_
 * and lets the dialog close, or keeps it open. run() relies on that record before it splits the
 * path for the caller.
 */
#include "platform_ui/FileDialog.hpp"

#include "platform_ui/ChosenFile.hpp"
#include "platform_ui/FileExtensions.hpp"
#include "platform_ui/GuardedCall.hpp"
#include "platform_ui/StringTable.hpp"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace lumicorder2::platform_ui {

FileDialog::FileDialog(const std::string& title, const std::string& initialFolder,
                       bool isNewFileAllowed, const std::vector<std::string>& extensions,
                       QWidget* parent)
    : QFileDialog(parent) {
    setUp(title, initialFolder, extensions);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(isNewFileAllowed ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
}

FileDialog::FileDialog(const std::string& title, const std::string& initialFolder,
                       const std::vector<std::string>& extensions, QWidget* parent)
    : QFileDialog(parent) {
    setUp(title, initialFolder, extensions);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

FileDialog::~FileDialog() = default;

void FileDialog::setUp(const std::string& title, const std::string& initialFolder,
                       const std::vector<std::string>& extensions) {
    description_ = FileExtensions::makeDescription(extensions);
    pattern_ = FileExtensions::makePattern(extensions);
    // Taken back from the pattern, so that each entry carries its dot; without it a name such as
    // "xpng" would pass the check for "png".
    allowed_ = FileExtensions::getPatternExtensions(pattern_);
    setWindowTitle(QString::fromStdString(title));
    // The check of the chosen name needs Qt's own dialog; the filter shows its description
    // only, the case-blind pattern behind it being no reading matter.
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    setNameFilter(QString::fromStdString(description_ + " (" +
                                         FileExtensions::makeCaseBlindPattern(pattern_) + ")"));
    if (!initialFolder.empty()) {
        setDirectory(QString::fromStdString(initialFolder));
    }
}

bool FileDialog::run(int& extensionPosition, int& fileNameOffset, std::string& path) {
    // A match left from an earlier run must not count for this one.
    matchOffset_.reset();
    // On a cancel the caller's three variables stay unwritten.
    if (exec() != QDialog::Accepted || !matchOffset_) {
        return false;
    }
    const QStringList files = selectedFiles();
    if (files.isEmpty()) {
        return false;
    }
    const ChosenFile chosen = ChosenFile::fromPath(files.front().toStdString(), allowed_);
    path = chosen.getPath();
    fileNameOffset = chosen.getFileNameOffset();
    extensionPosition = chosen.getExtensionPosition();
    QDir::setCurrent(QFileInfo(files.front()).absolutePath());
    return true;
}

void FileDialog::accept() {
    const QStringList files = selectedFiles();
    // A folder has no extension to check, so it goes straight to the base class and matchOffset_
    // stays as it was.
    if (files.isEmpty() || QFileInfo(files.front()).isDir()) {
        QFileDialog::accept();
        return;
    }
    std::optional<int> offset;
    // If the check throws, offset stays empty and the name is refused with the same warning as an
    // unmatched one.
    GuardedCall::run([&] {
        offset = FileExtensions::findExtension(QFileInfo(files.front()).fileName().toStdString(),
                                               allowed_);
    });
    matchOffset_ = offset;
    if (!offset) {
        QMessageBox::warning(
            this, QString::fromUtf8(StringTable::lookup(StringTable::inappropriateFileType)),
            QString::fromUtf8(StringTable::lookup(StringTable::extensionRequired)));
        // Returning without the base class's accept() is what keeps the dialog open.
        return;
    }
    QFileDialog::accept();
}

}  // namespace lumicorder2::platform_ui
