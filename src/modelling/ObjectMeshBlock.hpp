#pragma once

#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/ObjectMesh.hpp"
#include "modelling/TriangleImplicit.hpp"

#include <array>
#include <vector>

namespace korvane::utility {
class SerializerIn;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

/// A rectilinear block, made of a ObjectMesh: the box from the object's origin to its
/// dimensions (not centred), eight vertices and twelve flat-shaded triangles. Texture
/// coordinates come either from 24 given face corners (four per face, faces in triangle order)
/// or from a net: the six faces laid out as a cross from a net origin, the x edge spanning
/// textureScale texture units. Built while the scene is read, then read-only like every mesh
/// object.
class ObjectMeshBlock : public ObjectMesh {
public:
    static constexpr const char* className = "lumicorder2::modelling::ObjectMeshBlock";
    static constexpr const char* classDescription = "a rectilinear block, made of a ObjectMesh";
    static constexpr int faceCoordinateCount = 24;
    /// Largest texture coordinate a net lays out.
    static constexpr float netCoordinateMaximum = 32767.0f;

    using TextureCoordinate = korvane::graphics::Vector2<short>;
    using FaceCoordinates = std::array<TextureCoordinate, faceCoordinateCount>;

    /// The net code (0..23) of each corner of each triangle.
    static const std::array<std::array<int, 3>, 12> netCodes;
    /// Per net code, the byte holding the face-corner offsets in units of the scaled edges.
    static const std::array<int, 24> netBytes;

    explicit ObjectMeshBlock(Scene* scene);
    ~ObjectMeshBlock() override;

    /// A block whose texture coordinates are the given face corners.
    void setFaces(const korvane::graphics::Vector3f& dimensions,
                  const FaceCoordinates& faceCoordinates, int materialIndex);

    /// A block with a net layout. A non-zero scale clamps the origin to 0..32767 per component
    /// and is taken as its absolute value; with scale 0 every coordinate is (0, 0).
    void setNet(const korvane::graphics::Vector3f& dimensions, TextureCoordinate netOrigin,
                float textureScale, int materialIndex);

    const korvane::graphics::Vector3f& getDimensions() const noexcept { return dimensions_; }

    bool isNetOrFaces() const noexcept { return isNetOrFaces_; }

    const TextureCoordinate& getNetOrigin() const noexcept { return netOrigin_; }

    float getTextureScale() const noexcept { return textureScale_; }

    /// Dimensions zero, faces mode, net origin (0, 0), scale 0, then the mesh object's clear.
    void clear() override;

    /// Items "dimensions", "netOrFaces", then either "textureCoords" (the net origin, items
    /// "x" and "y") and "textureScale", or 24 items "textureCoords"; then "materialRef". On
    /// any exception the object clears itself and the exception propagates.
    void read(korvane::utility::SerializerIn& in) override;

    const char* getClassName() const noexcept override { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// The eight vertices and twelve triangles (texture coordinates zero).
    static void generate(const korvane::graphics::Vector3f& dimensions,
                         std::vector<korvane::graphics::Vector3f>& positions,
                         std::vector<TriangleImplicit>& triangles);

    /// Triangle 2k takes face corners 4k, 4k+1, 4k+2 and triangle 2k+1 takes 4k+1, 4k+2, 4k+3.
    static void applyFaceCoordinates(const FaceCoordinates& faceCoordinates,
                                     std::vector<TriangleImplicit>& triangles);

    /// The coordinate of a net code for the given dimensions, origin and (non-negative,
    /// non-zero) scale: origin + (u, v), clamped to 0..32767 and rounded to the nearest, ties
    /// to even.
    static TextureCoordinate netCoordinate(int code, const korvane::graphics::Vector3f& dimensions,
                                           TextureCoordinate netOrigin, float textureScale);

    static void applyNetCoordinates(const korvane::graphics::Vector3f& dimensions,
                                    TextureCoordinate netOrigin, float textureScale,
                                    std::vector<TriangleImplicit>& triangles);

private:
    void build(const FaceCoordinates* faceCoordinates, int materialIndex);

    korvane::graphics::Vector3f dimensions_;
    bool isNetOrFaces_ = false;
    TextureCoordinate netOrigin_;
    float textureScale_ = 0.0f;
};

}  // namespace lumicorder2::modelling
