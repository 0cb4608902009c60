#pragma once

#include "graphics/CieXyz.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PixelMoments.hpp"
#include "imaging/PixelStats.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerOut.hpp"
#include "utility/Sheet.hpp"

#include <cstdint>
#include <vector>

namespace korvane::utility {
class ParallelFor;
}  // namespace korvane::utility

namespace lumicorder2::imaging {

/// Turns eye-path samples into the rendered image and decides, pixel by pixel, when a pixel
/// has had enough. The image (not owned) holds each pixel's running mean colour and its
/// coverage; beside it the accumulation keeps a `PixelStats` per pixel and one needs-sample
/// flag per pixel. Per frame, the tracer asks `shouldSample` and calls `addSample` for the
/// pixels that say yes; at the end of the frame `analyse` spreads the luminance differences to
/// the neighbours and re-marks the pixels that still need samples. A pixel needs at least
/// `minimumSamples`; a pixel whose mean luminance is relatively uncertain (a large deviation
/// against its mean) may require more.
///
/// Beside that rule the accumulation keeps every pixel's luminance moments (`PixelMoments`),
/// from which it estimates each pixel's relative standard error. With a noise target set
/// (`setNoiseTarget`), those estimates decide instead: a pixel needs samples until it has had
/// `PixelMoments::minimumSamples` and its error is at or below the target (and, while all its
/// samples have been equal, `PixelMoments::equalSamplesMinimum`), and the image is
/// complete once `noiseTargetShare` of the pixels meet it; pixels that meet it get no more
/// samples, so later frames cost less. Used by the render thread only; nothing is locked.
/// Copies share the image reference.
class ImageAccumulation {
public:
    static constexpr const char* className = "lumicorder2::imaging::ImageAccumulation";
    static constexpr const char* classDescription =
        "per pixel sample statistics and progress of an image being rendered";

    /// Samples every pixel gets before its deviation may call for more.
    static constexpr float minimumSamples = 200.0f;
    /// Relative deviation (1 - Y / (Y + deviation)) per sample beyond the minimum; bits
    /// 0x3C1FBE77.
    static constexpr float relativeDeviationDivisor = 0.00975f;
    /// The share of the pixels that must meet a noise target for the image to be complete.
    static constexpr double noiseTargetShare = 0.99;

    ImageAccumulation() noexcept = default;

    /// Attaches the image (not owned; it must outlive its use here), sizes the statistics to
    /// it (kept only when the pixel count is unchanged), sets the samples count to 0 and marks
    /// the pixels that need samples. Throws `Exception` "null pointer to image given" for a
    /// null image.
    void setImage(ImageCieXyz* image);

    /// Whether pixel (x, y) still needs samples. Throws the unset-image and size-mismatch
    /// exceptions; allocates nothing.
    bool shouldSample(int x, int y) const;

    /// Adds one sample of colour `xyz` to pixel (x, y): running mean colour, running mean
    /// coverage in the alpha byte (coverage is clamped to [0, 1 - 2^-23]), and the pixel's
    /// largest squared luminance difference to its mean. The position within the pixel is not
    /// used. Throws as shouldSample; allocates nothing.
    void addSample(int x, int y, float coverage, const korvane::graphics::CieXyz& xyz,
                   float positionX, float positionY);
    /// addSample without the samples count, which `countSamples` then takes: it writes pixel
    /// (x, y)'s figures alone, so several threads may add samples of different pixels at once.
    void addPixelSample(int x, int y, float coverage, const korvane::graphics::CieXyz& xyz);
    /// Adds `count` (0 or more) samples to the samples count, held at 2147483647.
    void countSamples(std::int64_t count) noexcept;

    /// End of frame: spreads luminance differences between neighbours, then re-marks the
    /// pixels that need samples and recomputes the required count and the completed ratio.
    /// With a loop (not owned; of more than one worker), the rows and the pixels are shared
    /// out over its workers; the results are the same to the last bit as without one.
    void analyse(korvane::utility::ParallelFor* loop = nullptr);

    int getWidth() const { return stats_.getWidth(); }

    int getHeight() const { return stats_.getHeight(); }

    int getPixelCount() const { return stats_.getWidth() * stats_.getHeight(); }

    /// Samples added since the image was set (held at 2147483647 rather than wrapping).
    int getSamplesCount() const noexcept { return samplesCount_; }

