// Fuzzes the byte reader with the two files it reads when a render continues: the rendering
// state and the display image. The first byte chooses the file; the rest is its content. A
// state that reads is then given an image of its size, as a continued render does.

#include "FuzzInput.hpp"
#include "control/RenderingState.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/SerializerItems.hpp"

#include <sstream>

using korvane::utility::ByteSerializerIn;
using korvane::utility::readObject;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool isImage = (data[0] & 1) != 0;
    std::istringstream stream(lumicorder2::fuzz::toText(data + 1, size - 1),
                              std::ios::in | std::ios::binary);
    lumicorder2::fuzz::runReading([&] {
        lumicorder2::imaging::ImageCieXyz image;
        if (isImage) {
            readObject<ByteSerializerIn>(stream, "fuzz.image.lx", image);
        } else {
            lumicorder2::control::RenderingState state;
            readObject<ByteSerializerIn>(stream, "fuzz.state.lx", state);
            image.setSize(state.getImageWidth(), state.getImageHeight());
            state.setImage(&image);
        }
    });
    return 0;
}
