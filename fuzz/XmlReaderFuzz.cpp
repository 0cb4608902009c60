// Fuzzes the XML reader with the two documents a render reads or writes through it besides the
// scene: the options and the status. The first byte chooses the document; the rest is the file.

#include "FuzzInput.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingStatus.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <sstream>

using korvane::utility::readObject;
using korvane::utility::XmlSerializerIn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool isStatus = (data[0] & 1) != 0;
    std::istringstream stream(lumicorder2::fuzz::toText(data + 1, size - 1));
    lumicorder2::fuzz::runReading([&] {
        if (isStatus) {
            lumicorder2::control::RenderingStatus status;
            readObject<XmlSerializerIn>(stream, "fuzz.status.lx.xml", status);
        } else {
            lumicorder2::control::RenderingOptions options;
            readObject<XmlSerializerIn>(stream, "fuzz.options.lx.xml", options);
        }
    });
    return 0;
}
