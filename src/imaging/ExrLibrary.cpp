/*
 * Carries pictures between memory and OpenEXR files over standard streams. Writing copies the
 * channels, converts those marked half, and hands OpenEXR a frame buffer of pointers into these
 * copies; reading takes the header first, then, on request, the pixels as floats. Two adapters let
 * OpenEXR work on a caller's stream, which has to be seekable, and signal failure with OpenEXR
 * exceptions. The public functions turn these into the program's own exception type at the
 * boundary. No state outlives a call.
 */
#include "imaging/ExrLibrary.hpp"

#include "utility/Exception.hpp"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfStringAttribute.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>

namespace lumicorder2::imaging {
namespace {

constexpr const char* writerClass = "ExrWriter";
constexpr const char* readerClass = "ExrReader";

/// OpenEXR's output over a standard stream; failures are OpenEXR exceptions, which the callers
/// below turn into ours.
class StreamOut : public Imf::OStream {
public:
    // Holds a reference, so the caller's stream has to outlive this object; "picture" is what
    // OpenEXR puts in its messages as the file name.
    explicit StreamOut(std::ostream& stream) : Imf::OStream("picture"), stream_(stream) {}

    void write(const char c[], int n) override {
        stream_.write(c, n);
        if (!stream_) {
            throw Iex::IoExc("stream write failure");
        }
    }

    uint64_t tellp() override { return static_cast<uint64_t>(stream_.tellp()); }

    // OpenEXR goes back to fill in the line offset table once the pixel data are written, so a
    // stream that cannot seek fails here.
    void seekp(uint64_t position) override {
        stream_.seekp(static_cast<std::streamoff>(position));
        if (!stream_) {
            throw Iex::IoExc("stream write failure");
        }
    }

private:
    std::ostream& stream_;
};

/// OpenEXR's input over a standard stream; a short read is an error, as in OpenEXR's own
/// file streams.
class StreamIn : public Imf::IStream {
public:
    explicit StreamIn(std::istream& stream) : Imf::IStream("picture"), stream_(stream) {}

    bool read(char c[], int n) override {
        if (!stream_) {
            throw Iex::InputExc("unexpected end of file");
        }
        stream_.read(c, n);
        if (stream_.gcount() < n) {
            throw Iex::InputExc("unexpected end of file");
        }
        // Tells OpenEXR whether bytes remain. At the end, peek sets the end-of-file flag, which
        // the position calls below clear again.
        return stream_.peek() != std::char_traits<char>::eof();
    }

    uint64_t tellg() override {
        // With the end-of-file flag left by the peek in read, tellg would fail and return -1.
        stream_.clear();
        return static_cast<uint64_t>(stream_.tellg());
    }

    void seekg(uint64_t position) override {
        stream_.clear();
        stream_.seekg(static_cast<std::streamoff>(position));
    }

