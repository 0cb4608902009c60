#include "imaging/ImageAccumulation.hpp"

#include "imaging/ByteBlockReader.hpp"
#include "imaging/ByteStreamCapacity.hpp"
#include "utility/Array.hpp"
#include "utility/Exception.hpp"
#include "utility/Float01.hpp"
#include "utility/ParallelFor.hpp"
#include "utility/SerializerItems.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace lumicorder2::imaging {

namespace {

using korvane::graphics::CieXyz;
using korvane::utility::Exception;
using korvane::utility::readItem;
using korvane::utility::writeItem;

constexpr std::int32_t int32Maximum = std::numeric_limits<std::int32_t>::max();

// The float nearest 0.003921568, two float steps below the float nearest 1/255, so that a full
// alpha of 255 read back as 255 * this stays below 1 and keeps its byte at 255.
constexpr float byteToUnit = 0.003921568f;

// Two floats of statistics per pixel, then two counts and the ratio, in the byte form.
constexpr std::int64_t bytesPerStats = 8;
constexpr std::int64_t bytesAfterStats = 12;

bool isSizeWithinRange(int width, int height) {
    return width >= 0 && height >= 0 && (height == 0 || width <= int32Maximum / height);
}

float square(float value) noexcept {
    return value * value;
}

// A negative count read from a file becomes 0.
std::int32_t nonNegative(std::int32_t value) noexcept {
    return value > 0 ? value : 0;
}

// Rows per task of the spreading, and pixels per task of the marking (whole words of flags).
constexpr int rowsPerTask = 8;
constexpr std::int64_t pixelsPerTask = 64 * 128;

/// body(task) for every task in [0, count): on the loop's workers when there is a loop of more
/// than one worker, else in turn on this thread.
template <typename Body>
void runTasks(korvane::utility::ParallelFor* loop, int count, const Body& body) {
    if (loop == nullptr || loop->getWorkerCount() < 2 || count < 2) {
        for (int task = 0; task < count; ++task) {
            body(task);
        }
        return;
    }
    // One reference, so that the loop's std::function holds it in place rather than on the heap.
    loop->run(count, [&body](int task, int /*slot*/) { body(task); });
}

}  // namespace

void ImageAccumulation::setImage(ImageCieXyz* image) {
    if (image == nullptr) {
        throw Exception("null pointer to image given", className, "setImage");
    }
    image_ = image;
    stats_.setSize(image->getWidth(), image->getHeight());
    moments_.setSize(image->getWidth(), image->getHeight());
    samplesCount_ = 0;
    const std::int64_t count = stats_.getLength();
    try {
        needsSample_.assign(static_cast<std::size_t>((count + 63) / 64), 0u);
    } catch (const std::bad_alloc&) {
        throw korvane::utility::Array<std::uint64_t>::memoryError();
    }
    flagCount_ = count;
    mark();
}

void ImageAccumulation::setMerged(ImageCieXyz* image, korvane::utility::Sheet<PixelStats>&& stats,
                                  PixelMoments&& moments, std::int32_t samplesCount) {
    if (image == nullptr) {
        throw Exception("null pointer to image given", className, "setMerged");
    }
    if (stats.getWidth() != image->getWidth() || stats.getHeight() != image->getHeight() ||
        moments.getWidth() != image->getWidth() || moments.getHeight() != image->getHeight()) {
        throw Exception("image size doesnt match pixel stats", className, "setMerged");
    }
    stats_ = std::move(stats);
    moments_ = std::move(moments);
    setImage(image);
    samplesCount_ = samplesCount < 0 ? 0 : samplesCount;
}

bool ImageAccumulation::shouldSample(int x, int y) const {
    check("shouldSample");
    const std::size_t index = pixelIndex(x, y);
    return ((needsSample_[index >> 6] >> (index & 63u)) & 1u) != 0;
}

void ImageAccumulation::addSample(int x, int y, float coverage, const CieXyz& xyz,
                                  float /*positionX*/, float /*positionY*/) {
    addPixelSample(x, y, coverage, xyz);
    countSamples(1);
}

void ImageAccumulation::countSamples(std::int64_t count) noexcept {
    samplesCount_ = static_cast<std::int32_t>(std::min<std::int64_t>(
        int32Maximum, std::int64_t{samplesCount_} + std::max<std::int64_t>(count, 0)));
}

