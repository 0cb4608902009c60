/*
 * Decodes a PNG stream into an RGBA image, a grey byte sheet or, by way of RGBA, an XYZ image.
 * These reads meet in readPng, which checks the signature, lets PngLibrary decode straight into
 * the target's memory and reports the file's colours as flags. readRgba turns the flags into
 * converter settings, and readImage converts with them. The stream's start position is noted
 * first, so a stream that is no PNG or fails to decode is put back there.
 */
#include "imaging/PngReader.hpp"

#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageRgba.hpp"
#include "imaging/PngLibrary.hpp"
#include "utility/Exception.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace lumicorder2::imaging {

using korvane::graphics::CieXyz;
using korvane::graphics::Vector3f;
using korvane::utility::Exception;

namespace {

constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

/// Layout 1 keeps the bytes R, G, B, A in memory on little-endian machines, so rows are
/// decoded straight into the pixels.
constexpr int rgbaBytesLayout = 1;

/// Puts the stream back where the read began, whatever state the failure left it in.
void restorePosition(std::istream& stream, std::istream::pos_type position) {
    try {
        // Has to come before seekg, which does nothing while failbit is set, as it is after a
        // short read.
        stream.clear();
        stream.seekg(position);
    } catch (...) {
        // The original failure is the one worth reporting.
    }
}

/// Reads the first 8 bytes and puts the stream back; true when they are the PNG signature.
bool hasPngSignature(std::istream& stream, std::istream::pos_type position) {
    char bytes[sizeof(pngSignature)] = {};
    bool isRead = false;
    try {
        stream.read(bytes, sizeof(bytes));
        // Fewer than 8 bytes set failbit, so a 5-byte stream ends in the exception below and not
        // in a plain false.
        isRead = !stream.fail();
    } catch (...) {
        isRead = false;
    }
    // Needed on success too: PngLibrary::read expects the whole file, signature included, from the
    // stream's position.
    restorePosition(stream, position);
    if (!isRead) {
        throw Exception("stream read failure", PngReader::classText, "readPng");
    }
    return std::memcmp(bytes, pngSignature, sizeof(bytes)) == 0;
}

/// Packs the decoded bytes R, G, B, A of every pixel into layout-1 words on machines where
/// the words do not already hold them in that order.
void toLayoutWords(ImageRgba& rgbaImage) {
    if constexpr (std::endian::native != std::endian::little) {
        int* words = rgbaImage.getMemory();
        const int length = rgbaImage.getLength();
        for (int index = 0; index < length; ++index) {
            unsigned char bytes[4];
            // The bytes are copied out first because the packed word overwrites the same four
            // bytes in place.
            std::memcpy(bytes, &words[index], 4);
            words[index] =
                ImageRgba::toElement(rgbaImage.pack(bytes[0], bytes[1], bytes[2], bytes[3]));
        }
    } else {
        static_cast<void>(rgbaImage);
    }
}

}  // namespace

PngReader::~PngReader() = default;

void PngReader::getFormatName(std::string& name) const {
    name = "png";
}

bool PngReader::readImage(std::istream& stream, ImageCieXyz& xyzImage,
                          float adaptationLuminance) const {
    ImageRgba rgbaImage;
    ImageConverter converter;
    // Decoding goes into a local image, so xyzImage is untouched when the stream is no PNG or the
    // read throws.
    if (!readRgba(stream, rgbaImage, converter)) {
        return false;
    }
    // Set after readRgba, which may first have switched the converter to the default display.
    converter.setAdaptationLuminance(adaptationLuminance);
    xyzImage.setSize(rgbaImage.getWidth(), rgbaImage.getHeight());
    converter.convertRGBtoXYZ(rgbaImage, false, xyzImage, adaptationLuminance != 0.0f);
    return true;
}

bool PngReader::readRgba(std::istream& stream, ImageRgba& rgbaImage,
                         ImageConverter& converter) const {
    Vector3f gamma;
    Chromaticities primaries;
    CieXyz white;
    int flags = 0;
    if (!readPng(stream, nullptr, gamma, primaries, white, flags, &rgbaImage)) {
        return false;
    }
    // An sRGB chunk settles everything. Otherwise primaries and gamma are set independently: a
    // file with only gAMA changes the gamma alone, and one without colour chunks leaves the
    // converter as it came.
    if ((flags & srgbFlag) != 0) {
        converter.setDefaultDisplay();
    } else {
        if ((flags & chromaticitiesFlag) != 0) {
            converter.setPrimaries(white, primaries);
        }
        if ((flags & gammaFlag) != 0) {
            converter.setGamma(gamma);
        }
    }
    return true;
}

