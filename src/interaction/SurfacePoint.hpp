#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/BssdfWard.hpp"
#include "interaction/Light.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "utility/Float01.hpp"

#include <array>
#include <cstdint>

namespace lumicorder2::modelling {
class Intersection;
class Qualities;
class Ray;
}  // namespace lumicorder2::modelling

namespace lumicorder2::interaction {

/// A ray hit as light transport sees it: where it is, which object it belongs to, which object
/// lies on the side its geometric normal points to, what it emits, and its scattering (a
/// `BssdfWard` held by value, set from the material qualities at the point). It answers every
/// question the transport code asks of a hit: emission toward a direction, reflection between
/// two directions, a sampled continuation with its weight and classification, and the next ray.
///
/// Shading normals may disagree with the geometric normal; directions that fall between the two
/// are moved to the plane of one of them (`toShadingSide`, `toGeometricSide`, `adjust`), so that
/// rays never leave on the wrong side of the real surface and lobes never see a direction on
/// the wrong side of the shading normal.
///
/// A plain value of fixed size: path tracers keep their nodes in preallocated arrays and reset
/// them at each hit with setHit; nothing here allocates. Queries are const and may run on
/// several threads at once; a point being set belongs to one thread.
class SurfacePoint {
public:
    /// The numbers one bounce draws: the direction pair, then the reflectivity test, the
    /// component choice, the specularity test, the reflection/transmission choice and the
    /// cosine test. The eighth number belongs to the path (emitter paths test the medium with
    /// it); scatter does not read it.
    using Randoms = std::array<korvane::utility::Float01, 8>;

    static constexpr int randomDirectionU = 0;
    static constexpr int randomDirectionV = 1;
    static constexpr int randomReflectivity = 2;
    static constexpr int randomComponent = 3;
    static constexpr int randomSpecularity = 4;
    static constexpr int randomTransmission = 5;
    static constexpr int randomCosine = 6;
    static constexpr int randomMedium = 7;

    /// Scatter flag: Russian roulette on the reflectivity and the cosine factor (otherwise the
    /// weight is multiplied by them).
    static constexpr int flagRussianRoulette = 1;
    /// Scatter flag: always sample the chosen component, even for a diffuse bounce.
    static constexpr int flagAlwaysSample = 2;

    /// Classification: the bounce counts as diffuse.
    static constexpr std::uint32_t diffuseBounceBit = 1u << 16;
    /// Classification: the chosen component is not an ideal mirror.
    static constexpr std::uint32_t notIdealSpecularBit = 1u << 17;

    /// The diffuse component, the one whose lobe is sampled uniformly over the hemisphere.
    static constexpr int diffuseComponent = 0;
    /// Components whose selection weight is below this are never chosen by scatter.
    static constexpr float minimumComponentWeight = 0.1f;
    /// The tilt by which adjust moves a direction off the shading plane: 0.001 degree in
    /// radians.
    static constexpr float adjustTilt = 1.7453292e-5f;
    /// The smallest squared distance getDistance2 reports.
    static constexpr float minimumDistance2 = 1e-6f;
    /// 1 / π: the radiance M ÷ π of a Lambertian emitter of exitance M and the intensity
    /// Φ cos θ ÷ π of an emitter point carrying Φ (docs/radiometry.md R3, R5).
    static constexpr float inversePi = 0.31830987f;
    /// The weight of a direction drawn uniformly over the hemisphere for a cosine lobe,
    /// (cos θ ÷ π) ÷ (1 ÷ 2π) = 2 cos θ (docs/radiometry.md R6, R8): the factor 2 that keeps the
    /// mean of a uniformly sampled diffuse bounce (and of uniform emission) at its reflectance.
    static constexpr float uniformCosineWeight = 2.0f;

    /// The outcome of a bounce: the weight the carried light is multiplied by, the
    /// classification bits, whether the path goes on (when it does not, the weight is zero
    /// and the classification is diffuseBounceBit alone) and the component chosen (−1 when
    /// none could be).
    struct ScatterResult {
        Light weight;
        std::uint32_t classification = 0;
        bool isContinued = false;
        int component = -1;

        bool isDiffuseBounce() const noexcept { return (classification & diffuseBounceBit) != 0; }

        bool isNotIdealSpecular() const noexcept {
            return (classification & notIdealSpecularBit) != 0;
        }
    };

