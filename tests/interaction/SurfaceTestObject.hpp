#pragma once

#include "interaction/Brdf.hpp"
#include "interaction/ConcentricMapping.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/ObjectDefault.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Scene.hpp"

#include <cmath>
#include <vector>

namespace lumicorder2::interaction::test {

/// A renderable object for surface tests: every hit on it has the same qualities, and its
/// transparency, refractive index and solidity are whatever the test sets. It is never hit by rays
/// and emits nothing; tests build intersections on it directly.
class SurfaceTestObject final : public modelling::ObjectRenderable {
public:
    explicit SurfaceTestObject(modelling::Scene* scene) : ObjectRenderable(scene) {}

    modelling::Qualities qualities;
    float transparency = 1.0f;
    float refractiveIndex = 1.0f;
    /// False makes it a thin surface.
    bool isSolidObject = true;
    mutable int qualityQueries = 0;

    /// An intersection on this object at a point with a geometric normal.
    modelling::Intersection hitAt(const korvane::graphics::Vector3f& position,
                                  const korvane::graphics::UnitVector3f& normal,
                                  int partIndex = 0) const {
        return modelling::Intersection(position, normal, korvane::graphics::Vector2<float>(),
                                       modelling::ObjectRenderableId(this, partIndex));
    }

    bool sampleEmittingPoint(const Sample&, std::vector<float>&,
                             const modelling::ObjectRenderableId&, modelling::Intersection&,
                             modelling::Qualities&) const override {
        return false;
    }

    bool intersect(const modelling::ObjectRenderableId&, const modelling::Ray&,
                   modelling::Intersection&, float&) const override {
        return false;
    }

    void collectProjectables(const korvane::graphics::Transclip&,
                             const korvane::graphics::ClipFlags&,
                             std::vector<modelling::ProjectableObjectRef>&) const override {}

    const modelling::Mesh* getMesh(const modelling::ObjectRenderableId&) const override {
        return nullptr;
    }

    void getQualities(const modelling::Intersection&, modelling::Qualities& result) const override {
        ++qualityQueries;
        result = qualities;
    }

    float getTransparency(const modelling::ObjectRenderableId&) const override {
        return transparency;
    }

    float getRefractiveIndex(const modelling::ObjectRenderableId&) const override {
        return refractiveIndex;
    }

    bool isSolid(const modelling::ObjectRenderableId&) const override { return isSolidObject; }

    korvane::graphics::CieXyz getEmittedPowerValue() const override {
        return korvane::graphics::CieXyz();
    }

    const char* getClassName() const noexcept override {
        return "lumicorder2::interaction::test::SurfaceTestObject";
    }
};

/// Qualities of a plain surface: shading normal and tangent (in the record's tangent and
/// second-direction fields, as objects fill them), reflectivities and roughness, transparency
/// and refractive index, no emission.
inline modelling::Qualities surfaceQualities(const korvane::graphics::UnitVector3f& normal,
                                             float diffuse, float specular, float roughness,
                                             float transparency = 0.0f,
                                             float refractiveIndex = 1.0f) {
    modelling::Qualities qualities;
    qualities.setTangent(normal);
    qualities.setSecondDirection(korvane::graphics::UnitVector3f::xAxis);
    qualities.setReflectivityDiffuse(korvane::graphics::CieXyz(diffuse, diffuse, diffuse));
    qualities.setReflectivitySpecular(korvane::graphics::CieXyz(specular, specular, specular));
    qualities.setRoughnessX(roughness);
    qualities.setRoughnessY(roughness);
    qualities.setTransparency(transparency);
    qualities.setRefractiveIndex(refractiveIndex);
    return qualities;
}

/// A scene whose empty space (refractive index 1 unless changed) surrounds one test object.
struct SurfaceTestScene {
    SurfaceTestScene() : outside(&scene), object(&scene) { outside.setMedium(1.0f, 1.0f); }

    /// A hit on part 3 of the object with the given qualities there.
    modelling::Intersection hit(const modelling::Qualities& qualities,
                                const korvane::graphics::Vector3f& position,
                                const korvane::graphics::UnitVector3f& geometricNormal) {
        object.qualities = qualities;
        return object.hitAt(position, geometricNormal, 3);
    }

    modelling::ObjectRenderableId getOutsideId() const {
        return modelling::ObjectRenderableId(&outside);
    }

    modelling::Scene scene;
    modelling::ObjectDefault outside;
    SurfaceTestObject object;
};

/// The direction a random pair gives under the cosine-distributed hemisphere mapping in the
/// frame of `frame`: the concentric disk point lifted to the height sqrt(1 − r²).
inline korvane::graphics::UnitVector3f cosineDirection(const Brdf& frame, float u, float v) {
    const auto disk = ConcentricMapping::squareToDisk(u, v);
    const float height2 = 1.0f - disk.getX() * disk.getX() - disk.getY() * disk.getY();
    return frame.localToWorld(disk.getX(), disk.getY(), height2 > 0.0f ? std::sqrt(height2) : 0.0f);
}

}  // namespace lumicorder2::interaction::test
