#pragma once

#include "graphics/CieXyz.hpp"
#include "graphics/Vector3f.hpp"
#include "imaging/ColorTransformXyzToRgbFp.hpp"
#include "imaging/ImageReader.hpp"

namespace lumicorder2::imaging {

/// Reads PNG files of any colour type, bit depth and interlacing. Files larger than 65535
/// pixels a side or 2^28 pixels in all, and broken files (bad checksums, truncation, missing
/// image data), end in `Exception`, never in a crash or unbounded memory use.
class PngReader : public ImageReader {
public:
    static constexpr const char* classText = "PngReader";

    /// The colour description of a file (flag bits).
    static constexpr int chromaticitiesFlag = 1;
    static constexpr int gammaFlag = 2;
    static constexpr int srgbFlag = 4;

    PngReader() noexcept = default;
    ~PngReader() override;
    /// "png".
    void getFormatName(std::string& name) const override;
    bool readImage(std::istream& stream, ImageCieXyz& xyzImage,
                   float adaptationLuminance) const override;
    bool readRgba(std::istream& stream, ImageRgba& rgbaImage,
                  ImageConverter& converter) const override;
    bool readSheet(std::istream& stream, ByteSheet& sheet) const override;
    /// Reads into the byte sheet if given, else into the RGBA image (one of them is needed,
    /// else `Exception` "no image sheet to read into"). Returns false, consuming nothing, when
    /// the stream does not start with the PNG signature. The colour description: flags get
    /// srgbFlag for an sRGB chunk; otherwise chromaticitiesFlag with white (x, y, 1 - x - y)
    /// and the primaries as x, y and z rows for a cHRM chunk, and gammaFlag with gamma
    /// 1 / max(gAMA, 0.1) per channel for a gAMA chunk. On failure the stream is put back
    /// where it was and the exception passes on.
    virtual bool readPng(std::istream& stream, ByteSheet* sheet, korvane::graphics::Vector3f& gamma,
                         Chromaticities& primaries, korvane::graphics::CieXyz& white, int& flags,
                         ImageRgba* rgbaImage) const;
};

}  // namespace lumicorder2::imaging
