#pragma once

#include "imaging/ImageWriter.hpp"

namespace lumicorder2::imaging {

/// Writes the image as OpenEXR: the linear image, not tone mapped, as R, G, B in linear Rec. 709
/// (BT.709 primaries, D65 white; the file's `chromaticities` attribute says so) with a value of
/// 1 meaning 1 cd/m² (`whiteLuminance` 1), and the coverage as A. As OpenEXR expects, colours
/// are premultiplied by the coverage, which is how the image holds them. Three variants, told
/// apart by the extension: "exr" in 16-bit half floats (magnitudes above 65504 are kept at
/// 65504), "float.exr" in 32-bit floats, and "xyz.exr", which adds the raw CIE XYZ values as
/// channels X, Y and Z, all in 32-bit floats. The converter is not used. A "Software" string
/// attribute names the program as the PNG pictures do, and the provenance texts become string
/// attributes after it. One object serves every call, from any thread.
class ExrWriter : public ImageWriter {
public:
    static constexpr const char* classText = "ExrWriter";

    enum class Variant { half, single, singleWithXyz };

    explicit ExrWriter(Variant variant) noexcept : variant_(variant) {}

    ~ExrWriter() override;
    /// "exr", "float.exr" or "xyz.exr".
    void getFormatName(std::string& name) const override;
    using ImageWriter::write;
    void write(const ImageCieXyz& xyzImage, const ImageConverter& converter,
               const PictureProvenance& provenance, std::ostream& stream) const override;

    Variant getVariant() const noexcept { return variant_; }

private:
    Variant variant_;
};

}  // namespace lumicorder2::imaging
