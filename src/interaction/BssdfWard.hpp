#pragma once

#include "interaction/Bssdf.hpp"

namespace lumicorder2::interaction {

/// The scattering model of every surface: a Lambertian diffuse lobe (component 0) plus the
/// specular lobe of G. J. Ward, "Measuring and Modeling Anisotropic Reflection", Computer
/// Graphics (SIGGRAPH '92) 26(2), 1992, pp. 265-272 (component 1), with separate roughness along
/// the tangent U and the bitangent V (anisotropic when they differ), on top of the transmission
/// of `Bssdf`. The specular lobe is evaluated as the density its sampling draws (Walter's form
/// of the Ward lobe), so evaluated and sampled light agree. The two reflectivities are scaled so
/// that their mean sum stays below 1; each lobe's colour has a mean of 1 and the scalar
/// reflectivity is the survival probability. A value held inside every surface point and reset at
/// each hit (setOrientation, setRefraction, then setReflectivity); copies are plain member copies.
class BssdfWard final : public Bssdf {
public:
    /// The smallest roughness kept; smaller values (and not a number) are raised to it.
    static constexpr float minimumRoughness = 0.001f;

    /// Both reflectivities zero, both roughnesses `Float01`(1), that is 0.99999988.
    BssdfWard() noexcept;
    BssdfWard(const BssdfWard&) = default;
    BssdfWard& operator=(const BssdfWard&) = default;
    ~BssdfWard() override;

    /// Throws `Exception` "BssdfWard::clone()\ncouldnt get memory" when no memory is left.
    std::unique_ptr<Brdf> clone() const override;

    /// Negative reflectivity components become 0; where the mean of their sum is 1 or more,
    /// both are scaled by 0.99999988 ÷ that mean. Roughnesses below 0.001 become 0.001.
    void setReflectivity(const Light& diffuseReflectivity, const Light& specularReflectivity,
                         float roughnessU, float roughnessV) noexcept;

    /// The diffuse reflectivity after clamping and scaling.
    const Light& getDiffuseReflectivity() const noexcept { return diffuseReflectivity_; }

    /// The specular reflectivity after clamping and scaling.
    const Light& getSpecularReflectivity() const noexcept { return specularReflectivity_; }

    float getRoughnessU() const noexcept { return roughnessU_; }

    float getRoughnessV() const noexcept { return roughnessV_; }

    /// The diffuse reflectivity divided by its mean; (1, 1, 1) where that mean is 0.
    const Light& getDiffuseColour() const noexcept { return diffuseColour_; }

    /// The specular reflectivity divided by its mean; (1, 1, 1) where that mean is 0.
    const Light& getSpecularColour() const noexcept { return specularColour_; }

    /// The diffuse share of the reflectivity; 1 where the reflectivity is 0.
    float getDiffuseProbability() const noexcept { return diffuseProbability_; }

    /// The factor that turns a component's value times its cosine factor for light arriving
    /// along `direction` into its value for light arriving as power, whose arrival cosine the
    /// power already holds (photons, radiometry.md R12): 1 for the diffuse lobe (the cosine
    /// factor is the cosine), 1 ÷ |cos θ| for the specular lobe (cosine factor 1, the lobe
    /// holding the cosine itself). Finite for directions in the tangent plane.
    float getPowerFactor(int component,
                         const korvane::graphics::UnitVector3f& direction) const noexcept;

protected:
    korvane::utility::Float01 reflectivity() const noexcept override;
    Components components() const noexcept override;
    korvane::utility::Float01 cosineFactor(
        int component, const korvane::graphics::UnitVector3f& direction) const noexcept override;
    Light evaluateComponent(int component, const korvane::graphics::UnitVector3f& v,
                            const korvane::graphics::UnitVector3f& outgoing, float cosineOutgoing,
                            float cosineV) const noexcept override;
    Sample sampleComponent(int component, const RandomPair& randoms,
                           const korvane::graphics::UnitVector3f& incoming,
                           korvane::utility::Float01 random) const noexcept override;

private:
    Light diffuseReflectivity_;
    Light specularReflectivity_;
    float roughnessU_ = minimumRoughness;
    float roughnessV_ = minimumRoughness;
    korvane::utility::Float01 reflectivity_;
    Light diffuseColour_;
    Light specularColour_;
    float diffuseProbability_ = 1.0f;
};

}  // namespace lumicorder2::interaction
