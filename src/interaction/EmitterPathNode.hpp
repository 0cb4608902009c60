#pragma once

#include "interaction/LightStream.hpp"
#include "interaction/SurfacePoint.hpp"
#include "utility/Float01.hpp"

namespace lumicorder2::interaction {

/// A surface reached by an emitter path: a `SurfacePoint` that also records how the light got
/// there. The first node of a path is the emitter node, on the light source, with the power
/// the path carries; every later node is a scattered node with the stream that arrived (its
/// direction and power) and whether every bounce before it was diffuse. Emitter paths keep
/// their nodes in an array sized once per length limit and reset them hit by hit; nothing
/// here allocates. Queries are const and may run on several threads at once.
class EmitterPathNode : public SurfacePoint {
public:
    /// The outcome of a bounce of the arrived stream: the power that goes on, whether the
    /// bounce was diffuse and whether the path goes on.
    struct EmitterScatterResult {
        Light power;
        bool isDiffuseBounce = false;
        bool isContinued = false;
    };

    /// A scattered node: not an emitter, zero power, empty stream, diffuse so far.
    EmitterPathNode() noexcept = default;
    EmitterPathNode(const EmitterPathNode&) = default;
    EmitterPathNode& operator=(const EmitterPathNode&) = default;
    ~EmitterPathNode() override;

    // 26. Takes the surface point's hit; the emitter fields start afresh (not an emitter,
    // zero power, empty stream, diffuse so far). Copying another emitter path node copies
    // everything.
    EmitterPathNode& operator=(const SurfacePoint& surfacePoint) noexcept;

    // Overrides 1. The hit, with the emitter fields started afresh.
    void setHit(const modelling::Intersection& intersection,
                const modelling::ObjectRenderableId& outsideId) override;

    // 19. The emitter node at a point on a light source, carrying the emitted power.
    virtual void setEmitterHit(const modelling::Intersection& intersection,
                               const modelling::ObjectRenderableId& outsideId,
                               const Light& emittedPower);
    // 20. A scattered node, reached by the incoming stream.
    virtual void setScatterHit(const modelling::Intersection& intersection,
                               const modelling::ObjectRenderableId& outsideId, bool isDiffuseSoFar,
                               const LightStream& incoming);
    // 21. Bounces the incoming stream (scatter with the caller's Russian-roulette bit and
    // flagAlwaysSample), setting `ray` to the next ray; the power that goes on is the incoming
    // power ⊙ the bounce weight. An emitter node does nothing: zero power, not continued, the
    // ray untouched (its stream leaves from the emission).
    virtual EmitterScatterResult scatterEmitter(int flags, const Randoms& randoms,
                                                modelling::Ray& ray) const noexcept;
    // 22. The light this node sends to a point, along `direction` (from here toward the
    // point), divided by the squared distance: the emission of the emitted power for an
    // emitter node, the reflection of the incoming stream for a scattered one.
    virtual Light getIrradianceAt(const korvane::graphics::Vector3f& point,
                                  const korvane::graphics::UnitVector3f& direction,
                                  korvane::utility::Float01c specularityLimit) const noexcept;
    // 23.
    virtual const LightStream& getIncoming() const noexcept;
    // 24.
    virtual bool isDiffuseSoFar() const noexcept;
    // 25. The stream reflected into `outgoing` through the components whose specularity is
    // below the limit: (Σ_i sampled scattering_i × cosine_i(outgoing) × weight_i) ×
    // reflectivity ⊙ the stream's power, both directions first adjusted.
    virtual Light getReflectedToward(const LightStream& incoming,
                                     const korvane::graphics::UnitVector3f& outgoing,
                                     korvane::utility::Float01c specularityLimit) const noexcept;

    bool isEmitter() const noexcept { return isEmitter_; }

    const Light& getEmittedPower() const noexcept { return emittedPower_; }

private:
    void resetEmitterFields() noexcept;

    bool isEmitter_ = false;
    Light emittedPower_;
    LightStream incoming_;
    bool isDiffuseSoFar_ = true;
};

}  // namespace lumicorder2::interaction
