#pragma once

#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/EmitterPathNode.hpp"
#include "interaction/Light.hpp"
#include "interaction/LightStream.hpp"
#include "interaction/MediaStack.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"
#include "transport/SamplingControlPath.hpp"
#include "utility/Float01.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace lumicorder2::interaction {
class EyePathNode;
}  // namespace lumicorder2::interaction

namespace lumicorder2::transport {

class SamplingControlEmitter;
class SpacetimeIndex;

/// A path that carries light from the scene's emitters into the scene: it picks a point on an
/// emitting surface with a probability that follows the emitted power (each path carries the
/// power of all emitters together), leaves it in a sampled direction, and follows the light
/// from surface to surface, keeping every surface reached as an `EmitterPathNode` with the
/// stream that arrived there. Paths of length 0 (the emitting point alone) serve direct
/// illumination through shadow rays; longer ones leave photons.
///
/// The node array is sized once per length limit and reused by every trace, so tracing
/// allocates nothing. `trace`, `traceUntil`, `proceed` and `set` belong to one thread at a time;
/// paths traced in parallel each use their own `EmitterPath`, with node numbers worked out for
/// them ahead (a trace pauses at a node whose numbers are not there yet, to go on later from
/// its `Walk`). Once traced, `getStreamsAt` and the getters are const and may be called by any
/// number of render workers at once.
class EmitterPath {
public:
    /// What `emit` produces: the emitting point, the power the path carries, the stream that
    /// leaves the point (zero when no direction is sampled) and the flags of that stream.
    struct Emission {
        modelling::Intersection intersection;
        interaction::Light power;
        interaction::LightStream stream;
        bool isTransmitted = false;
        bool isDiffuse = true;
    };

    /// The weight of uniform emission per unit cosine, (cos θ ÷ π) ÷ (1 ÷ 2π) ÷ cos θ = 2
    /// (radiometry.md R6), so that both emission modes carry the same mean power.
    static constexpr float uniformEmissionFactor = interaction::SurfacePoint::uniformCosineWeight;

    /// Length limit 0, importance on, end threshold 0.
    EmitterPath();

    EmitterPath(std::int32_t lengthLimit, bool isImportance,
                korvane::utility::Float01c endThreshold);

    EmitterPath(const EmitterPath&) = default;
    virtual ~EmitterPath();

    // 1. A negative limit becomes 0; the node array is resized to limit + 1 when the limit
    // changes. Importance: Russian roulette at every bounce and cosine-distributed emission;
    // without it, weights instead. A path ends when its power mean falls below the end
    // threshold times the emitted mean.
    virtual void set(std::int32_t lengthLimit, bool isImportance,
                     korvane::utility::Float01c endThreshold);

    // 2. Traces one path with the emitter control's numbers (the position, the direction and
    // the numbers of each node); the power is scaled by `powerScale`. The distribution scratch
    // is handed to the scene's emitting-point choice.
    virtual void trace(const SpacetimeIndex& spacetimeIndex, SamplingControlEmitter& control,
                       float powerScale, std::vector<float>& distributionScratch);

    // 3. The light each node of the last path sends to the eye node, through the components
    // whose specularity is below the limit, as streams arriving at the node: nodes hidden from
    // it are left out, the others are attenuated by the medium on the eye node's side. The
    // streams are cleared first. Returns the node count.
    virtual std::int32_t getStreamsAt(const SpacetimeIndex& spacetimeIndex,
                                      const interaction::EyePathNode& node,
                                      std::vector<interaction::LightStream>& streams,
                                      korvane::utility::Float01c specularityLimit) const;

    // 4. The nodes filled by the last trace.
    virtual std::int32_t getNodeCount() const noexcept;

    // 5. The whole node array (length limit + 1 nodes).
    virtual std::span<const interaction::EmitterPathNode> getNodes() const noexcept;

    // 6. The nodes filled by the last trace, with their count.
    virtual std::span<const interaction::EmitterPathNode> getPath() const noexcept;

    // 7. Chooses an emitting point of the object `rootId` names with the control's position
    // numbers and, for a length limit of 1 or more, the direction the light leaves it with the
    // direction numbers. False (and a cleared emission: no point, zero power and stream) when
    // the scene has no emitting point.
    virtual bool emit(const modelling::ObjectRenderableId& rootId,
                      const SamplingControlEmitter& control, Emission& emission,
                      std::vector<float>& distributionScratch) const;

    // 8.
    virtual EmitterPath& assign(const EmitterPath& other);

    /// Where a trace takes the numbers of the nodes after the emission from.
    class NodeNumbers {
    public:
        /// The numbers of node `node` (0 is the first hit), or false when this source does not
        /// have them; the trace then pauses there.
        virtual bool getNodeCoords(std::int32_t node, SamplingControlPath::NodeCoords& coords) = 0;

    protected:
        ~NodeNumbers() = default;
    };

    /// The node numbers of an emitter control itself: every node has them.
    class ControlNodeNumbers final : public NodeNumbers {
    public:
        explicit ControlNodeNumbers(SamplingControlEmitter& control) : control_(control) {}

        bool getNodeCoords(std::int32_t node, SamplingControlPath::NodeCoords& coords) override;

    private:
        SamplingControlEmitter& control_;
    };

    /// A path between two bounces: what a trace needs to go on from the surface it has just
    /// reached. `isAtHit` says that `hit` is a surface reached whose node is not made yet.
    struct Walk {
        Walk() : media(modelling::ObjectRenderableId()) {}

        interaction::MediaStack media;
        modelling::Ray ray;
        modelling::Intersection hit;
        interaction::Light power;
        float inverseEmittedMean = 0.0f;
        std::int32_t nodeCount = 0;
        bool isDiffuse = true;
        bool isAtHit = false;
    };

    /// `trace` with the emission's numbers given and the node numbers from `numbers`: true when
    /// the path is complete; false when it paused at a node whose numbers `numbers` does not
    /// have, with `walk` holding where it stands (the nodes before are filled).
    bool traceUntil(const SpacetimeIndex& spacetimeIndex,
                    const korvane::graphics::Vector3f& positionCoords,
                    const korvane::graphics::Vector2<korvane::utility::Float01>& directionCoords,
                    float powerScale, NodeNumbers& numbers, std::vector<float>& distributionScratch,
                    Walk& walk);
    /// Goes on with a paused walk (from this path or a copy of it) as `trace` would have: the
    /// nodes from the walk's node count on are filled, those before are left as they are.
    /// Returns and updates the walk as `traceUntil` does.
    bool proceed(const SpacetimeIndex& spacetimeIndex, NodeNumbers& numbers, Walk& walk);

    EmitterPath& operator=(const EmitterPath& other) { return assign(other); }

    std::int32_t getLengthLimit() const noexcept { return lengthLimit_; }

    korvane::utility::Float01c getEndThreshold() const noexcept { return endThreshold_; }

    bool isImportance() const noexcept { return isImportance_; }

private:
    /// `emit` with the position and direction numbers given.
    bool emitWith(const modelling::ObjectRenderableId& rootId,
                  const korvane::graphics::Vector3f& positionCoords,
                  const korvane::graphics::Vector2<korvane::utility::Float01>& directionCoords,
                  Emission& emission, std::vector<float>& distributionScratch) const;

    std::int32_t lengthLimit_ = 0;
    korvane::utility::Float01c endThreshold_;
    bool isImportance_ = true;
    std::vector<interaction::EmitterPathNode> nodes_;
    std::int32_t nodeCount_ = 0;
};

}  // namespace lumicorder2::transport
