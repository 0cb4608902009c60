/*
 * Gathers a count, a sum and a sum of squares per pixel, and turns them into error estimates, a
 * percentile over the image and a portable byte format. The estimates are computed from the stored
 * sums on each request, so adding or merging samples leaves no cached figure to refresh. Saving
 * and loading share the byte layout set by the constants and helpers below, so a change to one
 * side needs the same change to the other.
 */
#include "imaging/PixelMoments.hpp"

#include "utility/Exception.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace lumicorder2::imaging {

namespace {

using korvane::utility::Exception;

constexpr std::size_t headerBytes = 4 * 4;
// The packed size in the file: a 32-bit count and two doubles, 20 bytes. `sizeof(Pixel)` may be
// larger through padding and must not replace it.
constexpr std::size_t pixelBytes = 4 + 8 + 8;

// Dividing instead of multiplying keeps the test itself from overflowing, and the zero test comes
// first to avoid dividing by it. For height 32768 the limit is 2147483647 / 32768 = 65535, so a
// width of 65536 is refused.
bool isSizeWithinRange(int width, int height) {
    return width >= 0 && height >= 0 &&
           (height == 0 || width <= std::numeric_limits<std::int32_t>::max() / height);
}

void putWord(std::string& bytes, std::uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((word >> shift) & 0xFFu));
    }
}

void putDouble(std::string& bytes, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) {
        bytes.push_back(static_cast<char>((bits >> shift) & 0xFFu));
    }
}

// Starts at the last byte because the lowest comes first in the file: 01 02 00 00 gives 0x0201, or
// 513. Shifting rather than copying memory makes the result independent of the machine's byte
// order.
std::uint64_t takeBytes(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count; i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

}  // namespace

void PixelMoments::setSize(int width, int height) {
    if (!isSizeWithinRange(width, height)) {
        throw Exception("image size too large", className, "setSize");
    }
    if (width == width_ && height == height_) {
        return;
    }
    // Resized before the dimensions are stored, so a failed allocation does not leave a new width
    // and height describing the old pixels.
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Pixel{});
    width_ = width;
    height_ = height;
}

double PixelMoments::getRelativeError(std::size_t index) const noexcept {
    const Pixel& pixel = pixels_[index];
    // The variance divides by count - 1, so a single sample gives no estimate.
    if (pixel.count < 2) {
        return std::numeric_limits<double>::infinity();
    }
    const double count = pixel.count;
    const double mean = pixel.sum / count;
    // The unbiased sample variance; rounding can make it slightly negative for equal samples.
    const double variance = std::max(0.0, (pixel.sumOfSquares - pixel.sum * mean) / (count - 1.0));
    if (variance <= 0.0) {
        return 0.0;
    }
    const double magnitude = std::fabs(mean);
    if (!(magnitude > 0.0)) {
        return std::numeric_limits<double>::infinity();
    }
    // Samples 1 and 3 give sum 4, squares 10 and mean 2; the variance is (10 - 4 × 2) / 1 = 2, and
    // the result sqrt(2 / 2) / 2 = 0.5.
    return std::sqrt(variance / count) / magnitude;
}

double PixelMoments::getErrorPercentile(double fraction) const {
    if (pixels_.empty()) {
        return 0.0;
    }
    std::vector<double> errors(pixels_.size());
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        errors[i] = getRelativeError(i);
    }
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    // Nearest rank, counted from 0: with 10 pixels, 0.5 gives ceil(5) - 1 = 4, the fifth smallest
    // error, and 0.95 gives ceil(9.5) - 1 = 9, the largest. Fraction 0 skips the subtraction,
    // which would otherwise make the rank negative before the cast.
    const auto rank = static_cast<std::size_t>(
        std::ceil(clamped * static_cast<double>(errors.size())) - (clamped > 0.0 ? 1.0 : 0.0));
    const auto nth =
        errors.begin() + static_cast<std::ptrdiff_t>(std::min(rank, errors.size() - 1));
    // Only the chosen element needs its sorted place, so a full sort is avoided. Pixels with
    // infinite error rank last and can make the result infinite.
    std::nth_element(errors.begin(), nth, errors.end());
    return *nth;
}

std::string PixelMoments::toBytes() const {
    std::string bytes;
    bytes.reserve(std::strlen(fileMagic) + headerBytes + pixels_.size() * pixelBytes);
    bytes.append(fileMagic);
    putWord(bytes, fileVersion);
    putWord(bytes, static_cast<std::uint32_t>(width_));
    putWord(bytes, static_cast<std::uint32_t>(height_));
    putWord(bytes, static_cast<std::uint32_t>(frameCount_));
    for (const Pixel& pixel : pixels_) {
        putWord(bytes, pixel.count);
        putDouble(bytes, pixel.sum);
        putDouble(bytes, pixel.sumOfSquares);
    }
    return bytes;
}

