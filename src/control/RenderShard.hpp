#pragma once

#include <cstdint>
#include <string>

namespace lumicorder2::control {

/// Which frames of a render's one-run frame sequence a session renders: shard `index` of
/// `count` renders frames index, index + count, index + 2 count, … (frame-indexed sampling
/// makes each of them what it would be in one long run), and keeps its state, image, status
/// and moments in files of its own, named `stem.shard-K-of-N.*`, beside the render's scene and
/// options. A count of 0 (the default) is the whole render, every frame in turn, in the
/// render's own files. A plain value.
struct RenderShard {
    /// The largest shard count accepted.
    static constexpr int countMaximum = 1 << 20;

    int index = 0;
    int count = 0;

    bool isShard() const noexcept { return count > 0; }

    /// The frame the shard starts with and the step from one of its frames to the next.
    std::int32_t getFirstFrame() const noexcept { return isShard() ? index : 0; }

    std::int32_t getFrameStride() const noexcept { return isShard() ? count : 1; }

    /// Whether `frame` is one of the shard's frames (every frame of a whole render is).
    bool isOwnFrame(std::int32_t frame) const noexcept {
        return frame >= getFirstFrame() && (frame - getFirstFrame()) % getFrameStride() == 0;
    }

    /// The number of the shard's frames before `frame`, one of its own frames.
    std::int32_t getFramesBefore(std::int32_t frame) const noexcept {
        return (frame - getFirstFrame()) / getFrameStride();
    }

    /// The stem of the shard's own files: "stem.shard-K-of-N"; the stem itself for a whole
    /// render.
    std::string getSavedStem(const std::string& stem) const {
        if (!isShard()) {
            return stem;
        }
        return stem + ".shard-" + std::to_string(index) + "-of-" + std::to_string(count);
    }

    /// "K of N".
    std::string getText() const { return std::to_string(index) + " of " + std::to_string(count); }
};

}  // namespace lumicorder2::control
