#pragma once

#include "graphics/CieXyz.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerOut.hpp"
#include "utility/Sheet.hpp"

#include <memory>
#include <string>

namespace lumicorder2::imaging {

/// The rendered image: a sheet of CIE XYZ colours (Y in cd/m^2), row-major with the first row
/// at the top, and beside it a sheet of the same size holding one 8-bit coverage (alpha) value
/// per pixel, 0..255, not premultiplied into the colour. The alpha bytes are declared signed
/// because that is how they are stored and persisted; arithmetic on them reads them as
/// unsigned. The accumulation writes running means into it; tone mapping and the picture
/// writers read it. A plain value; one thread at a time.
class ImageCieXyz : public korvane::utility::Sheet<korvane::graphics::CieXyz> {
public:
    static constexpr const char* className = "lumicorder2::imaging::ImageCieXyz";
    /// Also the third line of the image file's header, which tells other programs how to read
    /// the data, so it must stay exactly as it is.
    static constexpr const char* classDescription =
        "IMAGE-CIEXYZ-96BIT-ALPHA-8BIT\n"
        "data starts at the first dword alignment after this description text, \n"
        "first dword is width in pixels, next dword is height, \n"
        "following dwords are IEEE single floats, each pixel being an adjacent triple, first X, "
        "then Y, then Z. \n"
        "first pixel is top left in the image, first (width) pixels is top line in the image. "
        "immediately following all the xyz pixels are alpha values, each 1 byte, "
        "non-premultiplied. \n"
        "multi byte values are in network byte order: higher bytes first.\n"
        "\n";

    /// Mean and geometric mean luminance, cd/m^2.
    struct LuminanceMeans {
        float mean = 0.0f;
        float logMean = 0.0f;
    };

    /// Smallest and largest luminance, cd/m^2.
    struct LuminanceRange {
        float minimum = 0.0f;
        float maximum = 0.0f;
    };

    ImageCieXyz() noexcept = default;
    ImageCieXyz(int width, int height);
    ImageCieXyz(const ImageCieXyz&) = default;
    ImageCieXyz(ImageCieXyz&&) noexcept = default;
    ImageCieXyz& operator=(const ImageCieXyz&) = default;
    ImageCieXyz& operator=(ImageCieXyz&&) noexcept = default;
    ~ImageCieXyz() override;

    /// Sizes colours and alpha; every alpha becomes 0, even when the size is unchanged, while
    /// colours keep their values only when the pixel count is unchanged. Sizes out of range
    /// throw the `Sheet<>` text and change nothing; if memory runs out, both sheets are left
    /// empty (0 x 0) and the `Array<>` text passes through.
    void setSize(int width, int height) override;
    /// Every colour to (0, 0, 0) and every alpha to 0.
    void zeroElements() override;
    /// A whole copy, alpha included.
    std::unique_ptr<korvane::utility::Sheet<korvane::graphics::CieXyz>> clone() const override;

    /// The alpha bytes in the layouts of getMemory, getRow and get(x, y).
    signed char* getAlphaMemory() noexcept { return alpha_.getMemory(); }

    const signed char* getAlphaMemory() const noexcept { return alpha_.getMemory(); }

    signed char* getAlphaRow(int y) { return alpha_.getRow(y); }

    const signed char* getAlphaRow(int y) const { return alpha_.getRow(y); }

    signed char& getAlpha(int x, int y) { return alpha_.get(x, y); }

    const signed char& getAlpha(int x, int y) const { return alpha_.get(x, y); }

    /// Over the pixels whose Y differs from 0 by more than 2^-23: the mean Y, and the geometric
    /// mean (10 to the mean of log10 Y) over those of them with a positive Y. Without any such
    /// pixels the mean is 0 and the geometric mean 0.0001.
    LuminanceMeans getLuminanceMeans() const;
    /// The smallest and largest Y over the same pixels as the mean. No pixels at all gives 0
    /// and 0; pixels that are all within 2^-23 of 0 give 3.4028235e+38 and -3.4028235e+38.
    LuminanceRange getLuminanceRange() const;
    /// The geometric mean of getLuminanceMeans alone, for light adaptation.
    float getLogMeanLuminance() const;

    /// A few lines for people to read: size, memory size, luminance means and range.
    std::string getSummary() const;

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// Items "width", "height", then "pixel" (a CieXyz) and after all of them "alpha" (a byte)
    /// once per pixel, row-major.
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items of write. In the byte form, a size larger than what is left of the
    /// stream fails as a short file does, before any memory is taken for it.
    void read(korvane::utility::SerializerIn& in);

private:
    korvane::utility::Sheet<signed char> alpha_;
};

}  // namespace lumicorder2::imaging
