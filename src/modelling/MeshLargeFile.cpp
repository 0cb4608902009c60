/*
 * Turns a mesh's vertices and triangles into one byte string and back. Encoding appends the
 * header, then the positions, then the corner indices, one 32-bit word at a time. Reading loads
 * the whole file into memory and hands it to decoding, which settles the header, the counts and
 * the total size before it touches the body, then checks each value as it is read. All failures
 * leave through one helper that throws, so a caller gets complete contents or none.
 */
#include "modelling/MeshLargeFile.hpp"

#include "utility/Exception.hpp"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace lumicorder2::modelling {

using korvane::graphics::Vector3f;
using korvane::utility::Exception;

namespace {

constexpr char magic[8] = {'L', '2', 'M', 'E', 'S', 'H', 'B', '\n'};

// Lowest byte first by shifting, so the result does not depend on the machine's byte order: 513 is
// appended as 1, 2, 0, 0.
void putWord(std::string& bytes, std::uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((word >> shift) & 0xFFu));
    }
}

// Starts at the highest byte and shifts it up: 1, 2, 0, 0 gives 2 and then 2 · 256 + 1 = 513. The
// caller must ensure that four bytes exist from `offset`.
std::uint32_t getWord(const std::string& bytes, std::size_t offset) noexcept {
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i) {
        // Without the cast to unsigned, a byte of 0x80 or more could be sign-extended and
        // overwrite the higher bits with ones.
        word =
            (word << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return word;
}

// Copies the bit pattern instead of converting the value, so that a coordinate, −0 included, comes
// back from `bitsFloat` unchanged.
std::uint32_t floatBits(float value) noexcept {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bitsFloat(std::uint32_t bits) noexcept {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

[[noreturn]] void fail(const std::string& fileName, const std::string& what, const char* method) {
    throw Exception(fileName + ": " + what, MeshLargeFile::className, method);
}

}  // namespace

std::string MeshLargeFile::encode(const std::vector<Vector3f>& positions,
                                  const std::vector<MeshLarge::Corners>& triangles) {
    // The length is passed because `magic` has no terminating zero.
    std::string bytes(magic, sizeof magic);
    bytes.reserve(headerSize + 12 * (positions.size() + triangles.size()));
    putWord(bytes, version);
    putWord(bytes, static_cast<std::uint32_t>(positions.size()));
    putWord(bytes, static_cast<std::uint32_t>(triangles.size()));
    putWord(bytes, 0);
    for (const Vector3f& position : positions) {
        for (int axis = 0; axis < 3; ++axis) {
            putWord(bytes, floatBits(position[axis]));
        }
    }
    for (const MeshLarge::Corners& corners : triangles) {
        for (const std::uint32_t vertex : corners) {
            putWord(bytes, vertex);
        }
    }
    return bytes;
}

MeshLargeFile::Contents MeshLargeFile::decode(const std::string& bytes,
                                              const std::string& fileName) {
    constexpr const char* method = "decode";
    // The size is tested first: it keeps the comparison and the header reads below within the
    // bytes.
    if (bytes.size() < headerSize || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
        fail(fileName, "not a large-mesh file (no L2MESHB header)", method);
    }
    const std::uint32_t fileVersion = getWord(bytes, 8);
    if (fileVersion != version) {
        fail(fileName,
             "large-mesh file version " + std::to_string(fileVersion) + ", only version " +
                 std::to_string(version) + " is read",
             method);
    }
    const std::uint64_t vertexCount = getWord(bytes, 12);
    const std::uint64_t triangleCount = getWord(bytes, 16);
    if (getWord(bytes, 20) != 0) {
        fail(fileName, "reserved header word is not 0", method);
    }
    if (vertexCount > static_cast<std::uint64_t>(INT32_MAX)) {
        fail(fileName, "too many vertices (" + std::to_string(vertexCount) + ")", method);
    }
    if (triangleCount > MeshLarge::triangleCountLimit) {
        fail(fileName,
             "too many triangles (" + std::to_string(triangleCount) + ", at most " +
                 std::to_string(MeshLarge::triangleCountLimit) + ")",
             method);
    }
    // Each vertex and each triangle takes three words, so 4 vertices and 2 triangles give 24 + 12
    // · 6 = 96 bytes. The counts were widened to 64 bits, so this cannot wrap.
    const std::uint64_t expected = headerSize + 12 * (vertexCount + triangleCount);
    // Equality refuses both cut-off files and trailing bytes. It also keeps the unchecked reads in
    // the loops below in bounds, and comes before the reserves so that a damaged count cannot
    // request memory the file does not back.
    if (bytes.size() != expected) {
        fail(fileName,
             "file holds " + std::to_string(bytes.size()) + " bytes, its counts give " +
                 std::to_string(expected),
             method);
    }
    Contents contents;
    contents.positions.reserve(vertexCount);
    std::size_t offset = headerSize;
    for (std::uint64_t i = 0; i < vertexCount; ++i) {
        float xyz[3];
        for (float& coordinate : xyz) {
            coordinate = bitsFloat(getWord(bytes, offset));
            offset += 4;
            if (!std::isfinite(coordinate)) {
                fail(fileName, "vertex " + std::to_string(i) + " has a non-finite coordinate",
                     method);
            }
        }
        contents.positions.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    contents.triangles.reserve(triangleCount);
    for (std::uint64_t i = 0; i < triangleCount; ++i) {
        MeshLarge::Corners corners{};
        for (std::uint32_t& vertex : corners) {
            vertex = getWord(bytes, offset);
            offset += 4;
            // With 4 vertices, 0 to 3 pass; with none, any triangle fails. A vertex repeated
            // within a triangle is not detected here.
            if (vertex >= vertexCount) {
                fail(fileName,
                     "triangle " + std::to_string(i) + " names vertex " + std::to_string(vertex) +
                         " of " + std::to_string(vertexCount),
                     method);
            }
        }
        contents.triangles.push_back(corners);
    }
    return contents;
}

MeshLargeFile::Contents MeshLargeFile::read(const std::string& fileName) {
    // Binary mode matters where text mode translates line ends, which would alter the bytes and
    // their count.
    std::ifstream stream(fileName, std::ios::binary);
    if (!stream) {
        fail(fileName, "cannot open the large-mesh file", "read");
    }
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    if (stream.bad()) {
        fail(fileName, "cannot read the large-mesh file", "read");
    }
    return decode(buffer.str(), fileName);
}

}  // namespace lumicorder2::modelling