    void clear() override { stream_.clear(); }

private:
    std::istream& stream_;
};

/// The largest finite half; larger magnitudes are kept at it rather than becoming infinite.
constexpr float halfMaximum = 65504.0f;

void writeFile(std::ostream& stream, const ExrLibrary::Encoding& encoding) {
    // The data window starts at (0, 0), so the buffers need no origin offset when writing.
    // INCREASING_Y stores the top row first; ZIP is lossless.
    Imf::Header header(encoding.width, encoding.height, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f,
                       Imf::INCREASING_Y, Imf::ZIP_COMPRESSION);
    // The default chromaticities are Rec. 709's primaries with the D65 white.
    Imf::addChromaticities(header, Imf::Chromaticities());
    Imf::addWhiteLuminance(header, 1.0f);
    for (const PictureProvenance::Entry& entry : encoding.provenance.getEntries()) {
        header.insert(entry.key, Imf::StringAttribute(entry.text));
    }
    // A copy, because the encoding is const while the values get resized and the frame buffer
    // wants non-const pointers.
    std::vector<ExrLibrary::Channel> channels = encoding.channels;
    const std::size_t pixelCount =
        static_cast<std::size_t>(encoding.width) * static_cast<std::size_t>(encoding.height);
    // Sized once for all channels, so the inner buffers stay where they are while OpenEXR holds
    // pointers to them; the entry of a float channel stays empty.
    std::vector<std::vector<Imath::half>> halves(channels.size());
    for (std::size_t index = 0; index < channels.size(); ++index) {
        ExrLibrary::Channel& channel = channels[index];
        // Fits the channel to the picture: missing values become 0, surplus ones are dropped.
        // Without this OpenEXR would read past the end of a short channel.
        channel.values.resize(pixelCount, 0.0f);
        header.channels().insert(channel.name,
                                 Imf::Channel(channel.isHalf ? Imf::HALF : Imf::FLOAT));
        if (channel.isHalf) {
            halves[index].resize(pixelCount);
            for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
                halves[index][pixel] =
                    Imath::half(std::clamp(channel.values[pixel], -halfMaximum, halfMaximum));
            }
        }
    }
    // The frame buffer points at the halves filled above and at the float values.
    Imf::FrameBuffer frameBuffer;
    for (std::size_t index = 0; index < channels.size(); ++index) {
        ExrLibrary::Channel& channel = channels[index];
        const std::size_t rowLength = static_cast<std::size_t>(encoding.width);
        if (channel.isHalf) {
            frameBuffer.insert(channel.name,
                               Imf::Slice(Imf::HALF, reinterpret_cast<char*>(halves[index].data()),
                                          sizeof(Imath::half), sizeof(Imath::half) * rowLength));
        } else {
            frameBuffer.insert(
                channel.name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(channel.values.data()),
                                         sizeof(float), sizeof(float) * rowLength));
        }
    }
    // Declared before the file and so destroyed after it: OutputFile's destructor still writes the
    // line offsets through this stream.
    StreamOut out(stream);
    // No worker threads: the bytes of a file must not depend on how it was compressed.
    Imf::OutputFile file(out, header, 0);
    file.setFrameBuffer(frameBuffer);
    file.writePixels(encoding.height);
}

