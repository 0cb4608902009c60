/*
 * Answers the renderable queries for something without a surface: ray, sampling and mesh queries
 * report nothing, while transparency and refractive index come from two stored medium numbers.
 * Those numbers change through setMedium or assign, and the getters return them whatever identity
 * is asked about. Copying runs through the virtual assign, so operator= and a copy made through a
 * base reference behave alike.
 */
#include "modelling/ObjectDefault.hpp"

#include "modelling/Qualities.hpp"

namespace lumicorder2::modelling {

using korvane::graphics::CieXyz;

ObjectDefault::ObjectDefault(Scene* scene) : ObjectRenderable(scene) {}

ObjectDefault& ObjectDefault::operator=(const ObjectDefault& other) {
    assign(other);
    return *this;
}

ObjectDefault::~ObjectDefault() = default;

void ObjectDefault::setMedium(float transparency, float refractiveIndex) noexcept {
    mediumTransparency_ = transparency;
    mediumRefractiveIndex_ = refractiveIndex;
}

bool ObjectDefault::sampleEmittingPoint(const Sample& /*sample*/,
                                        std::vector<float>& /*distributionScratch*/,
                                        const ObjectRenderableId& /*id*/, Intersection& /*point*/,
                                        Qualities& /*qualities*/) const {
    // False also means that point and qualities were left as the caller passed them.
    return false;
}

bool ObjectDefault::intersect(const ObjectRenderableId& /*id*/, const Ray& /*ray*/,
                              Intersection& /*intersection*/, float& /*distance*/) const {
    return false;
}

void ObjectDefault::collectProjectables(const korvane::graphics::Transclip& /*clip*/,
                                        const korvane::graphics::ClipFlags& /*parentFlags*/,
                                        std::vector<ProjectableObjectRef>& /*projectables*/) const {
}

const Mesh* ObjectDefault::getMesh(const ObjectRenderableId& /*id*/) const {
    return nullptr;
}

void ObjectDefault::getQualities(const Intersection& /*intersection*/, Qualities& qualities) const {
    // The full reset comes first so that values from the caller's earlier use of the same object
    // cannot survive beside the two reflectivities.
    qualities = Qualities();
    qualities.setReflectivityDiffuse(CieXyz(reflectivity_));
    qualities.setReflectivitySpecular(CieXyz(reflectivity_));
}

float ObjectDefault::getTransparency(const ObjectRenderableId& /*id*/) const {
    return mediumTransparency_;
}

float ObjectDefault::getRefractiveIndex(const ObjectRenderableId& /*id*/) const {
    return mediumRefractiveIndex_;
}

CieXyz ObjectDefault::getEmittedPowerValue() const {
    return CieXyz();
}

ObjectRenderable& ObjectDefault::assign(const ObjectRenderable& other) {
    ObjectRenderable::assign(other);
    // A source of another kind supplies only its base part; the medium and the reflectivity here
    // then keep their earlier values.
    if (const auto* medium = dynamic_cast<const ObjectDefault*>(&other)) {
        mediumTransparency_ = medium->mediumTransparency_;
        mediumRefractiveIndex_ = medium->mediumRefractiveIndex_;
        reflectivity_ = medium->reflectivity_;
    }
    return *this;
}

}  // namespace lumicorder2::modelling