void ImageAccumulation::addPixelSample(int x, int y, float coverage, const CieXyz& xyz) {
    check("addSample");
    const std::size_t index = pixelIndex(x, y);
    CieXyz& pixel = image_->getMemory()[index];
    signed char& alpha = image_->getAlphaMemory()[index];
    PixelStats& stats = stats_.getMemory()[index];

    const float count = stats.count;
    const float weightNew = 1.0f / (count + 1.0f);
    const float weightOld = weightNew * count;

    // The first sample has no mean to differ from.
    const float difference = count > 0.0f ? xyz.getY() - pixel.getY() : 0.0f;
    stats.variance = std::max(stats.variance, square(difference));

    pixel = pixel * weightOld + xyz * weightNew;

    const float alphaOld = static_cast<float>(static_cast<unsigned char>(alpha));
    const float alphaNew = (alphaOld * byteToUnit) * weightOld +
                           korvane::utility::Float01::clamp(coverage) * weightNew;
    // Scaled by 256 rather than 255 and cut, so that every byte value covers an equal share
    // of [0, 1); a full coverage of 1 - 2^-23 lands on 255.
    const int byte = std::min(255, static_cast<int>(alphaNew * 256.0f));
    alpha = static_cast<signed char>(static_cast<unsigned char>(byte));

    stats.count = count + 1.0f;
    moments_.add(index, xyz.getY());
}

void ImageAccumulation::analyse(korvane::utility::ParallelFor* loop) {
    check("analyse");
    spread(loop);
    mark(loop);
}

void ImageAccumulation::setNoiseTarget(float target) {
    noiseTarget_ = target > 0.0f && std::isfinite(target) ? target : 0.0f;
    if (image_ != nullptr) {
        check("setNoiseTarget");
        mark();
    }
}

void ImageAccumulation::setMoments(const PixelMoments& moments) {
    if (moments.getWidth() != stats_.getWidth() || moments.getHeight() != stats_.getHeight()) {
        throw Exception("image size doesnt match pixel stats", className, "setMoments");
    }
    moments_ = moments;
    if (image_ != nullptr) {
        check("setMoments");
        mark();
    }
}

float ImageAccumulation::getMaxDeviation() const {
    float largest = 0.0f;
    const PixelStats* stats = stats_.getMemory();
    const int length = stats_.getLength();
    for (int i = 0; i < length; ++i) {
        if (stats[i].variance > largest) {
            largest = stats[i].variance;
        }
    }
    return std::sqrt(largest);
}

void ImageAccumulation::write(korvane::utility::SerializerOut& out) const {
    writeItem(out, "width", stats_.getWidth());
    writeItem(out, "height", stats_.getHeight());
    const PixelStats* stats = stats_.getMemory();
    const int length = stats_.getLength();
    for (int i = 0; i < length; ++i) {
        writeItem(out, "stats", stats[i]);
    }
    writeItem(out, "samplesCount", samplesCount_);
    writeItem(out, "samplesRequiredCount", samplesRequiredCount_);
    writeItem(out, "completedRatio", completedRatio_);
}

void ImageAccumulation::read(korvane::utility::SerializerIn& in) {
    int width = stats_.getWidth();
    int height = stats_.getHeight();
    readItem(in, "width", width);
    readItem(in, "height", height);
    if (isSizeWithinRange(width, height)) {
        ByteStreamCapacity::require(
            in, bytesPerStats * std::int64_t{width} * std::int64_t{height} + bytesAfterStats);
    }
    stats_.setSize(width, height);
    PixelStats* stats = stats_.getMemory();
    const int length = stats_.getLength();
    // A record of the byte form is its two floats, read as PixelStats reads them.
    float variance = 0.0f;
    const bool isBlock = ByteBlockReader::readFloats(
        in, 2 * std::int64_t{length}, [stats, &variance](std::int64_t index, float value) {
            if (index % 2 == 0) {
                variance = value;
                return;
            }
            PixelStats& record = stats[index / 2];
            record.variance = variance;
            record.count = value;
            record.clampFigures();
        });
    for (int i = 0; !isBlock && i < length; ++i) {
        readItem(in, "stats", stats[i]);
    }
    readItem(in, "samplesCount", samplesCount_);
    readItem(in, "samplesRequiredCount", samplesRequiredCount_);
    readItem(in, "completedRatio", completedRatio_);
    samplesCount_ = nonNegative(samplesCount_);
    samplesRequiredCount_ = nonNegative(samplesRequiredCount_);
    completedRatio_ = korvane::utility::Float01c::clamp(completedRatio_);
}

