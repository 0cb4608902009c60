#pragma once

#include "modelling/MeshLarge.hpp"
#include "modelling/ObjectMesh.hpp"

#include <string>
#include <vector>

namespace lumicorder2::modelling {

/// A renderable object over a `MeshLarge`: meshes of any size up to the hierarchy's limit, with
/// 32-bit indices, closed or open. Its vertices and triangles live in a companion file
/// (`MeshLargeFile`) that the scene item "companionFile" names, relative to the scene's folder;
/// its material comes from "materialRef" as for `ObjectMesh`, whose material handling it
/// shares (its own `Mesh` stays empty). Triangles carry no texture coordinates, so the
/// material is taken at texture position 0. The part index of a hit is the full triangle
/// index. Built while the scene is read, then read-only.
class ObjectMeshLarge : public ObjectMesh {
public:
    static constexpr const char* className = "lumicorder2::modelling::ObjectMeshLarge";
    static constexpr const char* classDescription =
        "a renderable object, as a large triangle mesh in a companion file";

    explicit ObjectMeshLarge(Scene* scene);
    ~ObjectMeshLarge() override;

    /// Builds the mesh (its checks may throw; the object is then empty), stores the material
    /// index and updates the derived properties.
    void setLarge(std::vector<korvane::graphics::Vector3f> positions,
                  std::vector<MeshLarge::Corners> triangles, int materialIndex);

    const MeshLarge& getMeshLarge() const noexcept { return mesh_; }

    /// The companion file's name as the scene gives it.
    const std::string& getCompanionFile() const noexcept { return companionFile_; }

    void clear() override;

    /// "companionFile", then "materialRef"; reads the companion file. On any exception the
    /// object clears itself and the exception propagates.
    void read(korvane::utility::SerializerIn& in) override;

    /// Bound test, then the mesh's linear scan: the reference for intersect.
    bool intersectLinearLarge(const ObjectRenderableId& id, const Ray& ray,
                              Intersection& intersection, float& distance) const noexcept;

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
    /// Closed meshes bound a solid; open ones are thin surfaces.
    bool isSolid(const ObjectRenderableId& id) const override;

    const char* getClassName() const noexcept override { return className; }

private:
    void updateLargeDerivedProperties();

    MeshLarge mesh_;
    std::string companionFile_;
    /// Per triangle, its emitted X + Y + Z times its area.
    std::vector<float> emittingWeights_;
};

}  // namespace lumicorder2::modelling
