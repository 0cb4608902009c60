#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

/// Tiny PNG files for the material tests, made in code so that every texel value is known
/// exactly, and the temporary folder they are written to.
namespace lumicorder2::modelling::test {

inline std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

inline std::string bigEndian(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int index = 0; index < 4; ++index) {
        bytes[static_cast<std::size_t>(index)] = static_cast<char>(value >> (24 - 8 * index));
    }
    return bytes;
}

inline std::string chunk(const std::string& type, const std::string& data) {
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
           bigEndian(crc32(type + data));
}

/// A zlib stream of stored (uncompressed) deflate blocks.
inline std::string zlibStored(const std::string& data) {
    std::string stream = "\x78\x01";
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min<std::size_t>(65535, data.size() - offset);
        const bool isLast = offset + length == data.size();
        stream += static_cast<char>(isLast ? 1 : 0);
        stream += static_cast<char>(length & 0xFF);
        stream += static_cast<char>(length >> 8);
        stream += static_cast<char>(~length & 0xFF);
        stream += static_cast<char>((~length >> 8) & 0xFF);
        stream += data.substr(offset, length);
        offset += length;
    } while (offset < data.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char byte : data) {
        a = (a + static_cast<unsigned char>(byte)) % 65521u;
        b = (b + a) % 65521u;
    }
    return stream + bigEndian(b << 16 | a);
}

/// An 8-bit PNG of colour type 0 (grey, one byte a pixel) or 2 (RGB, three bytes a pixel),
/// rows top first. A gAMA chunk of 1.0 marks the values as linear, so no curve touches them.
inline std::string makePng(int width, int height, int colorType, const std::vector<int>& samples,
                           bool isLinear) {
    const int channels = colorType == 2 ? 3 : 1;
    std::string header = bigEndian(static_cast<std::uint32_t>(width)) +
                         bigEndian(static_cast<std::uint32_t>(height));
    header += static_cast<char>(8);
    header += static_cast<char>(colorType);
    header += std::string(3, '\0');
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        for (int x = 0; x < width * channels; ++x) {
            raw +=
                static_cast<char>(samples.at(static_cast<std::size_t>(y * width * channels + x)));
        }
    }
    std::string file = std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header);
    if (isLinear) {
        file += chunk("gAMA", bigEndian(100000));
    }
    return file + chunk("IDAT", zlibStored(raw)) + chunk("IEND", "");
}

/// A temporary folder of this test's own, removed with everything in it.
class MaterialTestFolder {
public:
    MaterialTestFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("lumicorder2-material-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }

    ~MaterialTestFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }

    MaterialTestFolder(const MaterialTestFolder&) = delete;
    MaterialTestFolder& operator=(const MaterialTestFolder&) = delete;

    /// The folder as an image directory prefix.
    std::string prefix() const { return path_.string() + "/"; }

    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out << bytes;
        return (path_ / name).string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace lumicorder2::modelling::test
