#include "modelling/ObjectMesh.hpp"

#include "graphics/ClipFlags.hpp"
#include "graphics/Transclip.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector2.hpp"
#include "modelling/Material.hpp"
#include "modelling/ProjectableObjectRef.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Scene.hpp"
#include "utility/Float01.hpp"
#include "utility/Histogram.hpp"
#include "utility/SerializerItems.hpp"

namespace lumicorder2::modelling {

using korvane::graphics::CieXyz;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;

namespace {

/// The direction of increasing texture x over the triangle (dP/ds of the texture mapping),
/// zero where the texture coordinates span no area.
Vector3f textureTangent(const TriangleImplicit& triangle, const Vector3f& a, const Vector3f& b,
                        const Vector3f& c) noexcept {
    const Vector2<short>& t0 = triangle.getTextureCoordinate(0);
    const Vector2<short>& t1 = triangle.getTextureCoordinate(1);
    const Vector2<short>& t2 = triangle.getTextureCoordinate(2);
    const float s1 = static_cast<float>(t1.getX() - t0.getX());
    const float u1 = static_cast<float>(t1.getY() - t0.getY());
    const float s2 = static_cast<float>(t2.getX() - t0.getX());
    const float u2 = static_cast<float>(t2.getY() - t0.getY());
    const float determinant = s1 * u2 - s2 * u1;
    if (determinant == 0.0f) {
        return Vector3f::zero;
    }
    return ((b - a) * u2 - (c - a) * u1) * (1.0f / determinant);
}

}  // namespace

ObjectMesh::ObjectMesh(Scene* scene) : ObjectRenderable(scene) {}

ObjectMesh::~ObjectMesh() = default;

void ObjectMesh::set(const std::vector<Vector3f>& positions,
                     const std::vector<TriangleImplicit>& triangles, int materialIndex) {
    mesh_.set(positions, triangles);
    materialIndex_ = materialIndex;
    updateDerivedProperties();
}

float ObjectMesh::triangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c) noexcept {
    return (b - a).cross(c - b).length() * 0.5f;
}

void ObjectMesh::updateDerivedProperties() {
    const Vector3f& centre = mesh_.getCentre();
    const Vector3f& size = mesh_.getSize();
    const Vector3f lower = centre - size * 0.5f;
    getBoundWritable().set(lower, lower + size);

    const Material& material = getMaterial();
    const int triangleCount = mesh_.getTriangleCount();
    emittingWeights_.assign(static_cast<std::size_t>(triangleCount), 0.0f);
    Vector3f power;
    float specularitySum = 0.0f;
    for (int index = 0; index < triangleCount; ++index) {
        const TriangleImplicit& triangle = mesh_.getTriangle(index);
        const TriangleExplicit corners = mesh_.getTriangleExplicit(index);
        const float area =
            triangleArea(corners.getPosition(0), corners.getPosition(1), corners.getPosition(2));
        const CieXyz emitted =
            material.getEmitted(triangle.getTextureCoordinate(0), triangle.getTextureCoordinate(1),
                                triangle.getTextureCoordinate(2));
        power += emitted * area;
        emittingWeights_[static_cast<std::size_t>(index)] = emitted.sum() * area;
        specularitySum += material.getSpecularity(triangle.getTextureCoordinate(0),
                                                  triangle.getTextureCoordinate(1),
                                                  triangle.getTextureCoordinate(2));
    }
    setEmittedPower(CieXyz(power));
    const float meanSpecularity =
        triangleCount > 0 ? specularitySum / static_cast<float>(triangleCount) : 0.0f;
    setMeanSpecularity(korvane::utility::Float01c::clamp(meanSpecularity));
}

int ObjectMesh::getMaterialIndex(const std::string& name) const {
    return getScene()->getMaterialIndex(name);
}

std::string ObjectMesh::getMaterialName() const {
    return getScene()->getMaterialName(materialIndex_);
}

