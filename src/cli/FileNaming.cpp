/*
 * Splits paths into stem and extension and maps a picture's extension to its format index.
 * `findStem` and `findFormat` both rest on `findExtension`, which ignores ASCII letter case, looks
 * only behind the last slash and prefers the longest match.
 */
#include "cli/FileNaming.hpp"

#include <cstddef>

namespace lumicorder2::cli {
namespace {

// Changes only A to Z, whatever the locale, so other bytes compare exactly.
char lowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The name must be at least as long as the ending, or the unsigned subtraction wraps; callers
// check the lengths first.
bool endsWithBlind(const std::string& name, const std::string& ending) {
    const std::size_t start = name.size() - ending.size();
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (lowerAscii(name[start + i]) != lowerAscii(ending[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// For "out/a.float.exr" with ".exr" and ".float.exr", the name starts at 4 and the matches at 7
// and 1 within it; the earlier wins and the answer is 5, a position in the whole path. A file
// named just ".exr" has no extension.
std::optional<std::size_t> FileNaming::findExtension(const std::string& path,
                                                     const std::vector<std::string>& extensions) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = path.substr(nameStart);
    std::optional<std::size_t> earliest;
    for (const std::string& extension : extensions) {
        // An extension as long as the name would leave nothing to name the file by.
        if (extension.empty() || extension.size() >= name.size()) {
            continue;
        }
        const std::size_t start = name.size() - extension.size();
        if (endsWithBlind(name, extension) && (!earliest || start < *earliest)) {
            earliest = start;
        }
    }
    if (!earliest) {
        return std::nullopt;
    }
    return nameStart + *earliest;
}

std::string FileNaming::findStem(const std::string& path) {
    const std::optional<std::size_t> position =
        findExtension(path, {sceneExtension, optionsExtension});
    return position ? path.substr(0, *position) : path;
}

std::optional<int> FileNaming::findFormat(const std::string& path,
                                          const std::vector<std::string>& formatNames) {
    std::vector<std::string> extensions;
    extensions.reserve(formatNames.size());
    for (const std::string& name : formatNames) {
        extensions.push_back("." + name);
    }
    const std::optional<std::size_t> position = findExtension(path, extensions);
    if (!position) {
        return std::nullopt;
    }
    // In the example above this is 15 - 5 = 10, which rules out ".exr" with its 4 characters.
    const std::size_t length = path.size() - *position;
    // The earliest-starting match is the longest one; take the first name of that length that
    // matches, so that the index is the format the match stands for.
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (extensions[i].size() == length && endsWithBlind(path, extensions[i])) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

}  // namespace lumicorder2::cli
