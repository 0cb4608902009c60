/*
 * Stores XYZ colours in a PNG without converting them to RGB: each pixel's shared-exponent form
 * fills the four bytes that otherwise hold R, G, B and A. The packed bytes stay in a local buffer
 * that the encoding points to until PngLibrary has written the file.
 */
#include "imaging/RealPngWriter.hpp"

#include "graphics/XyzE.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PngLibrary.hpp"
#include "utility/TimePoint.hpp"

#include <cstdint>
#include <vector>

namespace lumicorder2::imaging {

RealPngWriter::~RealPngWriter() = default;

void RealPngWriter::getFormatName(std::string& name) const {
    name = "rpng";
}

void RealPngWriter::write(const ImageCieXyz& xyzImage, const ImageConverter&,
                          const PictureProvenance& provenance, std::ostream& stream) const {
    const int length = xyzImage.getLength();
    // Widened before multiplying, so the byte count is not limited to the range of int.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length) * 4);
    const korvane::graphics::CieXyz* colors = xyzImage.getMemory();
    for (int index = 0; index < length; ++index) {
        // Most significant byte first: X, Y, Z mantissas, then the exponent.
        const auto packed = korvane::graphics::XyzE(colors[index]).getBytes();
        for (std::size_t channel = 0; channel < 4; ++channel) {
            bytes[4 * static_cast<std::size_t>(index) + channel] = packed[channel];
        }
    }

    PngLibrary::Encoding encoding;
    encoding.width = xyzImage.getWidth();
    encoding.height = xyzImage.getHeight();
    encoding.pixels = bytes.data();
    // Marks the file as XYZE data; without the chunk the bytes would look like ordinary RGBA, with
    // the exponent as alpha.
    encoding.hasXyzeChunk = true;
    encoding.className = classText;
    encoding.texts.push_back({"Comment", commentText});
    encoding.texts.push_back({"Software", softwareText});
    encoding.texts.push_back({"Creation Time", korvane::utility::TimePoint().getText()});
    PngLibrary::addProvenance(provenance, encoding);
    PngLibrary::write(stream, encoding);
}

}  // namespace lumicorder2::imaging
