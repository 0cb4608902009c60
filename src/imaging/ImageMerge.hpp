#pragma once

#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PixelMoments.hpp"

#include <cstdint>
#include <vector>

namespace lumicorder2::imaging {

/// Joins the per-pixel statistics of images rendered from disjoint sets of samples of one
/// render (the shards of a render on many machines) into the statistics of one image that
/// holds all the samples: each pixel's mean colour and coverage are the shards' means weighted
/// by their sample counts, its sample count their sum, its largest squared luminance
/// difference their largest, and its luminance moments their sums. Sums are kept in doubles,
/// so the merged means equal those of one accumulation of all the samples up to the rounding
/// of the single-precision running means; the result depends on the order the shards are
/// added in only through that rounding, so callers add them in a fixed order. Shards are
/// added one at a time and need not be kept: memory is a fixed multiple of one image.
/// A plain value; one thread.
class ImageMerge {
public:
    static constexpr const char* className = "lumicorder2::imaging::ImageMerge";

    /// Adds one shard: its accumulation (statistics), its image (means and coverage) and its
    /// moments (empty moments add nothing). The first shard fixes the size; a shard of another
    /// size throws `Exception` "image size doesnt match the shards before" (method "add") and
    /// changes nothing. Throws "image size doesnt match pixel stats" when the shard's parts
    /// differ in size from each other.
    void add(const ImageAccumulation& accumulation, const ImageCieXyz& image,
             const PixelMoments& moments);

    int getShardCount() const noexcept { return shardCount_; }

    int getWidth() const noexcept { return width_; }

    int getHeight() const noexcept { return height_; }

    /// Writes the merged means and coverage into `image` (sized to the shards') and gives
    /// `accumulation` the merged statistics and moments with the image attached
    /// (`ImageAccumulation::setMerged`), whose samples count is then the number of samples the
    /// merged image holds. Pixels no shard sampled are black and uncovered, as in a new image.
    void finish(ImageCieXyz& image, ImageAccumulation& accumulation) const;

private:
    struct Pixel {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        double coverage = 0.0;
        double count = 0.0;
        float variance = 0.0f;
    };

    int width_ = 0;
    int height_ = 0;
    int shardCount_ = 0;
    std::vector<Pixel> pixels_;
    PixelMoments moments_;
};

}  // namespace lumicorder2::imaging
