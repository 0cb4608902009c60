#pragma once

#include "graphics/CieXyz.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/Mesh.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/TriangleImplicit.hpp"

#include <string>
#include <vector>

namespace korvane::utility {
class SerializerIn;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

class Material;

/// A renderable object, as a triangle mesh with shared vertex pool: a `Mesh` and the index of
/// its material in the scene. Its bound is the mesh's box; its emitted power and mean
/// specularity follow from the material over the triangles. Ray queries go through the mesh's
/// bounding volume hierarchy, whose answers equal the written last-to-first scan (kept as
/// intersectLinear). Built while the scene is read, then read-only: the const queries may run
/// on any number of threads at once (emitting-point sampling writes only the caller's scratch
/// vector).
class ObjectMesh : public ObjectRenderable {
public:
    static constexpr const char* className = "lumicorder2::modelling::ObjectMesh";
    static constexpr const char* classDescription =
        "a renderable object, as a triangle mesh with shared vertex pool";

    explicit ObjectMesh(Scene* scene);
    ObjectMesh(const ObjectMesh&) = delete;
    ObjectMesh& operator=(const ObjectMesh&) = delete;
    ~ObjectMesh() override;

    /// Builds the mesh from the lists (its checks may throw; the mesh is then empty), stores
    /// the material index and updates the derived properties.
    void set(const std::vector<korvane::graphics::Vector3f>& positions,
             const std::vector<TriangleImplicit>& triangles, int materialIndex);

    /// Bound from the mesh's box, emitted power (through the emittance threshold) and mean
    /// specularity from the material.
    void updateDerivedProperties();

    int getMaterialIndex() const noexcept { return materialIndex_; }

    /// The scene's index for a material name; throws the scene's "unfound" error.
    int getMaterialIndex(const std::string& name) const;

    /// The name of this object's material (empty when the scene knows none by its index).
    std::string getMaterialName() const;

    /// The scene's material for this object (the scene's default one for an index it lacks).
    const Material& getMaterial() const;

    /// Empty mesh, material index 0, derived properties of an empty object.
    virtual void clear();

    const Mesh& getMesh() const noexcept { return mesh_; }

    /// The mesh items, then "materialRef". On any exception the object clears itself and the
    /// exception propagates.
    virtual void read(korvane::utility::SerializerIn& in);

    /// The written reference for intersect: bound test, then every triangle from the last to
    /// the first. Same answers as intersect, to the bit.
    bool intersectLinear(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                         float& distance) const noexcept;

    /// The weight one triangle has when an emitting point is chosen: (X + Y + Z of the
    /// material's emitted radiance for its corners) × its area (0 for an index out of range).
    float getTriangleEmittingWeight(int triangleIndex) const noexcept;

    // ObjectRenderable.
    bool sampleEmittingPoint(const Sample& sample, std::vector<float>& distributionScratch,
                             const ObjectRenderableId& id, Intersection& point,
                             Qualities& qualities) const override;
    bool intersect(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                   float& distance) const override;
    void collectProjectables(const korvane::graphics::Transclip& clip,
                             const korvane::graphics::ClipFlags& parentFlags,
                             std::vector<ProjectableObjectRef>& projectables) const override;
    const Mesh* getMesh(const ObjectRenderableId& id) const override;
    void getQualities(const Intersection& intersection, Qualities& qualities) const override;
    float getTransparency(const ObjectRenderableId& id) const override;
    float getRefractiveIndex(const ObjectRenderableId& id) const override;
    korvane::graphics::CieXyz getEmittedPowerValue() const override;

    const char* getClassName() const noexcept override { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

protected:
    /// Reads "materialRef" and turns it into an index at once.
    void readMaterialRef(korvane::utility::SerializerIn& in);

    /// Completes the qualities the material gave at a hit with the shading frame: the normal
    /// (flat or interpolated; a normal image perturbs it) in the tangent field and the surface
    /// tangent in the second direction, taken from the tangent image, else the material's base
    /// tangent, else `textureDirection` (increasing texture x; zero when none), else the X axis.
    static void applyShadingFrame(const Material& material, korvane::graphics::UnitVector3f normal,
                                  const korvane::graphics::Vector3f& textureDirection,
                                  Qualities& qualities);

    /// Chooses a triangle with probability following `weights` (sample[2]) and the point's
    /// barycentrics on it (sample[0], sample[1], folded by the material); false when every
    /// weight is 0. The distribution is built in `distributionScratch`.
    bool pickEmittingTriangle(const std::vector<float>& weights, const Sample& sample,
                              std::vector<float>& distributionScratch, int& triangleIndex,
                              korvane::graphics::Vector2<float>& barycentrics) const;

    /// Area of a triangle from its corner positions: |(B − A) × (C − B)| × 0.5.
    static float triangleArea(const korvane::graphics::Vector3f& a,
                              const korvane::graphics::Vector3f& b,
                              const korvane::graphics::Vector3f& c) noexcept;

private:
    Mesh mesh_;
    int materialIndex_ = 0;
    /// Per triangle, the weight of getTriangleEmittingWeight, computed with the derived
    /// properties so that sampling only adds them up.
    std::vector<float> emittingWeights_;
};

}  // namespace lumicorder2::modelling
