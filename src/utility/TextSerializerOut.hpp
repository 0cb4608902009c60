#pragma once

#include "utility/XmlSerializerOut.hpp"

#include <ostream>

namespace korvane::utility {

/// Writes an object for people to read: one line per item, indented by one tab per nesting
/// level, with the item name, ":  " and the value in the stream's default text form (numbers in
/// the classic "C" locale); a nested object's items follow on the next lines. Descriptions and
/// type names are left out, strings are plain text. Write-only. One writer per stream, used by
/// one thread.
class TextSerializerOut : public XmlSerializerOut {
public:
    explicit TextSerializerOut(std::ostream& stream);
    ~TextSerializerOut() override;

    void writeHeader(const char* className, const char* classDescription) override;
    void writeFooter(const char* className, const char* classDescription) override;
    void writeItemOpen(const char* name, const char* typeName, const char* description) override;
    void writeItemClose(const char* name, const char* typeName, const char* description) override;
    /// The characters as they are; null writes nothing.
    void writeCharacters(const char* text) override;
};

}  // namespace korvane::utility
