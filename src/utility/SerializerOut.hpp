#pragma once

#include <ios>
#include <locale>
#include <ostream>
#include <string>

namespace korvane::utility {

/// Writes an object as a sequence of named, typed items over a byte stream. The concrete forms
/// (XML, byte, text) replace the operations; this base writes values with the stream's own
/// text insertion and strings followed by a zero byte.
/// While the serializer exists, the stream throws on any failure state and formats numbers in
/// the classic "C" locale with the default flags, so files never depend on the process locale
/// or on formatting a caller left on the stream; the destructor restores the stream's earlier
/// exception mask, locale and format. One serializer per stream, used by one thread.
class SerializerOut {
public:
    /// Throws `Exception` "serialization stream failure" (method "constructor") when the stream
    /// is already failed.
    explicit SerializerOut(std::ostream& stream);
    SerializerOut(const SerializerOut&) = delete;
    SerializerOut& operator=(const SerializerOut&) = delete;

    virtual ~SerializerOut();
    virtual SerializerOut& operator<<(const void* value);
    virtual SerializerOut& operator<<(bool value);
    virtual SerializerOut& operator<<(signed char value);
    virtual SerializerOut& operator<<(unsigned char value);
    virtual SerializerOut& operator<<(short value);
    virtual SerializerOut& operator<<(unsigned short value);
    virtual SerializerOut& operator<<(int value);
    virtual SerializerOut& operator<<(unsigned int value);
    virtual SerializerOut& operator<<(long value);
    virtual SerializerOut& operator<<(unsigned long value);
    virtual SerializerOut& operator<<(float value);
    virtual SerializerOut& operator<<(double value);
    virtual SerializerOut& operator<<(char value);
    virtual SerializerOut& operator<<(const char* value);
    virtual SerializerOut& operator<<(const std::string& value);
    virtual void writeHeader(const char* className, const char* classDescription);
    virtual void writeFooter(const char* className, const char* classDescription);
    virtual void writeItemOpen(const char* name, const char* typeName, const char* description);
    virtual void writeItemClose(const char* name, const char* typeName, const char* description);

    /// Whether items are framed by tags, so that sequences need no element count (XML forms).
    virtual bool isTagged() const { return false; }

    std::ostream& getStream() noexcept { return stream_; }

protected:
    std::ostream& stream_;
    std::string scratch_;

private:
    std::ios::iostate previousExceptions_;
    std::locale previousLocale_;
    std::ios::fmtflags previousFlags_;
    std::streamsize previousPrecision_;
    char previousFill_;
};

}  // namespace korvane::utility
