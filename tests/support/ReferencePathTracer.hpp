#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/Light.hpp"

#include <cstdint>
#include <random>
#include <vector>

namespace lumicorder2::interaction {
class MediaStack;
class SurfacePoint;
}  // namespace lumicorder2::interaction

namespace lumicorder2::modelling {
class Ray;
}  // namespace lumicorder2::modelling

namespace lumicorder2::transport {
class Camera;
class SpacetimeIndex;
}  // namespace lumicorder2::transport

namespace lumicorder2::test {

/// The simple twin of the photon-map renderer: a plain unbiased path tracer with next-event
/// estimation, over the same scene, intersection, surface-point, media and scattering classes,
/// but with none of the renderer's estimators (no photon maps, no direct emitter paths, no
/// scatter rule). Its radiometry is the textbook one:
///
/// - an emitter's "emitted" value is its exitance M; it is seen with radiance M ÷ π from in
///   front of its geometric normal and not at all from behind;
/// - the scattering at a point is f = ρ Σ w_i f̂_i (the reflectivity, the selection weights and
///   the lobes the surface point evaluates), each lobe taken as sampled: a continuation through
///   component i, chosen with probability w_i, weighs ρ × the sample's colour, times 2 |cos θ|
///   for the diffuse lobe, which is sampled uniformly over the hemisphere (density 1 ÷ 2π),
///   and times (n_eye ÷ n_light)² through a refracting surface, the index on the side the path
///   arrives from over the one it continues into (radiance changes under refraction, the
///   power photons carry does not);
/// - next-event estimation takes the direct light through the diffuse component's reflection
///   only, from one emitter point per hit chosen as the emitters choose theirs (area density
///   mean M ÷ mean Φ); that light is also met by continuations through the diffuse
///   reflection, and the two are weighted by multiple importance sampling (E. Veach, "Robust
///   Monte Carlo Methods for Light Transport Simulation", 1997, the power heuristic), which
///   keeps the estimate's variance finite where surfaces meet at an edge. The emission a path
///   meets after every other bounce (the first hit, specular lobes, transmission) is counted
///   whole, so each share of light is counted exactly once. Shadow rays through any surface
///   are blocked, as the renderer's are;
/// - light crossing an object's interior is attenuated by its medium.
///
/// Paths end by Russian roulette on the mean throughput (never below survival 0.05, from the
/// fourth bounce on) or after `bounceLimit` bounces; light beyond that limit is the only light
/// left out (for a closed furnace of reflectivity ρ a share ρ^(bounceLimit + 1)).
///
/// Diffuse transmission is weighted as if refraction kept the solid angle, which holds for
/// equal indices only; test scenes keep refracting surfaces free of diffuse reflectivity.
///
/// The random numbers come from its own engine, seeded by the caller, so estimates repeat
/// exactly. One tracer per thread; the index and the scene it holds outlive it.
class ReferencePathTracer {
public:
    using Light = interaction::Light;

    /// The mean of a number of samples and the standard error of the mean of each component;
    /// `hitCount` of the `count` samples started with a ray that hit a surface.
    struct Estimate {
        Light mean;
        Light standardError;
        int count = 0;
        int hitCount = 0;
    };

    static constexpr int defaultBounceLimit = 400;

    ReferencePathTracer(const transport::SpacetimeIndex& index, std::uint32_t seed,
                        int bounceLimit = defaultBounceLimit);

    /// One sample of the radiance arriving at the ray's origin, travelling against its
    /// direction.
    Light sample(const modelling::Ray& ray);

    /// `count` samples along the same ray.
    Estimate estimate(const modelling::Ray& ray, int count);

    /// `count` samples of pixel (x, y) of the camera, each through a uniform point of the
    /// pixel and of the lens.
    Estimate estimatePixel(const transport::Camera& camera, int x, int y, int count);

    /// A camera ray without a surface to leave, from `origin` along `direction`.
    static modelling::Ray makeRay(const korvane::graphics::Vector3f& origin,
                                  const korvane::graphics::UnitVector3f& direction);

private:
    /// Whether the ray hits a surface.
    bool isHit(const modelling::Ray& ray) const;
    /// Uniform in [0, 1) with 24 random bits.
    float uniform();
    /// The radiance leaving the point toward `toEye`: M ÷ π in front of it.
    static Light emittedRadiance(const interaction::SurfacePoint& point,
                                 const korvane::graphics::UnitVector3f& toEye);
    /// The density, in solid angle at the ray's origin, with which the emitter points choose
    /// the emitting point the ray hit.
    float emitterDensity(const interaction::SurfacePoint& point, const modelling::Ray& ray) const;
    /// One emitter point's estimate of the direct light the diffuse reflection at the point
    /// sends back along −arriving, weighted against the diffuse continuation.
    Light directLight(const interaction::SurfacePoint& point,
                      const korvane::graphics::UnitVector3f& arriving,
                      const interaction::MediaStack& media);

    const transport::SpacetimeIndex& index_;
    int bounceLimit_;
    std::mt19937 engine_;
    std::vector<float> distributionScratch_;
};

}  // namespace lumicorder2::test
