#pragma once

#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerOut.hpp"

#include <deque>
#include <locale>
#include <stdexcept>
#include <string>

namespace korvane::utility::test {

/// A nested persistent object with one item of each basic kind.
class SerializerInner {
public:
    int frames = 0;
    float scale = 0.0f;
    bool isOn = false;
    std::string label;
    short code = 0;
    signed char small = 0;

    const char* getClassName() const { return "korvane::test::SerializerInner"; }

    const char* getClassDescription() const { return "an inner -- test object"; }

    void write(SerializerOut& out) const {
        writeItem(out, "frames", frames, "number of frames");
        writeItem(out, "scale", scale);
        writeItem(out, "isOn", isOn);
        writeItem(out, "label", label, "a --- label");
        writeItem(out, "code", code);
        writeItem(out, "small", small);
    }

    void read(SerializerIn& in) {
        readItem(in, "frames", frames);
        readItem(in, "scale", scale);
        readItem(in, "isOn", isOn);
        readItem(in, "label", label);
        readItem(in, "code", code);
        readItem(in, "small", small);
    }

    bool operator==(const SerializerInner&) const = default;
};

/// A persistent object holding a string, a nested object and a sequence of nested objects.
class SerializerOuter {
public:
    std::string title;
    SerializerInner inner;
    std::deque<SerializerInner> list;

    const char* getClassName() const { return "korvane::test::SerializerOuter"; }

    const char* getClassDescription() const { return "an outer -- test object"; }

    void write(SerializerOut& out) const {
        writeItem(out, "title", title);
        writeItem(out, "inner", inner, "the inner -- object");
        writeSequence(out, "list", list,
                      [](SerializerOut& elementOut, const SerializerInner& element) {
                          element.write(elementOut);
                      });
    }

    void read(SerializerIn& in) {
        readItem(in, "title", title);
        readItem(in, "inner", inner);
        list.clear();
        readSequence(in, "list", [this](SerializerIn& elementIn, bool hasItems) {
            list.emplace_back();
            if (hasItems) {
                list.back().read(elementIn);
            }
        });
    }

    bool operator==(const SerializerOuter&) const = default;
};

/// A persistent object with one integer item.
class SerializerCounter {
public:
    int frames = 0;

    const char* getClassName() const { return "korvane::test::SerializerCounter"; }

    const char* getClassDescription() const { return "a counter"; }

    void write(SerializerOut& out) const { writeItem(out, "frames", frames); }

    void read(SerializerIn& in) { readItem(in, "frames", frames); }
};

/// Decimal comma and a "." every three digits, as many European locales write numbers.
class CommaNumberPunctuation : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }

    char do_thousands_sep() const override { return '.'; }

    std::string do_grouping() const override { return "\3"; }
};

/// Makes the process locale one that writes numbers with a decimal comma (German if the system
/// has it, else the classic locale with comma punctuation) and restores the earlier global
/// locale when it ends.
class CommaLocaleScope {
public:
    CommaLocaleScope() : previous_(std::locale::global(makeCommaLocale())) {}

    CommaLocaleScope(const CommaLocaleScope&) = delete;
    CommaLocaleScope& operator=(const CommaLocaleScope&) = delete;

    ~CommaLocaleScope() { std::locale::global(previous_); }

private:
    static std::locale makeCommaLocale() {
        try {
            return std::locale("de_DE.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale(std::locale::classic(), new CommaNumberPunctuation);
        }
    }

    std::locale previous_;
};

}  // namespace korvane::utility::test
