#include "imaging/ImageCieXyz.hpp"

#include "imaging/ByteBlockReader.hpp"
#include "imaging/ByteStreamCapacity.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <new>
#include <sstream>

namespace lumicorder2::imaging {

namespace {

using korvane::graphics::CieXyz;
using korvane::utility::Exception;
using korvane::utility::readItem;
using korvane::utility::writeItem;
using Base = korvane::utility::Sheet<CieXyz>;

// Pixels whose luminance is this close to 0 are background, not image, and would drag the
// means towards 0 (and the logarithm towards minus infinity).
constexpr float luminanceThreshold = 0x1.0p-23f;

// The geometric mean of an image without lit pixels: a dim but positive adaptation level.
constexpr float emptyLogMean = 0.0001f;

// Twelve bytes of colour and one of alpha per pixel in the byte form.
constexpr std::int64_t bytesPerPixel = 13;

bool isSizeWithinRange(int width, int height) {
    return width >= 0 && height >= 0 &&
           (height == 0 || width <= std::numeric_limits<std::int32_t>::max() / height);
}

bool isConsidered(float luminance) {
    return std::fabs(luminance) > luminanceThreshold;
}

}  // namespace

ImageCieXyz::ImageCieXyz(int width, int height) {
    ImageCieXyz::setSize(width, height);
}

ImageCieXyz::~ImageCieXyz() = default;

void ImageCieXyz::setSize(int width, int height) {
    if (!isSizeWithinRange(width, height)) {
        throw Base::sizeError();
    }
    try {
        Base::setSize(width, height);
        alpha_.setSize(width, height);
    } catch (...) {
        // Colours and alpha must never disagree in size; releasing both cannot fail.
        Base::setSize(0, 0);
        alpha_.setSize(0, 0);
        throw;
    }
    alpha_.zeroElements();
}

void ImageCieXyz::zeroElements() {
    Base::zeroElements();
    alpha_.zeroElements();
}

std::unique_ptr<Base> ImageCieXyz::clone() const {
    try {
        return std::make_unique<ImageCieXyz>(*this);
    } catch (const Exception&) {
        // The elements' allocation failed.
        throw Base::cloneError();
    } catch (const std::bad_alloc&) {
        throw Base::cloneError();
    }
}

ImageCieXyz::LuminanceMeans ImageCieXyz::getLuminanceMeans() const {
    // Sums in double: a float total stops growing long before a large image has been added up.
    double total = 0.0;
    double logTotal = 0.0;
    std::int64_t count = 0;
    std::int64_t logCount = 0;
    const CieXyz* pixels = getMemory();
    const int length = getLength();
    for (int i = 0; i < length; ++i) {
        const float luminance = pixels[i].getY();
        if (isConsidered(luminance)) {
            total += luminance;
            ++count;
            // The logarithm of a negative luminance is not a number and would spoil the whole
            // mean, so the geometric mean takes the positive ones only.
            if (luminance > 0.0f) {
                logTotal += std::log10(static_cast<double>(luminance));
                ++logCount;
            }
        }
    }
    LuminanceMeans means;
    means.mean = count > 0 ? static_cast<float>(total / static_cast<double>(count)) : 0.0f;
    means.logMean =
        logCount > 0 ? static_cast<float>(std::pow(10.0, logTotal / static_cast<double>(logCount)))
                     : emptyLogMean;
    return means;
}

ImageCieXyz::LuminanceRange ImageCieXyz::getLuminanceRange() const {
    LuminanceRange range;
    const int length = getLength();
    if (length == 0) {
        return range;
    }
    range.minimum = FLT_MAX;
    range.maximum = -FLT_MAX;
    const CieXyz* pixels = getMemory();
    for (int i = 0; i < length; ++i) {
        const float luminance = pixels[i].getY();
        if (isConsidered(luminance)) {
            if (luminance < range.minimum) {
                range.minimum = luminance;
            }
            if (luminance > range.maximum) {
                range.maximum = luminance;
            }
        }
    }
    return range;
}

float ImageCieXyz::getLogMeanLuminance() const {
    return getLuminanceMeans().logMean;
}

std::string ImageCieXyz::getSummary() const {
    const LuminanceMeans means = getLuminanceMeans();
    const LuminanceRange range = getLuminanceRange();
    // In 64 bits: 13 bytes times up to 2^31 pixels does not fit an int.
    const std::int64_t byteCount =
        bytesPerPixel * std::int64_t{getWidth()} * std::int64_t{getHeight()} + 8;
    const float megabytes = static_cast<float>(byteCount) / 1048576.0f;

    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "\nimage CIE XYZ\n\n\n";
    text << "width:   " << getWidth() << '\n';
    text << "height:  " << getHeight() << '\n';
    text << "size:  " << megabytes << " MB\n";
    text << '\n';
    text << "mean luminance:  " << means.mean << " cd/m^2\n";
    text << "log mean luminance:  " << means.logMean << " cd/m^2\n";
    text << '\n';
    text << "min luminance:  " << range.minimum << " cd/m^2\n";
    text << "max luminance:  " << range.maximum << " cd/m^2\n";
    text << '\n';
    return text.str();
}

void ImageCieXyz::write(korvane::utility::SerializerOut& out) const {
    writeItem(out, "width", getWidth());
    writeItem(out, "height", getHeight());
    const CieXyz* pixels = getMemory();
    const int length = getLength();
    for (int i = 0; i < length; ++i) {
        writeItem(out, "pixel", pixels[i]);
    }
    const signed char* alpha = alpha_.getMemory();
    for (int i = 0; i < length; ++i) {
        writeItem(out, "alpha", alpha[i]);
    }
}

void ImageCieXyz::read(korvane::utility::SerializerIn& in) {
    int width = getWidth();
    int height = getHeight();
    readItem(in, "width", width);
    readItem(in, "height", height);
    if (!isSizeWithinRange(width, height)) {
        // As every reader's error, it names the file.
        throw Exception(
            std::string(Base::sizeError().getMessage()) + "\n(file: " + in.getFileName() + ")",
            Base::className, "setSize");
    }
    ByteStreamCapacity::require(in, bytesPerPixel * std::int64_t{width} * height);
    setSize(width, height);
    CieXyz* pixels = getMemory();
    const int length = getLength();
    // A pixel of the byte form is its three floats X, Y, Z.
    float xyz[3] = {};
    const bool isBlock = ByteBlockReader::readFloats(
        in, 3 * std::int64_t{length}, [pixels, &xyz](std::int64_t index, float value) {
            xyz[index % 3] = value;
            if (index % 3 == 2) {
                pixels[index / 3] = CieXyz(xyz[0], xyz[1], xyz[2]);
            }
        });
    for (int i = 0; !isBlock && i < length; ++i) {
        readItem(in, "pixel", pixels[i]);
    }
    alpha_.setSize(width, height);
    signed char* alpha = alpha_.getMemory();
    const bool isAlphaBlock =
        ByteBlockReader::readBytes(in, length, [alpha](std::int64_t index, unsigned char value) {
            alpha[index] = static_cast<signed char>(value);
        });
    for (int i = 0; !isAlphaBlock && i < length; ++i) {
        readItem(in, "alpha", alpha[i]);
    }
}

}  // namespace lumicorder2::imaging
