#pragma once

#include <string>
#include <vector>

namespace lumicorder2::platform_ui {

/// A file chosen in a file dialog: its full path, where its name starts and where its matched
/// extension's dot stands (both byte positions in the path). Gives the name and stem a render
/// is started with, the window title that shows them, and the image format a picture is saved
/// in. A plain value; any thread.
class ChosenFile {
public:
    static constexpr const char* programTitle = "Lumicorder2";

    /// Positions outside the path are brought into it, and the extension never starts before
    /// the name.
    ChosenFile(std::string path, int fileNameOffset, int extensionPosition);

    /// The chosen path with "/" as the folder separator; the name starts after the last "/".
    /// The extension is the earliest-starting match of the allowed extensions; with none the
    /// extension position is the end of the path.
    static ChosenFile fromPath(const std::string& path,
                               const std::vector<std::string>& allowedExtensions);

    const std::string& getPath() const noexcept { return path_; }

    int getFileNameOffset() const noexcept { return fileNameOffset_; }

    int getExtensionPosition() const noexcept { return extensionPosition_; }

    /// The file name without its folder and matched extension: "Room" for "/r/Room.scene.lx.xml".
    std::string getName() const;

    /// The path without its matched extension: "/r/Room".
    std::string getStem() const;

    /// "Lumicorder2  |  NAME  (STEM)".
    std::string getTitle() const;

    /// The path after the extension's dot, in lower case: "srgb.png".
    std::string getExtension() const;

    /// The index of the format name equal to the extension; -1 when none is.
    int getFormatIndex(const std::vector<std::string>& formatNames) const;

private:
    std::string path_;
    int fileNameOffset_;
    int extensionPosition_;
};

}  // namespace lumicorder2::platform_ui
