#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::utility {

/// The SHA-256 message digest (FIPS PUB 180-4, "Secure Hash Standard", NIST, August 2015),
/// fed in pieces of any size. Pictures carry the digests of the scene and options files they
/// were rendered from, so that a picture can be matched to its inputs. A plain value; one
/// thread.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256() noexcept;

    /// Adds bytes to the message.
    void add(const void* bytes, std::size_t length) noexcept;

    void add(std::string_view text) noexcept { add(text.data(), text.size()); }

    /// The digest of everything added; the object then starts a new, empty message.
    Digest finish() noexcept;

    /// The digest as 64 lower-case hexadecimal digits.
    static std::string toHex(const Digest& digest);
    /// The hexadecimal digest of a whole text.
    static std::string hashText(std::string_view text);
    /// The hexadecimal digest of a file's bytes; empty when the file cannot be read.
    static std::string hashFile(const std::string& path);

private:
    void compressBlock(const std::uint8_t* block) noexcept;

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_;
    std::size_t blockLength_ = 0;
    std::uint64_t messageLength_ = 0;
};

}  // namespace korvane::utility
