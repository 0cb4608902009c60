#pragma once

#include <optional>
#include <string>

class QLineEdit;

namespace lumicorder2::platform_ui {

/// Helpers for the dialogs' edit fields: clamping a typed integer in place, reading and writing
/// a number with the C formats "%g" and "%.*g", and line-end conversion. Numbers are read and
/// written in the classic "C" form whatever the process locale. The window thread.
class DialogControls {
public:
    /// How many characters of an edit field are read as a number.
    static constexpr int floatTextCapacity = 14;

    /// Unless already inside this operation (a program-wide flag) or the field is empty: reads
    /// the field's integer (signed when min < 0), clamps it to [min, max] and, when that changes
    /// the text, writes the clamped value back with the flag set (so that the change it raises
    /// does nothing) and puts the cursor and selection back where they were. Text that is no
    /// integer is left alone.
    static void clampEditInteger(QLineEdit& edit, long long min, long long max);

    /// The number at the start of the field's first 14 characters, read as "%g" reads it;
    /// false when there is no text, nothing reads or the number is not a number (NaN).
    static bool getEditFloat(const QLineEdit& edit, float& value);

    /// Writes the value formatted with "%.*g" at the given precision.
    static void setEditFloat(QLineEdit& edit, int precision, float value);

    /// The whole text as an integer (a leading "-" only when isSigned), clamped to [min, max];
    /// none when the text is not an integer. An integer too large to read clamps like any other.
    static std::optional<long long> clampIntegerText(const std::string& text, bool isSigned,
                                                     long long min, long long max);

    /// The number at the start of the text as "%g" reads it (leading white space, a sign,
    /// decimal digits with a point and an exponent, "inf"); none when nothing reads or for NaN.
    /// A magnitude beyond the float range reads as an infinity, one below it as zero.
    static std::optional<float> parseFloat(const std::string& text);

    /// The value as "%.*g" formats it: formatFloat(5, 100.0f) is "100", formatFloat(5, 1e-4f)
    /// is "0.0001".
    static std::string formatFloat(int precision, float value);

    /// With toCrLf, a carriage return before every line feed; otherwise every carriage return
    /// removed.
    static void convertLineEnds(bool toCrLf, std::string& text);

    DialogControls() = delete;
};

}  // namespace lumicorder2::platform_ui
