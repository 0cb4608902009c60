#pragma once

#include "utility/SerializerIn.hpp"
#include "utility/SerializerOut.hpp"

namespace lumicorder2::imaging {

/// What the image accumulation knows about one pixel: how many samples it has had and the
/// largest squared luminance difference seen for it (between a new sample and the pixel's mean
/// at that time, and between the pixel's mean and its four neighbours' means). The member is
/// called variance, but it is that largest squared difference and only ever grows.
/// A plain value; a default record has both figures 0.
class PixelStats {
public:
    static constexpr const char* className = "lumicorder2::imaging::PixelStats";
    static constexpr const char* classDescription = "sample statistics of one pixel";

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// Items "variance" and "count".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items of write; a negative (or not-a-number) figure becomes 0.
    void read(korvane::utility::SerializerIn& in);
    /// What read does to the figures read: a negative (or not-a-number) one becomes 0.
    void clampFigures() noexcept;

    /// The largest squared luminance difference seen, in (cd/m^2)^2; at least 0.
    float variance = 0.0f;
    /// The number of samples added to the pixel; at least 0.
    float count = 0.0f;
};

}  // namespace lumicorder2::imaging
