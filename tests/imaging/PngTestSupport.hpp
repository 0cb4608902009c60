#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumicorder2::imaging::test {

/// One chunk of a PNG stream as it stands in the file.
struct PngChunk {
    std::string type;
    std::string data;
    std::uint32_t crc = 0;
};

/// The PNG file signature.
inline const std::string pngSignature = std::string("\x89PNG\r\n\x1A\n", 8);

/// CRC-32 as PNG uses it (ISO 3309, polynomial 0xEDB88320), computed bit by bit: small and
/// independent of the code under test.
inline std::uint32_t pngCrc(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

inline std::uint32_t readBigEndian(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(offset + index));
    }
    return value;
}

inline std::string bigEndian(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (std::size_t index = 0; index < 4; ++index) {
        bytes[index] = static_cast<char>(value >> (24 - 8 * index));
    }
    return bytes;
}

/// Splits a whole PNG file into its chunks; throws std::runtime_error on a malformed file.
inline std::vector<PngChunk> parseChunks(const std::string& file) {
    if (file.compare(0, pngSignature.size(), pngSignature) != 0) {
        throw std::runtime_error("no PNG signature");
    }
    std::vector<PngChunk> chunks;
    std::size_t offset = pngSignature.size();
    while (offset < file.size()) {
        if (offset + 12 > file.size()) {
            throw std::runtime_error("chunk header beyond the end");
        }
        const std::uint32_t length = readBigEndian(file, offset);
        if (offset + 12 + length > file.size()) {
            throw std::runtime_error("chunk data beyond the end");
        }
        PngChunk chunk;
        chunk.type = file.substr(offset + 4, 4);
        chunk.data = file.substr(offset + 8, length);
        chunk.crc = readBigEndian(file, offset + 8 + length);
        chunks.push_back(chunk);
        offset += 12 + length;
    }
    return chunks;
}

/// One chunk as bytes: length, type, data and the correct CRC.
inline std::string makeChunk(const std::string& type, const std::string& data) {
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
           bigEndian(pngCrc(type + data));
}

/// A whole file from chunks, each with its stored CRC as it is (so a bad one stays bad).
inline std::string joinChunks(const std::vector<PngChunk>& chunks) {
    std::string file = pngSignature;
    for (const PngChunk& chunk : chunks) {
        file += bigEndian(static_cast<std::uint32_t>(chunk.data.size())) + chunk.type + chunk.data +
                bigEndian(chunk.crc);
    }
    return file;
}

/// The text of a tEXt chunk after its keyword, or "" when it has another keyword.
inline std::string textOf(const PngChunk& chunk, const std::string& keyword) {
    if (chunk.type != "tEXt" ||
        chunk.data.compare(0, keyword.size() + 1, keyword + std::string(1, '\0')) != 0) {
        return "";
    }
    return chunk.data.substr(keyword.size() + 1);
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream stream(path, std::ios::binary);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

/// The path of a committed fixture.
inline std::filesystem::path fixturePath(const std::string& name) {
    return std::filesystem::path(LUMICORDER2_TEST_DATA) / name;
}

/// A fresh folder of its own under the system's temporary folder, removed with everything in
/// it when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "imaging-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }

    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    ~TemporaryFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }

    const std::filesystem::path& getPath() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Whether a program can be found on the search path.
inline bool hasProgram(const std::string& name) {
    const std::string command = "command -v " + name + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace lumicorder2::imaging::test
