// Fuzzes the PNG reader through the three reads a texture or picture takes: RGBA with the
// file's colour description, a grey sheet, and CIE XYZ. The first byte chooses the read.

#include "FuzzInput.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageRgba.hpp"
#include "imaging/PngReader.hpp"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int read = data[0] % 3;
    std::istringstream stream(lumicorder2::fuzz::toText(data + 1, size - 1),
                              std::ios::in | std::ios::binary);
    const lumicorder2::imaging::PngReader reader;
    lumicorder2::fuzz::runReading([&] {
        if (read == 0) {
            lumicorder2::imaging::ImageRgba image;
            lumicorder2::imaging::ImageConverter converter;
            reader.readRgba(stream, image, converter);
        } else if (read == 1) {
            lumicorder2::imaging::ByteSheet sheet;
            reader.readSheet(stream, sheet);
        } else {
            lumicorder2::imaging::ImageCieXyz image;
            reader.readImage(stream, image, (data[0] & 4) != 0 ? 100.0f : 0.0f);
        }
    });
    return 0;
}
