#include "imaging/PngLibrary.hpp"

#include "imaging/PictureProvenance.hpp"
#include "utility/Exception.hpp"
#include "utility/Logger.hpp"

#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace lumicorder2::imaging {

using korvane::utility::Exception;

namespace {

constexpr const char* writerClassName = "PngWriter";
constexpr const char* readerClassName = "PngReader";

/// The state one encode or decode shares with the libpng callbacks. A plain aggregate: it is
/// touched on both sides of a long jump, so it must not need destruction.
struct Session {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::istream* input = nullptr;
    std::ostream* output = nullptr;

    // What went wrong: the message, and where a stream callback failed (the class and method
    // of its own exception); a null method means a libpng error.
    char message[Exception::messageCapacity] = {};
    const char* failedClassName = nullptr;
    const char* failedMethodName = nullptr;

    // Encoding.
    const PngLibrary::Encoding* encoding = nullptr;
    png_text* texts = nullptr;
    int textCount = 0;

    // Decoding.
    PngLibrary::Target target = PngLibrary::Target::rgba;
    PngLibrary::ColorInfo* colorInfo = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::size_t rowBytes = 0;
    int passCount = 1;
    std::uint8_t* memory = nullptr;

    // Loop counters live here rather than in the frames holding setjmp, so that no local
    // variable changes between setjmp and a long jump.
    int pass = 0;
    png_uint_32 row = 0;
};

void copyMessage(Session& session, const char* text) {
    if (text == nullptr) {
        text = "unknown libpng error";
    }
    if (text == session.message) {
        return;
    }
    std::strncpy(session.message, text, sizeof(session.message) - 1);
    session.message[sizeof(session.message) - 1] = '\0';
}

[[noreturn]] void handleError(png_structp png, png_const_charp text) {
    Session* session = static_cast<Session*>(png_get_error_ptr(png));
    if (session != nullptr && session->failedMethodName == nullptr) {
        copyMessage(*session, text);
    }
    png_longjmp(png, 1);
}

void handleWarning(png_structp, png_const_charp text) {
    try {
        korvane::utility::Logger log;
        log << "---  " << writerClassName << " : " << (text != nullptr ? text : "");
    } catch (...) {
        // A lost warning is no reason to stop reading or writing a picture.
    }
}

/// Records a stream failure and hands it to libpng, which jumps back to the frame that made
/// the current libpng call. Nothing with a destructor is alive here.
[[noreturn]] void failStream(png_structp png, Session& session, const char* text,
                             const char* className, const char* methodName) {
    copyMessage(session, text);
    session.failedClassName = className;
    session.failedMethodName = methodName;
    png_error(png, session.message);
}

void writeData(png_structp png, png_bytep data, std::size_t length) {
    Session& session = *static_cast<Session*>(png_get_io_ptr(png));
    bool isWritten = false;
    try {
        session.output->write(reinterpret_cast<const char*>(data),
                              static_cast<std::streamsize>(length));
        isWritten = !session.output->fail();
    } catch (...) {
        isWritten = false;
    }
    if (!isWritten) {
        failStream(png, session, "stream write failure", writerClassName, "writePngData");
    }
}

void flushData(png_structp png) {
    Session& session = *static_cast<Session*>(png_get_io_ptr(png));
    bool isFlushed = false;
    try {
        session.output->flush();
        isFlushed = !session.output->fail();
    } catch (...) {
        isFlushed = false;
    }
    if (!isFlushed) {
        failStream(png, session, "stream flush failure", writerClassName, "flushPngData");
    }
}

void readData(png_structp png, png_bytep data, std::size_t length) {
    Session& session = *static_cast<Session*>(png_get_io_ptr(png));
    bool isRead = false;
    try {
        session.input->read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(length));
        isRead = !session.input->fail();
    } catch (...) {
        isRead = false;
    }
    if (!isRead) {
        failStream(png, session, "stream read failure", readerClassName, "readPngData");
    }
}

[[noreturn]] void throwFailure(const Session& session, const char* className,
                               const char* methodName) {
    if (session.failedMethodName != nullptr) {
        throw Exception(session.message, session.failedClassName, session.failedMethodName);
    }
    throw Exception(session.message, className, methodName);
}

