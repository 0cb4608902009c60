/*
 * Renders a reference image with the path tracer on several threads, reduces it to block means
 * with standard errors, and measures how far another block image lies from it. Pixel results are
 * first gathered in full arrays, and only after the threads have joined are they summed into
 * blocks on the calling thread. Errors travel as variances until the end, because variances of
 * independent pixels add.
 */
#include "support/ReferenceBlocks.hpp"

#include "support/ReferencePathTracer.hpp"
#include "transport/Camera.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

namespace lumicorder2::test {

// The sizes divide as integers, so 10 pixels in blocks of 4 give 2 blocks. `means` and `errors`
// depend on the members set before them, so the declaration order matters.
BlockImage::BlockImage(int size, int width, int height)
    : blockSize(size),
      across(width / size),
      down(height / size),
      means(static_cast<std::size_t>(across * down), 0.0),
      errors(means.size(), 0.0) {}

BlockImage referenceBlocks(const transport::SpacetimeIndex& index, const transport::Camera& camera,
                           int width, int height, int blockSize, int samples, int threadCount) {
    BlockImage blocks(blockSize, width, height);
    const int usedWidth = blocks.across * blockSize;
    const int usedHeight = blocks.down * blockSize;
    std::vector<double> means(static_cast<std::size_t>(usedWidth * usedHeight));
    std::vector<double> variances(means.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // `t` is captured by value because the loop goes on changing it. The threads share the two
        // arrays without a lock, as each writes only the elements of its own rows.
        threads.emplace_back([&, t] {
            ReferencePathTracer tracer(index, 1000u + static_cast<unsigned>(t));
            // With 3 threads, thread 1 takes rows 1, 4, 7 and so on, which spreads costly regions
            // of the image over the threads.
            for (int y = t; y < usedHeight; y += threadCount) {
                for (int x = 0; x < usedWidth; ++x) {
                    const ReferencePathTracer::Estimate estimate =
                        tracer.estimatePixel(camera, x, y, samples);
                    const std::size_t i = static_cast<std::size_t>(y * usedWidth + x);
                    means[i] = estimate.mean.getY();
                    variances[i] = estimate.standardError.getY() * estimate.standardError.getY();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double pixels = blockSize * blockSize;
    for (int y = 0; y < usedHeight; ++y) {
        for (int x = 0; x < usedWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * usedWidth + x);
            blocks.means[blocks.blockOf(x, y)] += means[i] / pixels;
            // The variance of a mean of n pixels is their summed variance over n². Sixteen pixels
            // of variance 0.16 give 2.56 / 256 = 0.01, hence a block error of 0.1.
            blocks.errors[blocks.blockOf(x, y)] += variances[i] / (pixels * pixels);
        }
    }
    for (double& error : blocks.errors) {
        error = std::sqrt(error);
    }
    return blocks;
}

double BlockComparison::getOwnError() const noexcept {
    // Independent errors add in squares: an RMSE of 0.05 with reference noise 0.03 leaves 0.04.
    // Noise above the RMSE gives 0 instead of the root of a negative number.
    return std::sqrt(std::max(0.0, relativeRmse * relativeRmse - referenceNoise * referenceNoise));
}

BlockComparison compareBlocks(const BlockImage& image, const BlockImage& reference) {
    BlockComparison comparison;
    // An empty reference or a different number of blocks gives a comparison of zeros.
    if (reference.means.empty() || image.means.size() != reference.means.size()) {
        return comparison;
    }
    const double brightest = *std::max_element(reference.means.begin(), reference.means.end());
    double squares = 0.0;
    double noise = 0.0;
    double referenceNoise = 0.0;
    double total = 0.0;
    int count = 0;
    for (std::size_t b = 0; b < reference.means.size(); ++b) {
        // The reference alone decides, so both images lose the same blocks. With a brightest mean
        // of 8, blocks of 4 and above are left out.
        if (reference.means[b] >= 0.5 * brightest) {
            continue;
        }
        const double ownVariance = reference.errors[b] * reference.errors[b];
        const double combined = image.errors[b] * image.errors[b] + ownVariance;
        const double difference = image.means[b] - reference.means[b];
        squares += difference * difference;
        noise += combined;
        referenceNoise += ownVariance;
        total += reference.means[b];
        ++count;
        // A block without a known error in either image has no scale for its difference.
        if (combined > 0.0) {
            comparison.largestStandardErrors = std::max(
                comparison.largestStandardErrors, std::fabs(difference) / std::sqrt(combined));
        }
    }
    // Written as a negation so that a NaN total also stops here, before the division.
    if (count == 0 || !(total > 0.0)) {
        return comparison;
    }
    const double meanBlock = total / count;
    comparison.relativeRmse = std::sqrt(squares / count) / meanBlock;
    comparison.relativeNoise = std::sqrt(noise / count) / meanBlock;
    comparison.referenceNoise = std::sqrt(referenceNoise / count) / meanBlock;
    return comparison;
}

}  // namespace lumicorder2::test
