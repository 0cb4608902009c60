#pragma once

#include "interaction/LightStream.hpp"
#include "interaction/SurfacePoint.hpp"
#include "utility/Float01.hpp"

#include <span>

namespace lumicorder2::interaction {

/// A surface hit by an eye path: a `SurfacePoint` that also bounces eye rays and turns light
/// streams gathered at it (photons, or direct light from emitter points) into the light it
/// sends toward the eye. Adds no data, so eye paths keep it on the stack or in preallocated
/// arrays like any surface point; nothing here allocates. Queries are const and may run on
/// several threads at once.
class EyePathNode : public SurfacePoint {
public:
    EyePathNode() noexcept = default;
    EyePathNode(const EyePathNode&) = default;
    EyePathNode& operator=(const EyePathNode&) = default;
    ~EyePathNode() override;

    /// A node at the hit a surface point describes.
    explicit EyePathNode(const SurfacePoint& surfacePoint) noexcept : SurfacePoint(surfacePoint) {}

    // 23. Takes the surface point's hit.
    EyePathNode& operator=(const SurfacePoint& surfacePoint) noexcept;

    // 19. scatter with no flags: weights by reflectivity and cosine instead of Russian
    // roulette, and a diffuse bounce ends the path (diffuseBounceBit set, not continued) so
    // that the illumination estimates the light there.
    virtual ScatterResult scatterEye(const Randoms& randoms,
                                     const korvane::graphics::UnitVector3f& incoming,
                                     modelling::Ray& ray) const noexcept;
    // 20. estimateFromPhotons with the cosine factor of the arrival direction (streams that
    // carry irradiance, such as direct light from emitter points).
    virtual Light estimateWithCosine(std::span<const LightStream> photons,
                                     const korvane::graphics::UnitVector3f& outgoing,
                                     korvane::utility::Float01c specularityLimit) const noexcept;
    // 21. estimateFromPhotons for photon powers: each lobe times its power factor
    // (BssdfWard::getPowerFactor) instead of its cosine factor.
    virtual Light estimate(std::span<const LightStream> photons,
                           const korvane::graphics::UnitVector3f& outgoing,
                           korvane::utility::Float01c specularityLimit) const noexcept;
    // 22. The light the streams (each arriving along its direction, toward the surface) send
    // into `outgoing`, through the components whose specularity is below the limit:
    // Σ over streams (last first) of power ⊙ Σ_i weight_i × (1 − idealness_i) × scattering_i
    // × (cosine_i, or power factor_i without it), times reflectivity ÷ (Σ of those weights);
    // zero when no component is below the limit. The share 1 − idealness is the part of a
    // component's light that eye paths estimate here rather than follow.
    virtual Light estimateFromPhotons(std::span<const LightStream> photons,
                                      const korvane::graphics::UnitVector3f& outgoing,
                                      bool isCosineApplied,
                                      korvane::utility::Float01c specularityLimit) const noexcept;

    /// The power heuristic (Veach 1997, exponent 2) for a sample of density `density` against
    /// one other strategy of density `otherDensity`: density² ÷ (density² + otherDensity²);
    /// 1 when the other strategy cannot make the sample (density 0 or not a number), else 0
    /// when this one has none; finite for every input (radiometry.md R17).
    static float powerHeuristic(float density, float otherDensity) noexcept;

    /// The light a stream of irradiance from an emitter point (arriving along its direction)
    /// sends into `outgoing` through the share of each component that eye paths follow
    /// (idealness > 0), each component weighted by the power heuristic of the emitter point's
    /// density `pointDensity` against its continuation density (radiometry.md R17):
    /// Σ_i ρ w_i s_i f̂_i k_i × (p_l² ÷ (p_l² + p_b,i²)) ⊙ the stream's light.
    Light estimateContinued(const LightStream& stream,
                            const korvane::graphics::UnitVector3f& outgoing,
                            const ComponentChoice& choice, float pointDensity) const noexcept;
};

}  // namespace lumicorder2::interaction
