/*
 * Restores and saves the camera projection, the image size and the default object colour by item
 * name. Reading fills the fields directly, then passes both sides through the same clamp that
 * setImageSize applies for other callers, and checks the pixel count last.
 */
#include "control/RenderingOptionsImmutable.hpp"

#include "utility/Exception.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"

#include <cstdint>
#include <string>

namespace lumicorder2::control {

namespace {

int atLeastOne(int side) noexcept {
    return side > 0 ? side : 1;
}

}  // namespace

void RenderingOptionsImmutable::setImageSize(int width, int height) noexcept {
    imageWidth_ = atLeastOne(width);
    imageHeight_ = atLeastOne(height);
}

void RenderingOptionsImmutable::write(korvane::utility::SerializerOut& out) const {
    using korvane::utility::writeItem;
    writeItem(out, "projection", projection_);
    writeItem(out, "imageWidth", imageWidth_);
    writeItem(out, "imageHeight", imageHeight_);
    writeItem(out, "defaultObjectColor", defaultObjectColor_);
}

void RenderingOptionsImmutable::read(korvane::utility::SerializerIn& in) {
    using korvane::utility::readItem;
    readItem(in, "projection", projection_);
    readItem(in, "imageWidth", imageWidth_);
    readItem(in, "imageHeight", imageHeight_);
    readItem(in, "defaultObjectColor", defaultObjectColor_);
    // Clamping before the product below keeps both factors positive: sides of -20000 and -20000
    // become 1 x 1 instead of multiplying to 400000000 pixels.
    setImageSize(imageWidth_, imageHeight_);
    // Checked here, before any image of this size is allocated, so that a mistyped size is
    // reported with its file instead of exhausting the memory.
    if (std::int64_t{imageWidth_} * imageHeight_ > maxPixelCount) {
        // The fields already hold the values read at this point, so a caller that must keep its
        // old options reads into a copy, as RenderingState::read does.
        throw korvane::utility::Exception("image size too large\n(file: " + in.getFileName() + ")",
                                          className, "read");
    }
}

}  // namespace lumicorder2::control
