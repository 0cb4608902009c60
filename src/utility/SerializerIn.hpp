#pragma once

#include <ios>
#include <istream>
#include <locale>
#include <string>

namespace korvane::utility {

/// Reads an object as a sequence of named, typed items from a byte stream, in the exact order
/// its class writes them. The concrete forms (XML, byte) replace the operations; this base reads
/// values with the stream's own text extraction.
/// While the serializer exists, the stream throws on any failure state and parses numbers in the
/// classic "C" locale with the default flags (white space skipped), whatever the process locale;
/// the destructor restores the stream's earlier exception mask, locale and format. One
/// serializer per stream, used by one thread.
class SerializerIn {
public:
    /// Throws `Exception` "serialization stream failure" (method "constructor") when the stream
    /// is already failed. The file name appears in the readers' error texts.
    SerializerIn(std::istream& stream, std::string fileName);
    SerializerIn(const SerializerIn&) = delete;
    SerializerIn& operator=(const SerializerIn&) = delete;

    virtual ~SerializerIn();
    virtual SerializerIn& operator>>(void*& value);
    virtual SerializerIn& operator>>(bool& value);
    virtual SerializerIn& operator>>(signed char& value);
    virtual SerializerIn& operator>>(unsigned char& value);
    virtual SerializerIn& operator>>(short& value);
    virtual SerializerIn& operator>>(unsigned short& value);
    virtual SerializerIn& operator>>(int& value);
    virtual SerializerIn& operator>>(unsigned int& value);
    virtual SerializerIn& operator>>(long& value);
    virtual SerializerIn& operator>>(unsigned long& value);
    virtual SerializerIn& operator>>(float& value);
    virtual SerializerIn& operator>>(double& value);
    virtual SerializerIn& operator>>(char& value);
    /// Reads a C string into a caller's buffer, which the caller has filled with non-zero
    /// characters up to its capacity and ended with a zero: the copy stops at that zero, the
    /// rest of the stored text is skipped, and the result is zero-terminated.
    virtual SerializerIn& operator>>(char* buffer);
    virtual SerializerIn& operator>>(std::string& value);
    virtual void readHeader(const char* className);
    virtual void readFooter(const char* className);
    /// Consumes the opening of the named item: true if a value follows, false if it is empty.
    virtual bool readTagOpen(const char* name);
    virtual void readTagClose(const char* name);
    /// Opens the next element of a sequence (true if it has a value), or reports in
    /// isSequenceEnded that the sequence's end came instead.
    virtual bool readTagOpenElement(const char* sequenceName, const char* elementName,
                                    bool& isSequenceEnded);

    /// Whether the next item is the named one, for items that files written before them lack.
    /// Tagged forms look at the next tag without taking it; untagged forms hold every item of
    /// their version in order, so the answer is true.
    virtual bool isNextItem(const char* name);

    /// Whether items are framed by tags, so that sequences end at a closing tag instead of
    /// after an element count (XML forms).
    virtual bool isTagged() const { return false; }

    std::istream& getStream() noexcept { return stream_; }

    const std::string& getFileName() const noexcept { return fileName_; }

protected:
    std::istream& stream_;
    std::string scratch_;
    std::string fileName_;

private:
    std::ios::iostate previousExceptions_;
    std::locale previousLocale_;
    std::ios::fmtflags previousFlags_;
};

}  // namespace korvane::utility