    /// How scatter chooses among the components: the probability of each (weights below
    /// minimumComponentWeight dropped, the rest renormalised) and its idealness, the share of
    /// its light that a bounce follows rather than ends on (1 above specularity 0.9, 0 below
    /// 0.1, else the specularity; 0 for a component that cannot be chosen). A path that ends
    /// estimates the share 1 − idealness of every component (docs/radiometry.md R16).
    struct ComponentChoice {
        std::array<float, Brdf::Components::maximumCount> probabilities{};
        std::array<float, Brdf::Components::maximumCount> idealness{};
        std::array<float, Brdf::Components::maximumCount> specularities{};
        int count = 0;
        /// Some component has light but too small a weight to be chosen: paths estimate its
        /// light where they are rather than follow it.
        bool isAnyDropped = false;

        /// The probability that a bounce ends: Σ probability × (1 − idealness).
        float getEndProbability() const noexcept;

        /// Whether some component that can be chosen has idealness 0: paths always end on it.
        bool isAnyEndedWhole() const noexcept;
    };

    /// The idealness of a component of the given specularity: 1 above 0.9, 0 below 0.1,
    /// else the specularity.
    static float idealnessOf(float specularity) noexcept;

    /// The idealness this point gives a component of the given specularity: `idealnessOf`, as
    /// its sharing changes it.
    float getIdealness(float specularity) const noexcept;

    /// Empty identities, position and normal zero, no emission, a default `BssdfWard`.
    SurfacePoint() noexcept = default;
    SurfacePoint(const SurfacePoint&) = default;
    SurfacePoint& operator=(const SurfacePoint&) = default;
    virtual ~SurfacePoint();

    // 1. Takes the hit object, position and geometric normal from the intersection, asks the
    // hit object for its qualities there and sets them (setQualities).
    virtual void setHit(const modelling::Intersection& intersection,
                        const modelling::ObjectRenderableId& outsideId);
    // 2. Identities, position, emission and scattering from a qualities record. The record's
    // tangent field carries the shading normal and its second direction the tangent (as the
    // objects fill it). The outside index is the refractive index the outside object reports.
    virtual void setQualities(const modelling::ObjectRenderableId& objectId,
                              const modelling::ObjectRenderableId& outsideId,
                              const modelling::Qualities& qualities,
                              const korvane::graphics::Vector3f& position);
    // 3.
    virtual const korvane::graphics::Vector3f& getPosition() const noexcept;
    // 4.
    virtual const modelling::ObjectRenderableId& getObjectId() const noexcept;
    // 5. The identity on the side of the direction (the outside one where direction ·
    // geometric normal ≥ 0, else the hit object; always the outside one on a thin surface),
    // and the geometric normal.
    virtual const modelling::ObjectRenderableId& getSideIds(
        const korvane::graphics::Vector3f& direction,
        korvane::graphics::UnitVector3f& geometricNormal) const noexcept;
    // 6. A ray continuing from this point toward a point, leaving this surface.
    virtual void makeRayTo(const korvane::graphics::Vector3f& point,
                           modelling::Ray& ray) const noexcept;
    // 7. A ray continuing from this point along a direction; `isTransmitted` says whether it
    // goes through the surface.
    virtual void makeRay(const korvane::graphics::UnitVector3f& direction, bool isTransmitted,
                         modelling::Ray& ray) const noexcept;
    // 8. One bounce of light arriving along `incoming` (toward the surface): chooses a
    // component, samples it and sets `ray` to the next ray (from `ray` as the previous one).
    // Flags: flagRussianRoulette, flagAlwaysSample.
    virtual ScatterResult scatter(int flags, const Randoms& randoms,
                                  const korvane::graphics::UnitVector3f& incoming,
                                  modelling::Ray& ray) const noexcept;
    // 9. reflectivity × Σ weight_i × scattering_i(incoming, outgoing) × cosine_i(outgoing).
    virtual Light getReflection(const korvane::graphics::UnitVector3f& incoming,
                                const korvane::graphics::UnitVector3f& outgoing) const noexcept;
    // 10. The radiance this point emits toward a direction: emission ÷ π in front of the
    // shading normal (the direction first adjusted), no cosine (a Lambertian emitter of
    // exitance "emitted"), 0 behind it.
    virtual Light getEmission(const korvane::graphics::UnitVector3f& direction) const noexcept;
    // 11. The intensity of an emitter point carrying the power `light`: light × (N · direction)
    // ÷ π, the direction first adjusted; 0 behind the shading normal.
    virtual Light getEmissionOf(const Light& light,
                                const korvane::graphics::UnitVector3f& direction) const noexcept;
    // 12.
    virtual const BssdfWard& getScattering() const noexcept;
    // 13. The squared distance to a point, at least minimumDistance2.
    virtual float getDistance2(const korvane::graphics::Vector3f& point) const noexcept;
    // 14. Whether the direction lies on different sides of the geometric and the shading
    // normal (a side being direction · normal < 0 or not).
    virtual bool isAcross(const korvane::graphics::Vector3f& direction) const noexcept;
    // 15. A direction across the two normals is moved into the shading plane
    // (normalise(d − N(d·N)), U where that is zero).
    virtual void toShadingSide(korvane::graphics::UnitVector3f& direction) const noexcept;
    // 16. A direction across the two normals is moved into the geometric plane
    // (normalise(d − n(d·n)), U where that is zero).
    virtual void toGeometricSide(korvane::graphics::UnitVector3f& direction) const noexcept;
    // 17. A direction across the two normals is moved into the shading plane and then tilted
    // by adjustTilt toward the side of N that matches its side of the geometric normal.
    // Returns whether it changed.
    virtual bool adjust(korvane::graphics::UnitVector3f& direction) const noexcept;