    /// Sum over the pixels of the samples each requires (held at 2147483647).
    int getSamplesRequiredCount() const noexcept { return samplesRequiredCount_; }

    /// Average over the pixels of min(count / required, 1), in [0, 1].
    float getCompletedRatio() const noexcept { return completedRatio_; }

    /// Whether no pixel needs samples any more.
    bool isComplete() const noexcept { return !needsMore_; }

    /// The square root of the largest `variance` over all pixels; 0 without pixels.
    float getMaxDeviation() const;

    /// Sets the relative standard error every pixel's mean luminance is to reach (0, negative or
    /// not a number: none, and the sample-count rule decides) and re-marks the pixels.
    void setNoiseTarget(float target);

    float getNoiseTarget() const noexcept { return noiseTarget_; }

    /// The luminance moments of the samples added (sized with the image).
    const PixelMoments& getMoments() const noexcept { return moments_; }

    /// Takes moments kept from an earlier run and re-marks the pixels. Throws `Exception` "image
    /// size doesnt match pixel stats" (method "setMoments") when their size differs.
    void setMoments(const PixelMoments& moments);

    /// Takes the statistics and moments of a set merged from shards (`ImageMerge`), of the
    /// image's size, with the samples count they stand for, attaches the image and marks the
    /// pixels, as `setImage` does for statistics read from a state. Throws `Exception` "null
    /// pointer to image given" or "image size doesnt match pixel stats" (method "setMerged").
    void setMerged(ImageCieXyz* image, korvane::utility::Sheet<PixelStats>&& stats,
                   PixelMoments&& moments, std::int32_t samplesCount);

    /// The relative error that `noiseTargetShare` of the pixels are at or below.
    double getErrorPercentile() const { return moments_.getErrorPercentile(noiseTargetShare); }

    /// The statistics of pixel (x, y), wrapped into the pixels like `Sheet<>::get`.
    const PixelStats& getStats(int x, int y) const { return stats_.get(x, y); }

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// Items "width", "height", "stats" once per pixel (row-major), "samplesCount",
    /// "samplesRequiredCount", "completedRatio". The image, the flags and whether more samples
    /// are needed are not written: setImage rebuilds them.
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items of write and clamps them: negative figures become 0, the completed
    /// ratio is kept in [0, 1]. In the byte form, a size larger than what is left of the stream
    /// fails as a short file does, before any memory is taken for it.
    void read(korvane::utility::SerializerIn& in);

private:
    /// Throws unless an image is set and its size matches the statistics and the flags.
    void check(const char* methodName) const;
    /// Index of pixel (x, y), wrapped into the pixels like `Sheet<>::get`.
    std::size_t pixelIndex(int x, int y) const;
    /// Spreads luminance differences between four-neighbours into `variance`.
    void spread(korvane::utility::ParallelFor* loop = nullptr);
    /// Sets the flags, needsMore, samplesRequiredCount and completedRatio from the statistics.
    void mark(korvane::utility::ParallelFor* loop = nullptr);
    /// mark's rule while a noise target is set.
    void markByNoiseTarget(korvane::utility::ParallelFor* loop);
    /// Sets every pixel's flag to `needsSample(i)`, which also fills `terms_[i]`.
    template <typename NeedsSample>
    void markPixels(korvane::utility::ParallelFor* loop, const NeedsSample& needsSample);
    /// The pixels whose flag is clear.
    std::int64_t countMeeting() const noexcept;
    /// Sets samplesRequiredCount from the terms and gives the sum of their ratios.
    void setRequired(double& ratioSum) noexcept;

    ImageCieXyz* image_ = nullptr;
    korvane::utility::Sheet<PixelStats> stats_;
    // The needs-sample flags as a packed bit set: bit (i mod 64) of word i / 64 is pixel i
    // (x + y * width). flagCount_ is the number of flags, which must equal the pixel count.
    std::vector<std::uint64_t> needsSample_;
    std::int64_t flagCount_ = 0;
    bool needsMore_ = false;
    std::int32_t samplesCount_ = 0;
    std::int32_t samplesRequiredCount_ = 0;
    float completedRatio_ = 0.0f;
    PixelMoments moments_;
    float noiseTarget_ = 0.0f;

    /// Per pixel, what `mark` adds up: the samples it requires and its share of them had.
    struct MarkTerms {
        double required = 0.0;
        double ratio = 0.0;
    };

    std::vector<MarkTerms> terms_;
};

}  // namespace lumicorder2::imaging
