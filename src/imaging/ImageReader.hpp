#pragma once

#include "utility/Sheet.hpp"

#include <istream>
#include <string>

namespace lumicorder2::imaging {

class ImageCieXyz;
class ImageConverter;
class ImageRgba;
class PictureProvenance;

/// A single-channel image of 8-bit values 0..255 (texture maps of scalar qualities).
using ByteSheet = korvane::utility::Sheet<unsigned char>;

/// A picture file format that images can be read from. Each read returns false, with the
/// stream where it was, when the stream is not in the reader's format; real failures throw
/// `Exception`. Readers hold no per-call state: one object serves every call, from any thread.
class ImageReader {
public:
    ImageReader() = default;
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

    virtual ~ImageReader();
    virtual void getFormatName(std::string& name) const = 0;
    /// Reads the picture as coverage-weighted CIE XYZ with its alpha, sizing the image to the
    /// picture. With an adaptation luminance other than 0, the tone mapping for it is undone
    /// (cd/m^2 out); with 0 the values stay display-relative, in [0, 1).
    virtual bool readImage(std::istream& stream, ImageCieXyz& xyzImage,
                           float adaptationLuminance) const = 0;
    /// Reads the picture as 8-bit RGBA (layout 1, own storage) and sets the converter up with
    /// the colour description found in the file; what the file does not say is left as it was.
    virtual bool readRgba(std::istream& stream, ImageRgba& rgbaImage,
                          ImageConverter& converter) const = 0;
    /// Reads the picture as 8-bit grey, composited over its background (or black), linear.
    virtual bool readSheet(std::istream& stream, ByteSheet& sheet) const = 0;
};

/// Asks each registered reader (a PNG reader) in turn until one reads the stream; false if none
/// does.
bool readRgbaAny(std::istream& stream, ImageRgba& rgbaImage, ImageConverter& converter);
bool readSheetAny(std::istream& stream, ByteSheet& sheet);

/// The texts a picture carries, read without decoding its pixels: a PNG's text chunks or an
/// OpenEXR file's string attributes, in file order, into texts; the format's name ("PNG" or
/// "OpenEXR") into formatName. False, with the stream where it was, when the stream is neither;
/// a damaged OpenEXR header throws the `Exception` of `ExrLibrary::read`.
bool readTextsAny(std::istream& stream, PictureProvenance& texts, std::string& formatName);

}  // namespace lumicorder2::imaging