bool PngReader::readSheet(std::istream& stream, ByteSheet& sheet) const {
    Vector3f gamma;
    Chromaticities primaries;
    CieXyz white;
    int flags = 0;
    // The colour description is dropped here; the locals exist only because readPng fills
    // references.
    return readPng(stream, &sheet, gamma, primaries, white, flags, nullptr);
}

bool PngReader::readPng(std::istream& stream, ByteSheet* sheet, Vector3f& gamma,
                        Chromaticities& primaries, CieXyz& white, int& flags,
                        ImageRgba* rgbaImage) const {
    if (sheet == nullptr && rgbaImage == nullptr) {
        throw Exception("no image sheet to read into", classText, "readPng");
    }
    // Taken before the signature check, which moves the stream; both the check and the catch block
    // below return to it.
    const std::istream::pos_type position = stream.tellg();
    if (!hasPngSignature(stream, position)) {
        return false;
    }

    PngLibrary::ColorInfo colorInfo;
    try {
        if (sheet != nullptr) {
            PngLibrary::read(stream, PngLibrary::Target::grey, colorInfo,
                             [sheet](int width, int height) {
                                 // Runs once the header has given the size. The pointer is fetched
                                 // after setSize so that it refers to memory of the new size.
                                 sheet->setSize(width, height);
                                 return sheet->getMemory();
                             });
        } else {
            PngLibrary::read(stream, PngLibrary::Target::rgba, colorInfo,
                             [rgbaImage](int width, int height) {
                                 rgbaImage->setSize(width, height, rgbaBytesLayout);
                                 return reinterpret_cast<std::uint8_t*>(rgbaImage->getMemory());
                             });
            toLayoutWords(*rgbaImage);
        }
    } catch (...) {
        // Also reached when setSize throws in a callback. Only the stream is put back; the target
        // may already have its new size.
        restorePosition(stream, position);
        throw;
    }

    // Old flags are cleared only after a successful decode. gamma, primaries and white are written
    // only together with their flag, so callers must test the flag before using them.
    flags = 0;
    if ((colorInfo.flags & PngLibrary::ColorInfo::srgbFlag) != 0) {
        flags = srgbFlag;
        return true;
    }
    if ((colorInfo.flags & PngLibrary::ColorInfo::chromaticitiesFlag) != 0) {
        const auto x = [&colorInfo](int channel) {
            return static_cast<float>(colorInfo.primaryX[channel]);
        };
        const auto y = [&colorInfo](int channel) {
            return static_cast<float>(colorInfo.primaryY[channel]);
        };
        const auto whiteX = static_cast<float>(colorInfo.whiteX);
        const auto whiteY = static_cast<float>(colorInfo.whiteY);
        // Chromaticities sum to 1, which gives z: x = 0.3127 and y = 0.3290 make z = 0.3583.
        white = CieXyz(whiteX, whiteY, 1.0f - whiteX - whiteY);
        // Each vector holds one coordinate of all three primaries, not one primary. With red
        // (0.64, 0.33), green (0.30, 0.60) and blue (0.15, 0.06) the third is (0.03, 0.10, 0.79).
        primaries = {Vector3f(x(0), x(1), x(2)), Vector3f(y(0), y(1), y(2)),
                     Vector3f(1.0f - x(0) - y(0), 1.0f - x(1) - y(1), 1.0f - x(2) - y(2))};
        flags |= chromaticitiesFlag;
    }
    if ((colorInfo.flags & PngLibrary::ColorInfo::gammaFlag) != 0) {
        // The file stores the encoding exponent, so its inverse is the display gamma: 0.45455
        // gives about 2.2. The floor of 0.1 caps the result at 10 and keeps a stored 0 from
        // dividing by zero.
        const float exponent = 1.0f / std::max(static_cast<float>(colorInfo.gamma), 0.1f);
        gamma = Vector3f(exponent, exponent, exponent);
        flags |= gammaFlag;
    }
    return true;
}

}  // namespace lumicorder2::imaging
