#pragma once

#include "imaging/ImageWriter.hpp"

namespace lumicorder2::imaging {

/// Writes the image as an 8-bit RGBA PNG with the coverage as alpha. With the sRGB flag the
/// colours are converted for the sRGB display by a converter of its own (BT.709 primaries, D65,
/// sRGB curve, Ld_max 85, the caller's adaptation luminance) and the file carries the sRGB,
/// gAMA and cHRM chunks; without it the caller's converter converts (the display the window
/// shows) and the file has no colour chunks. Text chunks "Software" and "Creation Time", then the
/// provenance's texts (tEXt, or iTXt for texts other than printable ASCII).
class PngWriter : public ImageWriter {
public:
    static constexpr const char* classText = "PngWriter";
    static constexpr const char* softwareText =
        "Lumicorder2 renderer (made by the Lumicorder 2 developers)";

    explicit PngWriter(bool isSrgb) noexcept : isSrgb_(isSrgb) {}

    ~PngWriter() override;
    /// "srgb.png" with the sRGB flag, else "png".
    void getFormatName(std::string& name) const override;
    using ImageWriter::write;
    void write(const ImageCieXyz& xyzImage, const ImageConverter& converter,
               const PictureProvenance& provenance, std::ostream& stream) const override;

    bool isSrgb() const noexcept { return isSrgb_; }

private:
    bool isSrgb_;
};

}  // namespace lumicorder2::imaging
