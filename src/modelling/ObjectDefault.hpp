#pragma once

#include "graphics/Vector3f.hpp"
#include "modelling/ObjectRenderable.hpp"

namespace lumicorder2::modelling {

/// The object that stands for the empty space around everything: it is never hit and emits
/// nothing, and it carries the medium that fills the scene (transparency and refractive index,
/// both 0 until the scene is read). Its surface qualities are the default ones with both
/// reflectivities zero. Owned by the scene; read-only while rendering.
class ObjectDefault : public ObjectRenderable {
public:
    explicit ObjectDefault(Scene* scene);
    ObjectDefault(const ObjectDefault& other) = default;
    ObjectDefault& operator=(const ObjectDefault& other);
    ~ObjectDefault() override;

    /// Transparency in [0, 1] and refractive index of the medium, stored as given.
    void setMedium(float transparency, float refractiveIndex) noexcept;

    float getMediumTransparency() const noexcept { return mediumTransparency_; }

    float getMediumRefractiveIndex() const noexcept { return mediumRefractiveIndex_; }

    /// Produces no point.
    bool sampleEmittingPoint(const Sample& sample, std::vector<float>& distributionScratch,
                             const ObjectRenderableId& id, Intersection& point,
                             Qualities& qualities) const override;

    /// Never hits.
    bool intersect(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                   float& distance) const override;

    /// Nothing to project.
    void collectProjectables(const korvane::graphics::Transclip& clip,
                             const korvane::graphics::ClipFlags& parentFlags,
                             std::vector<ProjectableObjectRef>& projectables) const override;

    /// No mesh.
    const Mesh* getMesh(const ObjectRenderableId& id) const override;

    void getQualities(const Intersection& intersection, Qualities& qualities) const override;

    /// The medium transparency.
    float getTransparency(const ObjectRenderableId& id) const override;

    /// The medium refractive index.
    float getRefractiveIndex(const ObjectRenderableId& id) const override;

    /// Zero.
    korvane::graphics::CieXyz getEmittedPowerValue() const override;

    const char* getClassName() const noexcept override {
        return "lumicorder2::modelling::ObjectDefault";
    }

    ObjectRenderable& assign(const ObjectRenderable& other) override;

private:
    float mediumTransparency_ = 0.0f;
    float mediumRefractiveIndex_ = 0.0f;
    /// Both reflectivities of its qualities.
    korvane::graphics::Vector3f reflectivity_;
};

}  // namespace lumicorder2::modelling
