/*
 * Splits a path into folder, name and extension by two byte positions, from which the name, stem,
 * title and format are cut on demand. fromPath finds the positions, and the constructor forces
 * them into order, so that the substring calls stay within the path.
 */
#include "platform_ui/ChosenFile.hpp"

#include "platform_ui/FileExtensions.hpp"

#include <algorithm>
#include <utility>

namespace lumicorder2::platform_ui {

ChosenFile::ChosenFile(std::string path, int fileNameOffset, int extensionPosition)
    : path_(std::move(path)) {
    const int length = static_cast<int>(path_.size());
    fileNameOffset_ = std::clamp(fileNameOffset, 0, length);
    // The lower bound is the name offset already clamped, so getName never gets a negative length.
    extensionPosition_ = std::clamp(extensionPosition, fileNameOffset_, length);
}

ChosenFile ChosenFile::fromPath(const std::string& path,
                                const std::vector<std::string>& allowedExtensions) {
    const std::size_t slash = path.rfind('/');
    const int fileNameOffset = slash == std::string::npos ? 0 : static_cast<int>(slash) + 1;
    // Only the part after the last slash is searched, so a dot in a folder name cannot match.
    const std::optional<int> offset =
        FileExtensions::findExtension(path.substr(fileNameOffset), allowedExtensions);
    const int length = static_cast<int>(path.size());
    // The offset counts from the end, so it fits the full path as well as the bare name: 20 bytes
    // and -13 give 7 for "/r/Room.scene.lx.xml".
    return ChosenFile(path, fileNameOffset, offset ? length + *offset : length);
}

std::string ChosenFile::getName() const {
    return path_.substr(fileNameOffset_, extensionPosition_ - fileNameOffset_);
}

std::string ChosenFile::getStem() const {
    return path_.substr(0, extensionPosition_);
}

std::string ChosenFile::getTitle() const {
    return std::string(programTitle) + "  |  " + getName() + "  (" + getStem() + ")";
}

std::string ChosenFile::getExtension() const {
    if (extensionPosition_ >= static_cast<int>(path_.size())) {
        return std::string();
    }
    return FileExtensions::toLower(path_.substr(extensionPosition_ + 1));
}

int ChosenFile::getFormatIndex(const std::vector<std::string>& formatNames) const {
    const std::string extension = getExtension();
    for (std::size_t i = 0; i < formatNames.size(); ++i) {
        // The extension is in lower case and the comparison is exact, so a format name with
        // capitals does not match.
        if (formatNames[i] == extension) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace lumicorder2::platform_ui
