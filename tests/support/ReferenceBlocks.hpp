#pragma once

#include <cstddef>
#include <vector>

namespace lumicorder2::transport {
class Camera;
class SpacetimeIndex;
}  // namespace lumicorder2::transport

namespace lumicorder2::test {

/// An image of luminances in square blocks of pixels (the last pixels of a row or a column
/// that fill no whole block are left out): each block's mean, and the standard error of that
/// mean where it is known (0 otherwise). Blocks, not pixels, so that comparisons of two noisy
/// images see their difference rather than the noise of single pixels.
struct BlockImage {
    int blockSize = 4;
    int across = 0;
    int down = 0;
    std::vector<double> means;
    std::vector<double> errors;

    BlockImage(int size, int width, int height);

    /// The block that holds pixel (x, y), which lies in a whole block.
    std::size_t blockOf(int x, int y) const noexcept {
        return static_cast<std::size_t>((y / blockSize) * across + x / blockSize);
    }
};

/// The reference path tracer's image of the camera's `width` × `height` pixels, `samples` a
/// pixel, in blocks, traced on `threadCount` threads, each with its own tracer and seed over
/// interleaved rows (the same image for the same thread count). The block errors come from the
/// pixels' own standard errors, which are independent.
BlockImage referenceBlocks(const transport::SpacetimeIndex& index, const transport::Camera& camera,
                           int width, int height, int blockSize, int samples, int threadCount);

/// A block image against a reference: the relative RMSE (the RMS difference of the blocks over
/// the mean block, so that dark blocks, whose relative differences are large, do not
/// dominate), leaving out the blocks of the emitters (brighter than half the brightest), and
/// what the standard errors of the two images alone would give.
struct BlockComparison {
    double relativeRmse = 0.0;
    /// The RMS of the blocks' combined standard errors over the mean block.
    double relativeNoise = 0.0;
    /// Its share that is the reference's.
    double referenceNoise = 0.0;
    /// The largest difference of a block in combined standard errors.
    double largestStandardErrors = 0.0;

    /// The relative RMSE with the reference's noise taken out: the error of the image itself
    /// against what the reference estimates.
    double getOwnError() const noexcept;
};

BlockComparison compareBlocks(const BlockImage& image, const BlockImage& reference);

}  // namespace lumicorder2::test
