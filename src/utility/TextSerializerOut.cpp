/*
 * Writes items as indented plain text by overriding the header, footer, item and character hooks
 * of the XML writer, with depth_ and isValueWritten_ carrying the layout from one call to the
 * next.
 */
#include "utility/TextSerializerOut.hpp"

namespace korvane::utility {

TextSerializerOut::TextSerializerOut(std::ostream& stream) : XmlSerializerOut(stream) {}

TextSerializerOut::~TextSerializerOut() = default;

void TextSerializerOut::writeHeader(const char*, const char*) {
    stream_.put('\n');
}

void TextSerializerOut::writeFooter(const char*, const char*) {
    stream_.put('\n');
}

void TextSerializerOut::writeItemOpen(const char* name, const char*, const char*) {
    stream_.put('\n');
    writeIndent(depth_);
    if (name != nullptr) {
        stream_ << name;
    }
    stream_ << ":  ";
    ++depth_;
}

void TextSerializerOut::writeItemClose(const char*, const char*, const char*) {
    // Undoes the increment of writeItemOpen, so opens and closes must pair. Without a value
    // written, as after nested items, the close puts a newline and its own indent.
    --depth_;
    if (!isValueWritten_) {
        stream_.put('\n');
        writeIndent(depth_);
    }
    isValueWritten_ = false;
}

void TextSerializerOut::writeCharacters(const char* text) {
    if (text != nullptr) {
        stream_ << text;
    }
}

}  // namespace korvane::utility
