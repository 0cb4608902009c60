#pragma once

#include "graphics/CieXyz.hpp"
#include "graphics/UnitVector3f.hpp"
#include "utility/Float01.hpp"

#include <array>
#include <string>
#include <string_view>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

/// A material definition of a point on a surface: everything light interaction needs to know
/// there (orientation, diffuse and specular reflectivity, anisotropic roughness, transparency,
/// refractive index, emission, the name of the reflection model, and whether the split between
/// reflection and transmission follows the Fresnel reflectance). Roughnesses, transparency
/// and emitted roughness are `Float01` values, so they are clamped whenever they are set; the
/// brdf class name is held in a fixed buffer of at most 16 characters, so that copying a record
/// per hit never allocates. A plain value; one thread.
class Qualities {
public:
    static constexpr const char* className = "lumicorder2::modelling::Qualities";
    static constexpr const char* classDescription = "a material definition of a point on a surface";
    static constexpr std::size_t brdfClassNameCapacity = 16;

    Qualities() noexcept;

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// Items "tangent", "reflectivityDiffuse", "reflectivitySpecular", "roughnessX",
    /// "roughnessY", "transparency", "refractiveIndex", "emitted", "emittedRoughness",
    /// "brdfClassName", in that order (the second direction is not persistent), then "fresnel"
    /// (boolean): in the tagged (XML) forms only when it is true, so that a record without
    /// Fresnel splitting is written exactly as before the item existed; in the untagged (byte)
    /// forms always, because their fixed layout cannot leave an item out.
    void write(korvane::utility::SerializerOut& out) const;
    /// The ten items up to "brdfClassName", in order. The tangent is set to zero first and
    /// normalised after reading; the Float01 values are clamped; a longer brdf class name keeps
    /// its first 16 characters. An item that is present but empty keeps the field's value.
    /// The optional last item can only be told from the end of the record by its enclosing
    /// closing tag, so a whole record is read with readAsItem (which readItem calls).
    void read(korvane::utility::SerializerIn& in);
    /// Reads the item `name` that holds a record: its opening tag, the items of read, then
    /// either the "fresnel" item or directly the closing tag of `name` (the item left out reads
    /// as false, which keeps the meaning of files written before it existed), then that closing
    /// tag. Untagged forms always hold "fresnel". Returns false for an item that is present but
    /// empty, which keeps every field. Anything else where "fresnel" or the closing tag may
    /// stand is the reader's structure error.
    bool readAsItem(korvane::utility::SerializerIn& in, const char* name);

    /// clamp01(mean of the specular reflectivity × (1 − (roughnessX + roughnessY) / 2)): how
    /// mirror-like the point is.
    float getSpecularity() const noexcept;

    /// The specularity formula for given reflectivity and roughnesses.
    static float specularityOf(const korvane::graphics::CieXyz& reflectivitySpecular,
                               float roughnessX, float roughnessY) noexcept;

    const korvane::graphics::UnitVector3f& getTangent() const noexcept { return tangent_; }

    void setTangent(const korvane::graphics::UnitVector3f& tangent) noexcept { tangent_ = tangent; }

    const korvane::graphics::UnitVector3f& getSecondDirection() const noexcept {
        return secondDirection_;
    }

    void setSecondDirection(const korvane::graphics::UnitVector3f& direction) noexcept {
        secondDirection_ = direction;
    }

    const korvane::graphics::CieXyz& getReflectivityDiffuse() const noexcept {
        return reflectivityDiffuse_;
    }

    void setReflectivityDiffuse(const korvane::graphics::CieXyz& value) noexcept {
        reflectivityDiffuse_ = value;
    }

    const korvane::graphics::CieXyz& getReflectivitySpecular() const noexcept {
        return reflectivitySpecular_;
    }

    void setReflectivitySpecular(const korvane::graphics::CieXyz& value) noexcept {
        reflectivitySpecular_ = value;
    }

    korvane::utility::Float01 getRoughnessX() const noexcept { return roughnessX_; }

    void setRoughnessX(korvane::utility::Float01 value) noexcept { roughnessX_ = value; }

    korvane::utility::Float01 getRoughnessY() const noexcept { return roughnessY_; }

    void setRoughnessY(korvane::utility::Float01 value) noexcept { roughnessY_ = value; }

    korvane::utility::Float01 getTransparency() const noexcept { return transparency_; }

    void setTransparency(korvane::utility::Float01 value) noexcept { transparency_ = value; }

    float getRefractiveIndex() const noexcept { return refractiveIndex_; }

    void setRefractiveIndex(float value) noexcept { refractiveIndex_ = value; }

    const korvane::graphics::CieXyz& getEmitted() const noexcept { return emitted_; }

    void setEmitted(const korvane::graphics::CieXyz& value) noexcept { emitted_ = value; }

    korvane::utility::Float01 getEmittedRoughness() const noexcept { return emittedRoughness_; }

    void setEmittedRoughness(korvane::utility::Float01 value) noexcept {
        emittedRoughness_ = value;
    }

    std::string_view getBrdfClassName() const noexcept {
        return std::string_view(brdfClassName_.data());
    }

    /// Keeps the first 16 characters (up to an embedded zero).
    void setBrdfClassName(std::string_view name) noexcept;

    /// Whether a refracting surface (transparency above 0) splits reflection from transmission
    /// by the Fresnel reflectance of its two refractive indices instead of by the transparency.
    bool isFresnel() const noexcept { return isFresnel_; }

    void setFresnel(bool isFresnel) noexcept { isFresnel_ = isFresnel; }

private:
    korvane::graphics::UnitVector3f tangent_;
    korvane::graphics::UnitVector3f secondDirection_;
    korvane::graphics::CieXyz reflectivityDiffuse_;
    korvane::graphics::CieXyz reflectivitySpecular_;
    korvane::utility::Float01 roughnessX_;
    korvane::utility::Float01 roughnessY_;
    korvane::utility::Float01 transparency_;
    float refractiveIndex_;
    korvane::graphics::CieXyz emitted_;
    korvane::utility::Float01 emittedRoughness_;
    std::array<char, brdfClassNameCapacity + 1> brdfClassName_;
    bool isFresnel_;
};

}  // namespace lumicorder2::modelling
