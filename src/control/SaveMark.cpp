/*
 * Builds a mark from two byte strings and recovers one from the tail of a stream. Both paths use
 * one layout: the magic, the state's hash at offset 8 and the image's at 16, so argument order
 * matters.
 */
#include "control/SaveMark.hpp"

#include <algorithm>

namespace lumicorder2::control {

namespace {

void putBigEndian(std::uint64_t value, char* bytes) noexcept {
    for (int index = 7; index >= 0; --index) {
        bytes[index] = static_cast<char>(value & 0xFFu);
        value >>= 8;
    }
}

}  // namespace

SaveMark SaveMark::make(std::string_view stateBytes, std::string_view imageBytes) {
    SaveMark mark;
    std::copy(magic.begin(), magic.end(), mark.bytes_.begin());
    putBigEndian(hash(stateBytes), mark.bytes_.data() + 8);
    putBigEndian(hash(imageBytes), mark.bytes_.data() + 16);
    mark.isPresent_ = true;
    return mark;
}

SaveMark SaveMark::readFrom(std::istream& stream) {
    SaveMark mark;
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff length = stream.tellg();
    // A failed tellg gives -1, so such a stream yields no mark, like one shorter than 24 bytes.
    if (stream && length >= static_cast<std::streamoff>(size)) {
        stream.seekg(length - static_cast<std::streamoff>(size), std::ios::beg);
        stream.read(mark.bytes_.data(), static_cast<std::streamsize>(size));
        mark.isPresent_ = stream.gcount() == static_cast<std::streamsize>(size) &&
                          std::string_view(mark.bytes_.data(), magic.size()) == magic;
    }
    if (!mark.isPresent_) {
        // Equality compares the bytes too, so a rejected tail is wiped to equal a default mark.
        mark.bytes_.fill(0);
    }
    stream.clear();
    stream.seekg(0, std::ios::beg);
    return mark;
}

std::uint64_t SaveMark::hash(std::string_view bytes) noexcept {
    std::uint64_t value = 0xCBF29CE484222325u;
    for (const char byte : bytes) {
        // Without the cast, a negative char would sign-extend and alter the upper bits.
        value ^= static_cast<unsigned char>(byte);
        value *= 0x100000001B3u;
    }
    return value;
}

}  // namespace lumicorder2::control
