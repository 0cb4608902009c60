/*
 * Identifies a stream's picture format by trying the known formats in a fixed order until one
 * accepts it. This depends on each refused attempt putting the stream back where it was. An
 * exception from a decoder ends the search instead of moving on to the next format.
 */
#include "imaging/ImageReader.hpp"

#include "imaging/ExrLibrary.hpp"
#include "imaging/PictureProvenance.hpp"
#include "imaging/PngLibrary.hpp"
#include "imaging/PngReader.hpp"

#include <array>

namespace lumicorder2::imaging {

namespace {

/// The readers, made on first use and kept until the program ends.
const std::array<const ImageReader*, 1>& getReaders() {
    // Declared before the array that points to it. Initialisation of local statics is thread-safe,
    // so first use may happen on several threads.
    static const PngReader pngReader;
    static const std::array<const ImageReader*, 1> readers = {&pngReader};
    return readers;
}

}  // namespace

ImageReader::~ImageReader() = default;

bool readRgbaAny(std::istream& stream, ImageRgba& rgbaImage, ImageConverter& converter) {
    for (const ImageReader* reader : getReaders()) {
        if (reader->readRgba(stream, rgbaImage, converter)) {
            return true;
        }
    }
    return false;
}

bool readTextsAny(std::istream& stream, PictureProvenance& texts, std::string& formatName) {
    if (PngLibrary::readTexts(stream, texts)) {
        formatName = "PNG";
        return true;
    }
    if (ExrLibrary::isExr(stream)) {
        // Decoded into a local first, so a damaged header throws before the caller's texts or
        // format name are replaced.
        ExrLibrary::Decoding decoding;
        ExrLibrary::read(stream, false, decoding);
        texts = decoding.texts;
        formatName = "OpenEXR";
        return true;
    }
    return false;
}

bool readSheetAny(std::istream& stream, ByteSheet& sheet) {
    for (const ImageReader* reader : getReaders()) {
        if (reader->readSheet(stream, sheet)) {
            return true;
        }
    }
    return false;
}

}  // namespace lumicorder2::imaging
