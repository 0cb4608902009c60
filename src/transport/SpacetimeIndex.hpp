#pragma once

#include "graphics/Vector3f.hpp"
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

    /// Whether something blocks the ray on its way to the target point, which lies on the
    /// target part: always for a ray heading into the surface it leaves, otherwise when the
    /// nearest hit is not on the target (the same object, placement and part). A hit on
    /// another part of the target's placement where the target point is (no nearer than it,
    /// to a relative `targetTolerance`) is the surface the point lies on, reached across an
    /// edge or corner of the target part: it does not block.
    virtual bool isOccluded(const modelling::Ray& ray, const korvane::graphics::Vector3f& target,
                            const modelling::ObjectRenderableId& targetId) const;

    /// The share of the distance to the target within which a hit still counts as reaching it.
    static constexpr float targetTolerance = 1.0e-4f;

    /// Takes the other index's scene and rendering time.
    virtual SpacetimeIndex& assign(const SpacetimeIndex& other) noexcept;

    SpacetimeIndex& operator=(const SpacetimeIndex& other) noexcept { return assign(other); }

    const RenderingTime& getRenderingTime() const noexcept { return renderingTime_; }

private:
    modelling::Scene* scene_;
    RenderingTime renderingTime_;
};

}  // namespace lumicorder2::transport
