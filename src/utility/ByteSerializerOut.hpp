#pragma once

#include "utility/SerializerOut.hpp"

#include <cstdint>
#include <ostream>
#include <string>

namespace korvane::utility {

/// Writes an object compactly: three text header lines (format, class name, class
/// description), zero padding so that the values start at a multiple of 4 bytes from the start
/// of the header, then every value in item order in binary, big-endian, without names, types or
/// framing. Doubles are written as floats; strings as a 4-byte length and their characters. One
/// writer per stream, used by one thread.
class ByteSerializerOut : public SerializerOut {
public:
    /// Header line 1, which names the format and its version.
    static constexpr const char* versionText = "korvane:utility:ByteSerializer version1";

    explicit ByteSerializerOut(std::ostream& stream);
    ~ByteSerializerOut() override;

    /// 4 bytes: the low 32 bits of the address.
    SerializerOut& operator<<(const void* value) override;
    SerializerOut& operator<<(bool value) override;
    SerializerOut& operator<<(signed char value) override;
    SerializerOut& operator<<(unsigned char value) override;
    SerializerOut& operator<<(short value) override;
    SerializerOut& operator<<(unsigned short value) override;
    SerializerOut& operator<<(int value) override;
    SerializerOut& operator<<(unsigned int value) override;
    /// 4 bytes, like int: the format's long is 32 bits wide.
    SerializerOut& operator<<(long value) override;
    SerializerOut& operator<<(unsigned long value) override;
    SerializerOut& operator<<(float value) override;
    /// Converted to single precision and written as a float.
    SerializerOut& operator<<(double value) override;
    SerializerOut& operator<<(char value) override;
    /// Length and characters; a null C string is written as an empty one, so that the reader
    /// still finds its length.
    SerializerOut& operator<<(const char* value) override;
    SerializerOut& operator<<(const std::string& value) override;
    /// The three header lines, then the padding.
    void writeHeader(const char* className, const char* classDescription) override;

    /// The text's characters with each line feed written as a space, then one line feed. A null
    /// text writes only the line feed.
    virtual void writeTextLine(const char* text);

protected:
    /// The low byteCount bytes of value, most significant first.
    void writeUnsigned(std::uint32_t value, int byteCount);
    /// A 4-byte length and the characters; a string too long for the length fails the stream.
    void writeCharacters(const char* text, std::size_t length);

private:
    /// Bytes written since the header began: the padding is counted from there, so the layout
    /// is the same wherever in a stream the object starts.
    std::uint64_t headerLength_ = 0;
};

}  // namespace korvane::utility
