#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace lumicorder2::imaging {

/// The first two moments of every pixel's sample luminances (count, sum, sum of squares), from
/// which each pixel's relative standard error of its mean luminance is estimated (the
/// estimator is written down in docs/radiometry.md, "Error estimates"). The accumulation's own
/// per-pixel statistic is a largest difference, not a variance; these moments are what an
/// honest error estimate needs. They are kept beside the render's state in a companion file of
/// their own (`writeFile`, `readFile`), so that the state and image files keep their layouts.
///
/// Sums are doubles, so that a pixel's sum of squares keeps its precision over millions of
/// samples. A plain value; used by the render thread (and copied for saves).
class PixelMoments {
public:
    static constexpr const char* className = "lumicorder2::imaging::PixelMoments";
    /// The first bytes of the companion file, then the version as a little-endian 32-bit word.
    static constexpr const char* fileMagic = "lumicorder2 pixel moments\n";
    static constexpr std::uint32_t fileVersion = 1;
    /// The samples a pixel needs before its error estimate is believed.
    static constexpr std::uint32_t minimumSamples = 16;
    /// The samples a pixel that sees the scene needs before it counts as meeting a target while
    /// its samples have all been equal: such a pixel has shown no noise yet, and light that
    /// reaches it on few paths (a small lamp met by a final gather, a caustic) may simply not
    /// have come up in its first samples. The adaptive rule's minimum without a target.
    static constexpr std::uint32_t equalSamplesMinimum = 200;

    struct Pixel {
        std::uint32_t count = 0;
        double sum = 0.0;
        double sumOfSquares = 0.0;
    };

    PixelMoments() = default;

    /// Sizes the moments to width × height pixels; every pixel is emptied unless the size is
    /// unchanged. Throws `Exception` "image size too large" for a size whose pixel count does not
    /// fit a 32-bit int.
    void setSize(int width, int height);

    int getWidth() const noexcept { return width_; }

    int getHeight() const noexcept { return height_; }

    /// Adds one sample's luminance to pixel `index` (x + y × width, inside the image).
    void add(std::size_t index, float luminance) noexcept {
        Pixel& pixel = pixels_[index];
        ++pixel.count;
        const double value = luminance;
        pixel.sum += value;
        pixel.sumOfSquares += value * value;
    }

    const Pixel& getPixel(std::size_t index) const noexcept { return pixels_[index]; }

    /// Adds another's moments pixel by pixel, as if its samples had been added here (the
    /// counts held at 2^32 - 1). Both must have the same size, which the caller checks.
    void addAll(const PixelMoments& other) noexcept;

    /// The estimated relative standard error of pixel `index`'s mean luminance: the standard
    /// deviation of the samples over the square root of their count, over the magnitude of
    /// their mean. A pixel whose samples are all equal (a black pixel, a flat emitter) has 0;
    /// one with fewer than two samples, or a zero mean with spread samples, has infinity.
    double getRelativeError(std::size_t index) const noexcept;

    /// The relative error below or at which `fraction` (0..1) of the pixels lie (0 without
    /// pixels). Linear in the pixel count; takes its own scratch memory.
    double getErrorPercentile(double fraction) const;

    /// Whether pixel `index` has had `minimumSamples` and an error at or below `target`, and, if
    /// it has seen the scene (some sample's path hit a surface) and its samples have all been
    /// equal, `equalSamplesMinimum`. A pixel all of whose paths missed the scene is black for
    /// certain.
    bool meetsTarget(std::size_t index, double target, bool hasSeenScene) const noexcept {
        const std::uint32_t count = pixels_[index].count;
        if (count < minimumSamples) {
            return false;
        }
        const double error = getRelativeError(index);
        return error <= target && (error > 0.0 || !hasSeenScene || count >= equalSamplesMinimum);
    }

    /// The frame count of the render these moments belong to, so that a companion file left by
    /// an older save is recognised and not mixed with a newer state.
    std::int32_t getFrameCount() const noexcept { return frameCount_; }

    void setFrameCount(std::int32_t frameCount) noexcept { frameCount_ = frameCount; }

    /// The companion file's bytes: magic, version, width, height, frame count (32-bit
    /// little-endian each), then per pixel in row-major order the count (32-bit) and the two
    /// sums (IEEE doubles, little-endian).
    std::string toBytes() const;
    /// Reads what toBytes wrote. Throws `Exception` (class className, method "readFile") with
    /// "pixel moments file has an unknown format or version", "pixel moments file is
    /// truncated" or "image size too large"; leaves this object unchanged on a failure.
    void readFile(std::istream& input);

    bool operator==(const PixelMoments& other) const noexcept;

private:
    int width_ = 0;
    int height_ = 0;
    std::int32_t frameCount_ = 0;
    std::vector<Pixel> pixels_;
};

}  // namespace lumicorder2::imaging
