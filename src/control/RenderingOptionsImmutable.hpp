#pragma once

#include "graphics/CieXyz.hpp"
#include "transport/Projection.hpp"

#include <cstdint>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::control {

/// The options that must stay the same for the whole life of a render, across sessions,
/// because the saved state depends on them: the camera projection, the image size in pixels
/// and the default object colour. Kept in the options file and in the rendering state. After
/// every way of setting them the image sides are at least 1 and the projection is valid. A
/// plain value with no virtual operations; one thread.
class RenderingOptionsImmutable {
public:
    static constexpr const char* className = "lumicorder2::control::RenderingOptionsImmutable";
    static constexpr const char* classDescription =
        "options that are fixed across different sessions of the same render";

    static constexpr int defaultImageWidth = 624;
    static constexpr int defaultImageHeight = 400;
    /// The most pixels an image may have: 2^27 (for example 16384 x 8192). A session keeps
    /// about 50 bytes per pixel (display and RGB images, statistics, the save's copies), so
    /// this bounds it near 7 GB.
    static constexpr std::int64_t maxPixelCount = std::int64_t{1} << 27;

    /// The default projection, 624 × 400 pixels, default object colour (0, 0, 0).
    RenderingOptionsImmutable() noexcept = default;

    const transport::Projection& getProjection() const noexcept { return projection_; }

    int getImageWidth() const noexcept { return imageWidth_; }

    int getImageHeight() const noexcept { return imageHeight_; }

    const korvane::graphics::CieXyz& getDefaultObjectColor() const noexcept {
        return defaultObjectColor_;
    }

    /// Both sides at once; a side of 0 or less becomes 1.
    void setImageSize(int width, int height) noexcept;

    /// The camera of a new render (the projection validates itself).
    void setProjection(const transport::Projection& projection) noexcept {
        projection_ = projection;
    }

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// Items "projection", "imageWidth", "imageHeight", "defaultObjectColor".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items of write (an empty item keeps the field), then validates the image size;
    /// more than maxPixelCount pixels throw `Exception` "image size too large" with the file.
    void read(korvane::utility::SerializerIn& in);

    bool operator==(const RenderingOptionsImmutable& other) const noexcept = default;

private:
    transport::Projection projection_;
    int imageWidth_ = defaultImageWidth;
    int imageHeight_ = defaultImageHeight;
    korvane::graphics::CieXyz defaultObjectColor_;
};

}  // namespace lumicorder2::control
