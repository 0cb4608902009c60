#pragma once

#include "imaging/ImageWriter.hpp"

namespace lumicorder2::imaging {

/// Writes the image as a real-PNG: an 8-bit RGBA PNG whose pixels are the shared-exponent
/// packing of their CIE XYZ values (Ward, "Real Pixels", Graphics Gems II, 1991), the X, Y and
/// Z mantissas in R, G and B and the exponent in A, marked by an empty "xyZe" chunk before the
/// image data. The coverage is not written and the converter is not used. Text chunks
/// "Comment" (what the format is), "Software" and "Creation Time", then the provenance's texts
/// (tEXt, or iTXt for texts other than printable ASCII).
class RealPngWriter : public ImageWriter {
public:
    static constexpr const char* classText = "RealPngWriter";
    static constexpr const char* softwareText =
        "Lumicorder2 renderer {made by the Lumicorder 2 developers}";
    static constexpr const char* commentText =
        "real-png format: the 'xyZe' chunk indicates that the rgb channels contain mantissas of "
        "CIE XYZ values, and the alpha channel contains the shared exponent, as described in "
        "Gregory Ward, 'Real Pixels', in James Arvo (ed.), Graphics Gems II, Academic Press, "
        "1991, pp. 80-83.";

    RealPngWriter() noexcept = default;
    ~RealPngWriter() override;
    /// "rpng".
    void getFormatName(std::string& name) const override;
    using ImageWriter::write;
    void write(const ImageCieXyz& xyzImage, const ImageConverter& converter,
               const PictureProvenance& provenance, std::ostream& stream) const override;
};

}  // namespace lumicorder2::imaging
