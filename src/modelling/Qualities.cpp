/*
 * Stores the surface properties of a point, moves them through the serializer and derives
 * specularity from them. The fields are written and read in one fixed order, so write and read
 * must change together. Only the Fresnel flag is handled apart: read stops before it, and
 * readAsItem, which also deals with the enclosing tags, decides whether it is there.
 */
#include "modelling/Qualities.hpp"

#include "utility/SerializerItems.hpp"

#include <algorithm>

namespace lumicorder2::modelling {

using korvane::graphics::CieXyz;
using korvane::graphics::UnitVector3f;
using korvane::utility::Float01;

namespace {

constexpr const char* fresnelItemName = "fresnel";

// Goes through a plain float seeded with the current value, so an empty item changes nothing, and
// the assignment back applies the clamp.
void readFloat01(korvane::utility::SerializerIn& in, const char* name, Float01& value) {
    float number = value;
    korvane::utility::readItem(in, name, number);
    value = number;
}

}  // namespace

Qualities::Qualities() noexcept
    : tangent_(),
      secondDirection_(UnitVector3f::xAxis),
      reflectivityDiffuse_(0.5f, 0.5f, 0.5f),
      reflectivitySpecular_(0.5f, 0.5f, 0.5f),
      roughnessX_(1.0f),
      roughnessY_(1.0f),
      transparency_(0.0f),
      refractiveIndex_(1.0f),
      emitted_(),
      emittedRoughness_(1.0f),
      brdfClassName_{},
      isFresnel_(false) {}

void Qualities::write(korvane::utility::SerializerOut& out) const {
    using korvane::utility::writeItem;
    writeItem(out, "tangent", tangent_);
    writeItem(out, "reflectivityDiffuse", reflectivityDiffuse_);
    writeItem(out, "reflectivitySpecular", reflectivitySpecular_);
    writeItem(out, "roughnessX", roughnessX_.get());
    writeItem(out, "roughnessY", roughnessY_.get());
    writeItem(out, "transparency", transparency_.get());
    writeItem(out, "refractiveIndex", refractiveIndex_);
    writeItem(out, "emitted", emitted_);
    writeItem(out, "emittedRoughness", emittedRoughness_.get());
    writeItem(out, "brdfClassName", std::string(getBrdfClassName()));
    if (isFresnel_ || !out.isTagged()) {
        writeItem(out, fresnelItemName, isFresnel_);
    }
}

void Qualities::read(korvane::utility::SerializerIn& in) {
    using korvane::utility::readItem;
    // Without this reset, an empty tangent item would leave the previous tangent in a reused
    // record.
    tangent_ = UnitVector3f();
    readItem(in, "tangent", tangent_);
    readItem(in, "reflectivityDiffuse", reflectivityDiffuse_);
    readItem(in, "reflectivitySpecular", reflectivitySpecular_);
    readFloat01(in, "roughnessX", roughnessX_);
    readFloat01(in, "roughnessY", roughnessY_);
    readFloat01(in, "transparency", transparency_);
    readItem(in, "refractiveIndex", refractiveIndex_);
    readItem(in, "emitted", emitted_);
    readFloat01(in, "emittedRoughness", emittedRoughness_);
    // Seeded with the current name so that an empty item writes the same name back.
    std::string name(getBrdfClassName());
    readItem(in, "brdfClassName", name);
    setBrdfClassName(name);
}

bool Qualities::readAsItem(korvane::utility::SerializerIn& in, const char* name) {
    if (!in.readTagOpen(name)) {
        return false;
    }
    read(in);
    if (!in.isTagged()) {
        korvane::utility::readItem(in, fresnelItemName, isFresnel_);
        in.readTagClose(name);
        return true;
    }
    // The reader's sequence step does exactly the look-ahead needed: it takes either the named
    // element or the enclosing closing tag, and names both in its error otherwise.
    bool isRecordEnded = false;
    // Three outcomes follow: the record's closing tag was met, the flag has a value, or the flag's
    // element is empty.
    const bool hasValue = in.readTagOpenElement(name, fresnelItemName, isRecordEnded);
    // The closing tag has already been consumed here, so closing the record again would fail.
    if (isRecordEnded) {
        isFresnel_ = false;
        return true;
    }
    // An empty element has no value and no closing tag of its own left to read; the flag then
    // keeps its earlier state.
    if (hasValue) {
        in >> isFresnel_;
        in.readTagClose(fresnelItemName);
    }
    in.readTagClose(name);
    return true;
}

float Qualities::getSpecularity() const noexcept {
    return specularityOf(reflectivitySpecular_, roughnessX_, roughnessY_);
}

// A specular mean of 0.8 with roughnesses 0.2 and 0.4 gives 0.8 × (1 − 0.3) = 0.56. Full roughness
// in both directions gives 0.
float Qualities::specularityOf(const CieXyz& reflectivitySpecular, float roughnessX,
                               float roughnessY) noexcept {
    return Float01::clamp(reflectivitySpecular.average() *
                          (1.0f - (roughnessX + roughnessY) * 0.5f));
}

void Qualities::setBrdfClassName(std::string_view name) noexcept {
    // The record keeps the name in place, so a long name is cut rather than stored elsewhere.
    const std::size_t length =
        std::min(name.find('\0'), std::min(name.size(), brdfClassNameCapacity));
    // Clearing the whole buffer, one longer than the capacity, guarantees a terminating zero even
    // after a 16-character name. It happens before the copy, so the given view must not point into
    // this record's own buffer.
    std::fill(brdfClassName_.begin(), brdfClassName_.end(), '\0');
    std::copy_n(name.data(), length, brdfClassName_.data());
}

}  // namespace lumicorder2::modelling
