#pragma once

#include "utility/SerializerOut.hpp"

#include <ostream>
#include <string>

namespace korvane::utility {

/// Writes an object as XML in one fixed layout: a two-line prolog, one root element named after
/// the object's class, one element per item with its type name in a `type` attribute,
/// descriptions as comments, strings as CDATA sections, one tab of indentation per open
/// element. Numbers use the classic "C" locale (see SerializerOut). One writer per stream, used
/// by one thread.
class XmlSerializerOut : public SerializerOut {
public:
    /// The first processing instruction of the prolog.
    static constexpr const char* prologText = "xml version='1.0' encoding='UTF-8' standalone='yes'";
    /// The beginning of the second processing instruction, which the reader checks.
    static constexpr const char* versionText = "korvane-XmlSerializer version='1.0'";
    /// The rest of the second processing instruction.
    static constexpr const char* purposeText =
        "'object serialized to xml' 'exact class match required'";

    explicit XmlSerializerOut(std::ostream& stream);
    ~XmlSerializerOut() override;

    SerializerOut& operator<<(const void* value) override;
    SerializerOut& operator<<(bool value) override;
    /// 8-bit integers are numbers here, written in decimal like the wider integers.
    SerializerOut& operator<<(signed char value) override;
    SerializerOut& operator<<(unsigned char value) override;
    SerializerOut& operator<<(short value) override;
    SerializerOut& operator<<(unsigned short value) override;
    SerializerOut& operator<<(int value) override;
    SerializerOut& operator<<(unsigned int value) override;
    SerializerOut& operator<<(long value) override;
    SerializerOut& operator<<(unsigned long value) override;
    SerializerOut& operator<<(float value) override;
    SerializerOut& operator<<(double value) override;
    SerializerOut& operator<<(char value) override;
    SerializerOut& operator<<(const char* value) override;
    SerializerOut& operator<<(const std::string& value) override;
    void writeHeader(const char* className, const char* classDescription) override;
    void writeFooter(const char* className, const char* classDescription) override;
    void writeItemOpen(const char* name, const char* typeName, const char* description) override;
    void writeItemClose(const char* name, const char* typeName, const char* description) override;

    bool isTagged() const override { return true; }

    virtual void writeProlog();
    /// A description as a comment on its own line; every "-" directly after a written "-"
    /// becomes "_", since XML forbids "--" inside a comment. Null writes nothing.
    virtual void writeComment(const char* text);
    virtual void writeIndent(int count);
    virtual void writeTagOpen(const char* name, const char* typeName);
    virtual void writeTagClose(const char* name);
    /// A string as a CDATA section; a space goes between every "]]" and a following ">", since
    /// "]]>" would end the section. Null writes nothing.
    virtual void writeCharacters(const char* text);

    /// The element name for an item name: null or empty becomes "anonymous"; a first character
    /// that is neither "_" nor a letter, and any later character that is not a letter, digit,
    /// ".", "-" or "_", becomes "_".
    static void makeElementName(const char* name, std::string& elementName);

protected:
    /// Writes an already formatted number and notes that the open item has a value.
    template <typename Number>
    SerializerOut& writeNumber(Number value) {
        stream_ << value;
        isValueWritten_ = true;
        return *this;
    }

    /// The number of open elements.
    int depth_ = 0;
    /// Set by every value insertion, cleared by every closing tag: a closing tag after a value
    /// stays on the value's line.
    bool isValueWritten_ = false;
};

}  // namespace korvane::utility
