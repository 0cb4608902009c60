/*
 * Draws the estimated relative error of each pixel as a colour picture with a legend below it, and
 * writes it as a PNG. Writing first has the pixels made, then hands the finished buffer to the PNG
 * library. Image pixels, the legend bar and the target mark share one logarithmic scale, so a
 * colour in the image can be looked up on the bar. All drawing goes through a canvas that borrows
 * the caller's buffer, which must already have its full size.
 */
#include "imaging/ErrorMapPicture.hpp"

#include "imaging/PngLibrary.hpp"
#include "imaging/PngWriter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace lumicorder2::imaging {

namespace {

// Stops of the colour scale at equal steps of the logarithm (a blue-green-yellow ramp that
// stays readable for the colour blind and grows in lightness, so that "brighter" reads as
// "noisier" in grey too).
constexpr std::array<std::array<float, 3>, 5> colorStops{{
    {{32.0f, 24.0f, 96.0f}},
    {{40.0f, 96.0f, 160.0f}},
    {{40.0f, 160.0f, 130.0f}},
    {{160.0f, 210.0f, 60.0f}},
    {{253.0f, 240.0f, 150.0f}},
}};

// Glyphs of the legend's labels, 3 x 5 pixels, one row per three bits (the high bit left).
struct Glyph {
    char character;
    std::array<std::uint8_t, 5> rows;
};

constexpr std::array<Glyph, 12> glyphs{{
    {'0', {{7, 5, 5, 5, 7}}},
    {'1', {{2, 6, 2, 2, 7}}},
    {'2', {{7, 1, 7, 4, 7}}},
    {'3', {{7, 1, 3, 1, 7}}},
    {'4', {{5, 5, 7, 1, 1}}},
    {'5', {{7, 4, 7, 1, 7}}},
    {'6', {{7, 4, 7, 5, 7}}},
    {'7', {{7, 1, 1, 1, 1}}},
    {'8', {{7, 5, 7, 5, 7}}},
    {'9', {{7, 5, 7, 1, 7}}},
    {'.', {{0, 0, 0, 0, 2}}},
    {'%', {{5, 1, 2, 4, 5}}},
}};

constexpr int glyphScale = 2;
constexpr int barTop = 3;
constexpr int barHeight = 10;
// Leaves rows 13 and 14 of the legend for the ticks and row 15 empty. Labels start at row 16 and
// are 5 * 2 = 10 pixels high, so the legend needs at least 26 rows to show them whole.
constexpr int labelTop = barTop + barHeight + 3;

// A view of an RGBA buffer stored row by row, four bytes to a pixel. It owns nothing: the vector
// must outlive it and hold width * height * 4 bytes.
struct Canvas {
    int width;
    int height;
    std::vector<std::uint8_t>& pixels;

    void put(int x, int y, const std::uint8_t rgb[3]) {
        // Clips silently, so callers may draw over the edges; the index below relies on this
        // check.
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        std::uint8_t* pixel = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        pixel[0] = rgb[0];
        pixel[1] = rgb[1];
        pixel[2] = rgb[2];
        pixel[3] = 255;
    }

    void text(int left, int top, std::string_view characters) {
        const std::uint8_t white[3] = {230, 230, 230};
        int x = left;
        for (const char character : characters) {
            for (const Glyph& glyph : glyphs) {
                if (glyph.character != character) {
                    continue;
                }
                for (int row = 0; row < 5; ++row) {
                    for (int column = 0; column < 3; ++column) {
                        // The high bit is the left column: a row value of 6, binary 110, sets the
                        // left and middle pixels and skips the right one.
                        if (((glyph.rows[row] >> (2 - column)) & 1u) == 0) {
                            continue;
                        }
                        for (int dy = 0; dy < glyphScale; ++dy) {
                            for (int dx = 0; dx < glyphScale; ++dx) {
                                put(x + column * glyphScale + dx, top + row * glyphScale + dy,
                                    white);
                            }
                        }
                    }
                }
            }
            // Advances by three glyph columns and one empty one, 8 pixels at scale 2. A character
            // without a glyph also advances, leaving a gap.
            x += 4 * glyphScale;
        }
    }
};

// Leaves out the empty column after the last character: three characters take 3 * 8 - 2 = 22
// pixels.
int textWidth(std::string_view characters) {
    return static_cast<int>(characters.size()) * 4 * glyphScale - glyphScale;
}

// Where on the bar (0..1) an error lies.
double scalePosition(double error) {
    const double low = std::log10(ErrorMapPicture::lowestError);
    const double high = std::log10(ErrorMapPicture::highestError);
    return std::clamp((std::log10(error) - low) / (high - low), 0.0, 1.0);
}

// Blends the two neighbouring stops for a position in 0..1. Position 0.375 scales to 1.5, halfway
// between stops 1 and 2, and gives (40, 128, 145).
void colorAt(double position, std::uint8_t rgb[3]) {
    const double scaled = position * static_cast<double>(colorStops.size() - 1);
    // Position 1 would select the last stop, which has no successor; the limit keeps the lower
    // stop at 3 with a share of 1, which yields the last stop exactly.
    const auto lower = std::min(static_cast<std::size_t>(scaled), colorStops.size() - 2);
    const auto share = static_cast<float>(scaled - static_cast<double>(lower));
    for (int channel = 0; channel < 3; ++channel) {
        const float value =
            colorStops[lower][channel] * (1.0f - share) + colorStops[lower + 1][channel] * share;
        rgb[channel] = static_cast<std::uint8_t>(std::lround(value));
    }
}

}  // namespace

