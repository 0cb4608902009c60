/*
 * Turns calls for items and values into indented XML text, written straight to the output stream
 * as the calls arrive. Each item is opened, given a value or nested items, then closed with the
 * same name; the nesting depth and a flag for a written value carry the layout from call to call.
 * Numbers go out as plain text, characters and strings inside CDATA sections. Characters that do
 * not fit in names, types and descriptions are replaced, not escaped, so the output does not keep
 * them. The header has to come first, because an XML declaration is valid only at the very start.
 */
#include "utility/XmlSerializerOut.hpp"

namespace korvane::utility {

namespace {

// Letters and digits of ASCII only: element names must not depend on the process locale.
bool isLetter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

}  // namespace

XmlSerializerOut::XmlSerializerOut(std::ostream& stream) : SerializerOut(stream) {}

XmlSerializerOut::~XmlSerializerOut() = default;

SerializerOut& XmlSerializerOut::operator<<(const void* value) {
    return writeNumber(value);
}

SerializerOut& XmlSerializerOut::operator<<(bool value) {
    return writeNumber(value);
}

SerializerOut& XmlSerializerOut::operator<<(signed char value) {
    // The stream would insert an 8-bit integer as a character; widened first, 65 comes out as "65"
    // and not as "A".
    return writeNumber(static_cast<int>(value));
}

SerializerOut& XmlSerializerOut::operator<<(unsigned char value) {
    return writeNumber(static_cast<unsigned int>(value));
}

SerializerOut& XmlSerializerOut::operator<<(short value) {
    return writeNumber(value);
}

SerializerOut& XmlSerializerOut::operator<<(unsigned short value) {
    return writeNumber(value);
}

SerializerOut& XmlSerializerOut::operator<<(int value) {
    return writeNumber(value);
}

SerializerOut& XmlSerializerOut::operator<<(unsigned int value) {
    return writeNumber(value);
}

SerializerOut& XmlSerializerOut::operator<<(long value) {
    return writeNumber(value);
}

SerializerOut& XmlSerializerOut::operator<<(unsigned long value) {
    return writeNumber(value);
}

SerializerOut& XmlSerializerOut::operator<<(float value) {
    return writeNumber(value);
}

SerializerOut& XmlSerializerOut::operator<<(double value) {
    return writeNumber(value);
}

SerializerOut& XmlSerializerOut::operator<<(char value) {
    const char text[2] = {value, '\0'};
    writeCharacters(text);
    isValueWritten_ = true;
    return *this;
}

SerializerOut& XmlSerializerOut::operator<<(const char* value) {
    // Null writes no section, yet the flag is still set, so the closing tag stays on the opening
    // tag's line.
    writeCharacters(value);
    isValueWritten_ = true;
    return *this;
}

SerializerOut& XmlSerializerOut::operator<<(const std::string& value) {
    writeCharacters(value.c_str());
    isValueWritten_ = true;
    return *this;
}

void XmlSerializerOut::writeHeader(const char*, const char*) {
    writeProlog();
}

void XmlSerializerOut::writeFooter(const char*, const char*) {
    stream_.put('\n');
}

void XmlSerializerOut::writeItemOpen(const char* name, const char* typeName,
                                     const char* description) {
    // The comment comes before the tag, while depth_ is still the item's own level, so both get
    // the same indentation.
    writeComment(description);
    writeTagOpen(name, typeName);
}

void XmlSerializerOut::writeItemClose(const char* name, const char*, const char*) {
    writeTagClose(name);
}

void XmlSerializerOut::writeProlog() {
    stream_ << "<?" << prologText << "?>\n";
    stream_ << "<?" << versionText << ' ' << purposeText << "?>\n";
}

void XmlSerializerOut::writeComment(const char* text) {
    if (text == nullptr) {
        return;
    }
    stream_.put('\n');
    writeIndent(depth_);
    stream_ << "<!-- ";
    char previous = '\0';
    for (const char* character = text; *character != '\0'; ++character) {
        // Comparing with the character written, not the one read, turns "---" into "-_-".
        const char written = (*character == '-' && previous == '-') ? '_' : *character;
        stream_.put(written);
        previous = written;
    }
    // The space keeps a final "-" of the text from joining the end mark.
    stream_ << " -->";
}

void XmlSerializerOut::writeIndent(int count) {
    for (int level = 0; level < count; ++level) {
        stream_.put('\t');
    }
}

void XmlSerializerOut::writeTagOpen(const char* name, const char* typeName) {
    stream_.put('\n');
    writeIndent(depth_);
    makeElementName(name, scratch_);
    stream_ << '<' << scratch_ << " type='";
    if (typeName != nullptr) {
        for (const char* character = typeName; *character != '\0'; ++character) {
            // The attribute stands in single quotes, so a "'" would end it, and XML allows no bare
            // "<" or "&" there: "a<b" becomes "a_b".
            switch (*character) {
            case '^':
            case '<':
            case '&':
            case '"':
            case '\'':
                stream_.put('_');
                break;
            default:
                stream_.put(*character);
            }
        }
    }
    stream_ << "'>";
    ++depth_;
}

void XmlSerializerOut::writeTagClose(const char* name) {
    --depth_;
    // With no value since the last closing tag, the element held child elements or nothing and
    // closes on its own line. Clearing the flag below sends a parent closed right after its child
    // down this path too.
    if (!isValueWritten_) {
        stream_.put('\n');
        writeIndent(depth_);
    }
    isValueWritten_ = false;
    makeElementName(name, scratch_);
    stream_ << "</" << scratch_ << '>';
}

void XmlSerializerOut::writeCharacters(const char* text) {
    if (text == nullptr) {
        return;
    }
    stream_ << "<![CDATA[";
    int closingBrackets = 0;
    for (const char* character = text; *character != '\0'; ++character) {
        // The test is "at least two" because a longer run also ends in "]]": "]]]>" becomes "]]]
        // >".
        if (*character == '>' && closingBrackets >= 2) {
            stream_.put(' ');
        }
        closingBrackets = (*character == ']') ? closingBrackets + 1 : 0;
        stream_.put(*character);
    }
    stream_ << "]]>";
}

void XmlSerializerOut::makeElementName(const char* name, std::string& elementName) {
    elementName.clear();
    if (name == nullptr || *name == '\0') {
        elementName = "anonymous";
        return;
    }
    // A leading digit is replaced, not prefixed: "3d" becomes "_d". Bytes are tested singly, so a
    // two-byte UTF-8 letter becomes "__". Different names can meet: "a b" and "a_b" both give
    // "a_b".
    elementName += (*name == '_' || isLetter(*name)) ? *name : '_';
    for (const char* character = name + 1; *character != '\0'; ++character) {
        const bool isKept = isLetter(*character) || isDigit(*character) || *character == '.' ||
                            *character == '-' || *character == '_';
        elementName += isKept ? *character : '_';
    }
}

}  // namespace korvane::utility
