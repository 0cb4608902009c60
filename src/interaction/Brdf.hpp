#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/Light.hpp"
#include "utility/Float01.hpp"

#include <array>
#include <memory>

namespace lumicorder2::interaction {

/// The reflection function of one surface point, in the local frame of its shading normal N,
/// tangent U and bitangent V. Scattering is split into a small list of components (0 diffuse,
/// 1 specular; any other number selects no component), each with a selection weight, a
/// specularity, an evaluation, a sampling routine and a cosine factor. The scalar reflectivity
/// (the survival probability) is kept apart from the colour of each component, which has a mean
/// of 1. Directions called incoming point toward the surface; outgoing ones point away from it.
/// A value held inside a surface point and reset at each hit; copies are plain member copies.
/// The queries are const and allocate nothing (only the two log operations do), so one object
/// may be read by several threads while nobody sets it.
class Brdf {
public:
    using RandomPair = korvane::graphics::Vector2<korvane::utility::Float01>;

    static constexpr int diffuseComponent = 0;
    static constexpr int specularComponent = 1;

    /// The scattering components: selection weights and specularities (0 diffuse .. 1 ideal
    /// mirror), entries past `count` zero.
    struct Components {
        static constexpr int maximumCount = 8;

        std::array<float, maximumCount> weights{};
        std::array<float, maximumCount> specularities{};
        int count = 0;
    };

    /// A sampled continuation: the outgoing direction (zero where none exists), the weight the
    /// carried light is multiplied by, and whether the direction crosses the surface.
    struct Sample {
        korvane::graphics::UnitVector3f direction;
        Light weight;
        bool isTransmitted = false;
    };

    /// N = (0, 1, 0), U = (1, 0, 0), V = (0, 0, 1).
    Brdf() noexcept;
    Brdf(const Brdf&) = default;
    Brdf& operator=(const Brdf&) = default;
    virtual ~Brdf();

    /// Sets the local frame. A zero normal becomes (0, −1, 0) and a zero tangent (1, 0, 0); the
    /// tangent is made perpendicular to the normal (a tangent parallel to it is replaced by the
    /// Y axis, or the X axis where the normal lies along Y); V = normalise(U × N).
    virtual void setOrientation(const korvane::graphics::UnitVector3f& normal,
                                const korvane::graphics::UnitVector3f& tangent) noexcept;
    /// The total reflectance: the probability that light survives a bounce.
    virtual korvane::utility::Float01 getReflectivity() const noexcept;
    virtual Components getComponents() const noexcept;
    /// The factor by which a component weights light leaving along `direction`.
    virtual korvane::utility::Float01 getCosineFactor(
        int component, const korvane::graphics::UnitVector3f& direction) const noexcept;
    /// The component's scattering of light arriving along `incoming` (toward the surface) into
    /// `outgoing`; zero unless both lie on the side of the normal.
    virtual Light getScattering(int component, const korvane::graphics::UnitVector3f& incoming,
                                const korvane::graphics::UnitVector3f& outgoing) const noexcept;
    /// Samples an outgoing direction of the component for light arriving along `incoming`, from
    /// the pair and the further number `random`. Light arriving from behind the surface gives a
    /// zero direction and weight. Never reports transmission.
    virtual Sample sampleScattering(int component, const RandomPair& randoms,
                                    const korvane::graphics::UnitVector3f& incoming,
                                    korvane::utility::Float01 random) const noexcept;
    /// A heap copy of the whole object; not for per-ray use. Throws `Exception` when no memory
    /// is left.
    virtual std::unique_ptr<Brdf> clone() const = 0;
    /// normalise(U·x + V·y + N·z).
    virtual korvane::graphics::UnitVector3f localToWorld(float x, float y, float z) const noexcept;
    /// (d·U, d·V, d·N).
    virtual korvane::graphics::Vector3f worldToLocal(
        const korvane::graphics::Vector3f& direction) const noexcept;
    /// A direction of the upper hemisphere, uniform in solid angle (concentric mapping).
    virtual korvane::graphics::UnitVector3f sampleHemisphere(
        const RandomPair& randoms) const noexcept;
    /// The pair that sampleHemisphere maps to `direction` (or to its mirror image in the tangent
    /// plane, for a direction behind the surface).
    virtual RandomPair getHemisphereCoords(
        const korvane::graphics::UnitVector3f& direction) const noexcept;
    /// The diffuse component's direction: the same as sampleHemisphere.
    virtual korvane::graphics::UnitVector3f sampleDiffuseDirection(
        const RandomPair& randoms) const noexcept;
    /// Writes the local frame to the log (diagnostics only).
    virtual void logOrientation() const;
    /// Writes the reflectivity and the components to the log (diagnostics only).
    virtual void logComponents() const;

    const korvane::graphics::UnitVector3f& getNormal() const noexcept { return normal_; }

    const korvane::graphics::UnitVector3f& getTangent() const noexcept { return tangent_; }

    const korvane::graphics::UnitVector3f& getBitangent() const noexcept { return bitangent_; }

protected:
    virtual korvane::utility::Float01 reflectivity() const noexcept = 0;
    virtual Components components() const noexcept = 0;
    virtual korvane::utility::Float01 cosineFactor(
        int component, const korvane::graphics::UnitVector3f& direction) const noexcept = 0;
    /// `v` points away from the surface toward where the light goes (the reverse of the
    /// incoming direction); both directions lie on the side of the normal. The two cosines are
    /// N·outgoing and N·v.
    virtual Light evaluateComponent(int component, const korvane::graphics::UnitVector3f& v,
                                    const korvane::graphics::UnitVector3f& outgoing,
                                    float cosineOutgoing, float cosineV) const noexcept = 0;
    /// Called only for light arriving from the side of the normal.
    virtual Sample sampleComponent(int component, const RandomPair& randoms,
                                   const korvane::graphics::UnitVector3f& incoming,
                                   korvane::utility::Float01 random) const noexcept = 0;

private:
    void orient(const korvane::graphics::UnitVector3f& normal,
                const korvane::graphics::UnitVector3f& tangent) noexcept;

    korvane::graphics::UnitVector3f normal_;
    korvane::graphics::UnitVector3f tangent_;
    korvane::graphics::UnitVector3f bitangent_;
};

}  // namespace lumicorder2::interaction
