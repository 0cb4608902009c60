#pragma once

#include "interaction/Brdf.hpp"

namespace lumicorder2::interaction {

/// A `Brdf` that also transmits light through the surface: a transparency splits reflection
/// from transmission, the transmitted direction follows Snell's law with the refractive indices
/// on the two sides, and light that cannot leave (total internal reflection) is reflected. With
/// Fresnel splitting on, a refracting surface (transparency above 0) splits instead by the
/// unpolarised Fresnel reflectance F of the two indices at the angle of the direction the lobe
/// is evaluated or sampled for (reflected F, transmitted 1 − F), as the exact dielectric Fresnel
/// equations give it (M. Pharr, W. Jakob and G. Humphreys, "Physically Based Rendering", 3rd
/// ed., 2016, section 8.2.1, FrDielectric); evaluation and sampling use the same split. The
/// reflection lobe of the derived model serves both: a direction on the far side is carried
/// through the surface and turned half a turn about the normal, so that the lobe always sees two
/// directions on the side of the normal. A value like `Brdf`.
class Bssdf : public Brdf {
public:
    /// Both indices 1, transparency 0.
    Bssdf() noexcept = default;
    Bssdf(const Bssdf&) = default;
    Bssdf& operator=(const Bssdf&) = default;
    ~Bssdf() override;

    /// With transparency 0 as `Brdf`. Otherwise the radiance scattering of light arriving along
    /// `incoming` into `outgoing` (radiometry.md R10): getSampledScattering for the path that
    /// arrives along −outgoing and continues along −incoming, which is how eye paths sample
    /// this light, times (n_outgoing ÷ n_incoming)² where the two lie on opposite sides (the
    /// indices of those sides), the change of radiance under refraction. So light leaving the
    /// glass into a thinner medium loses radiance and light entering it gains, while the power
    /// that photons carry (sampled as `sampleScattering` draws) passes unchanged.
    Light getScattering(int component, const korvane::graphics::UnitVector3f& incoming,
                        const korvane::graphics::UnitVector3f& outgoing) const noexcept override;
    /// With transparency 0 as `Brdf`. Otherwise the lobe value whose mean is the density (per
    /// steradian, the lobe's colour having mean 1) with which sampleScattering draws
    /// `outgoing` for a path arriving along `incoming`: directions on the same side are
    /// reflected (weighted by 1 − transparency, or by 1 under total internal reflection; two
    /// directions behind the surface are first mirrored in front of it), and directions on
    /// opposite sides are transmitted (weighted by the transparency and
    /// getSampledDensityFactor; zero where either direction reflects totally).
    Light getSampledScattering(int component, const korvane::graphics::UnitVector3f& incoming,
                               const korvane::graphics::UnitVector3f& outgoing) const noexcept;
    /// With transparency 0 as `Brdf`. Otherwise `random` chooses reflection (at or above the
    /// transparency, or always under total internal reflection) or transmission, and is
    /// rescaled to [0, 1) within the chosen part before it is passed to the lobe. Light may
    /// arrive from either side.
    Sample sampleScattering(int component, const RandomPair& randoms,
                            const korvane::graphics::UnitVector3f& incoming,
                            korvane::utility::Float01 random) const noexcept override;

    /// Indices below 1 (or not a number) become 1; the relative index is outside ÷ inside.
    virtual void setRefraction(float outsideIndex, float insideIndex,
                               korvane::utility::Float01 transparency) noexcept;

    /// Whether a refracting surface splits by the Fresnel reflectance (off until set).
    void setFresnel(bool isFresnel) noexcept { isFresnel_ = isFresnel; }

    bool isFresnel() const noexcept { return isFresnel_; }

    /// The unpolarised Fresnel reflectance of a smooth boundary for light along a direction
    /// whose cosine with the normal is `cosine`, where `relativeIndex` is the index on the
    /// normal's side ÷ the index behind it; a negative cosine is a direction behind the
    /// surface, for which the two indices change roles. 1 under total internal reflection.
    static float fresnelReflectance(float cosine, float relativeIndex) noexcept;
    /// The share of light along `direction` (pointing away from the surface, on either side)
    /// that is transmitted: the transparency, or with Fresnel splitting 1 − F for the
    /// direction; a transparency of 0 is never refracting.
    float getTransmittedShare(const korvane::graphics::UnitVector3f& direction) const noexcept;
    /// How much denser, per steradian, sampleScattering's directions around `outgoing` lie
    /// than the lobe's around the direction it sampled, for light arriving along `incoming`:
    /// where light arrives on the normal's side and `outgoing` is transmitted, the lobe's
    /// direction on that side was carried through the surface, and refraction packs a solid
    /// angle dω there into cos θ_o ÷ (η² cos θ) dω behind it (η the relative index, θ and θ_o
    /// the angles of the two directions from the normal). 1 for reflections, for light
    /// arriving from behind (whose own direction is carried, not the sampled one), for
    /// surfaces that do not refract and where no transmitted direction exists.
    float getSampledDensityFactor(const korvane::graphics::UnitVector3f& incoming,
                                  const korvane::graphics::UnitVector3f& outgoing) const noexcept;
    /// As sampleHemisphere, on the side behind the surface when `isUpper` is false.
    virtual korvane::graphics::UnitVector3f sampleSphere(const RandomPair& randoms,
                                                         bool isUpper) const noexcept;
    /// The pair of `direction` as for getHemisphereCoords; `isUpper` tells whether it lies on
    /// the side of the normal.
    virtual RandomPair getSphereCoords(const korvane::graphics::UnitVector3f& direction,
                                       bool& isUpper) const noexcept;

    /// The refractive index on the side the normal points to.
    float getOutsideIndex() const noexcept { return outsideIndex_; }

    /// The refractive index behind the surface.
    float getInsideIndex() const noexcept { return insideIndex_; }

    korvane::utility::Float01 getTransparency() const noexcept { return transparency_; }

    /// Outside index ÷ inside index.
    float getRelativeIndex() const noexcept { return relativeIndex_; }

private:
    float outsideIndex_ = 1.0f;
    float insideIndex_ = 1.0f;
    korvane::utility::Float01 transparency_;
    float relativeIndex_ = 1.0f;
    bool isFresnel_ = false;
};

}  // namespace lumicorder2::interaction
