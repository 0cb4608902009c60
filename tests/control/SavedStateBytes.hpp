#pragma once

#include "control/RenderingState.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/SerializerItems.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

namespace lumicorder2::control::test {

/// The bytes of a saved state file and the state they hold, with the one value that two saves
/// of the same render legitimately differ in: the accumulation's count of the samples added by
/// the session that saved it (a continuing session starts it again from 0). Everything else of
/// a continued render's state file equals, byte for byte, that of a render made in one session.
class SavedStateBytes {
public:
    explicit SavedStateBytes(std::string bytes) : bytes_(std::move(bytes)) {
        std::istringstream stream(bytes_, std::ios::in | std::ios::binary);
        korvane::utility::readObject<korvane::utility::ByteSerializerIn>(stream, "state", state_);
        // The count is followed by the required count, the completed ratio (4 bytes each) and
        // the sampling control, the last object of the state.
        std::ostringstream tail(std::ios::out | std::ios::binary);
        korvane::utility::ByteSerializerOut out(tail);
        state_.getSamplingControl().write(out);
        const std::size_t tailSize = 8 + tail.str().size();
        if (bytes_.size() >= tailSize + 4) {
            offset_ = bytes_.size() - tailSize - 4;
        }
        EXPECT_EQ(getSessionCount(), state_.getImageAccumulation().getSamplesCount())
            << "the count was not found where it should be";
    }

    const std::string& getBytes() const noexcept { return bytes_; }

    const RenderingState& getState() const noexcept { return state_; }

    /// The count as the file holds it (4 bytes, big-endian).
    int getSessionCount() const {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4 && offset_ + i < bytes_.size(); ++i) {
            value = value << 8 | static_cast<unsigned char>(bytes_[offset_ + i]);
        }
        return static_cast<std::int32_t>(value);
    }

    /// The bytes with the count's 4 bytes set to 0.
    std::string withoutSessionCount() const {
        std::string bytes = bytes_;
        for (std::size_t i = 0; i < 4 && offset_ + i < bytes.size(); ++i) {
            bytes[offset_ + i] = '\0';
        }
        return bytes;
    }

private:
    std::string bytes_;
    RenderingState state_;
    std::size_t offset_ = 0;
};

}  // namespace lumicorder2::control::test