void readFile(std::istream& stream, bool isReadingPixels, ExrLibrary::Decoding& decoding) {
    StreamIn in(stream);
    Imf::InputFile file(in, 0);
    const Imf::Header& header = file.header();
    // The window's corners are both inclusive, hence the + 1: x from 10 to 19 is 10 pixels. The
    // subtraction is done in long long because extreme corners would overflow int.
    const Imath::Box2i window = header.dataWindow();
    const long long width = static_cast<long long>(window.max.x) - window.min.x + 1;
    const long long height = static_cast<long long>(window.max.y) - window.min.y + 1;
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() ||
        height > std::numeric_limits<int>::max()) {
        throw Iex::InputExc("data window out of range");
    }
    // Clears what an earlier read left. A file rejected before this point leaves the caller's
    // object unchanged.
    decoding = ExrLibrary::Decoding();
    decoding.width = static_cast<int>(width);
    decoding.height = static_cast<int>(height);
    for (auto it = header.begin(); it != header.end(); ++it) {
        const auto* text = dynamic_cast<const Imf::StringAttribute*>(&it.attribute());
        if (text != nullptr) {
            decoding.texts.set(it.name(), text->value());
        }
    }
    if (Imf::hasChromaticities(header)) {
        const Imf::Chromaticities& c = Imf::chromaticities(header);
        decoding.hasChromaticities = true;
        decoding.chromaticities = {c.red.x,  c.red.y,  c.green.x, c.green.y,
                                   c.blue.x, c.blue.y, c.white.x, c.white.y};
    }
    if (Imf::hasWhiteLuminance(header)) {
        decoding.hasWhiteLuminance = true;
        decoding.whiteLuminance = Imf::whiteLuminance(header);
    }
    for (auto it = header.channels().begin(); it != header.channels().end(); ++it) {
        ExrLibrary::Channel channel;
        channel.name = it.name();
        channel.isHalf = it.channel().type == Imf::HALF;
        decoding.channels.push_back(std::move(channel));
    }
    if (!isReadingPixels) {
        return;
    }
    // The limit counts values, not pixels: four channels of 8192 × 8192 make exactly 2^28 and
    // still pass. It is tested before the buffers are allocated, and header-only reads have
    // returned by now.
    if (width * height *
            static_cast<long long>(std::max<std::size_t>(1, decoding.channels.size())) >
        ExrLibrary::maximumPixelCount) {
        throw Iex::InputExc("image too large");
    }
    const std::size_t pixelCount = static_cast<std::size_t>(width * height);
    std::vector<std::vector<float>> values(decoding.channels.size(),
                                           std::vector<float>(pixelCount));
    Imf::FrameBuffer frameBuffer;
    for (std::size_t index = 0; index < decoding.channels.size(); ++index) {
        // Offset so that the data window's first pixel lands on the buffer's first element.
        char* origin = reinterpret_cast<char*>(values[index].data()) -
                       (static_cast<std::ptrdiff_t>(window.min.x) +
                        static_cast<std::ptrdiff_t>(window.min.y) * width) *
                           static_cast<std::ptrdiff_t>(sizeof(float));
        // OpenEXR finds a pixel at base + x × 4 + y × 4 × width bytes. For a window starting at
        // (2, 3) and 10 wide, the base lies 32 floats before the buffer, so pixel (2, 3) lands on
        // element 0. The FLOAT slice makes OpenEXR widen half channels.
        frameBuffer.insert(decoding.channels[index].name,
                           Imf::Slice(Imf::FLOAT, origin, sizeof(float),
                                      sizeof(float) * static_cast<std::size_t>(width)));
    }
    file.setFrameBuffer(frameBuffer);
    file.readPixels(window.min.y, window.max.y);
    for (std::size_t index = 0; index < decoding.channels.size(); ++index) {
        // Moved in after the read succeeded, so a file whose pixels fail to read leaves the
        // channels' values empty.
        decoding.channels[index].values = std::move(values[index]);
    }
}

std::string messageOf(const std::exception& exception) {
    std::string message = exception.what();
    // The program's exception texts are at most 255 characters.
    if (message.size() > 200) {
        message.resize(200);
    }
    return message;
}

}  // namespace

void ExrLibrary::write(std::ostream& stream, const Encoding& encoding) {
    try {
        writeFile(stream, encoding);
    } catch (const korvane::utility::Exception&) {
        // Stands ahead of the general handler, so the program's own exceptions pass with their
        // texts unchanged.
        throw;
    } catch (const std::exception& exception) {
        // OpenEXR wraps the stream's failure in a text about its file; say what happened.
        if (!stream) {
            throw korvane::utility::Exception("stream write failure", writerClass, "write");
        }
        throw korvane::utility::Exception(messageOf(exception), writerClass, "write");
    }
}

bool ExrLibrary::isExr(std::istream& stream) {
    const std::istream::pos_type start = stream.tellg();
    std::array<char, 4> bytes = {};
    stream.read(bytes.data(), bytes.size());
    const bool isMatch =
        stream.gcount() == 4 &&
        std::equal(bytes.begin(), bytes.end(), magic.begin(),
                   [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
    // A stream shorter than four bytes now has its fail flag set, and seekg would do nothing until
    // that is cleared.
    stream.clear();
    stream.seekg(start);
    return isMatch;
}

void ExrLibrary::read(std::istream& stream, bool isReadingPixels, Decoding& decoding) {
    try {
        readFile(stream, isReadingPixels, decoding);
    } catch (const korvane::utility::Exception&) {
        throw;
    } catch (const std::exception& exception) {
        throw korvane::utility::Exception(messageOf(exception), readerClass, "read");
    }
}

}  // namespace lumicorder2::imaging
