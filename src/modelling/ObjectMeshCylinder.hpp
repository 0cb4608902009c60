#pragma once

#include "graphics/Vector3f.hpp"
#include "modelling/ObjectMesh.hpp"
#include "modelling/TriangleImplicit.hpp"

#include <vector>

namespace korvane::utility {
class SerializerIn;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

/// A cylinder, made of a ObjectMesh: a prism of n segments about the +Y axis from y = 0 to the
/// height, closed by two flat caps fanned from their own centre vertices. Each segment ring has
/// four levels (0, 0.001, h − 0.001, h); the two narrow strips next to the caps keep the caps'
/// flat normals out of the side's interpolated normals, so a curved side shades smoothly while
/// the rims stay sharp. Built while the scene is read, then read-only like every mesh object.
class ObjectMeshCylinder : public ObjectMesh {
public:
    static constexpr const char* className = "lumicorder2::modelling::ObjectMeshCylinder";
    static constexpr const char* classDescription = "a cylinder, made of a ObjectMesh";
    static constexpr int resolutionMinimum = 3;
    static constexpr int resolutionMaximum = 1000;
    /// Distance of the inner rings from the caps (absolute, in object units).
    static constexpr float rimDistance = 0.001f;

    explicit ObjectMeshCylinder(Scene* scene);
    ~ObjectMeshCylinder() override;

    /// Radius = diameter × 0.5 and the height, each 0 or less (or not a finite number) counting
    /// as 1; the resolution clamped to 3..1000; a non-zero isCurved shades the side smoothly.
    /// Then generates and builds the mesh.
    void set(float diameter, float height, float isCurved, int resolution, int materialIndex);

    float getRadius() const noexcept { return radius_; }

    float getHeight() const noexcept { return height_; }

    bool isCurved() const noexcept { return isCurved_ != 0.0f; }

    int getResolution() const noexcept { return resolution_; }

    /// Radius, height and resolution 0, then the mesh object's clear.
    void clear() override;

    /// Items "diameter", "height", "isCurved", "resolution", "materialRef". On any exception
    /// the object clears itself and the exception propagates.
    void read(korvane::utility::SerializerIn& in) override;

    const char* getClassName() const noexcept override { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// The lists of a cylinder with n (already clamped) segments: 4n + 2 vertices (ring k at
    /// 4k..4k+3, bottom centre 4n, top centre 4n + 1) and 8n triangles.
    static void generate(float radius, float height, bool isCurved, int segments,
                         std::vector<korvane::graphics::Vector3f>& positions,
                         std::vector<TriangleImplicit>& triangles);

private:
    float radius_ = 0.0f;
    float height_ = 0.0f;
    float isCurved_ = 0.0f;
    int resolution_ = 0;
};

}  // namespace lumicorder2::modelling