void PixelMoments::readFile(std::istream& input) {
    const std::size_t magicLength = std::strlen(fileMagic);
    std::string magic(magicLength, '\0');
    unsigned char header[headerBytes];
    // The order matters: the header is read only after the magic matches, and the version is
    // decoded only once the header has been filled.
    if (!input.read(magic.data(), static_cast<std::streamsize>(magicLength)) ||
        magic != fileMagic ||
        !input.read(reinterpret_cast<char*>(header), static_cast<std::streamsize>(headerBytes)) ||
        takeBytes(header, 4) != fileVersion) {
        throw Exception("pixel moments file has an unknown format or version", className,
                        "readFile");
    }
    // Words of 2^31 or more turn negative in these casts, so the range check below refuses them as
    // sizes.
    const auto width = static_cast<std::int32_t>(takeBytes(header + 4, 4));
    const auto height = static_cast<std::int32_t>(takeBytes(header + 8, 4));
    const auto frameCount = static_cast<std::int32_t>(takeBytes(header + 12, 4));
    if (!isSizeWithinRange(width, height)) {
        throw Exception("image size too large", className, "readFile");
    }
    const std::size_t pixelCount =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<Pixel> pixels;
    // Grown in pieces, so that a hostile size ends at the end of the file rather than in one
    // huge allocation.
    constexpr std::size_t pieceCount = 4096;
    unsigned char piece[pieceCount * pixelBytes];
    for (std::size_t done = 0; done < pixelCount;) {
        const std::size_t count = std::min(pieceCount, pixelCount - done);
        if (!input.read(reinterpret_cast<char*>(piece),
                        static_cast<std::streamsize>(count * pixelBytes))) {
            throw Exception("pixel moments file is truncated", className, "readFile");
        }
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* bytes = piece + i * pixelBytes;
            Pixel pixel;
            pixel.count = static_cast<std::uint32_t>(takeBytes(bytes, 4));
            pixel.sum = std::bit_cast<double>(takeBytes(bytes + 4, 8));
            pixel.sumOfSquares = std::bit_cast<double>(takeBytes(bytes + 12, 8));
            // The count is cleared along with the sums, so the pixel starts again as unsampled
            // instead of spreading a non-finite value into later sums.
            if (!std::isfinite(pixel.sum) || !std::isfinite(pixel.sumOfSquares)) {
                pixel = Pixel{};
            }
            pixels.push_back(pixel);
        }
        done += count;
    }
    // Members change only after every pixel has been read; an exception before this point leaves
    // the object as it was.
    width_ = width;
    height_ = height;
    frameCount_ = frameCount;
    pixels_ = std::move(pixels);
}

bool PixelMoments::operator==(const PixelMoments& other) const noexcept {
    if (width_ != other.width_ || height_ != other.height_ || frameCount_ != other.frameCount_) {
        return false;
    }
    // Equal dimensions imply equally long pixel vectors, so the index is valid in both.
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const Pixel& a = pixels_[i];
        const Pixel& b = other.pixels_[i];
        // Comparing bits makes identical not-a-number values equal and tells 0.0 from -0.0, unlike
        // `==` on doubles.
        if (a.count != b.count ||
            std::bit_cast<std::uint64_t>(a.sum) != std::bit_cast<std::uint64_t>(b.sum) ||
            std::bit_cast<std::uint64_t>(a.sumOfSquares) !=
                std::bit_cast<std::uint64_t>(b.sumOfSquares)) {
            return false;
        }
    }
    return true;
}

void PixelMoments::addAll(const PixelMoments& other) noexcept {
    const std::size_t count = std::min(pixels_.size(), other.pixels_.size());
    for (std::size_t i = 0; i < count; ++i) {
        Pixel& pixel = pixels_[i];
        const Pixel& added = other.pixels_[i];
        // Added in 64 bits so that the cap sees the true total: 4294967295 + 1 stays at 4294967295
        // rather than wrapping to 0.
        const std::uint64_t samples = std::uint64_t{pixel.count} + added.count;
        pixel.count = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(samples, std::numeric_limits<std::uint32_t>::max()));
        pixel.sum += added.sum;
        pixel.sumOfSquares += added.sumOfSquares;
    }
}

}  // namespace lumicorder2::imaging
