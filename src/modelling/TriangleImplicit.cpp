/*
 * Stores and serializes a triangle as three pool indexes, a flag byte and a texture coordinate per
 * corner. The constructor and read both pass indexes through setVertexIndex, which keeps them
 * within 0 to 32767. Write and read share the item name tables and must visit the items in the
 * same order.
 */
#include "modelling/TriangleImplicit.hpp"

#include "utility/SerializerItems.hpp"

#include <utility>

namespace lumicorder2::modelling {

using korvane::utility::readItem;
using korvane::utility::writeItem;

TriangleImplicit::TriangleImplicit(int index0, int index1, int index2,
                                   bool isInterpolateNormal) noexcept {
    setVertexIndex(0, index0);
    setVertexIndex(1, index1);
    setVertexIndex(2, index2);
    setInterpolateNormal(isInterpolateNormal);
}

void TriangleImplicit::setVertexIndex(int corner, int index) noexcept {
    // Clamped before narrowing: 40000 would not fit in 16 bits and would typically wrap to -25536,
    // whereas here it becomes 32767.
    indices_[cornerSlot(corner)] =
        static_cast<std::int16_t>(index < 0 ? 0 : (index > 32767 ? 32767 : index));
}

void TriangleImplicit::setInterpolateNormal(bool isInterpolate) noexcept {
    // With flags 5, clearing gives 4 and setting again gives 5, so the higher bits survive.
    flags_ = static_cast<std::uint8_t>(isInterpolate ? (flags_ | 1u) : (flags_ & ~1u));
}

void TriangleImplicit::flip() noexcept {
    // Corners (4, 7, 9) become (4, 9, 7), which reverses the facing while corner 0 stays put.
    std::swap(indices_[1], indices_[2]);
    std::swap(textureCoordinates_[1], textureCoordinates_[2]);
}

int TriangleImplicit::findCorner(int vertexIndex) const noexcept {
    for (int corner = 0; corner < 3; ++corner) {
        // The first match wins: for corners (4, 4, 7), vertex 4 gives 0.
        if (indices_[static_cast<std::size_t>(corner)] == vertexIndex) {
            return corner;
        }
    }
    return -1;
}

bool TriangleImplicit::operator==(const TriangleImplicit& other) const noexcept {
    // Compares corner by corner, so (0, 1, 2) and (1, 2, 0) are unequal although they wind the
    // same way.
    return indices_ == other.indices_ && flags_ == other.flags_ &&
           textureCoordinates_ == other.textureCoordinates_;
}

namespace {

constexpr const char* indexNames[3] = {"vertexIndex0", "vertexIndex1", "vertexIndex2"};
constexpr const char* txNames[3] = {"tx0", "tx1", "tx2"};
constexpr const char* tyNames[3] = {"ty0", "ty1", "ty2"};

short nonNegative(short value) noexcept {
    return value < 0 ? static_cast<short>(0) : value;
}

}  // namespace

void TriangleImplicit::write(korvane::utility::SerializerOut& out) const {
    for (int corner = 0; corner < 3; ++corner) {
        // The cast makes the item a short, the type that read passes back for the same name.
        writeItem(out, indexNames[corner],
                  static_cast<short>(indices_[static_cast<std::size_t>(corner)]));
    }
    writeItem(out, "interpolateNormal", isInterpolateNormal());
    for (int corner = 0; corner < 3; ++corner) {
        const TextureCoordinate& coordinate = getTextureCoordinate(corner);
        writeItem(out, txNames[corner], coordinate.getX());
        writeItem(out, tyNames[corner], coordinate.getY());
    }
}

void TriangleImplicit::read(korvane::utility::SerializerIn& in) {
    for (int corner = 0; corner < 3; ++corner) {
        // Seeded with the current index, so an item that leaves the variable untouched keeps it.
        short index = static_cast<short>(indices_[static_cast<std::size_t>(corner)]);
        readItem(in, indexNames[corner], index);
        setVertexIndex(corner, index);
    }
    bool isInterpolate = isInterpolateNormal();
    readItem(in, "interpolateNormal", isInterpolate);
    setInterpolateNormal(isInterpolate);
    for (int corner = 0; corner < 3; ++corner) {
        short x = getTextureCoordinate(corner).getX();
        short y = getTextureCoordinate(corner).getY();
        readItem(in, txNames[corner], x);
        readItem(in, tyNames[corner], y);
        // Only negatives are raised: (-3, 12) is stored as (0, 12).
        setTextureCoordinate(corner, TextureCoordinate(nonNegative(x), nonNegative(y)));
    }
}

}  // namespace lumicorder2::modelling
