#pragma once

#include "utility/SerializerIn.hpp"

#include <cstdint>

namespace lumicorder2::imaging {

/// Keeps readers of byte files from taking memory for sizes a file cannot hold. In the byte
/// form every element has a fixed length, so before sizing its storage a reader can ask
/// whether the rest of the stream holds that many bytes; a file that claims a huge image but
/// ends early then fails at once, as a short file fails, instead of after taking gigabytes.
/// Other forms, and streams that cannot tell their length, are not checked.
class ByteStreamCapacity {
public:
    /// If `in` is a byte reader on a seekable stream with fewer than `byteCount` bytes left,
    /// sets the stream's end-of-file and fail states, which throws the stream failure that the
    /// serializer has the stream raise (and readObject turns into "serialization stream
    /// failure"). Otherwise does nothing; the stream position is left where it was.
    static void require(korvane::utility::SerializerIn& in, std::int64_t byteCount);
};

}  // namespace lumicorder2::imaging
