#pragma once

#include "transport/RenderingTime.hpp"

namespace lumicorder2::modelling {
class Intersection;
class ObjectRenderableId;
class Ray;
class Scene;
}  // namespace lumicorder2::modelling

namespace lumicorder2::transport {

class SamplingControl;

/// The scene at one instant of the shot: moves the scene to the frame's instant, between its
/// start and end time, and answers the two ray queries of light transport, the nearest
/// intersection and occlusion. The scene is not owned and outlives the index. setFrame belongs
/// to the render thread, once at the start of each frame while no worker traces; the queries
/// are const, allocation-free and may then be asked by any number of workers at once.
class SpacetimeIndex {
public:
    /// Takes the shot's start and end time from the scene; the instant is the start.
    explicit SpacetimeIndex(modelling::Scene& scene);
    SpacetimeIndex(const SpacetimeIndex& other) noexcept = default;

    virtual ~SpacetimeIndex();

    /// Sets the instant from the frame's time sample and moves the scene to it.
    virtual void setFrame(const SamplingControl& samplingControl);

    virtual modelling::Scene& getScene() const noexcept;

    /// The nearest hit of the ray in the whole scene: true only when the root object reports a
    /// hit at a finite distance. A scene without objects is never hit.
    virtual bool getIntersection(const modelling::Ray& ray,
                                 modelling::Intersection& intersection) const;

    /// Whether something other than the target part blocks the ray: always for a ray heading
    /// into the surface it leaves, otherwise when the nearest hit is not on the target (the
    /// same object, placement and part).
    virtual bool isOccluded(const modelling::Ray& ray,
                            const modelling::ObjectRenderableId& targetId) const;

    /// Takes the other index's scene and rendering time.
    virtual SpacetimeIndex& assign(const SpacetimeIndex& other) noexcept;

    SpacetimeIndex& operator=(const SpacetimeIndex& other) noexcept { return assign(other); }

    const RenderingTime& getRenderingTime() const noexcept { return renderingTime_; }

private:
    modelling::Scene* scene_;
    RenderingTime renderingTime_;
};

}  // namespace lumicorder2::transport
