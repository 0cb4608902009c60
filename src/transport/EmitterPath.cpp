/*
 * Follows light from a sampled emitting point through the scene and stores the surfaces it
 * reaches. The emission fills node 0 and seeds a Walk; proceed then repeats one round of casting a
 * ray, fetching the hit's numbers, testing the medium and scattering. What one round leaves for
 * the next sits in the Walk and the node array, so a path can stop for lack of numbers and go on
 * later. getStreamsAt afterwards reads the filled nodes without changing them.
 */
#include "transport/EmitterPath.hpp"

#include "graphics/Vector2.hpp"
#include "interaction/BssdfWard.hpp"
#include "interaction/ConcentricMapping.hpp"
#include "interaction/EyePathNode.hpp"
#include "interaction/MediaStack.hpp"
#include "interaction/Medium.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"
#include "transport/SamplingControlEmitter.hpp"
#include "transport/SamplingControlPath.hpp"
#include "transport/SpacetimeIndex.hpp"

#include <cmath>
#include <cstddef>

namespace lumicorder2::transport {

using interaction::BssdfWard;
using interaction::ConcentricMapping;
using interaction::EmitterPathNode;
using interaction::EyePathNode;
using interaction::Light;
using interaction::LightStream;
using interaction::MediaStack;
using interaction::Medium;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;
using korvane::utility::Float01c;
using modelling::Intersection;
using modelling::ObjectRenderable;
using modelling::ObjectRenderableId;
using modelling::Qualities;
using modelling::Ray;

namespace {

// One node for the emitting point plus one per surface reached: a limit of 3 needs 4 nodes.
std::size_t nodeArraySize(std::int32_t lengthLimit) {
    // In size_t, so that the largest limit cannot overflow; too large an array fails as an
    // allocation.
    return static_cast<std::size_t>(lengthLimit) + 1;
}

}  // namespace

EmitterPath::EmitterPath() : nodes_(1) {}

EmitterPath::EmitterPath(std::int32_t lengthLimit, bool isImportance, Float01c endThreshold)
    : nodes_(1) {
    set(lengthLimit, isImportance, endThreshold);
}

EmitterPath::~EmitterPath() = default;

// An unchanged limit keeps the array, and with it the last path's nodes and count; a changed one
// drops both. The new array is built before a member is touched, so a failed allocation leaves the
// path as it was.
void EmitterPath::set(std::int32_t lengthLimit, bool isImportance, Float01c endThreshold) {
    const std::int32_t limit = lengthLimit > 0 ? lengthLimit : 0;
    if (limit != lengthLimit_ || nodes_.size() != nodeArraySize(limit)) {
        std::vector<EmitterPathNode> nodes(nodeArraySize(limit));
        nodes_.swap(nodes);
        nodeCount_ = 0;
    }
    lengthLimit_ = limit;
    isImportance_ = isImportance;
    endThreshold_ = endThreshold;
}

bool EmitterPath::emit(const ObjectRenderableId& rootId, const SamplingControlEmitter& control,
                       Emission& emission, std::vector<float>& distributionScratch) const {
    return emitWith(rootId, control.getPositionCoords(), control.getDirectionCoords(), emission,
                    distributionScratch);
}

bool EmitterPath::emitWith(const ObjectRenderableId& rootId, const Vector3f& positionCoords,
                           const Vector2<Float01>& directionCoords, Emission& emission,
                           std::vector<float>& distributionScratch) const {
    emission = Emission();
    emission.intersection.setId(rootId);
    const ObjectRenderable* root = rootId.getObject();
    Qualities qualities;
    const Vector3f& coords = positionCoords;
    const ObjectRenderable::Sample sample{coords.getX(), coords.getY(), coords.getZ()};
    if (root == nullptr || !root->sampleEmittingPoint(sample, distributionScratch, rootId,
                                                      emission.intersection, qualities)) {
        emission = Emission();
        return false;
    }

    // Each path carries the power of all emitters together: the point's emission is scaled
    // to the scene's total, the choice of point having followed the power.
    const float total = Light(root->getEmittedPower()).mean();
    Light power(qualities.getEmitted());
    const float pointMean = power.mean();
    // A point mean of 0 would divide by zero, so such power stays unscaled. Otherwise a point of
    // mean 5 in a scene with a total of 20 is multiplied by 4 and carries 20.
    if (pointMean != 0.0f) {
        power *= total / pointMean;
    }
    emission.power = power;
    if (lengthLimit_ < 1) {
        return true;
    }

    // The frame of the point's shading normal and tangent, as the surface sets it up.
    BssdfWard frame;
    frame.setOrientation(qualities.getTangent(), qualities.getSecondDirection());
    const Vector2<Float01>& random = directionCoords;
    Light streamPower = power;
    UnitVector3f direction;
    if (isImportance_) {
        // Cosine-distributed: a uniform disk point lifted onto the hemisphere.
        const Vector2<float> disk = ConcentricMapping::squareToDisk(random.getX(), random.getY());
        const float x = disk.getX();
        const float y = disk.getY();
        const float z2 = 1.0f - x * x - y * y;
        // Rounding can push a point on the disk's rim slightly past radius 1; the guard then gives
        // a height of 0 instead of the root of a negative number.
        direction = frame.localToWorld(x, y, z2 > 0.0f ? std::sqrt(z2) : 0.0f);
    } else {
        direction = frame.sampleHemisphere(random);
        // Uniform directions carry the cosine in the power instead of in their density: at 60
        // degrees from the normal the weight is 0.5 × 2 = 1, along the normal it is 2.
        streamPower *= std::fabs(frame.getNormal().dot(direction)) * uniformEmissionFactor;
    }
    // A direction between the shading and the geometric side is moved onto the real surface's
    // plane, so that the light never leaves from behind it.
    const UnitVector3f& geometricNormal = emission.intersection.getNormal();
    // Differing signs mean that the two normals disagree about the side. Subtracting the part
    // along the geometric normal can leave nothing; the tangent then stands in, since proceed ends
    // a path whose ray has a zero direction.
    if ((direction.dot(geometricNormal) < 0.0f) != (direction.dot(frame.getNormal()) < 0.0f)) {
        const UnitVector3f projected(direction - geometricNormal * direction.dot(geometricNormal));
        direction = projected.isZero() ? frame.getTangent() : projected;
    }
    emission.stream = LightStream(direction, streamPower);
    return true;
}

bool EmitterPath::ControlNodeNumbers::getNodeCoords(std::int32_t node,
                                                    SamplingControlPath::NodeCoords& coords) {
    control_.getNodeCoords(node, coords);
    return true;
}

// The control has numbers for each node, so the trace never pauses and the local walk can be
// dropped.
void EmitterPath::trace(const SpacetimeIndex& spacetimeIndex, SamplingControlEmitter& control,
                        float powerScale, std::vector<float>& distributionScratch) {
    ControlNodeNumbers numbers(control);
    Walk walk;
    traceUntil(spacetimeIndex, control.getPositionCoords(), control.getDirectionCoords(),
               powerScale, numbers, distributionScratch, walk);
}

bool EmitterPath::traceUntil(const SpacetimeIndex& spacetimeIndex, const Vector3f& positionCoords,
                             const Vector2<Float01>& directionCoords, float powerScale,
                             NodeNumbers& numbers, std::vector<float>& distributionScratch,
                             Walk& walk) {
    // Reset first, so that a failed emission leaves an empty path rather than the previous one.
    nodeCount_ = 0;
    const modelling::Scene& scene = spacetimeIndex.getScene();
    Emission emission;
    if (!emitWith(scene.getRootId(), positionCoords, directionCoords, emission,
                  distributionScratch)) {
        return true;
    }
    emission.power *= powerScale;
    const Light streamPower = emission.stream.getLight() * powerScale;
    const ObjectRenderableId outermostId = scene.getDefaultId();
    nodes_[0].setEmitterHit(emission.intersection, outermostId, emission.power);
    nodeCount_ = 1;
    if (lengthLimit_ == 0) {
        return true;
    }

    const float emittedMean = streamPower.mean();
    // With an emitted mean of 8 this is 0.125, and a later power mean of 0.4 counts as 0.05
    // against the end threshold. As the mean includes powerScale, scaling does not shift the end
    // of a path.
    walk.inverseEmittedMean = emittedMean != 0.0f ? 1.0f / emittedMean : 0.0f;
    walk.media = MediaStack(outermostId);
    walk.ray = Ray();
    nodes_[0].makeRay(emission.stream.getDirection(), emission.isTransmitted, walk.ray);
    walk.power = streamPower;
    walk.isDiffuse = emission.isDiffuse;
    walk.isAtHit = false;
    walk.nodeCount = nodeCount_;
    return proceed(spacetimeIndex, numbers, walk);
}

// Each round has two halves split by isAtHit: reaching the next surface, then making its node. A
// resumed walk enters at the second half, so the media are not updated and the ray is not cast
// twice for the same hit. On true the path's length is in nodeCount_; the walk's own count is
// written back only on a pause.
bool EmitterPath::proceed(const SpacetimeIndex& spacetimeIndex, NodeNumbers& numbers, Walk& walk) {
    nodeCount_ = walk.nodeCount;
    const int flags = isImportance_ ? interaction::SurfacePoint::flagRussianRoulette : 0;
    for (;;) {
        if (!walk.isAtHit) {
            if (!(!walk.ray.getDirection().isZero() && !walk.power.isZero() &&
                  walk.power.mean() * walk.inverseEmittedMean >= endThreshold_)) {
                return true;
            }
            walk.media.update(walk.ray);
            walk.hit = Intersection();
            if (!spacetimeIndex.getIntersection(walk.ray, walk.hit)) {
                return true;
            }
            walk.isAtHit = true;
        }
        SamplingControlPath::NodeCoords coords;
        // The emitting point occupies node 0, hence the shift: with 1 node filled, the first hit
        // asks for numbers 0. They are needed even for the last node, because the medium test uses
        // one.
        if (!numbers.getNodeCoords(nodeCount_ - 1, coords)) {
            walk.nodeCount = nodeCount_;
            return false;
        }
        walk.isAtHit = false;
        const Medium medium(walk.media.getCurrent());
        if (!medium.isTransmitted(walk.ray.getOrigin(), walk.hit.getPosition(),
                                  coords[interaction::SurfacePoint::randomMedium])) {
            return true;
        }
        EmitterPathNode& node = nodes_[static_cast<std::size_t>(nodeCount_)];
        node.setScatterHit(walk.hit,
                           walk.media.getOutsideFor(walk.ray.getDirection(), walk.hit.getNormal(),
                                                    walk.hit.getId()),
                           walk.isDiffuse, LightStream(walk.ray.getDirection(), walk.power));
        ++nodeCount_;
        // The array is full here. With a limit of 2, storing node 2 raises the count to 3 and the
        // path ends without scattering; another round would write past the end.
        if (nodeCount_ > lengthLimit_) {
            return true;
        }
        const EmitterPathNode::EmitterScatterResult bounce =
            node.scatterEmitter(flags, coords, walk.ray);
        walk.power = bounce.power;
        walk.isDiffuse = bounce.isDiffuseBounce;
    }
}

// The result counts hidden nodes too and can exceed the size of streams: 5 nodes with 2 hidden
// return 5 but leave 3 streams.
std::int32_t EmitterPath::getStreamsAt(const SpacetimeIndex& spacetimeIndex,
                                       const EyePathNode& node, std::vector<LightStream>& streams,
                                       Float01c specularityLimit) const {
    streams.clear();
    streams.reserve(static_cast<std::size_t>(nodeCount_));
    const Vector3f& target = node.getPosition();
    for (std::int32_t j = 0; j < nodeCount_; ++j) {
        const EmitterPathNode& source = nodes_[static_cast<std::size_t>(j)];
        Ray ray;
        source.makeRayTo(target, ray);
        if (spacetimeIndex.isOccluded(ray, target, node.getObjectId())) {
            continue;
        }
        const UnitVector3f& direction = ray.getDirection();
        Light light = source.getIrradianceAt(target, direction, specularityLimit);
        UnitVector3f normal;
        // The direction is negated to look from the eye node back towards the source; the normal
        // is not used.
        const ObjectRenderableId& sideId = node.getSideIds(-direction, normal);
        light = Medium(sideId).attenuate(source.getPosition(), target, light);
        streams.emplace_back(direction, light);
    }
    return nodeCount_;
}

std::int32_t EmitterPath::getNodeCount() const noexcept {
    return nodeCount_;
}

// Entries from nodeCount_ on are leftovers of earlier traces or default nodes; getPath stops
// before them.
std::span<const EmitterPathNode> EmitterPath::getNodes() const noexcept {
    return nodes_;
}

std::span<const EmitterPathNode> EmitterPath::getPath() const noexcept {
    return std::span<const EmitterPathNode>(nodes_.data(), static_cast<std::size_t>(nodeCount_));
}

// The count travels with the nodes, so a copy can serve getStreamsAt or take over a paused walk.
EmitterPath& EmitterPath::assign(const EmitterPath& other) {
    if (this != &other) {
        // Copy first, so that a failed allocation leaves this path as it was.
        std::vector<EmitterPathNode> nodes(other.nodes_);
        nodes_.swap(nodes);
        lengthLimit_ = other.lengthLimit_;
        endThreshold_ = other.endThreshold_;
        isImportance_ = other.isImportance_;
        nodeCount_ = other.nodeCount_;
    }
    return *this;
}

}  // namespace lumicorder2::transport
