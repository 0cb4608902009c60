#pragma once

#include <array>
#include <cstdint>

namespace lumicorder2::modelling {

class ObjectRenderable;

/// Names one part of one placement of an object anywhere in the instance hierarchy: the object
/// where the path starts, the sub-part index taken at each instance level below it (at most 8
/// levels, one byte each, unused bytes 0) and the part index inside the leaf object (for a mesh
/// the triangle index, kept to 16 bits). A plain value, copied freely; holds no ownership.
class ObjectRenderableId {
public:
    static constexpr int pathCapacity = 8;

    /// No object, empty path, part index 0 (the identity of camera rays).
    constexpr ObjectRenderableId() noexcept = default;

    explicit constexpr ObjectRenderableId(const ObjectRenderable* object,
                                          int partIndex = 0) noexcept
        : object_(object), partIndex_(partIndex) {}

    constexpr const ObjectRenderable* getObject() const noexcept { return object_; }

    constexpr void setObject(const ObjectRenderable* object) noexcept { object_ = object; }

    constexpr int getPartIndex() const noexcept { return partIndex_; }

    constexpr void setPartIndex(int partIndex) noexcept { partIndex_ = partIndex; }

    constexpr int getPathLength() const noexcept { return pathLength_; }

    /// Sub-part index at one level (0 is the level just below the object); 0 past the length.
    constexpr int getPathIndex(int level) const noexcept {
        return level >= 0 && level < pathCapacity ? path_[static_cast<std::size_t>(level)] : 0;
    }

    /// True when the identity names no object.
    constexpr bool isEmpty() const noexcept { return object_ == nullptr; }

    /// Appends a sub-part index (its low byte) when the path has room; returns whether the path
    /// was already full, in which case it is left unchanged.
    bool push(int subPartIndex) noexcept;

    /// Moves the start of the path one level down to the given object: drops the first index,
    /// shifts the rest forward and zeroes the last byte. Returns whether the path was already
    /// empty, in which case only the object changes.
    bool pop(const ObjectRenderable* object) noexcept;

    /// Same object, same part index and the same 8 path bytes.
    bool operator==(const ObjectRenderableId& other) const noexcept {
        return partIndex_ == other.partIndex_ && isSamePlacement(other);
    }

    bool operator!=(const ObjectRenderableId& other) const noexcept { return !(*this == other); }

    /// Same object and the same 8 path bytes, whatever the part index: the same placed object.
    bool isSamePlacement(const ObjectRenderableId& other) const noexcept {
        return object_ == other.object_ && path_ == other.path_;
    }

private:
    const ObjectRenderable* object_ = nullptr;
    std::array<std::uint8_t, pathCapacity> path_{};
    int pathLength_ = 0;
    int partIndex_ = 0;
};

}  // namespace lumicorder2::modelling
