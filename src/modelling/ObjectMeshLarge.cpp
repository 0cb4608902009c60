/*
 * Keeps a triangle mesh in a MeshLarge of its own, while the ObjectMesh base holds the material
 * index and an empty mesh. read() loads the geometry from a companion file and passes it to
 * setLarge(), which fills the mesh and then derives the bound, emitting weights, emitted power and
 * specularity. Ray queries test that bound before they search the mesh. Hits and sampled emitting
 * points both get their surface qualities from getQualities(), which finds the triangle through
 * the part index of the intersection's id.
 */
#include "modelling/ObjectMeshLarge.hpp"

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector2.hpp"
#include "modelling/Material.hpp"
#include "modelling/MeshLargeFile.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Scene.hpp"
#include "modelling/TriangleExplicit.hpp"
#include "modelling/TriangleImplicit.hpp"
#include "utility/Float01.hpp"
#include "utility/SerializerItems.hpp"

#include <filesystem>
#include <utility>

namespace lumicorder2::modelling {

using korvane::graphics::CieXyz;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;

namespace {

/// Triangles of a large mesh have no texture coordinates: every corner sits at texture 0.
const TriangleImplicit::TextureCoordinate noTexture{};

}  // namespace

ObjectMeshLarge::ObjectMeshLarge(Scene* scene) : ObjectMesh(scene) {}

ObjectMeshLarge::~ObjectMeshLarge() = default;

// The lists are taken by value and moved on, so a caller that moves them in avoids a copy of the
// geometry.
void ObjectMeshLarge::setLarge(std::vector<Vector3f> positions,
                               std::vector<MeshLarge::Corners> triangles, int materialIndex) {
    try {
        ObjectMesh::clear();
        mesh_.set(std::move(positions), std::move(triangles));
        // The base keeps the material index; its own mesh stays empty.
        ObjectMesh::set({}, {}, materialIndex);
        // Runs last because it reads both the triangles and the material set by the calls above.
        updateLargeDerivedProperties();
    } catch (...) {
        clear();
        throw;
    }
}

void ObjectMeshLarge::clear() {
    ObjectMesh::clear();
    mesh_.clear();
    // The file name and the weights belong to the mesh just dropped, and weights left behind would
    // still name its triangles.
    companionFile_.clear();
    emittingWeights_.clear();
}

void ObjectMeshLarge::read(korvane::utility::SerializerIn& in) {
    try {
        std::string companionFile;
        korvane::utility::readItem(in, "companionFile", companionFile);
        std::string materialName;
        korvane::utility::readItem(in, "materialRef", materialName);
        // This index is handed to setLarge(), which passes it to the base together with the empty
        // lists.
        const int materialIndex = getMaterialIndex(materialName);
        std::filesystem::path path(companionFile);
        // A relative name is looked up under the scene's image directory; an absolute one is used
        // as it stands.
        if (path.is_relative()) {
            path = std::filesystem::path(getScene()->getImageDirectory()) / path;
        }
        MeshLargeFile::Contents contents = MeshLargeFile::read(path.string());
        setLarge(std::move(contents.positions), std::move(contents.triangles), materialIndex);
        // Stored only after loading and building have succeeded, and as written in the scene, not
        // as the resolved path.
        companionFile_ = companionFile;
    } catch (...) {
        clear();
        throw;
    }
}

void ObjectMeshLarge::updateLargeDerivedProperties() {
    // Both intersect methods reject rays by this bound, so it must enclose the new mesh before any
    // ray is traced.
    getBoundWritable().set(mesh_.getLower(), mesh_.getUpper());
    const Material& material = getMaterial();
    const int triangleCount = mesh_.getTriangleCount();
    // No texture coordinates: the emission and specularity are the same on every triangle.
    const CieXyz emitted = material.getEmitted(noTexture, noTexture, noTexture);
    // One weight per triangle, at the triangle's own index, which lets sampleEmittingPoint() use
    // the picked index directly on the mesh.
    emittingWeights_.assign(static_cast<std::size_t>(triangleCount), 0.0f);
    // Summed in double because adding very many small areas to a large float total would lose
    // their low digits.
    double area = 0.0;
    for (int index = 0; index < triangleCount; ++index) {
        const MeshLarge::Corners& corners = mesh_.getTriangle(index);
        const float triangle =
            triangleArea(mesh_.getPosition(corners[0]), mesh_.getPosition(corners[1]),
                         mesh_.getPosition(corners[2]));
        area += triangle;
        // Picking thus favours large triangles: an emission whose sum is 4 gives weight 2 to an
        // area of 0.5 and weight 4 to an area of 1.
        emittingWeights_[static_cast<std::size_t>(index)] = emitted.sum() * triangle;
    }
    setEmittedPower(CieXyz(emitted * static_cast<float>(area)));
    // A mesh without triangles gets 0 without asking the material.
    const float specularity =
        triangleCount > 0 ? material.getSpecularity(noTexture, noTexture, noTexture) : 0.0f;
    setMeanSpecularity(korvane::utility::Float01c::clamp(specularity));
}

bool ObjectMeshLarge::intersect(const ObjectRenderableId& id, const Ray& ray,
                                Intersection& intersection, float& distance) const {
    if (!getBound().isIntersected(ray)) {
        return false;
    }
    return mesh_.intersect(id, ray, intersection, distance);
}

// Applies the same bound test as intersect(), then hands over to the mesh's linear search.
bool ObjectMeshLarge::intersectLinearLarge(const ObjectRenderableId& id, const Ray& ray,
                                           Intersection& intersection,
                                           float& distance) const noexcept {
    if (!getBound().isIntersected(ray)) {
        return false;
    }
    return mesh_.intersectLinear(id, ray, intersection, distance);
}

bool ObjectMeshLarge::sampleEmittingPoint(const Sample& sample,
                                          std::vector<float>& distributionScratch,
                                          const ObjectRenderableId& id, Intersection& point,
                                          Qualities& qualities) const {
    int triangleIndex = -1;
    Vector2<float> barycentrics;
    // When no triangle can be picked, point and qualities are left untouched.
    if (!pickEmittingTriangle(emittingWeights_, sample, distributionScratch, triangleIndex,
                              barycentrics)) {
        return false;
    }
    ObjectRenderableId pointId(id);
    // getQualities() below finds the triangle by this part index, so it must be set before the
    // point is built.
    pointId.setPartIndex(triangleIndex);
    const MeshLarge::Corners& corners = mesh_.getTriangle(triangleIndex);
    const Vector3f& a = mesh_.getPosition(corners[0]);
    const Vector3f& b = mesh_.getPosition(corners[1]);
    const Vector3f& c = mesh_.getPosition(corners[2]);
    // The barycentrics weight b and c, and a gets the rest: (0.25, 0.5) means a quarter of a, a
    // quarter of b and half of c.
    const Vector3f position = a + (b - a) * barycentrics.getX() + (c - a) * barycentrics.getY();
    // The point carries the triangle's flat front normal, so getQualities() does not take it for a
    // back hit and keeps its emission.
    point = Intersection(position, TriangleExplicit::flatNormal(a, b, c), barycentrics, pointId);
    getQualities(point, qualities);
    return true;
}

void ObjectMeshLarge::collectProjectables(
    const korvane::graphics::Transclip& /*clip*/,
    const korvane::graphics::ClipFlags& /*parentFlags*/,
    std::vector<ProjectableObjectRef>& /*projectables*/) const {
    // Projection works on the packed `Mesh`; a large mesh is reached by rays only.
}

// Callers have to be ready for null, whatever id they pass.
const Mesh* ObjectMeshLarge::getMesh(const ObjectRenderableId& /*id*/) const {
    return nullptr;
}

bool ObjectMeshLarge::isSolid(const ObjectRenderableId& /*id*/) const {
    return mesh_.isClosed();
}

void ObjectMeshLarge::getQualities(const Intersection& intersection, Qualities& qualities) const {
    const int triangleIndex = intersection.getId().getPartIndex();
    // An id without a triangle of this mesh yields default qualities instead of an index out of
    // range.
    if (triangleIndex < 0 || triangleIndex >= mesh_.getTriangleCount()) {
        qualities = Qualities();
        return;
    }
    const Vector2<float>& barycentrics = intersection.getBarycentrics();
    const Material& material = getMaterial();
    material.getQualities(noTexture, noTexture, noTexture, barycentrics, qualities);
    const MeshLarge::Corners& corners = mesh_.getTriangle(triangleIndex);
    UnitVector3f normal =
        TriangleExplicit::flatNormal(mesh_.getPosition(corners[0]), mesh_.getPosition(corners[1]),
                                     mesh_.getPosition(corners[2]));
    // A hit on an open mesh's back (its normal turned toward the ray, MeshLarge::intersect)
    // shades that side, and emits nothing: an emitter's light leaves its front only, the side
    // its emitting points are sampled on.
    const bool isBack = intersection.getNormal().dot(normal) < 0.0f;
    // The side was decided above with the flat normal, since an interpolated one can lean past the
    // triangle's plane and give a different answer.
    if (mesh_.isInterpolateNormal(triangleIndex)) {
        const float u = barycentrics.getX();
        const float v = barycentrics.getY();
        const UnitVector3f interpolated(mesh_.getNormal(corners[0]) * (1.0f - u - v) +
                                        mesh_.getNormal(corners[1]) * u +
                                        mesh_.getNormal(corners[2]) * v);
        // Corner normals that cancel out leave no direction; the flat normal then stays in use.
        if (!interpolated.isZero()) {
            normal = interpolated;
        }
    }
    // Done after the interpolation so that whichever normal was chosen is turned, and after the
    // material has filled the qualities, which would otherwise bring the emission back.
    if (isBack) {
        normal = -normal;
        qualities.setEmitted(CieXyz());
    }
    // Comes last because the frame needs the final, possibly turned normal.
    applyShadingFrame(material, normal, Vector3f::zero, qualities);
}

}  // namespace lumicorder2::modelling