/// libpng's allocations while decoding. A single allocation above the limit fails, which
/// libpng reports as an error or, for an ancillary chunk, by skipping the chunk: a hostile
/// length field then costs no memory. Legitimate allocations stay far below it (rows of at
/// most 65535 16-bit RGBA pixels, the inflate state, chunks within chunkMemoryLimit).
png_voidp allocateBounded(png_structp, png_alloc_size_t size) {
    if (size > PngLibrary::allocationLimit) {
        return nullptr;
    }
    return std::malloc(size);
}

void freeBounded(png_structp, png_voidp memory) {
    std::free(memory);
}

/// Destroys the write structures when the encode ends, however it ends.
struct WriteStructures {
    Session& session;

    ~WriteStructures() { png_destroy_write_struct(&session.png, &session.info); }
};

/// Destroys the read structures when the decode ends, however it ends.
struct ReadStructures {
    Session& session;

    ~ReadStructures() { png_destroy_read_struct(&session.png, &session.info, nullptr); }
};

/// All libpng calls of an encode. Returns false after a libpng error (message in the session).
bool encode(Session& session) {
    if (setjmp(png_jmpbuf(session.png)) != 0) {
        return false;
    }
    const PngLibrary::Encoding& encoding = *session.encoding;
    png_set_write_fn(session.png, &session, writeData, flushData);
    png_set_filter(session.png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_compression_level(session.png, Z_BEST_COMPRESSION);
    png_set_IHDR(session.png, session.info, static_cast<png_uint_32>(encoding.width),
                 static_cast<png_uint_32>(encoding.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (encoding.isSrgb) {
        png_set_sRGB_gAMA_and_cHRM(session.png, session.info, PNG_sRGB_INTENT_PERCEPTUAL);
    }
    if (session.textCount > 0) {
        png_set_text(session.png, session.info, session.texts, session.textCount);
    }
    png_write_info(session.png, session.info);
    if (encoding.hasXyzeChunk) {
        // Written directly after the header chunks (IHDR, colour and text chunks), which is
        // the place libpng gives an unknown chunk registered for "after PLTE"; written this way
        // libpng does not warn about the chunk being empty.
        static const png_byte name[5] = {'x', 'y', 'Z', 'e', '\0'};
        png_write_chunk(session.png, name, nullptr, 0);
    }
    const std::size_t stride = static_cast<std::size_t>(encoding.width) * 4;
    for (session.row = 0; session.row < static_cast<png_uint_32>(encoding.height); ++session.row) {
        png_write_row(session.png, encoding.pixels + stride * session.row);
    }
    png_write_end(session.png, session.info);
    return true;
}

void setRgbaTransformations(png_structp png, png_infop info, int colorType, int bitDepth) {
    if ((colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)) {
        if (bitDepth < 8) {
            png_set_expand_gray_1_2_4_to_8(png);
        }
        png_set_gray_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0) {
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
            png_set_tRNS_to_alpha(png);
        } else {
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        }
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
}

void setGreyTransformations(png_structp png, png_infop info, int colorType, int bitDepth) {
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if ((colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_color_16p fileBackground = nullptr;
        if (png_get_bKGD(png, info, &fileBackground) != 0 && fileBackground != nullptr) {
            png_set_background(png, fileBackground, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        } else {
            png_color_16 black = {};
            png_set_background(png, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        }
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE || colorType == PNG_COLOR_TYPE_RGB ||
        colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
        png_set_rgb_to_gray(png, PNG_ERROR_ACTION_NONE, -1.0, -1.0);
    }
    double fileGamma = 1.0;
    if (png_get_gAMA(png, info, &fileGamma) == 0) {
        // An sRGB file without gAMA: the exponent that the grey values are taken to carry.
        fileGamma = png_get_valid(png, info, PNG_INFO_sRGB) != 0 ? 0.674199862463242 : 1.0;
    }
    png_set_gamma(png, 1.0, fileGamma);
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
}

void getColorInfo(png_structp png, png_infop info, PngLibrary::ColorInfo& colorInfo) {
    colorInfo = PngLibrary::ColorInfo{};
    if (png_get_valid(png, info, PNG_INFO_sRGB) != 0) {
        colorInfo.flags = PngLibrary::ColorInfo::srgbFlag;
        return;
    }
    double white[2] = {};
    double primaries[6] = {};
    if (png_get_cHRM(png, info, &white[0], &white[1], &primaries[0], &primaries[1], &primaries[2],
                     &primaries[3], &primaries[4], &primaries[5]) != 0) {
        colorInfo.whiteX = white[0];
        colorInfo.whiteY = white[1];
        for (int channel = 0; channel < 3; ++channel) {
            colorInfo.primaryX[channel] = primaries[2 * channel];
            colorInfo.primaryY[channel] = primaries[2 * channel + 1];
        }
        colorInfo.flags |= PngLibrary::ColorInfo::chromaticitiesFlag;
    }
    double gamma = 1.0;
    if (png_get_gAMA(png, info, &gamma) != 0) {
        colorInfo.gamma = gamma;
        colorInfo.flags |= PngLibrary::ColorInfo::gammaFlag;
    }
}

/// The libpng calls up to the decoded row size. Returns false after a libpng error.
bool decodeInfo(Session& session) {
    if (setjmp(png_jmpbuf(session.png)) != 0) {
        return false;
    }
    png_set_read_fn(session.png, &session, readData);
    png_set_user_limits(session.png, PngLibrary::maximumSide, PngLibrary::maximumSide);
    png_set_chunk_malloc_max(session.png, PngLibrary::chunkMemoryLimit);
    png_read_info(session.png, session.info);
    const int colorType = png_get_color_type(session.png, session.info);
    const int bitDepth = png_get_bit_depth(session.png, session.info);
    getColorInfo(session.png, session.info, *session.colorInfo);
    if (session.target == PngLibrary::Target::rgba) {
        setRgbaTransformations(session.png, session.info, colorType, bitDepth);
    } else {
        setGreyTransformations(session.png, session.info, colorType, bitDepth);
    }
    session.passCount = png_set_interlace_handling(session.png);
    png_read_update_info(session.png, session.info);
    session.width = png_get_image_width(session.png, session.info);
    session.height = png_get_image_height(session.png, session.info);
    session.rowBytes = png_get_rowbytes(session.png, session.info);
    return true;
}

/// The libpng calls that read the rows into the session's memory and the file's end.
bool decodeRows(Session& session) {
    if (setjmp(png_jmpbuf(session.png)) != 0) {
        return false;
    }
    for (session.pass = 0; session.pass < session.passCount; ++session.pass) {
        for (session.row = 0; session.row < session.height; ++session.row) {
            png_read_row(session.png, session.memory + session.rowBytes * session.row, nullptr);
        }
    }
    png_read_end(session.png, nullptr);
    return true;
}

}  // namespace

void PngLibrary::write(std::ostream& stream, const Encoding& encoding) {
    Session session;
    session.output = &stream;
    session.encoding = &encoding;

    std::vector<png_text> texts(encoding.texts.size());
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const Text& text = encoding.texts[index];
        texts[index] = png_text{};
        texts[index].key = const_cast<png_charp>(text.key);
        texts[index].text = const_cast<png_charp>(text.text.c_str());
        if (text.isInternational) {
            texts[index].compression = PNG_ITXT_COMPRESSION_NONE;
            texts[index].itxt_length = text.text.size();
        } else {
            texts[index].compression = PNG_TEXT_COMPRESSION_NONE;
            texts[index].text_length = text.text.size();
        }
    }
    session.texts = texts.data();
    session.textCount = static_cast<int>(texts.size());

    WriteStructures structures{session};
    session.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, handleError, handleWarning);
    if (session.png != nullptr) {
        session.info = png_create_info_struct(session.png);
    }
    if (session.png == nullptr || session.info == nullptr) {
        throw Exception("failed to initialize libpng", encoding.className, "write");
    }
    if (!encode(session)) {
        throwFailure(session, encoding.className, "write");
    }
    // libpng flushes only on request, so a buffered stream's late write failure would go
    // unseen: the finished file is flushed here, as the flush callback would.
    bool isFlushed = false;
    try {
        stream.flush();
        isFlushed = !stream.fail();
    } catch (...) {
        isFlushed = false;
    }
    if (!isFlushed) {
        throw Exception("stream flush failure", writerClassName, "flushPngData");
    }
}

void PngLibrary::read(std::istream& stream, Target target, ColorInfo& colorInfo,
                      const Allocate& allocate) {
    Session session;
    session.input = &stream;
    session.target = target;
    session.colorInfo = &colorInfo;

    ReadStructures structures{session};
    session.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &session, handleError,
                                           handleWarning, nullptr, allocateBounded, freeBounded);
    if (session.png != nullptr) {
        session.info = png_create_info_struct(session.png);
    }
    if (session.png == nullptr || session.info == nullptr) {
        throw Exception("failed to initialize libpng", readerClassName, "readPng");
    }
    if (!decodeInfo(session)) {
        throwFailure(session, readerClassName, "readPng");
    }
    const std::size_t pixelBytes = target == Target::rgba ? 4 : 1;
    if (std::uint64_t{session.width} * session.height > maximumPixelCount) {
        throw Exception("image too large to read", readerClassName, "readPng");
    }
    if (session.rowBytes != pixelBytes * session.width) {
        throw Exception("unexpected decoded row size", readerClassName, "readPng");
    }
    session.memory = allocate(static_cast<int>(session.width), static_cast<int>(session.height));
    if (!decodeRows(session)) {
        throwFailure(session, readerClassName, "readPng");
    }
}

void PngLibrary::addProvenance(const PictureProvenance& provenance, Encoding& encoding) {
    for (const PictureProvenance::Entry& entry : provenance.getEntries()) {
        bool isPlain = true;
        for (const char c : entry.text) {
            if ((c < ' ' || c > '~') && c != '\n') {
                isPlain = false;
                break;
            }
        }
        encoding.texts.push_back({entry.key.c_str(), entry.text, !isPlain});
    }
}

namespace {

std::uint32_t readBigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

/// The texts of one tEXt or uncompressed iTXt chunk's data; false for a compressed or
/// malformed one.
bool parseTextChunk(const std::string& type, const std::string& data, std::string& key,
                    std::string& text) {
    const std::size_t keyEnd = data.find('\0');
    if (keyEnd == std::string::npos) {
        return false;
    }
    key = data.substr(0, keyEnd);
    if (type == "tEXt") {
        text = data.substr(keyEnd + 1);
        return true;
    }
    // iTXt: key, NUL, compression flag, compression method, language tag, NUL, translated
    // key, NUL, text.
    if (keyEnd + 3 > data.size() || data[keyEnd + 1] != 0) {
        return false;
    }
    const std::size_t languageEnd = data.find('\0', keyEnd + 3);
    if (languageEnd == std::string::npos) {
        return false;
    }
    const std::size_t translatedEnd = data.find('\0', languageEnd + 1);
    if (translatedEnd == std::string::npos) {
        return false;
    }
    text = data.substr(translatedEnd + 1);
    return true;
}

}  // namespace

bool PngLibrary::readTexts(std::istream& stream, PictureProvenance& texts) {
    static constexpr std::array<unsigned char, 8> signature = {0x89, 'P',  'N',  'G',
                                                               '\r', '\n', 0x1A, '\n'};
    const std::istream::pos_type start = stream.tellg();
    std::array<char, 8> head = {};
    stream.read(head.data(), head.size());
    bool isPng = stream.gcount() == 8;
    for (std::size_t i = 0; isPng && i < head.size(); ++i) {
        isPng = static_cast<unsigned char>(head[i]) == signature[i];
    }
    if (isPng) {
        for (;;) {
            std::array<unsigned char, 8> chunkHead = {};
            stream.read(reinterpret_cast<char*>(chunkHead.data()), chunkHead.size());
            if (stream.gcount() != 8) {
                break;
            }
            const std::uint32_t length = readBigEndian32(chunkHead.data());
            const std::string type(reinterpret_cast<const char*>(chunkHead.data()) + 4, 4);
            if (type == "IEND" || length > chunkMemoryLimit) {
                break;
            }
            if (type == "tEXt" || type == "iTXt") {
                std::string data(length, '\0');
                stream.read(data.data(), static_cast<std::streamsize>(length));
                if (static_cast<std::uint32_t>(stream.gcount()) != length) {
                    break;
                }
                std::string key;
                std::string text;
                if (parseTextChunk(type, data, key, text)) {
                    texts.set(key, text);
                }
                stream.ignore(4);
            } else {
                stream.ignore(static_cast<std::streamsize>(length) + 4);
            }
            if (!stream) {
                break;
            }
        }
    }
    stream.clear();
    stream.seekg(start);
    return isPng;
}

}  // namespace lumicorder2::imaging
