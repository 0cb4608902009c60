/*
 * Converts an XYZ image to 8-bit RGBA and hands it to PngLibrary with its text chunks. The sRGB
 * flag picks the converter, the format name and the colour chunks together, so pixels and
 * description agree. The encoding only points at the pixels, so their buffer has to outlive the
 * final write.
 */
#include "imaging/PngWriter.hpp"

#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageRgba.hpp"
#include "imaging/PngLibrary.hpp"
#include "utility/TimePoint.hpp"

#include <bit>
#include <cstdint>
#include <vector>

namespace lumicorder2::imaging {

namespace {

/// Layout 1 keeps the bytes R, G, B, A in memory on little-endian machines.
constexpr int rgbaBytesLayout = 1;

}  // namespace

PngWriter::~PngWriter() = default;

void PngWriter::getFormatName(std::string& name) const {
    name = isSrgb_ ? "srgb.png" : "png";
}

void PngWriter::write(const ImageCieXyz& xyzImage, const ImageConverter& converter,
                      const PictureProvenance& provenance, std::ostream& stream) const {
    ImageRgba rgbaImage;
    rgbaImage.setSize(xyzImage.getWidth(), xyzImage.getHeight(), rgbaBytesLayout);
    if (isSrgb_) {
        // The caller's converter is const and may describe another display, so only its adaptation
        // luminance is carried over.
        ImageConverter srgbConverter;
        srgbConverter.setDefaultDisplay();
        srgbConverter.setAdaptationLuminance(converter.getAdaptationLuminance());
        srgbConverter.convertXYZtoRGB(xyzImage, false, rgbaImage);
    } else {
        converter.convertXYZtoRGB(xyzImage, false, rgbaImage);
    }

    PngLibrary::Encoding encoding;
    encoding.width = rgbaImage.getWidth();
    encoding.height = rgbaImage.getHeight();
    encoding.isSrgb = isSrgb_;
    encoding.className = classText;
    encoding.texts.push_back({"Software", softwareText});
    encoding.texts.push_back({"Creation Time", korvane::utility::TimePoint().getText()});
    PngLibrary::addProvenance(provenance, encoding);

    // Declared outside the branch because encoding.pixels may point into it until
    // PngLibrary::write returns.
    std::vector<std::uint8_t> bytes;
    if constexpr (std::endian::native == std::endian::little) {
        // Layout 1 already has the byte order PNG needs here, so no copy is made; rgbaImage must
        // not be resized before the write.
        encoding.pixels = reinterpret_cast<const std::uint8_t*>(rgbaImage.getMemory());
    } else {
        const int length = rgbaImage.getLength();
        bytes.resize(static_cast<std::size_t>(length) * 4);
        for (int index = 0; index < length; ++index) {
            const auto rgba = rgbaImage.unpack(ImageRgba::toWord(rgbaImage.getMemory()[index]));
            for (std::size_t channel = 0; channel < 4; ++channel) {
                // Four bytes per pixel without gaps: channel 3 of pixel 2 lands in byte 11.
                bytes[4 * static_cast<std::size_t>(index) + channel] =
                    static_cast<std::uint8_t>(rgba[channel]);
            }
        }
        encoding.pixels = bytes.data();
    }
    PngLibrary::write(stream, encoding);
}

}  // namespace lumicorder2::imaging
