#pragma once

#include "utility/SerializerIn.hpp"

#include <istream>
#include <string>

namespace korvane::utility {

/// Reads an object from the XML layout XmlSerializerOut writes, with a small tag scanner rather
/// than a general XML parser: the items must come in the exact order the object's class reads
/// them. Comments, CDATA sections and other "<!" declarations between elements are skipped;
/// attributes are not interpreted. Every structural error names the file and the line (counted
/// from 1). Numbers use the classic "C" locale (see SerializerIn). One reader per stream, used
/// by one thread.
class XmlSerializerIn : public SerializerIn {
public:
    /// What the last tag read was.
    enum class TagKind : int {
        skipped = 0,      ///< comment, CDATA section or other "<!" declaration
        instruction = 1,  ///< processing instruction; content is everything between "<?" and "?>"
        opening = 2,      ///< content is the element name
        closing = 3,      ///< content is the element name
        empty = 4,        ///< empty-element tag; content is the element name
    };

    XmlSerializerIn(std::istream& stream, std::string fileName);
    ~XmlSerializerIn() override;

    SerializerIn& operator>>(void*& value) override;
    SerializerIn& operator>>(bool& value) override;
    /// 8-bit integers are numbers here, read in decimal like the wider integers; a value out
    /// of range is a stream failure.
    SerializerIn& operator>>(signed char& value) override;
    SerializerIn& operator>>(unsigned char& value) override;
    SerializerIn& operator>>(short& value) override;
    SerializerIn& operator>>(unsigned short& value) override;
    SerializerIn& operator>>(int& value) override;
    SerializerIn& operator>>(unsigned int& value) override;
    SerializerIn& operator>>(long& value) override;
    SerializerIn& operator>>(unsigned long& value) override;
    SerializerIn& operator>>(float& value) override;
    SerializerIn& operator>>(double& value) override;
    /// The first character of a string value, or a space for an empty one.
    SerializerIn& operator>>(char& value) override;
    SerializerIn& operator>>(char* buffer) override;
    SerializerIn& operator>>(std::string& value) override;
    /// Checks the prolog (readProlog); the root element is checked by the root item's read.
    void readHeader(const char* className) override;
    void readFooter(const char* className) override;
    bool readTagOpen(const char* name) override;
    void readTagClose(const char* name) override;
    bool readTagOpenElement(const char* sequenceName, const char* elementName,
                            bool& isSequenceEnded) override;
    /// Reads the next tag and keeps it for the next read of a tag.
    bool isNextItem(const char* name) override;

    bool isTagged() const override { return true; }

    /// Both processing instructions of the prolog must begin with the texts XmlSerializerOut
    /// writes; otherwise "xml serialization version not supported".
    virtual void readProlog();

    int getLine() const noexcept { return line_; }

    int getColumn() const noexcept { return column_; }

protected:
    /// One character from the stream, counting lines and columns.
    char readCharacter();
    /// White space skipped character by character, so that line feeds before a value count.
    void skipWhiteSpace();
    /// Reads tags until one that is not skipped.
    void readTag();
    /// The next nine characters must be "<![CDATA[", or "no CDATA for string item".
    void checkCdataOpen();
    /// All characters up to the next "]]>", into scratch_.
    void readCdataRest();
    [[noreturn]] void throwError(const std::string& text, const char* methodName) const;

private:
    /// Reads characters through the given terminator (at most three characters long).
    void skipThrough(const char* terminator);
    void readTagRest(char first);
    void readNumberLike(long& value, long lowest, long highest);

    template <typename Number>
    SerializerIn& readNumber(Number& value);

    std::string tagContent_;
    TagKind tagKind_ = TagKind::skipped;
    int line_ = 1;
    int column_ = 1;
    bool isAfterLineFeed_ = false;
    std::string elementName_;
    /// Whether the last tag read was only looked at (isNextItem) and is the next one.
    bool isTagPending_ = false;
};

}  // namespace korvane::utility
