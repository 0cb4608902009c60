/*
 * Decodes the big-endian values that ByteSerializerOut writes. readHeader comes first and leaves
 * the stream at the first value; the operators must then be called in the order and with the types
 * used for writing, since the stream marks neither. Numbers are assembled by readUnsigned, while
 * characters and string contents come straight from the stream. headerLength_ is shared by
 * readHeader and readLineEquals and serves only to find the padding.
 */
#include "utility/ByteSerializerIn.hpp"

#include "utility/ByteSerializerOut.hpp"
#include "utility/Exception.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <utility>

namespace korvane::utility {

namespace {

constexpr const char* className = "korvane::utility::ByteSerializerIn";

// Strings are read in pieces of this size, so that memory only grows with characters that are
// really in the stream, whatever length a file claims.
constexpr std::size_t stringChunk = 64 * 1024;

}  // namespace

ByteSerializerIn::ByteSerializerIn(std::istream& stream, std::string fileName)
    : SerializerIn(stream, std::move(fileName)) {}

ByteSerializerIn::~ByteSerializerIn() = default;

SerializerIn& ByteSerializerIn::operator>>(void*& value) {
    // The 32 stored bits are zero-extended to pointer width, so where pointers are 64 bits wide
    // the result identifies an object but is no address to dereference.
    value = reinterpret_cast<void*>(static_cast<std::uintptr_t>(readUnsigned(4)));
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(bool& value) {
    value = readUnsigned(1) != 0;
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(signed char& value) {
    value = static_cast<signed char>(static_cast<std::uint8_t>(readUnsigned(1)));
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(unsigned char& value) {
    value = static_cast<unsigned char>(readUnsigned(1));
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(short& value) {
    // Narrowing to 16 unsigned bits and then changing the sign restores negatives: bytes FF FE
    // give 65534, which becomes -2.
    value = static_cast<short>(static_cast<std::uint16_t>(readUnsigned(2)));
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(unsigned short& value) {
    value = static_cast<unsigned short>(readUnsigned(2));
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(int& value) {
    value = static_cast<int>(readUnsigned(4));
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(unsigned int& value) {
    value = readUnsigned(4);
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(long& value) {
    // The step through 32 signed bits matters where long has 64: FF FF FF FF must become -1, not
    // 4294967295.
    value = static_cast<std::int32_t>(readUnsigned(4));
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(unsigned long& value) {
    value = readUnsigned(4);
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(float& value) {
    // The bits are reinterpreted, not converted as a number: 0x3F800000 becomes 1.0f.
    value = std::bit_cast<float>(readUnsigned(4));
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(double& value) {
    float single = 0.0f;
    *this >> single;
    value = single;
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(char& value) {
    // Unformatted input, so a stored space or line feed is read as a value instead of being
    // skipped.
    stream_.get(value);
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(char* buffer) {
    std::uint32_t remaining = readUnsigned(4);
    if (buffer != nullptr) {
        char* end = buffer;
        // The text already in the buffer sets the capacity: copying stops at its old terminator,
        // so the caller must pass a terminated, filled buffer. With "xxxxx" in it and 8 stored
        // characters, 5 are copied, the terminator is rewritten at index 5 and 3 are left to skip.
        for (; remaining != 0 && *end != '\0'; --remaining) {
            stream_.get(*end++);
        }
        *end = '\0';
    }
    // With a null buffer nothing has been copied, so the whole text is skipped here.
    if (remaining != 0) {
        stream_.ignore(static_cast<std::streamsize>(remaining));
    }
    return *this;
}

SerializerIn& ByteSerializerIn::operator>>(std::string& value) {
    const std::uint32_t length = readUnsigned(4);
    if (length > value.max_size()) {
        throw Exception("byte string longer than the largest string", className, "operator>>");
    }
    value.clear();
    while (value.size() < length) {
        const std::size_t start = value.size();
        const std::size_t piece = std::min<std::size_t>(stringChunk, length - start);
        value.resize(start + piece);
        stream_.read(value.data() + start, static_cast<std::streamsize>(piece));
    }
    return *this;
}

void ByteSerializerIn::throwHeaderError(const char* text) const {
    // As the XML reader's errors, it names the file.
    throw Exception(std::string(text) + "\n(file: " + fileName_ + ")", className, "readHeader");
}

void ByteSerializerIn::readHeader(const char* expectedClassName) {
    headerLength_ = 0;
    if (!readLineEquals(ByteSerializerOut::versionText)) {
        throwHeaderError("byte serialization version not supported");
    }
    if (!readLineEquals(expectedClassName)) {
        throwHeaderError("byte file doesnt match object type");
    }
    stream_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    // gcount includes the line feed that ignore removed, just as the writer counts it.
    headerLength_ += static_cast<std::uint64_t>(stream_.gcount());
    // The outer remainder turns a padding of 4 into 0. A header of 57 bytes gives (4 - 1) % 4 = 3,
    // one of 56 gives (4 - 0) % 4 = 0.
    const std::uint64_t padding = (4 - headerLength_ % 4) % 4;
    if (padding != 0) {
        stream_.ignore(static_cast<std::streamsize>(padding));
    }
}

std::uint32_t ByteSerializerIn::readUnsigned(int byteCount) {
    char bytes[4];
    stream_.read(bytes, byteCount);
    std::uint32_t value = 0;
    for (int index = 0; index < byteCount; ++index) {
        // The cast to 8 unsigned bits keeps a byte of 0x80 or above from being sign-extended over
        // the higher bits where char is signed. Bytes 01 02 give 1, then 1 * 256 + 2 = 258.
        value = (value << 8) | static_cast<std::uint8_t>(bytes[index]);
    }
    return value;
}

bool ByteSerializerIn::readLineEquals(const char* expected) {
    const char* position = expected != nullptr ? expected : "";
    for (;;) {
        // At the end of the stream get stores no character, so this 0 remains; it matches neither
        // a line feed nor any expected character, and the loop ends with false.
        char character = 0;
        stream_.get(character);
        ++headerLength_;
        if (character == '\n') {
            // The stored line has ended, so it matches only if the expected text has ended too; a
            // mere prefix is refused.
            return *position == '\0';
        }
        const char wanted = *position == '\n' ? ' ' : *position;
        if (*position == '\0' || character != wanted) {
            return false;
        }
        ++position;
    }
}

}  // namespace korvane::utility
