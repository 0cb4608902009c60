#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumicorder2::cli {

/// The file-name rules of the command line: the path stem of a render named by its scene or
/// options file (or given bare), and the picture format named by an output file's extension.
/// Extensions match in any letter case (ASCII letters), only when strictly shorter than the
/// file name, and of several matches the one that starts earliest wins, so ".srgb.png" wins
/// over ".png" for "shot.SRGB.png" — the same rules the desktop program's file dialogs apply.
/// Plain functions; any thread.
class FileNaming {
public:
    /// The two extensions a render's chosen file may have, with their dots.
    static constexpr const char* sceneExtension = ".scene.lx.xml";
    static constexpr const char* optionsExtension = ".options.lx.xml";
    /// The extension of the saved display image, with its dot.
    static constexpr const char* imageExtension = ".image.lx";

    /// The path without its matched scene or options extension; a path with neither is taken
    /// as the stem itself: "r/Room.Scene.LX.xml" and "r/Room" both give "r/Room".
    static std::string findStem(const std::string& path);

    /// The index of the format name (given without its dot: "srgb.png") that the file name's
    /// extension matches; none when no name does.
    static std::optional<int> findFormat(const std::string& path,
                                         const std::vector<std::string>& formatNames);

    /// The byte position in path where the earliest-starting matching extension (given with
    /// its dot) begins; only the part after the last "/" is the file name. None without match.
    static std::optional<std::size_t> findExtension(const std::string& path,
                                                    const std::vector<std::string>& extensions);

    FileNaming() = delete;
};

}  // namespace lumicorder2::cli