void ImageAccumulation::check(const char* methodName) const {
    if (image_ == nullptr) {
        throw Exception("pointer to image isnt set", className, methodName);
    }
    if (stats_.getWidth() != image_->getWidth() || stats_.getHeight() != image_->getHeight() ||
        std::int64_t{stats_.getLength()} != flagCount_) {
        throw Exception("image size doesnt match pixel stats", className, methodName);
    }
}

std::size_t ImageAccumulation::pixelIndex(int x, int y) const {
    const std::int64_t index = std::int64_t{x} + std::int64_t{y} * stats_.getWidth();
    if (index >= 0 && index < flagCount_) {
        return static_cast<std::size_t>(index);
    }
    // Out of the image: wrapped as the sheets wrap, so that no access leaves the storage.
    if (flagCount_ == 0) {
        throw korvane::utility::Array<PixelStats>::emptyError();
    }
    const std::uint64_t magnitude =
        index < 0 ? 0u - static_cast<std::uint64_t>(index) : static_cast<std::uint64_t>(index);
    return static_cast<std::size_t>(magnitude % static_cast<std::uint64_t>(flagCount_));
}

void ImageAccumulation::spread(korvane::utility::ParallelFor* loop) {
    const int width = stats_.getWidth();
    const int height = stats_.getHeight();
    const std::size_t rowStep = static_cast<std::size_t>(width);
    PixelStats* stats = stats_.getMemory();
    const CieXyz* pixels = image_->getMemory();
    // Each pixel takes the largest of its value and its squared luminance differences to the
    // pixel above, to the left (0 at the left edge), below and to the right, in that order. A
    // row changes only its own pixels, so rows can run at once.
    const auto spreadRows = [&](int task) {
        const int yEnd = std::min(height, (task + 1) * rowsPerTask);
        for (int y = task * rowsPerTask; y < yEnd; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i =
                    static_cast<std::size_t>(y) * rowStep + static_cast<std::size_t>(x);
                const float luminance = pixels[i].getY();
                float variance = stats[i].variance;
                if (y > 0) {
                    variance = std::max(variance, square(luminance - pixels[i - rowStep].getY()));
                }
                variance =
                    std::max(variance, x > 0 ? square(luminance - pixels[i - 1].getY()) : 0.0f);
                if (y + 1 < height) {
                    variance = std::max(variance, square(pixels[i + rowStep].getY() - luminance));
                }
                if (x + 1 < width) {
                    variance = std::max(variance, square(pixels[i + 1].getY() - luminance));
                }
                stats[i].variance = variance;
            }
        }
    };
    runTasks(loop, (height + rowsPerTask - 1) / rowsPerTask, spreadRows);
}

void ImageAccumulation::mark(korvane::utility::ParallelFor* loop) {
    if (noiseTarget_ > 0.0f) {
        markByNoiseTarget(loop);
        return;
    }
    const PixelStats* stats = stats_.getMemory();
    const CieXyz* pixels = image_->getMemory();
    terms_.resize(static_cast<std::size_t>(flagCount_));
    markPixels(loop, [&](std::int64_t i) {
        const float luminance = pixels[i].getY();
        const float deviation = std::sqrt(stats[i].variance);
        float required = minimumSamples;
        if (luminance + deviation > 0.0f) {
            const float relative =
                (1.0f - luminance / (luminance + deviation)) / relativeDeviationDivisor;
            if (relative > minimumSamples) {
                required = relative;
            }
        }
        terms_[static_cast<std::size_t>(i)] = {
            static_cast<double>(std::ceil(required)),
            static_cast<double>(std::min(stats[i].count / required, 1.0f))};
        return stats[i].count < required;
    });
    needsMore_ = flagCount_ > countMeeting();
    double ratioSum = 0.0;
    setRequired(ratioSum);
    completedRatio_ =
        flagCount_ > 0 ? static_cast<float>(ratioSum / static_cast<double>(flagCount_)) : 0.0f;
}