const Material& ObjectMesh::getMaterial() const {
    return getScene()->getMaterial(materialIndex_);
}

void ObjectMesh::clear() {
    mesh_.clear();
    materialIndex_ = 0;
    emittingWeights_.clear();
    getBoundWritable() = Bound();
    ObjectRenderable::setEmittedPower(CieXyz());
    setMeanSpecularity(0.0f);
}

void ObjectMesh::readMaterialRef(korvane::utility::SerializerIn& in) {
    std::string materialName;
    korvane::utility::readItem(in, "materialRef", materialName);
    materialIndex_ = getMaterialIndex(materialName);
}

void ObjectMesh::read(korvane::utility::SerializerIn& in) {
    try {
        mesh_.read(in);
        readMaterialRef(in);
        updateDerivedProperties();
    } catch (...) {
        clear();
        throw;
    }
}

bool ObjectMesh::intersect(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                           float& distance) const {
    if (!getBound().isIntersected(ray)) {
        return false;
    }
    return mesh_.intersect(id, ray, intersection, distance);
}

bool ObjectMesh::intersectLinear(const ObjectRenderableId& id, const Ray& ray,
                                 Intersection& intersection, float& distance) const noexcept {
    if (!getBound().isIntersected(ray)) {
        return false;
    }
    return mesh_.intersectLinear(id, ray, intersection, distance);
}

float ObjectMesh::getTriangleEmittingWeight(int triangleIndex) const noexcept {
    if (triangleIndex < 0 || triangleIndex >= static_cast<int>(emittingWeights_.size())) {
        return 0.0f;
    }
    return emittingWeights_[static_cast<std::size_t>(triangleIndex)];
}

bool ObjectMesh::pickEmittingTriangle(const std::vector<float>& weights, const Sample& sample,
                                      std::vector<float>& distributionScratch, int& triangleIndex,
                                      Vector2<float>& barycentrics) const {
    korvane::utility::Histogram histogram(distributionScratch);
    for (const float weight : weights) {
        histogram.add(weight);
    }
    if (!histogram.pick(korvane::utility::Float01(sample[2]), triangleIndex)) {
        return false;
    }
    barycentrics = getMaterial().foldSample(sample[0], sample[1]);
    return true;
}

bool ObjectMesh::sampleEmittingPoint(const Sample& sample, std::vector<float>& distributionScratch,
                                     const ObjectRenderableId& id, Intersection& point,
                                     Qualities& qualities) const {
    // The weights were computed with the derived properties from the same unpacked corners
    // and material values, so adding them up here gives the distribution bit for bit.
    int triangleIndex = -1;
    Vector2<float> barycentrics;
    if (!pickEmittingTriangle(emittingWeights_, sample, distributionScratch, triangleIndex,
                              barycentrics)) {
        return false;
    }
    ObjectRenderableId pointId(id);
    pointId.setPartIndex(triangleIndex & 0xFFFF);
    const TriangleExplicit corners = mesh_.getTriangleExplicit(triangleIndex);
    const Vector3f a = corners.getPosition(0);
    const Vector3f b = corners.getPosition(1);
    const Vector3f c = corners.getPosition(2);
    const Vector3f position = a + (b - a) * barycentrics.getX() + (c - a) * barycentrics.getY();
    point = Intersection(position, TriangleExplicit::flatNormal(a, b, c), barycentrics, pointId);
    getQualities(point, qualities);
    return true;
}

void ObjectMesh::collectProjectables(const korvane::graphics::Transclip& clip,
                                     const korvane::graphics::ClipFlags& parentFlags,
                                     std::vector<ProjectableObjectRef>& projectables) const {
    projectables.emplace_back(this, clip, parentFlags);
}

const Mesh* ObjectMesh::getMesh(const ObjectRenderableId& /*id*/) const {
    return &mesh_;
}

