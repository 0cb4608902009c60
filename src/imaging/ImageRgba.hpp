#pragma once

#include "utility/Sheet.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace lumicorder2::imaging {

/// An image of packed 32-bit RGBA pixels, row-major with the top row first. The pixels live
/// either in its own storage (the `Sheet<int>` it derives from, sized by `setSize`) or in a
/// caller's buffer that it only views (`set`); the sheet operations always act on the pixels in
/// use. The channel layout is one of four sets of bit shifts:
///
///   layout 0: word 0xAARRGGBB, bytes in memory (little-endian) B, G, R, A
///   layout 1: word 0xAABBGGRR, bytes R, G, B, A
///   layout 2: word 0xRRGGBBAA, bytes A, B, G, R
///   layout 3: word 0xBBGGRRAA, bytes A, R, G, B
///
/// A copy of an image that views a buffer views the same buffer; a copy of one with its own
/// storage gets its own copy of the pixels. A plain value; one thread.
class ImageRgba : public korvane::utility::Sheet<int> {
public:
    static constexpr const char* className = "lumicorder2::imaging::ImageRgba";
    static constexpr int layoutCount = 4;

    /// An empty image (0 × 0, own storage) in layout 0.
    ImageRgba() noexcept;
    ImageRgba(const ImageRgba& other);
    ImageRgba& operator=(const ImageRgba& other);
    ~ImageRgba() override;

    /// Sizes the own storage to width × height in the current layout (see below).
    void setSize(int width, int height) override;
    int getLength() const override;
    int getWidth() const override;
    int getHeight() const override;
    int* getMemory() override;
    const int* getMemory() const override;
    /// Row |y| mod height; `Sheet<>::emptyError` when the height is 0.
    int* getRow(int y) override;
    const int* getRow(int y) const override;
    int& get(int x, int y) override;
    const int& get(int x, int y) const override;
    int& get(int index) override;
    const int& get(int index) const override;
    void zeroElements() override;
    std::unique_ptr<korvane::utility::Sheet<int>> clone() const override;

    /// Views the caller's buffer of width × height words (not owned, must outlive its use).
    /// Width and height must be at least 0 and, unless the height is 0, width <= 2147483647 /
    /// height, else `Exception` "width and/or height are not within allowable range" (class
    /// "lumicorder2::imaging::ImageRgba", method "set"). Empties the own storage. A layout
    /// outside 0..3 is taken as layout 0.
    void set(int* buffer, int width, int layout, int height);

    /// Sizes the own storage through `Sheet<>` (its plain-text errors pass on) and uses it.
    /// The pixel values survive only when width × height is unchanged. A layout outside 0..3
    /// is taken as layout 0.
    void setSize(int width, int height, int layout);

    int getLayout() const noexcept { return layout_; }

    /// Whether the pixels in use are the own storage rather than a caller's buffer.
    bool isOwnStorage() const noexcept { return isOwnStorage_; }

    /// The word of the four channel values, each clamped to 0..255.
    std::uint32_t pack(int red, int green, int blue, int alpha) const noexcept {
        return channel(red) << shiftRed_ | channel(green) << shiftGreen_ |
               channel(blue) << shiftBlue_ | channel(alpha) << shiftAlpha_;
    }

    /// Red, green, blue and alpha of a word, each 0..255.
    std::array<int, 4> unpack(std::uint32_t word) const noexcept {
        return {static_cast<int>((word >> shiftRed_) & 0xFFu),
                static_cast<int>((word >> shiftGreen_) & 0xFFu),
                static_cast<int>((word >> shiftBlue_) & 0xFFu),
                static_cast<int>((word >> shiftAlpha_) & 0xFFu)};
    }

    /// The word with its colour multiplied by its alpha: every byte b becomes
    /// (t + (t >> 8)) >> 8 with t = b × A + 128 (a rounded b × A / 255), the alpha byte first
    /// set to 255 so that it stays A; a word with alpha 0 becomes 0.
    std::uint32_t premultiply(std::uint32_t word) const noexcept;

    /// A stored element as a packed word, and back.
    static std::uint32_t toWord(int element) noexcept {
        return static_cast<std::uint32_t>(element);
    }

    static int toElement(std::uint32_t word) noexcept { return static_cast<int>(word); }

private:
    static std::uint32_t channel(int value) noexcept {
        return static_cast<std::uint32_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    }

    void setLayout(int layout) noexcept;
    void useOwnStorage() noexcept;
    std::size_t rowOffset(int y) const;
    std::size_t elementIndex(std::int64_t index) const;

    int* pixels_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    int layout_ = 0;
    unsigned shiftRed_ = 16;
    unsigned shiftGreen_ = 8;
    unsigned shiftBlue_ = 0;
    unsigned shiftAlpha_ = 24;
    bool isOwnStorage_ = true;
};

}  // namespace lumicorder2::imaging