    const korvane::graphics::UnitVector3f& getGeometricNormal() const noexcept {
        return geometricNormal_;
    }

    const modelling::ObjectRenderableId& getOutsideId() const noexcept { return outsideId_; }

    /// The refractive index of the medium on the side of the direction, the side being that of
    /// getSideIds: the outside index, or the inside one where direction · geometric normal < 0
    /// on a solid.
    float getRefractiveIndexToward(const korvane::graphics::Vector3f& direction) const noexcept {
        return isThin_ || direction.dot(geometricNormal_) >= 0.0f ? scattering_.getOutsideIndex()
                                                                  : scattering_.getInsideIndex();
    }

    const Light& getEmitted() const noexcept { return emission_; }

    /// The component probabilities and idealness scatter works with.
    ComponentChoice getComponentChoice() const noexcept;

    /// How a bounce here shares the light between following and ending (docs/radiometry.md
    /// R16, R16c): as its components' idealness says; as a final gather, which follows the whole
    /// light of every component that paths would always end on (idealness 0, such as the
    /// diffuse lobe, which is then drawn cosine-distributed) and leaves glossy ones as they are;
    /// or behind a gather, where every component short of an ideal one (idealness 1) is ended on
    /// (idealness 0), so that what the gather reaches is estimated there rather than followed
    /// into the rare paths that meet a small lamp through a glossy lobe, each of which would be
    /// a bright speck in the image. (Photon estimates through sharper lobes speckle too, so
    /// ideal ones are still followed.)
    enum class Sharing : std::uint8_t { byIdealness, finalGather, behindGather };

    /// Cleared to `Sharing::byIdealness` by setHit and setQualities.
    void setSharing(Sharing sharing) noexcept { sharing_ = sharing; }

    Sharing getSharing() const noexcept { return sharing_; }

    /// The density (per steradian) with which a bounce that continues (chooses component i and
    /// follows it) leaves along `outgoing` for light arriving along `incoming`: probability ×
    /// idealness × the mean of the lobe's sampled value (Bssdf::getSampledScattering) × its
    /// cosine factor (docs/radiometry.md R17).
    float getContinuationDensity(const ComponentChoice& choice, int component,
                                 const korvane::graphics::UnitVector3f& incoming,
                                 const korvane::graphics::UnitVector3f& outgoing) const noexcept;

private:
    /// The direction a disk point gives under the cosine-distributed hemisphere mapping, from
    /// the one it gives under the uniform mapping, on the same side of the shading normal.
    korvane::graphics::UnitVector3f toCosineDistributed(
        const korvane::graphics::UnitVector3f& direction) const noexcept;

    modelling::ObjectRenderableId objectId_;
    modelling::ObjectRenderableId outsideId_;
    /// Whether the hit object is a thin surface (no inside, the outside medium on both sides).
    bool isThin_ = false;
    Sharing sharing_ = Sharing::byIdealness;
    korvane::graphics::Vector3f position_;
    korvane::graphics::UnitVector3f geometricNormal_;
    Light emission_;
    BssdfWard scattering_;
};

}  // namespace lumicorder2::interaction
