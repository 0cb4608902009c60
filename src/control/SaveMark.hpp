#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace lumicorder2::control {

/// The 24 bytes that end the state and the image file of one save and tell a reader that the
/// two belong together: "LX2-PAIR", then the 64-bit FNV-1a hashes of the state's and of the
/// image's bytes (big-endian). Both files of a save carry the same mark. The bytes follow the
/// end of each file's own layout, where readers of the layout look no further, so the files
/// stay readable as they always were. Made from the contents alone, so that equal renders give
/// equal files. A plain value; any thread.
class SaveMark {
public:
    static constexpr std::size_t size = 24;
    static constexpr std::string_view magic = "LX2-PAIR";

    /// No mark (a file from before marks, or one that ends otherwise).
    SaveMark() noexcept = default;

    static SaveMark make(std::string_view stateBytes, std::string_view imageBytes);
    /// The mark that ends the stream's contents, if any; the stream is left at its start with
    /// its state cleared.
    static SaveMark readFrom(std::istream& stream);
    /// 64-bit FNV-1a.
    static std::uint64_t hash(std::string_view bytes) noexcept;

    bool isPresent() const noexcept { return isPresent_; }

    std::string_view getBytes() const noexcept { return {bytes_.data(), bytes_.size()}; }

    bool operator==(const SaveMark& other) const noexcept = default;

private:
    std::array<char, size> bytes_{};
    bool isPresent_ = false;
};

}  // namespace lumicorder2::control
