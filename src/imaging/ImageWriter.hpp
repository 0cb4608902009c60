#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lumicorder2::imaging {

class ImageCieXyz;
class ImageConverter;
class PictureProvenance;

/// A picture file format that the rendered image can be written in. Writers hold no per-call
/// state: one object serves every call, from any thread.
class ImageWriter {
public:
    static constexpr const char* className = "lumicorder2::imaging::ImageWriter";
    /// The number of registered writers.
    static constexpr int writerCount = 6;

    ImageWriter() = default;
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;

    virtual ~ImageWriter();
    /// The format's name, which is also the file name extension it is written with.
    virtual void getFormatName(std::string& name) const = 0;
    /// Writes the whole picture to the stream, with the provenance's texts after the texts the
    /// format always carries; failures throw `Exception`.
    virtual void write(const ImageCieXyz& xyzImage, const ImageConverter& converter,
                       const PictureProvenance& provenance, std::ostream& stream) const = 0;
    /// Writes the whole picture with no provenance.
    void write(const ImageCieXyz& xyzImage, const ImageConverter& converter,
               std::ostream& stream) const;
};

/// The names of the registered writers in index order: "srgb.png", "png", "rpng", then the
/// OpenEXR variants "exr", "float.exr" and "xyz.exr".
void getWriterNames(std::vector<std::string>& names);

/// Writes the picture with the writer of that index (0: sRGB PNG, 1: PNG for the converter's
/// display, 2: real-PNG, 3 to 5: OpenEXR half, float, float with XYZ). Another index throws
/// `Exception` "image file format not available" (class "lumicorder2::imaging::ImageWriter",
/// method "write").
void writeByIndex(const ImageCieXyz& xyzImage, const ImageConverter& converter, int formatIndex,
                  std::ostream& stream);
/// The same, with the provenance's texts in the picture.
void writeByIndex(const ImageCieXyz& xyzImage, const ImageConverter& converter, int formatIndex,
                  const PictureProvenance& provenance, std::ostream& stream);

}  // namespace lumicorder2::imaging
