/*
 * Stores texts in a vector in the order their keys first arrive and looks them up by a linear
 * search. Keys stay unique because setting one that exists only replaces its text.
 */
#include "imaging/PictureProvenance.hpp"

namespace lumicorder2::imaging {

bool PictureProvenance::isValidKey(const std::string& key) noexcept {
    if (key.empty() || key.size() > keyLengthMaximum || key.front() == ' ' || key.back() == ' ') {
        return false;
    }
    for (const char c : key) {
        // Bytes of 0x80 and above fail here whether `char` is signed (negative, so below the
        // space) or unsigned (above the tilde).
        if (c < ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

void PictureProvenance::set(const std::string& key, const std::string& text) {
    if (!isValidKey(key)) {
        return;
    }
    for (Entry& entry : entries_) {
        if (entry.key == key) {
            entry.text = text;
            return;
        }
    }
    entries_.push_back({key, text});
}

std::optional<std::string> PictureProvenance::find(const std::string& key) const {
    for (const Entry& entry : entries_) {
        if (entry.key == key) {
            return entry.text;
        }
    }
    return std::nullopt;
}

}  // namespace lumicorder2::imaging