void ObjectMesh::getQualities(const Intersection& intersection, Qualities& qualities) const {
    const int triangleIndex = intersection.getId().getPartIndex();
    if (triangleIndex < 0 || triangleIndex >= mesh_.getTriangleCount()) {
        qualities = Qualities();
        return;
    }
    const TriangleImplicit& triangle = mesh_.getTriangle(triangleIndex);
    const TriangleExplicit corners = mesh_.getTriangleExplicit(triangleIndex);
    const Vector2<float>& barycentrics = intersection.getBarycentrics();
    const Material& material = getMaterial();
    material.getQualities(triangle.getTextureCoordinate(0), triangle.getTextureCoordinate(1),
                          triangle.getTextureCoordinate(2), barycentrics, qualities);

    // The shading frame. The record's tangent field carries the shading normal N and its
    // second direction the surface tangent U (perpendicular to N): the order in which a surface
    // point takes its orientation (normal, tangent), and the fields the material fills from
    // its normal image and its tangent image.
    const Vector3f a = corners.getPosition(0);
    const Vector3f b = corners.getPosition(1);
    const Vector3f c = corners.getPosition(2);
    UnitVector3f normal = TriangleExplicit::flatNormal(a, b, c);
    if (corners.isInterpolateNormal()) {
        const float u = barycentrics.getX();
        const float v = barycentrics.getY();
        const UnitVector3f interpolated(corners.getNormal(0) * (1.0f - u - v) +
                                        corners.getNormal(1) * u + corners.getNormal(2) * v);
        // Opposite vertex normals can cancel; the flat normal then stands in.
        if (!interpolated.isZero()) {
            normal = interpolated;
        }
    }

    applyShadingFrame(material, normal, textureTangent(triangle, a, b, c), qualities);
}

void ObjectMesh::applyShadingFrame(const Material& material, UnitVector3f normal,
                                   const Vector3f& textureDirection, Qualities& qualities) {
    // The record's tangent field holds the normal image's vector where the material has a
    // normal image, and otherwise the material's base tangent, which is a direction of the
    // surface (the axis of a brushed finish), never a normal.
    const bool isNormalImage = material.isImageLoaded(Material::normalImage);

    // The tangent: the tangent image's direction where there is one, else the material's base
    // tangent, else the direction of increasing texture x (so that anisotropy follows the
    // texture layout), else the object's X axis; made perpendicular to N.
    UnitVector3f tangent = qualities.getSecondDirection();
    if (tangent.isZero() && !isNormalImage) {
        tangent = qualities.getTangent();
    }
    if (tangent.isZero()) {
        tangent = textureDirection;
    }
    if (tangent.isZero()) {
        tangent = UnitVector3f::xAxis;
    }
    tangent.orthogonalise(normal);

    // A normal image's vector is a tangent-space normal (x along U, y along N × U, z along N),
    // as normal images are encoded; it is used unless it turns away from the surface.
    const UnitVector3f& materialNormal = qualities.getTangent();
    if (isNormalImage && !materialNormal.isZero()) {
        const UnitVector3f bitangent = UnitVector3f(normal.cross(tangent));
        const UnitVector3f perturbed(tangent * materialNormal.getX() +
                                     bitangent * materialNormal.getY() +
                                     normal * materialNormal.getZ());
        if (perturbed.dot(normal) > 0.0f) {
            normal = perturbed;
            tangent.orthogonalise(normal);
        }
    }
    qualities.setTangent(normal);
    qualities.setSecondDirection(tangent);
}

float ObjectMesh::getTransparency(const ObjectRenderableId& /*id*/) const {
    return getMaterial().getTransparency();
}

float ObjectMesh::getRefractiveIndex(const ObjectRenderableId& /*id*/) const {
    return getMaterial().getRefractiveIndex();
}

CieXyz ObjectMesh::getEmittedPowerValue() const {
    return getEmittedPower();
}

}  // namespace lumicorder2::modelling
