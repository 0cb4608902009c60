/*
 * Builds a dialog filter from a list of extensions and finds which of them a file name ends with.
 * makeDescription() and makePattern() work from the plain list; getPatternExtensions() takes
 * dotted entries back from the pattern for findExtension(), and makeCaseBlindPattern() rewrites
 * the pattern for Qt. Only ASCII letters change case, so the bytes of multi-byte UTF-8 characters
 * pass through as they are.
 */
#include "platform_ui/FileExtensions.hpp"

#include <cstddef>

namespace lumicorder2::platform_ui {
namespace {

char lowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

char upperAscii(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace

std::string FileExtensions::makeDescription(const std::vector<std::string>& extensions) {
    std::string description = "(";
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (i > 0) {
            description += ", ";
        }
        description += extensions[i];
    }
    return description + ")";
}

std::string FileExtensions::makePattern(const std::vector<std::string>& extensions) {
    std::string pattern;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (i > 0) {
            pattern += ";";
        }
        pattern += "*." + extensions[i];
    }
    return pattern;
}

std::vector<std::string> FileExtensions::getPatternExtensions(const std::string& pattern) {
    std::vector<std::string> extensions;
    std::size_t begin = 0;
    // With begin equal to the size, substr() yields an empty entry, which has no star and adds
    // nothing; this covers an empty pattern and a trailing semicolon.
    while (begin <= pattern.size()) {
        std::size_t end = pattern.find(';', begin);
        if (end == std::string::npos) {
            end = pattern.size();
        }
        const std::string entry = pattern.substr(begin, end - begin);
        const std::size_t star = entry.find('*');
        if (star != std::string::npos) {
            extensions.push_back(entry.substr(star + 1));
        }
        begin = end + 1;
    }
    return extensions;
}

std::string FileExtensions::makeCaseBlindPattern(const std::string& pattern) {
    std::string filter;
    for (char c : pattern) {
        if (c == ';') {
            filter += ' ';
        } else if (lowerAscii(c) != upperAscii(c)) {
            filter += '[';
            filter += lowerAscii(c);
            filter += upperAscii(c);
            filter += ']';
        } else {
            filter += c;
        }
    }
    return filter;
}

std::optional<int> FileExtensions::findExtension(const std::string& fileName,
                                                 const std::vector<std::string>& extensions) {
    const std::string name = toLower(fileName);
    std::optional<std::size_t> earliest;
    for (const std::string& extension : extensions) {
        // An extension as long as the name would leave an empty name.
        if (extension.empty() || extension.size() >= name.size()) {
            continue;
        }
        // For "a.SRGB.png", 10 characters long, ".srgb.png" starts at 1 and ".png" at 6, so 1 wins
        // whichever of them is listed first.
        const std::size_t start = name.size() - extension.size();
        if (name.compare(start, extension.size(), toLower(extension)) == 0 &&
            (!earliest || start < *earliest)) {
            earliest = start;
        }
    }
    if (!earliest) {
        return std::nullopt;
    }
    // In that example 1 - 10 gives -9. Both values are cast before the subtraction, because an
    // unsigned difference would wrap around.
    return static_cast<int>(*earliest) - static_cast<int>(name.size());
}

std::string FileExtensions::toLower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        c = lowerAscii(c);
    }
    return lower;
}

}  // namespace lumicorder2::platform_ui
