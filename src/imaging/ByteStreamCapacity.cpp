#include "imaging/ByteStreamCapacity.hpp"

#include "utility/ByteSerializerIn.hpp"
#include "utility/SerializerItems.hpp"

#include <ios>
#include <istream>
#include <streambuf>

namespace lumicorder2::imaging {

void ByteStreamCapacity::require(korvane::utility::SerializerIn& in, std::int64_t byteCount) {
    if (byteCount <= 0 || dynamic_cast<korvane::utility::ByteSerializerIn*>(&in) == nullptr) {
        return;
    }
    std::istream& stream = in.getStream();
    std::streambuf* buffer = stream.rdbuf();
    if (buffer == nullptr || !stream.good()) {
        return;
    }
    // The buffer is asked directly: the stream's own seek functions would set the fail state
    // (and throw) on a stream that cannot seek, which is merely a stream this check skips.
    const std::streampos position = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (position == std::streampos(std::streamoff(-1))) {
        return;
    }
    const std::streampos end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
    buffer->pubseekpos(position, std::ios::in);
    if (end == std::streampos(std::streamoff(-1))) {
        return;
    }
    const std::streamoff remaining = end - position;
    if (remaining < byteCount) {
        // The stream failure that reading past the end would give, before anything is sized.
        stream.clear(stream.rdstate() | std::ios::eofbit | std::ios::failbit);
        korvane::utility::throwStreamFailure(stream, "korvane::utility::SerializerIn",
                                             in.getFileName());
    }
}

}  // namespace lumicorder2::imaging
