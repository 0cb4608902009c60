#pragma once

#include "graphics/Vector3f.hpp"
#include "modelling/ObjectMesh.hpp"
#include "modelling/TriangleImplicit.hpp"

#include <vector>

namespace korvane::utility {
class SerializerIn;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

/// A sphere, made of a ObjectMesh: a regular solid centred on the object's origin, subdivided
/// towards the sphere. Even resolutions start from an octahedron, odd ones from an
/// icosahedron; every step splits each triangle into four, pushing the new edge midpoints out
/// to the radius. All triangles interpolate the vertex normals. Built while the scene is read,
/// then read-only like every mesh object.
class ObjectMeshSphere : public ObjectMesh {
public:
    static constexpr const char* className = "lumicorder2::modelling::ObjectMeshSphere";
    static constexpr const char* classDescription = "a sphere, made of a ObjectMesh";
    static constexpr int resolutionMinimum = 0;
    static constexpr int resolutionMaximum = 7;

    explicit ObjectMeshSphere(Scene* scene);
    ~ObjectMeshSphere() override;

    /// Radius = diameter × 0.5, a diameter of 0 or less (or not a finite number) counting as 1;
    /// the resolution clamped to 0..7. Then generates and builds the mesh.
    void set(float diameter, int resolution, int materialIndex);

    float getRadius() const noexcept { return radius_; }

    int getResolution() const noexcept { return resolution_; }

    /// Radius and resolution 0, then the mesh object's clear.
    void clear() override;

    /// Items "diameter", "resolution", "materialRef". On any exception the object clears
    /// itself and the exception propagates.
    void read(korvane::utility::SerializerIn& in) override;

    const char* getClassName() const noexcept override { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// The lists of a sphere of the given radius and (already clamped) resolution:
    /// (odd ? 20 : 8) × 4^(resolution / 2) triangles and half that plus 2 vertices.
    static void generate(float radius, int resolution,
                         std::vector<korvane::graphics::Vector3f>& positions,
                         std::vector<TriangleImplicit>& triangles);

private:
    float radius_ = 0.0f;
    int resolution_ = 0;
};

}  // namespace lumicorder2::modelling
