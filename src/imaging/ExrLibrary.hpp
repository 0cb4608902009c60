#pragma once

#include "imaging/PictureProvenance.hpp"

#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace lumicorder2::imaging {

/// The one place where OpenEXR (the OpenEXR 3 C++ library of the Academy Software Foundation)
/// is called. Writes a single-part scan-line file of named channels, ZIP compressed, with the
/// `chromaticities` attribute of linear Rec. 709 (ITU-R BT.709 primaries, D65 white), the
/// `whiteLuminance` attribute saying that a value of 1 is 1 cd/m², and the provenance texts as
/// string attributes; reads such a file's header and pixels back. OpenEXR's exceptions become
/// `korvane::utility::Exception` here and go no further. The library's own worker threads are
/// not used, so a file's bytes depend only on its content. Stateless; safe to call from
/// several threads at once on different streams.
class ExrLibrary {
public:
    /// The first four bytes of every OpenEXR file.
    static constexpr std::array<unsigned char, 4> magic = {0x76, 0x2f, 0x31, 0x01};

    /// One channel's values, width × height of them, rows top first.
    struct Channel {
        std::string name;
        std::vector<float> values;
        /// Stored as 16-bit half floats (else as 32-bit floats).
        bool isHalf = true;
    };

    /// Everything one file is made of.
    struct Encoding {
        int width = 0;
        int height = 0;
        std::vector<Channel> channels;
        PictureProvenance provenance;
    };

    /// What a file holds; the pixels only when they were asked for.
    struct Decoding {
        int width = 0;
        int height = 0;
        /// The channels in the file's (alphabetical) order; values empty unless read.
        std::vector<Channel> channels;
        /// The file's string attributes, in the order of their names.
        PictureProvenance texts;
        bool hasChromaticities = false;
        /// x and y of red, green, blue and white.
        std::array<float, 8> chromaticities = {};
        bool hasWhiteLuminance = false;
        float whiteLuminance = 0.0f;
    };

    /// Writes the whole file. Throws `Exception` with OpenEXR's message (class "ExrWriter",
    /// method "write"); a stream that fails gives "stream write failure".
    static void write(std::ostream& stream, const Encoding& encoding);

    /// Whether the stream, from its position, starts with the OpenEXR magic number; the
    /// position is kept.
    static bool isExr(std::istream& stream);

    /// Reads the header, and the pixels when asked, from the stream's position. A file that is
    /// not OpenEXR or is damaged throws `Exception` with OpenEXR's message (class "ExrReader",
    /// method "read"). Pixels are only read when channels × pixels is at most `maximumPixelCount`.
    static void read(std::istream& stream, bool isReadingPixels, Decoding& decoding);

    static constexpr long long maximumPixelCount = 1LL << 28;

    ExrLibrary() = delete;
};

}  // namespace lumicorder2::imaging
