#pragma once

#include "imaging/PictureProvenance.hpp"
#include "imaging/PixelMoments.hpp"

#include <cstdint>
#include <ostream>
#include <vector>

namespace lumicorder2::imaging {

/// The picture of where a render is still noisy: every pixel's estimated relative error
/// (`PixelMoments::getRelativeError`) as a false colour on a logarithmic scale from 0.1 % (dark
/// blue) to 100 % and above (light yellow), pixels without an estimate yet in grey, and below the
/// image a legend: the colour bar with its decades labelled and, when a noise target is given,
/// a white mark at the target. Stateless.
class ErrorMapPicture {
public:
    static constexpr const char* className = "lumicorder2::imaging::ErrorMapPicture";
    /// The smallest and largest error the scale tells apart.
    static constexpr double lowestError = 0.001;
    static constexpr double highestError = 1.0;
    /// The legend's height and the picture's least width, in pixels.
    static constexpr int legendHeight = 28;
    static constexpr int minimumWidth = 160;
    /// The grey of pixels with no estimate yet.
    static constexpr std::uint8_t noEstimateGrey = 96;

    /// The colour of an error (R, G, B); not a number or infinity gives the no-estimate grey.
    static void getColor(double error, std::uint8_t rgb[3]) noexcept;

    /// The picture's RGBA pixels, rows top first: max(width, minimumWidth) wide and height +
    /// legendHeight high. A target of 0 or less draws no mark.
    static void makePixels(const PixelMoments& moments, double target, int& width, int& height,
                           std::vector<std::uint8_t>& pixels);

    /// Writes the picture as a PNG file (with a "Software" and a "Description" text, then the
    /// provenance's texts, as every picture of a render carries them).
    static void write(const PixelMoments& moments, double target,
                      const PictureProvenance& provenance, std::ostream& stream);
};

}  // namespace lumicorder2::imaging
