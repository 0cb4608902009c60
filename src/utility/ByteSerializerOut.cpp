/*
 * Encodes values as big-endian bytes for ByteSerializerIn. writeHeader goes first and pads to a
 * multiple of 4; the values follow in the order the reader will ask for them. The integer and
 * float operators reduce their value to unsigned bits for writeUnsigned, strings go through
 * writeCharacters, and a char goes straight to the stream. Any change of width or order here needs
 * the same change in the reader.
 */
#include "utility/ByteSerializerOut.hpp"

#include <bit>
#include <cstring>
#include <limits>

namespace korvane::utility {

ByteSerializerOut::ByteSerializerOut(std::ostream& stream) : SerializerOut(stream) {}

ByteSerializerOut::~ByteSerializerOut() = default;

SerializerOut& ByteSerializerOut::operator<<(const void* value) {
    writeUnsigned(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value)), 4);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(bool value) {
    writeUnsigned(value ? 1U : 0U, 1);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(signed char value) {
    writeUnsigned(static_cast<std::uint8_t>(value), 1);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(unsigned char value) {
    writeUnsigned(value, 1);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(short value) {
    writeUnsigned(static_cast<std::uint16_t>(value), 2);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(unsigned short value) {
    writeUnsigned(value, 2);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(int value) {
    writeUnsigned(static_cast<std::uint32_t>(value), 4);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(unsigned int value) {
    writeUnsigned(value, 4);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(long value) {
    // Where long has 64 bits the upper half is dropped: 4294967297 is written as 1.
    writeUnsigned(static_cast<std::uint32_t>(value), 4);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(unsigned long value) {
    writeUnsigned(static_cast<std::uint32_t>(value), 4);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(float value) {
    // Stores the bit pattern, so 1.0f becomes the bytes 3F 80 00 00 and reads back exactly.
    writeUnsigned(std::bit_cast<std::uint32_t>(value), 4);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(double value) {
    return *this << static_cast<float>(value);
}

SerializerOut& ByteSerializerOut::operator<<(char value) {
    stream_.put(value);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(const char* value) {
    writeCharacters(value, value != nullptr ? std::strlen(value) : 0);
    return *this;
}

SerializerOut& ByteSerializerOut::operator<<(const std::string& value) {
    writeCharacters(value.data(), value.size());
    return *this;
}

void ByteSerializerOut::writeHeader(const char* className, const char* classDescription) {
    // Restarts the count, so that one writer can put several objects with headers into its stream.
    headerLength_ = 0;
    writeTextLine(versionText);
    writeTextLine(className);
    writeTextLine(classDescription);
    // The version line takes 40 bytes with its line feed. With class name "Scene" (6) and
    // description "room" (5) the count is 51, so one zero byte brings it to 52.
    for (; headerLength_ % 4 != 0; ++headerLength_) {
        stream_.put('\0');
    }
}

void ByteSerializerOut::writeTextLine(const char* text) {
    if (text != nullptr) {
        for (const char* character = text; *character != '\0'; ++character) {
            // A line feed inside the text would end the header line early and shift the lines the
            // reader expects. One character replaces one, so the count stays right.
            stream_.put(*character == '\n' ? ' ' : *character);
            ++headerLength_;
        }
    }
    stream_.put('\n');
    ++headerLength_;
}

void ByteSerializerOut::writeUnsigned(std::uint32_t value, int byteCount) {
    char bytes[4];
    for (int index = 0; index < byteCount; ++index) {
        // For two bytes the shifts are 8 and then 0: 258 is written as 01 02.
        bytes[index] = static_cast<char>((value >> (8 * (byteCount - 1 - index))) & 0xFFU);
    }
    stream_.write(bytes, byteCount);
}

void ByteSerializerOut::writeCharacters(const char* text, std::size_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        // The length would not fit its 4 bytes and the file would be unreadable.
        stream_.setstate(std::ios::failbit);
    }
    // Once failbit is set above, this write and the next do nothing, so neither a cut-off length
    // nor the characters reach the output.
    writeUnsigned(static_cast<std::uint32_t>(length), 4);
    if (length != 0) {
        stream_.write(text, static_cast<std::streamsize>(length));
    }
}

}  // namespace korvane::utility
