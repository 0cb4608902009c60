#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace lumicorder2::imaging {

class PictureProvenance;

/// The one place where libpng (and the zlib it compresses with) is called. Encodes 8-bit RGBA
/// rows into a PNG stream and decodes a PNG stream into 8-bit RGBA or 8-bit grey rows.
///
/// libpng reports errors by a long jump. Every libpng call is made from a frame that holds the
/// `setjmp` and creates no object with a destructor after it; stream callbacks catch every C++
/// exception and turn failures into libpng errors, so that no exception ever passes through
/// libpng's C frames. The jump becomes a `korvane::utility::Exception` (with libpng's message)
/// only once that frame has returned, and the libpng structures are destroyed on every path.
/// Decoding limits the image to 65535 × 65535 pixels and at most `maximumPixelCount` pixels in
/// all, ancillary chunk buffers to `chunkMemoryLimit` bytes and every allocation of libpng to
/// `allocationLimit` bytes, so hostile files cannot make it use unbounded memory.
///
/// Stateless; safe to call from several threads at once on different streams.
class PngLibrary {
public:
    static constexpr std::uint32_t maximumSide = 65535;
    static constexpr std::uint64_t maximumPixelCount = std::uint64_t{1} << 28;
    static constexpr std::size_t chunkMemoryLimit = std::size_t{8} << 20;
    /// The largest single allocation libpng may make while decoding.
    static constexpr std::size_t allocationLimit = std::size_t{16} << 20;

    /// One uncompressed text chunk: "tEXt", or "iTXt" (UTF-8) when marked international.
    struct Text {
        const char* key;
        std::string text;
        bool isInternational = false;
    };

    /// Everything one PNG file is made of.
    struct Encoding {
        int width = 0;
        int height = 0;
        /// width × height pixels of 4 bytes R, G, B, A, rows top first, without gaps.
        const std::uint8_t* pixels = nullptr;
        /// sRGB (rendering intent perceptual) with the matching gAMA and cHRM chunks.
        bool isSrgb = false;
        /// An empty "xyZe" chunk after the header chunks, before the first IDAT.
        bool hasXyzeChunk = false;
        std::vector<Text> texts;
        /// Class text for errors raised by libpng: "PngWriter" or "RealPngWriter".
        const char* className = "PngWriter";
    };

    /// What a decoded file says about its colours.
    struct ColorInfo {
        static constexpr int chromaticitiesFlag = 1;
        static constexpr int gammaFlag = 2;
        static constexpr int srgbFlag = 4;

        /// srgbFlag when the file has an sRGB chunk, else chromaticitiesFlag and gammaFlag for
        /// cHRM and gAMA.
        int flags = 0;
        /// The file's gAMA value (the encoding exponent, such as 0.45455).
        double gamma = 1.0;
        double whiteX = 0.0;
        double whiteY = 0.0;
        /// x and y of the red, green and blue primaries.
        double primaryX[3] = {};
        double primaryY[3] = {};
    };

    enum class Target {
        /// 8-bit R, G, B, A; grey becomes RGB, palettes expand, tRNS becomes alpha, else A = 255.
        rgba,
        /// 8-bit grey, composited over bKGD (or black), linear (screen gamma 1).
        grey,
    };

    /// Gives the memory for the decoded rows once the size is known: width × height pixels of
    /// 4 bytes (rgba) or 1 byte (grey), rows top first, without gaps. May throw.
    using Allocate = std::function<std::uint8_t*(int width, int height)>;

    /// Appends the provenance's entries to the encoding's texts: tEXt for texts of printable
    /// ASCII and line feeds, iTXt for any other. The keys stay owned by the provenance.
    static void addProvenance(const PictureProvenance& provenance, Encoding& encoding);

    /// The text chunks ("tEXt", and "iTXt" without compression) of a PNG stream, from its
    /// position, in file order, without decoding the image; compressed texts are skipped. The
    /// position is kept. False when the stream is not a PNG. Reads at most `chunkMemoryLimit`
    /// bytes of any one chunk; a damaged file ends the list where the damage starts.
    static bool readTexts(std::istream& stream, PictureProvenance& texts);

    /// Writes the whole file. Throws `Exception` "failed to initialize libpng" or libpng's
    /// message (class encoding.className, method "write"), "stream write failure" (class
    /// "PngWriter", method "writePngData") or "stream flush failure" ("flushPngData").
    static void write(std::ostream& stream, const Encoding& encoding);

    /// Reads a whole file from the stream's position (the caller has checked the signature).
    /// Throws `Exception` "failed to initialize libpng" or libpng's message (class "PngReader",
    /// method "readPng"), "stream read failure" (method "readPngData"), and passes on whatever
    /// allocate throws.
    static void read(std::istream& stream, Target target, ColorInfo& colorInfo,
                     const Allocate& allocate);
};

}  // namespace lumicorder2::imaging
