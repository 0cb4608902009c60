#pragma once

#include "graphics/Vector2.hpp"

#include <array>
#include <cstdint>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

/// A triangle, of indexes into a vertex pool: three signed 16-bit vertex indices (never
/// negative), a flag byte whose bit 0 says whether shading interpolates the vertex normals, and
/// one texture coordinate per corner (pixel positions, never negative when read). Default:
/// indices 0, 0, 0, flag clear, coordinates zero. A plain value, copied freely.
class TriangleImplicit {
public:
    using TextureCoordinate = korvane::graphics::Vector2<short>;

    TriangleImplicit() noexcept = default;

    /// Negative indices are stored as 0.
    TriangleImplicit(int index0, int index1, int index2, bool isInterpolateNormal = false) noexcept;

    int getVertexIndex(int corner) const noexcept { return indices_[cornerSlot(corner)]; }

    /// A negative index stores 0; one above 32767 stores 32767, which no mesh accepts.
    void setVertexIndex(int corner, int index) noexcept;

    bool isInterpolateNormal() const noexcept { return (flags_ & 1u) != 0; }

    /// Changes bit 0 only; the other flag bits are kept.
    void setInterpolateNormal(bool isInterpolate) noexcept;

    const TextureCoordinate& getTextureCoordinate(int corner) const noexcept {
        return textureCoordinates_[cornerSlot(corner)];
    }

    void setTextureCoordinate(int corner, const TextureCoordinate& coordinate) noexcept {
        textureCoordinates_[cornerSlot(corner)] = coordinate;
    }

    /// Reverses the winding: corners 1 and 2 swap, with their texture coordinates.
    void flip() noexcept;

    /// Whether the triangle uses the vertex; the corner (0..2) that does, else -1.
    int findCorner(int vertexIndex) const noexcept;

    bool operator==(const TriangleImplicit& other) const noexcept;

    const char* getClassName() const noexcept { return "lumicorder2::modelling::TriangleImplicit"; }

    const char* getClassDescription() const noexcept {
        return "a triangle, of indexes into a vertex pool";
    }

    /// Items "vertexIndex0", "vertexIndex1", "vertexIndex2" ("wordsigned"), "interpolateNormal"
    /// ("boolean"), "tx0", "ty0", "tx1", "ty1", "tx2", "ty2" ("wordsigned").
    void write(korvane::utility::SerializerOut& out) const;

    /// The items of write, in that order. Negative indices and coordinates become 0; an empty
    /// item keeps the value.
    void read(korvane::utility::SerializerIn& in);

private:
    static constexpr std::size_t cornerSlot(int corner) noexcept {
        return static_cast<std::size_t>(corner < 0 ? 0 : (corner > 2 ? 2 : corner));
    }

    std::array<std::int16_t, 3> indices_{};
    std::uint8_t flags_ = 0;
    std::array<TextureCoordinate, 3> textureCoordinates_{};
};

}  // namespace lumicorder2::modelling