void ImageAccumulation::markByNoiseTarget(korvane::utility::ParallelFor* loop) {
    const double target = noiseTarget_;
    // A pixel's error falls as one over the square root of its samples, so it needs about
    // count x (error / target)^2 samples in all; held so that the totals stay finite.
    constexpr double requiredLimit = 1.0e9;
    const PixelStats* stats = stats_.getMemory();
    const signed char* alphas = image_->getAlphaMemory();
    terms_.resize(static_cast<std::size_t>(flagCount_));
    markPixels(loop, [&](std::int64_t i) {
        const auto index = static_cast<std::size_t>(i);
        const double count = stats[i].count;
        double required = count;
        // Coverage is the mean of the samples' hits: 0 only where every path missed the scene.
        const bool hasSeenScene = alphas[i] != 0;
        const bool needs = !moments_.meetsTarget(index, target, hasSeenScene);
        if (needs) {
            const PixelMoments::Pixel& moments = moments_.getPixel(index);
            const double error = moments_.getRelativeError(index);
            double more = PixelMoments::minimumSamples > moments.count
                              ? static_cast<double>(PixelMoments::minimumSamples - moments.count)
                              : 1.0;
            if (error == 0.0 && hasSeenScene && moments.count < PixelMoments::equalSamplesMinimum) {
                more = std::max(
                    more, static_cast<double>(PixelMoments::equalSamplesMinimum - moments.count));
            }
            if (std::isfinite(error) && moments.count >= 2) {
                const double ratio = error / target;
                more = std::max(more, static_cast<double>(moments.count) * (ratio * ratio - 1.0));
            }
            required = std::min(count + std::ceil(more), requiredLimit);
        }
        terms_[index] = {required, required > 0.0 ? std::min(count / required, 1.0) : 1.0};
        return needs;
    });
    const std::int64_t meetingCount = countMeeting();
    needsMore_ =
        static_cast<double>(meetingCount) < noiseTargetShare * static_cast<double>(flagCount_);
    double ratioSum = 0.0;
    setRequired(ratioSum);
    if (!needsMore_) {
        completedRatio_ = 1.0f;
    } else {
        completedRatio_ =
            flagCount_ > 0 ? static_cast<float>(ratioSum / static_cast<double>(flagCount_)) : 0.0f;
    }
}

template <typename NeedsSample>
void ImageAccumulation::markPixels(korvane::utility::ParallelFor* loop,
                                   const NeedsSample& needsSample) {
    // A task's pixels fill whole words of flags, which no other task writes.
    const auto markTask = [&](int task) {
        const std::int64_t begin = std::int64_t{task} * pixelsPerTask;
        const std::int64_t end = std::min(flagCount_, begin + pixelsPerTask);
        for (std::int64_t word = begin >> 6; word < (end + 63) >> 6; ++word) {
            needsSample_[static_cast<std::size_t>(word)] = 0u;
        }
        for (std::int64_t i = begin; i < end; ++i) {
            if (needsSample(i)) {
                needsSample_[static_cast<std::size_t>(i) >> 6] |= std::uint64_t{1} << (i & 63);
            }
        }
    };
    runTasks(loop, static_cast<int>((flagCount_ + pixelsPerTask - 1) / pixelsPerTask), markTask);
}

std::int64_t ImageAccumulation::countMeeting() const noexcept {
    std::int64_t needing = 0;
    for (const std::uint64_t word : needsSample_) {
        needing += std::popcount(word);
    }
    return flagCount_ - needing;
}

void ImageAccumulation::setRequired(double& ratioSum) noexcept {
    // Added up from the last pixel to the first, whatever order the pixels were marked in, so
    // that the totals are the same to the last bit. The required total is held at the largest
    // int; in double it can pass the int range, and a float sum of ratios stops growing at
    // 2^24 pixels.
    double requiredTotal = 0.0;
    ratioSum = 0.0;
    for (std::size_t i = terms_.size(); i-- > 0;) {
        requiredTotal += terms_[i].required;
        ratioSum += terms_[i].ratio;
    }
    samplesRequiredCount_ = requiredTotal < static_cast<double>(int32Maximum)
                                ? static_cast<std::int32_t>(requiredTotal)
                                : int32Maximum;
}

}  // namespace lumicorder2::imaging
