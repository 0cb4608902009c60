#pragma once

#include "utility/SerializerIn.hpp"

#include <cstdint>
#include <istream>
#include <string>

namespace korvane::utility {

/// Reads an object written by ByteSerializerOut: checks the header's format and class lines,
/// skips the description line and the padding, then decodes the values in item order. Beyond
/// its header a byte file is trusted (it has no names to check), but hostile lengths never
/// cause large allocations: strings grow only as far as the stream really holds characters,
/// and a short file ends in a stream failure. One reader per stream, used by one thread.
class ByteSerializerIn : public SerializerIn {
public:
    ByteSerializerIn(std::istream& stream, std::string fileName);
    ~ByteSerializerIn() override;

    SerializerIn& operator>>(void*& value) override;
    /// Any non-zero byte is true.
    SerializerIn& operator>>(bool& value) override;
    SerializerIn& operator>>(signed char& value) override;
    SerializerIn& operator>>(unsigned char& value) override;
    SerializerIn& operator>>(short& value) override;
    SerializerIn& operator>>(unsigned short& value) override;
    SerializerIn& operator>>(int& value) override;
    SerializerIn& operator>>(unsigned int& value) override;
    SerializerIn& operator>>(long& value) override;
    SerializerIn& operator>>(unsigned long& value) override;
    SerializerIn& operator>>(float& value) override;
    /// A float widened to double.
    SerializerIn& operator>>(double& value) override;
    SerializerIn& operator>>(char& value) override;
    /// Copies as much of the stored text as the caller's buffer holds (see SerializerIn) and
    /// skips the rest, so that the next value starts where it was written.
    SerializerIn& operator>>(char* buffer) override;
    /// A length beyond the largest string throws `Exception`.
    SerializerIn& operator>>(std::string& value) override;
    /// Checks header line 1 ("byte serialization version not supported") and line 2 ("byte
    /// file doesnt match object type"), each error naming the file, then skips line 3 and the
    /// padding.
    void readHeader(const char* className) override;

protected:
    /// byteCount bytes, most significant first.
    std::uint32_t readUnsigned(int byteCount);

private:
    /// Reads one header line and tells whether it equals the expected text (each line feed of
    /// the expected text read as a space). Reads no further than one character past the
    /// expected length, so that a hostile line costs nothing.
    bool readLineEquals(const char* expected);
    /// The header's error: the text and "\n(file: ", the file's name and ")".
    [[noreturn]] void throwHeaderError(const char* text) const;

    std::uint64_t headerLength_ = 0;
};

}  // namespace korvane::utility
