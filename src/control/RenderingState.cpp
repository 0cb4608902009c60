#include "control/RenderingState.hpp"

#include "utility/Exception.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerOut.hpp"
#include "utility/Sheet.hpp"

#include <locale>
#include <sstream>
#include <string>
#include <utility>

namespace lumicorder2::control {

using korvane::utility::Exception;

RenderingState::RenderingState() = default;

RenderingState::RenderingState(const RenderingState& other) = default;

RenderingState& RenderingState::operator=(const RenderingState& other) {
    assign(other);
    return *this;
}

RenderingState::~RenderingState() = default;

void RenderingState::setOptions(const RenderingOptionsImmutable& options) {
    options_ = options;
}

void RenderingState::setImage(imaging::ImageCieXyz* image) {
    if (image == nullptr) {
        throw Exception("null pointer to image given", className, "setImage");
    }
    options_.setImageSize(image->getWidth(), image->getHeight());
    imageAccumulation_.setImage(image);
}

imaging::ImageAccumulation& RenderingState::getImageAccumulation() {
    return imageAccumulation_;
}

const imaging::ImageAccumulation& RenderingState::getImageAccumulation() const {
    return imageAccumulation_;
}

transport::SamplingControl& RenderingState::getSamplingControl() {
    return samplingControl_;
}

const transport::SamplingControl& RenderingState::getSamplingControl() const {
    return samplingControl_;
}

void RenderingState::getSummary(std::string& summary) const {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    const imaging::ImageAccumulation& accumulation = imageAccumulation_;
    text << "\nsampling statistics\n\n\n";
    text << "pixel count:  " << accumulation.getPixelCount() << '\n';
    text << "max deviation:  " << accumulation.getMaxDeviation() << "\n\n";
    text << "sample count:  " << accumulation.getSamplesCount() << '\n';
    // As a floating-point number: large requirements read as "2e+06" rather than a long row of
    // digits.
    text << "samples required:  " << static_cast<float>(accumulation.getSamplesRequiredCount())
         << '\n';
    text << "percentage done:  " << static_cast<int>(accumulation.getCompletedRatio() * 100.0f)
         << " %\n";
    text << '\n';
    summary = text.str();
}

const RenderingOptionsImmutable& RenderingState::getOptions() const {
    return options_;
}

int RenderingState::getImageWidth() const {
    return options_.getImageWidth();
}

int RenderingState::getImageHeight() const {
    return options_.getImageHeight();
}

void RenderingState::assign(const RenderingState& other) {
    if (&other == this) {
        return;
    }
    options_ = other.options_;
    imageAccumulation_ = other.imageAccumulation_;
    samplingControl_ = other.samplingControl_;
}

void RenderingState::write(korvane::utility::SerializerOut& out) const {
    using korvane::utility::writeItem;
    writeItem(out, "options", options_);
    writeItem(out, "imageAccumulation", imageAccumulation_);
    writeItem(out, "samplingControl", samplingControl_);
}

void RenderingState::read(korvane::utility::SerializerIn& in) {
    using korvane::utility::readItem;
    // Read aside and committed only when everything is read and consistent.
    RenderingOptionsImmutable options = options_;
    imaging::ImageAccumulation accumulation = imageAccumulation_;
    transport::SamplingControl samplingControl = samplingControl_;
    readItem(in, "options", options);
    try {
        readItem(in, "imageAccumulation", accumulation);
    } catch (const Exception& exception) {
        // The statistics sheet's own errors (a size out of range, a lack of memory for it) do
        // not know the file; the readers' errors name it already.
        const std::string thrower = exception.getClassName();
        if (thrower != korvane::utility::Sheet<int>::className &&
            thrower != korvane::utility::Array<int>::className) {
            throw;
        }
        throw Exception(std::string(exception.getMessage()) + "\n(file: " + in.getFileName() + ")",
                        className, "read");
    }
    readItem(in, "samplingControl", samplingControl);

    // Attaching an image keeps the statistics whenever the pixel count is unchanged, so
    // statistics of another shape (say 20 x 5 for a 10 x 10 image) would be silently laid over
    // the wrong pixels. Empty statistics are harmless: attaching the image starts them afresh.
    const bool isEmpty = accumulation.getWidth() <= 0 || accumulation.getHeight() <= 0;
    const bool isMatching = accumulation.getWidth() == options.getImageWidth() &&
                            accumulation.getHeight() == options.getImageHeight();
    if (!isEmpty && !isMatching) {
        throw Exception(
            "image accumulation doesnt match state image size\n(file: " + in.getFileName() + ")",
            className, "read");
    }

    options_ = options;
    imageAccumulation_ = std::move(accumulation);
    samplingControl_ = samplingControl;
}

}  // namespace lumicorder2::control
