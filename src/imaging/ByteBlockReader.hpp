#pragma once

#include "utility/ByteSerializerIn.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <istream>

namespace lumicorder2::imaging {

/// Reads the long runs of fixed-length values that image and statistics files hold in the byte
/// form (a pixel's floats, its alpha byte) in blocks of the stream rather than item by item, so
/// that a large image is read in a fraction of the time. The values are exactly those the item
/// reads would give: big-endian IEEE singles and single bytes, one after another. Other forms
/// are left to the item reads: then nothing is read and the answer is false. A stream that ends
/// early fails as the item reads would (the stream failure of the serializer). Plain functions;
/// the caller's thread.
class ByteBlockReader {
public:
    /// Reads `count` float items of the byte form, giving each to visit(index, value).
    template <typename Visit>
    static bool readFloats(korvane::utility::SerializerIn& in, std::int64_t count, Visit visit) {
        return readBlocks(in, count, 4, [&visit](std::int64_t index, const unsigned char* bytes) {
            const std::uint32_t word = (std::uint32_t{bytes[0]} << 24) |
                                       (std::uint32_t{bytes[1]} << 16) |
                                       (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
            visit(index, std::bit_cast<float>(word));
        });
    }

    /// Reads `count` one-byte items of the byte form, giving each to visit(index, byte).
    template <typename Visit>
    static bool readBytes(korvane::utility::SerializerIn& in, std::int64_t count, Visit visit) {
        return readBlocks(in, count, 1, [&visit](std::int64_t index, const unsigned char* bytes) {
            visit(index, bytes[0]);
        });
    }

    ByteBlockReader() = delete;

private:
    static constexpr std::size_t blockLength = 1 << 16;

    template <typename Decode>
    static bool readBlocks(korvane::utility::SerializerIn& in, std::int64_t count,
                           std::size_t valueLength, Decode decode) {
        if (dynamic_cast<korvane::utility::ByteSerializerIn*>(&in) == nullptr) {
            return false;
        }
        std::istream& stream = in.getStream();
        std::array<unsigned char, blockLength> block;
        const auto perBlock = static_cast<std::int64_t>(blockLength / valueLength);
        for (std::int64_t first = 0; first < count; first += perBlock) {
            const std::int64_t values = count - first < perBlock ? count - first : perBlock;
            const auto length =
                static_cast<std::streamsize>(values) * static_cast<std::streamsize>(valueLength);
            stream.read(reinterpret_cast<char*>(block.data()), length);
            if (stream.gcount() != length) {
                stream.clear(stream.rdstate() | std::ios::eofbit | std::ios::failbit);
                korvane::utility::throwStreamFailure(stream, "korvane::utility::SerializerIn",
                                                     in.getFileName());
            }
            for (std::int64_t i = 0; i < values; ++i) {
                decode(first + i, block.data() + static_cast<std::size_t>(i) * valueLength);
            }
        }
        return true;
    }
};

}  // namespace lumicorder2::imaging
