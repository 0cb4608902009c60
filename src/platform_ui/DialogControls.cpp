/*
 * Converts between the text of edit fields and numbers. The text functions do the parsing and
 * formatting with from_chars and to_chars, which ignore the locale, and the edit functions wrap
 * them for a QLineEdit. clampEditInteger is meant to run from a field's change signal and writes
 * to that same field, so a shared flag stops the nested call.
 */
#include "platform_ui/DialogControls.hpp"

#include <QLineEdit>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace lumicorder2::platform_ui {
namespace {

// One flag for all fields, without a lock, which is enough as long as calls come from a single
// thread.
bool isInsideClamp = false;

bool isSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

void DialogControls::clampEditInteger(QLineEdit& edit, long long min, long long max) {
    if (isInsideClamp || edit.text().isEmpty()) {
        return;
    }
    const std::string text = edit.text().toStdString();
    // A minus sign is read only when the range goes below zero. With 0 to 255, "-5" is no integer
    // and stays in the field.
    const std::optional<long long> value = clampIntegerText(text, min < 0, min, max);
    if (!value) {
        return;
    }
    const QString clamped = QString::number(*value);
    // Compares texts, not numbers, so "007" is rewritten as "7" although its value is in range.
    if (clamped == edit.text()) {
        return;
    }
    // Cursor and selection must be read before setText, which resets both.
    const int cursor = edit.cursorPosition();
    const int selectionStart = edit.selectionStart();
    const int selectionLength = edit.selectionLength();
    // setText raises the change signal again; with the flag set, the handler's nested call returns
    // at once.
    isInsideClamp = true;
    edit.setText(clamped);
    isInsideClamp = false;
    if (selectionStart >= 0 && selectionLength > 0) {
        // The new text can be shorter, so both ends are cut to its length: a selection from 2 to 4
        // in "1000" becomes 2 to 3 in "255".
        const int start = std::min(selectionStart, static_cast<int>(clamped.size()));
        const int end =
            std::min(selectionStart + selectionLength, static_cast<int>(clamped.size()));
        // A selection keeps the cursor at the end it was on.
        if (cursor <= selectionStart) {
            // A negative length selects backwards from the end, which leaves the cursor at the
            // start.
            edit.setSelection(end, start - end);
        } else {
            edit.setSelection(start, end - start);
        }
    } else {
        edit.setCursorPosition(std::min(cursor, static_cast<int>(clamped.size())));
    }
}

bool DialogControls::getEditFloat(const QLineEdit& edit, float& value) {
    const std::string text = edit.text().left(floatTextCapacity).toStdString();
    const std::optional<float> parsed = parseFloat(text);
    if (!parsed) {
        return false;
    }
    value = *parsed;
    return true;
}

void DialogControls::setEditFloat(QLineEdit& edit, int precision, float value) {
    edit.setText(QString::fromStdString(formatFloat(precision, value)));
}

std::optional<long long> DialogControls::clampIntegerText(const std::string& text, bool isSigned,
                                                          long long min, long long max) {
    std::size_t start = 0;
    bool isNegative = false;
    if (isSigned && !text.empty() && text[0] == '-') {
        isNegative = true;
        start = 1;
    }
    // Catches both an empty text and a lone "-".
    if (start == text.size()) {
        return std::nullopt;
    }
    // from_chars would stop at the first other character and accept "12x" as 12, so every
    // character is checked beforehand.
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    long long magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data() + start, text.data() + text.size(), magnitude);
    (void)end;
    long long value = 0;
    // from_chars leaves the magnitude at 0 on overflow, so the nearest long long limit stands in
    // for it. The clamp below then brings that to min or max.
    if (error == std::errc::result_out_of_range) {
        value = isNegative ? std::numeric_limits<long long>::min()
                           : std::numeric_limits<long long>::max();
    } else {
        // The magnitude is never negative here, so negating it cannot overflow.
        value = isNegative ? -magnitude : magnitude;
    }
    return std::clamp(value, min, max);
}

std::optional<float> DialogControls::parseFloat(const std::string& text) {
    std::size_t start = 0;
    // from_chars skips neither white space nor a plus sign, so both are handled here.
    while (start < text.size() && isSpace(text[start])) {
        ++start;
    }
    bool isNegative = false;
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
        isNegative = text[start] == '-';
        ++start;
    }
    // A second sign is no number ("--1"), which from_chars would otherwise accept.
    if (start >= text.size() || text[start] == '+' || text[start] == '-') {
        return std::nullopt;
    }
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    double value = 0.0;
    // Reading stops at the first character that does not fit, so "2.5 m" gives 2.5. The end
    // pointer is needed only for the out-of-range case below.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::invalid_argument) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        // Beyond the double range: a positive exponent overflows, a negative one underflows.
        const std::string matched(first, end);
        const std::size_t e = matched.find_first_of("eE");
        // The error code does not tell too large from too small, so the exponent's sign decides:
        // "1e-400" becomes 0 and "1e400" infinity.
        const bool isTiny =
            e != std::string::npos && e + 1 < matched.size() && matched[e + 1] == '-';
        value = isTiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (std::isnan(value)) {
        return std::nullopt;
    }
    // The sign is applied last, so it also reaches an infinity or a zero set above.
    if (isNegative) {
        value = -value;
    }
    // Checked before the cast, because converting a finite double beyond the float range is
    // undefined. "1e39" fits a double but becomes a float infinity here.
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
        return value < 0.0 ? -std::numeric_limits<float>::infinity()
                           : std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

std::string DialogControls::formatFloat(int precision, float value) {
    std::array<char, 64> buffer{};
    // "%g" treats a precision of 0 as 1, and max does the same here; it also catches negative
    // values, which to_chars would take as 6.
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(value),
                      std::chars_format::general, std::max(precision, 1));
    // A result longer than the 64-byte buffer gives an empty string instead of a cut-off number.
    if (error != std::errc()) {
        return std::string();
    }
    return std::string(buffer.data(), end);
}

void DialogControls::convertLineEnds(bool toCrLf, std::string& text) {
    std::string converted;
    // Enough when carriage returns are removed; when they are added, the string grows past it by
    // one byte per line feed.
    converted.reserve(text.size());
    for (char c : text) {
        if (toCrLf) {
            // "a\nb" becomes "a\r\nb", since the line feed itself is still appended below.
            if (c == '\n') {
                converted += '\r';
            }
            converted += c;
        } else if (c != '\r') {
            converted += c;
        }
    }
    text = std::move(converted);
}

}  // namespace lumicorder2::platform_ui
