/*
 * Merges shards by turning each pixel's mean back into a sum, mean times sample count, adding the
 * sums up and dividing by the total count at the end. The first shard added allocates the sums and
 * fixes the size for those that follow. Finishing only reads the sums, so further shards may be
 * added afterwards and the result taken again.
 */
#include "imaging/ImageMerge.hpp"

#include "imaging/PixelStats.hpp"
#include "utility/Exception.hpp"
#include "utility/Sheet.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace lumicorder2::imaging {

namespace {

using korvane::utility::Exception;

// As the accumulation reads an alpha byte back and writes a coverage mean into one.
constexpr double byteToUnit = 0.003921568f;

// Scales by 256, truncates and caps at 255: 0.5 gives 128, and 1.0 gives 256, cut to 255. A byte
// read back with byteToUnit returns to itself, as 128 becomes about 0.50196, then 128.5, then 128.
// The coverage must not be negative.
unsigned char coverageByte(double coverage) {
    return static_cast<unsigned char>(
        std::min(255, static_cast<int>(static_cast<float>(coverage) * 256.0f)));
}

}  // namespace

void ImageMerge::add(const ImageAccumulation& accumulation, const ImageCieXyz& image,
                     const PixelMoments& moments) {
    const int width = image.getWidth();
    const int height = image.getHeight();
    // Moments with both dimensions zero count as absent and are exempt from the size check.
    const bool hasMoments = moments.getWidth() > 0 || moments.getHeight() > 0;
    if (accumulation.getWidth() != width || accumulation.getHeight() != height ||
        (hasMoments && (moments.getWidth() != width || moments.getHeight() != height))) {
        throw Exception("image size doesnt match pixel stats", className, "add");
    }
    if (shardCount_ > 0 && (width != width_ || height != height_)) {
        throw Exception("image size doesnt match the shards before", className, "add");
    }
    // The size checks are all done by now, so a rejected shard leaves the sums untouched. The
    // moments are sized even if this shard has none, so that a later shard can add its own.
    if (shardCount_ == 0) {
        pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Pixel());
        moments_.setSize(width, height);
        width_ = width;
        height_ = height;
    }
    const korvane::graphics::CieXyz* colours = image.getMemory();
    const signed char* alphas = image.getAlphaMemory();
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++i) {
            const PixelStats& stats = accumulation.getStats(x, y);
            Pixel& pixel = pixels_[i];
            // Weighting by count keeps small shards from counting too much: a mean of 2 from 4
            // samples and 6 from 12 sum to 80, and 80 / 16 gives 5, not 4.
            const double count = stats.count;
            const korvane::graphics::CieXyz& colour = colours[i];
            pixel.x += count * colour.getX();
            pixel.y += count * colour.getY();
            pixel.z += count * colour.getZ();
            pixel.coverage +=
                count * (static_cast<unsigned char>(alphas[i]) * static_cast<double>(byteToUnit));
            pixel.count += count;
            // A largest value cannot be averaged or summed, so the greater one is kept.
            pixel.variance = std::max(pixel.variance, stats.variance);
        }
    }
    if (hasMoments) {
        moments_.addAll(moments);
    }
    ++shardCount_;
}

void ImageMerge::finish(ImageCieXyz& image, ImageAccumulation& accumulation) const {
    image.setSize(width_, height_);
    korvane::utility::Sheet<PixelStats> stats(width_, height_);
    korvane::graphics::CieXyz* colours = image.getMemory();
    signed char* alphas = image.getAlphaMemory();
    PixelStats* records = stats.getMemory();
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const Pixel& pixel = pixels_[i];
        records[i].count = static_cast<float>(pixel.count);
        records[i].variance = pixel.variance;
        // Avoids dividing by zero for unsampled pixels; written as a negation so that a NaN count
        // also ends up here.
        if (!(pixel.count > 0.0)) {
            colours[i] = korvane::graphics::CieXyz(0.0f, 0.0f, 0.0f);
            alphas[i] = 0;
            continue;
        }
        colours[i] = korvane::graphics::CieXyz(static_cast<float>(pixel.x / pixel.count),
                                               static_cast<float>(pixel.y / pixel.count),
                                               static_cast<float>(pixel.z / pixel.count));
        alphas[i] = static_cast<signed char>(coverageByte(pixel.coverage / pixel.count));
    }
    // A copy, because the moments are moved into the accumulation below while this object keeps
    // its own sums.
    PixelMoments moments = moments_;
    // Every sample the merged set holds, whichever session of a shard added it.
    double samplesCount = 0.0;
    for (const Pixel& pixel : pixels_) {
        samplesCount += pixel.count;
    }
    // Limited while still a double, since converting a value beyond the range of the integer type
    // is undefined.
    const auto samples = static_cast<std::int32_t>(std::min<double>(
        samplesCount, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
    accumulation.setMerged(&image, std::move(stats), std::move(moments), samples);
}

}  // namespace lumicorder2::imaging