void ErrorMapPicture::getColor(double error, std::uint8_t rgb[3]) noexcept {
    // Catches infinities as well as not-a-number values before they reach the logarithm and the
    // conversion to an index.
    if (!std::isfinite(error)) {
        rgb[0] = rgb[1] = rgb[2] = noEstimateGrey;
        return;
    }
    // An error of exactly 0 (a flat pixel) is at the bottom of the scale.
    colorAt(error > 0.0 ? scalePosition(error) : 0.0, rgb);
}

void ErrorMapPicture::makePixels(const PixelMoments& moments, double target, int& width,
                                 int& height, std::vector<std::uint8_t>& pixels) {
    const int imageWidth = moments.getWidth();
    const int imageHeight = moments.getHeight();
    // A narrow image is widened to make room for the legend; it stays at the left, and the columns
    // to its right keep the opaque black set below.
    width = std::max(imageWidth, minimumWidth);
    height = imageHeight + legendHeight;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    Canvas canvas{width, height, pixels};
    for (int y = 0; y < imageHeight; ++y) {
        for (int x = 0; x < imageWidth; ++x) {
            std::uint8_t rgb[3];
            getColor(moments.getRelativeError(static_cast<std::size_t>(y) * imageWidth + x), rgb);
            canvas.put(x, y, rgb);
        }
    }

    // The legend: the bar over the picture's width less a margin, and the decades below it.
    const int margin = 12;
    const int barLeft = margin;
    const int barWidth = width - 2 * margin;
    const int top = imageHeight;
    for (int x = 0; x < barWidth; ++x) {
        std::uint8_t rgb[3];
        // The divisor is at least 1, so a bar one pixel wide does not divide by zero.
        colorAt(static_cast<double>(x) / std::max(barWidth - 1, 1), rgb);
        for (int y = 0; y < barHeight; ++y) {
            canvas.put(barLeft + x, top + barTop + y, rgb);
        }
    }
    constexpr std::array<std::string_view, 4> labels{"0.1%", "1%", "10%", "100%"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Spaces the labels evenly, which is right only while the scale's limits match the first
        // and last label and each label is ten times the one before.
        const double position = static_cast<double>(i) / static_cast<double>(labels.size() - 1);
        const int centre = barLeft + static_cast<int>(std::lround(position * (barWidth - 1)));
        const std::uint8_t tick[3] = {230, 230, 230};
        canvas.put(centre, top + barTop + barHeight, tick);
        canvas.put(centre, top + barTop + barHeight + 1, tick);
        const int labelWidth = textWidth(labels[i]);
        // Keeps the end labels inside the picture. With a width of 325 the last tick is at 312 and
        // its label is 30 wide, so the left edge moves from 297 to 295.
        const int left = std::clamp(centre - labelWidth / 2, 0, width - labelWidth);
        canvas.text(left, top + labelTop, labels[i]);
    }
    // A target of 0 or less draws no mark; one beyond the scale is pinned to the bar's end. The
    // mark comes last so that it covers the bar, and its black sides keep the white line visible
    // on light colours.
    if (target > 0.0) {
        const int x =
            barLeft + static_cast<int>(std::lround(scalePosition(target) * (barWidth - 1)));
        const std::uint8_t white[3] = {255, 255, 255};
        const std::uint8_t black[3] = {0, 0, 0};
        for (int y = 0; y < barHeight + 4; ++y) {
            canvas.put(x, top + barTop - 2 + y, white);
            canvas.put(x - 1, top + barTop - 2 + y, black);
            canvas.put(x + 1, top + barTop - 2 + y, black);
        }
    }
}

void ErrorMapPicture::write(const PixelMoments& moments, double target,
                            const PictureProvenance& provenance, std::ostream& stream) {
    std::vector<std::uint8_t> pixels;
    PngLibrary::Encoding encoding;
    makePixels(moments, target, encoding.width, encoding.height, pixels);
    // Taken only after makePixels, which resizes the vector and may move its storage. The encoding
    // merely points at the pixels, so the vector must live until the PNG is written.
    encoding.pixels = pixels.data();
    encoding.className = "ErrorMapPicture";
    encoding.texts.push_back({"Software", PngWriter::softwareText});
    encoding.texts.push_back({"Description",
                              "estimated relative standard error of each pixel's mean luminance, "
                              "logarithmic scale from 0.1 % to 100 %; grey: no estimate yet"});
    PngLibrary::addProvenance(provenance, encoding);
    PngLibrary::write(stream, encoding);
}

}  // namespace lumicorder2::imaging
