#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumicorder2::platform_ui {

/// The file-type rules of the file dialogs: the filter made of a list of allowed extensions
/// (given without their leading dot, "scene.lx.xml"), the extensions taken back from the
/// filter's pattern (each with its dot, ".scene.lx.xml"), and the match of a chosen file name
/// against them in any letter case. Plain functions; any thread.
class FileExtensions {
public:
    /// "(" + the extensions joined by ", " + ")": "(srgb.png, png, rpng)".
    static std::string makeDescription(const std::vector<std::string>& extensions);

    /// "*." + each extension, joined by ";": "*.srgb.png;*.png;*.rpng".
    static std::string makePattern(const std::vector<std::string>& extensions);

    /// Each ";"-separated entry of a pattern from its "*" on, without the "*": ".srgb.png".
    /// Entries without a "*" are left out.
    static std::vector<std::string> getPatternExtensions(const std::string& pattern);

    /// The pattern as a Qt name filter that matches in any letter case: each entry with every
    /// letter written as a two-letter class ("*.[pP][nN][gG]"), the entries joined by spaces.
    static std::string makeCaseBlindPattern(const std::string& pattern);

    /// The position of the matched extension counted back from the end of the file name (a
    /// negative number: -4 for ".png" in "shot.png"), or none. Only extensions strictly
    /// shorter than the name can match, and they are compared in any letter case (ASCII
    /// letters); of several matches the one that starts earliest wins, so ".srgb.png" wins over
    /// ".png" for "a.SRGB.png".
    static std::optional<int> findExtension(const std::string& fileName,
                                            const std::vector<std::string>& extensions);

    /// The text with its ASCII letters in lower case; other bytes as they are.
    static std::string toLower(const std::string& text);

    FileExtensions() = delete;
};

}  // namespace lumicorder2::platform_ui
