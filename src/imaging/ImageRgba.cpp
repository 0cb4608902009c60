/*
 * Keeps packed pixels behind one pointer that leads either to the base sheet's storage or to a
 * caller's buffer, and every access goes through that pointer. Whatever resizes or copies the base
 * storage must therefore aim the pointer at it again. The layout number selects four shifts,
 * cached in members for packing and unpacking. Row and element indices wrap around instead of
 * being rejected, and only an empty image throws.
 */
#include "imaging/ImageRgba.hpp"

#include "utility/Exception.hpp"

#include <limits>
#include <new>

namespace lumicorder2::imaging {

using korvane::utility::Array;
using korvane::utility::Exception;
using korvane::utility::Sheet;

namespace {

// The position of each channel's lowest bit within the word.
struct Shifts {
    unsigned red;
    unsigned green;
    unsigned blue;
    unsigned alpha;
};

// Indexed by layout number. Red 0x10, green 0x20, blue 0x30 and alpha 0xFF make 0xFF102030 in
// layout 0 and 0x102030FF in layout 2.
constexpr Shifts layoutShifts[ImageRgba::layoutCount] = {
    {16, 8, 0, 24}, {0, 8, 16, 24}, {24, 16, 8, 0}, {8, 16, 24, 0}};

// Divides instead of multiplying so that the test itself cannot overflow: for 65536 × 65536 the
// limit is 32767 and the width is refused. Height 0 is tested first to avoid a division by zero.
bool isSizeInRange(int width, int height) {
    return width >= 0 && height >= 0 &&
           (height == 0 || width <= std::numeric_limits<std::int32_t>::max() / height);
}

}  // namespace

ImageRgba::ImageRgba() noexcept = default;

ImageRgba::ImageRgba(const ImageRgba& other)
    : Sheet<int>(other),
      pixels_(other.pixels_),
      width_(other.width_),
      height_(other.height_),
      layout_(other.layout_),
      shiftRed_(other.shiftRed_),
      shiftGreen_(other.shiftGreen_),
      shiftBlue_(other.shiftBlue_),
      shiftAlpha_(other.shiftAlpha_),
      isOwnStorage_(other.isOwnStorage_) {
    // The copied pointer still leads to the other image's storage and must be moved to this
    // image's own copy. For a viewed buffer the shared pointer is what is wanted.
    if (isOwnStorage_) {
        useOwnStorage();
    }
}

ImageRgba& ImageRgba::operator=(const ImageRgba& other) {
    if (this != &other) {
        // The pixels first: if they cannot be copied, this image stays as it was.
        Sheet<int>::operator=(other);
        pixels_ = other.pixels_;
        width_ = other.width_;
        height_ = other.height_;
        setLayout(other.layout_);
        isOwnStorage_ = other.isOwnStorage_;
        if (isOwnStorage_) {
            useOwnStorage();
        }
    }
    return *this;
}

ImageRgba::~ImageRgba() = default;

void ImageRgba::setSize(int width, int height) {
    setSize(width, height, layout_);
}

int ImageRgba::getLength() const {
    return width_ * height_;
}

int ImageRgba::getWidth() const {
    return width_;
}

int ImageRgba::getHeight() const {
    return height_;
}

int* ImageRgba::getMemory() {
    return pixels_;
}

const int* ImageRgba::getMemory() const {
    return pixels_;
}

int* ImageRgba::getRow(int y) {
    return pixels_ + rowOffset(y);
}

const int* ImageRgba::getRow(int y) const {
    return pixels_ + rowOffset(y);
}

// The index is computed in 64 bits so that y times the width cannot overflow. An x past the row's
// end runs into the next row: (5, 0) at width 4 is the pixel (1, 1).
int& ImageRgba::get(int x, int y) {
    return pixels_[elementIndex(std::int64_t{x} + std::int64_t{y} * width_)];
}

const int& ImageRgba::get(int x, int y) const {
    return pixels_[elementIndex(std::int64_t{x} + std::int64_t{y} * width_)];
}

int& ImageRgba::get(int index) {
    return pixels_[elementIndex(index)];
}

const int& ImageRgba::get(int index) const {
    return pixels_[elementIndex(index)];
}

// Clears the pixels in use, which means the caller's memory when a buffer is viewed.
void ImageRgba::zeroElements() {
    const std::size_t length = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    for (std::size_t index = 0; index < length; ++index) {
        pixels_[index] = 0;
    }
}

std::unique_ptr<Sheet<int>> ImageRgba::clone() const {
    try {
        return std::make_unique<ImageRgba>(*this);
    } catch (const Exception&) {
        // The elements' allocation failed.
        throw Sheet<int>::cloneError();
    } catch (const std::bad_alloc&) {
        throw Sheet<int>::cloneError();
    }
}

void ImageRgba::set(int* buffer, int width, int layout, int height) {
    if (!isSizeInRange(width, height)) {
        throw Exception("width and/or height are not within allowable range", className, "set");
    }
    // Reached only after the size check, so refused dimensions leave the image unchanged.
    Sheet<int>::setSize(0, 0);
    pixels_ = buffer;
    width_ = width;
    height_ = height;
    setLayout(layout);
    isOwnStorage_ = false;
}

// The base is resized first: if that throws, the dimensions and layout here keep their values.
// Resizing may move the storage, so the pointer is refreshed last, which also ends any view of a
// caller's buffer.
void ImageRgba::setSize(int width, int height, int layout) {
    Sheet<int>::setSize(width, height);
    width_ = width;
    height_ = height;
    setLayout(layout);
    isOwnStorage_ = true;
    useOwnStorage();
}

std::uint32_t ImageRgba::premultiply(std::uint32_t word) const noexcept {
    const std::uint32_t alpha = (word >> shiftAlpha_) & 0xFFu;
    if (alpha == 0) {
        return 0;
    }
    // With the alpha byte at 255, the same rounded product b × A / 255 leaves it at A.
    word |= 0xFFu << shiftAlpha_;
    std::uint32_t result = 0;
    // Handles the four bytes alike, so the layout matters only for finding alpha. A byte of 200
    // with alpha 128 gives t = 25728, then (25728 + 100) >> 8 = 100.
    for (unsigned shift = 0; shift < 32; shift += 8) {
        const std::uint32_t t = ((word >> shift) & 0xFFu) * alpha + 128;
        result |= ((t + (t >> 8)) >> 8) << shift;
    }
    return result;
}

void ImageRgba::setLayout(int layout) noexcept {
    layout_ = layout >= 0 && layout < layoutCount ? layout : 0;
    const Shifts& shifts = layoutShifts[layout_];
    shiftRed_ = shifts.red;
    shiftGreen_ = shifts.green;
    shiftBlue_ = shifts.blue;
    shiftAlpha_ = shifts.alpha;
}

void ImageRgba::useOwnStorage() noexcept {
    // The base version is named explicitly because the override returns pixels_ itself, which
    // would leave the old pointer in place.
    pixels_ = Sheet<int>::getMemory();
}

std::size_t ImageRgba::rowOffset(int y) const {
    if (height_ == 0) {
        throw Sheet<int>::emptyError();
    }
    // Negated as unsigned because the smallest int has no positive counterpart. Negative rows do
    // not count from the end: with height 4, both -1 and 5 select row 1.
    const std::uint32_t magnitude =
        y < 0 ? 0u - static_cast<std::uint32_t>(y) : static_cast<std::uint32_t>(y);
    return static_cast<std::size_t>(magnitude % static_cast<std::uint32_t>(height_)) *
           static_cast<std::size_t>(width_);
}

std::size_t ImageRgba::elementIndex(std::int64_t index) const {
    const std::uint64_t length =
        static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_);
    if (length == 0) {
        throw Array<int>::emptyError();
    }
    // The sign is dropped before wrapping, as for rows: in an image of 12 pixels, -3 and 15 both
    // select element 3.
    const std::uint64_t magnitude =
        index < 0 ? 0u - static_cast<std::uint64_t>(index) : static_cast<std::uint64_t>(index);
    return static_cast<std::size_t>(magnitude % length);
}

}  // namespace lumicorder2::imaging
