/*
 * Builds a tree of boxes over a chosen subset of a mesh's triangles and walks it to find which of
 * them a ray may hit. The build turns each triangle into an entry with its box, centroid, normal
 * and error figures, sorts the entries recursively into nodes, then copies out their final order.
 * A query starts at the root, widens boxes by a bound on the triangle test's rounding for that
 * ray, and offers the triangles of reached leaves to the caller's hit, whose shrinking distance
 * prunes the rest.
 */
#include "modelling/MeshConeBvh.hpp"

#include "modelling/Intersection.hpp"
#include "modelling/MeshNearestHit.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"
#include "modelling/TriangleExplicit.hpp"
#include "modelling/TriangleImplicit.hpp"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

namespace lumicorder2::modelling {

using korvane::graphics::Vector3f;

namespace {

/// Unit roundoff of single precision.
constexpr float roundoff = 0x1p-24f;
/// Error scale applied to the conditioning bound: several times the first-order constant of
/// the triangle test (about 7 unit roundoffs), so the widening is never too small.
constexpr float errorScale = 64.0f * roundoff;
/// Error scale of the slab arithmetic itself, relative to the coordinates' magnitude.
constexpr float slabScale = 16.0f * roundoff;
/// Beyond this the first-order bound is not trusted and the node is visited.
constexpr float conditioningLimit = 0.01f;
/// Components smaller than this give no slab constraint (their reciprocals overflow).
constexpr float tinyComponent = 1e-20f;
/// Depth after which splits are plain halvings, so the depth stays below the stack size.
constexpr int heuristicDepthLimit = 40;
// Ranges of five to this many triangles stay whole when no binned split is cheaper; at
// leafCapacity or fewer a leaf is made without pricing any split.
constexpr int maxLeafSize = 8;
constexpr int binCount = 16;
constexpr float infinity = std::numeric_limits<float>::infinity();

bool isFinite(const Vector3f& v) noexcept {
    return std::isfinite(v.getX()) && std::isfinite(v.getY()) && std::isfinite(v.getZ());
}

float maxAbs(const Vector3f& v) noexcept {
    return std::max(std::max(std::fabs(v.getX()), std::fabs(v.getY())), std::fabs(v.getZ()));
}

float boxArea(const Vector3f& lower, const Vector3f& upper) noexcept {
    const Vector3f e = upper - lower;
    return 2.0f * (e.getX() * e.getY() + e.getY() * e.getZ() + e.getZ() * e.getX());
}

}  // namespace

// What the recursion needs of one triangle, worked out once so that partitioning moves whole
// entries and never goes back to the positions.
struct MeshConeBvh::BuildEntry {
    Vector3f lower;
    Vector3f upper;
    Vector3f centroid;
    /// Unit normal line (zero when the triangle is degenerate or not finite).
    Vector3f normal;
    float shapeFactor;
    float edgeProduct;
    float maxEdge;
    bool isFiniteTriangle;
    Triangle triangle;
};

void MeshConeBvh::clear() noexcept {
    nodes_.clear();
    nodes_.shrink_to_fit();
    order_.clear();
    order_.shrink_to_fit();
    depth_ = 0;
}

std::size_t MeshConeBvh::getByteSize() const noexcept {
    return nodes_.size() * sizeof(Node) + order_.size() * sizeof(Triangle);
}

void MeshConeBvh::build(const std::vector<Vector3f>& positions,
                        const std::vector<TriangleImplicit>& triangles,
                        const std::vector<int>& subset) {
    clear();
    if (subset.empty()) {
        return;
    }
    std::vector<BuildEntry> entries;
    entries.reserve(subset.size());
    for (const int i : subset) {
        const TriangleImplicit& source = triangles[static_cast<std::size_t>(i)];
        BuildEntry entry{};
        // Triangle and vertex indices are kept in 16 bits, so they must be at most 65535 to
        // survive the casts.
        entry.triangle.index = static_cast<std::uint16_t>(i);
        for (int corner = 0; corner < 3; ++corner) {
            entry.triangle.vertices[corner] =
                static_cast<std::uint16_t>(source.getVertexIndex(corner));
        }
        const Vector3f& a = positions[entry.triangle.vertices[0]];
        const Vector3f& b = positions[entry.triangle.vertices[1]];
        const Vector3f& c = positions[entry.triangle.vertices[2]];
        entry.isFiniteTriangle = isFinite(a) && isFinite(b) && isFinite(c);
        entry.lower = a;
        entry.lower.clampMax(b).clampMax(c);
        entry.upper = a;
        entry.upper.clampMin(b).clampMin(c);
        entry.centroid = (entry.lower + entry.upper) * 0.5f;
        // Adding two large finite corners can overflow, as 3e38 + 3e38 does in single precision.
        // Zero keeps every centroid comparable for binning and for the halving order.
        if (!isFinite(entry.centroid)) {
            entry.centroid = Vector3f::zero;
        }
        const Vector3f edge1 = b - a;
        const Vector3f edge2 = c - a;
        const Vector3f cross = edge1.cross(edge2);
        const float crossLength = cross.length();
        entry.edgeProduct = edge1.length() * edge2.length();
        entry.maxEdge = std::max(std::max(edge1.length(), edge2.length()), (c - b).length());
        // The cross product vanishes for collinear corners and can overflow for long edges: two of
        // 1e20 at a right angle give 1e40, above the float range.
        if (entry.isFiniteTriangle && crossLength > 0.0f && std::isfinite(crossLength)) {
            entry.normal = cross * (1.0f / crossLength);
            // The ratio is 1 over the sine of the angle between the edges. Lengths 3 and 4 at a
            // right angle give 12/12, stored as 1.01; at 30 degrees they give 12/6, stored as
            // 2.02.
            entry.shapeFactor = entry.edgeProduct / crossLength * 1.01f;
        } else {
            entry.normal = Vector3f::zero;
            entry.shapeFactor = infinity;
        }
        entries.push_back(entry);
    }
    // Only an estimate, 51 nodes for 100 triangles. Uneven splits can need more and make the
    // vector reallocate, so buildNode addresses its node by index across the recursion.
    nodes_.reserve(2 * subset.size() / leafCapacity + 1);
    // This permutes entries in place until each leaf covers a contiguous range, so the triangle
    // order can be copied only afterwards.
    buildNode(entries, 0, entries.size(), 0);
    order_.reserve(entries.size());
    for (const BuildEntry& entry : entries) {
        order_.push_back(entry.triangle);
    }
    nodes_.shrink_to_fit();
}

// Gathers the worst case of the range: the union of the boxes, the largest error figures and a
// cone around the summed normal lines, so that one bound covers each triangle inside.
void MeshConeBvh::fillNodeBounds(Node& node, const std::vector<BuildEntry>& entries,
                                 std::size_t begin, std::size_t end) const {
    Vector3f lower = Vector3f::maximum;
    Vector3f upper = Vector3f::minimum;
    bool isAlwaysVisited = false;
    float shapeFactor = 0.0f;
    float edgeProduct = 0.0f;
    float maxEdge = 0.0f;
    Vector3f reference = Vector3f::zero;
    Vector3f axisSum = Vector3f::zero;
    bool hasDegenerate = false;
    for (std::size_t i = begin; i < end; ++i) {
        const BuildEntry& entry = entries[i];
        lower.clampMax(entry.lower);
        upper.clampMin(entry.upper);
        isAlwaysVisited = isAlwaysVisited || !entry.isFiniteTriangle;
        shapeFactor = std::max(shapeFactor, entry.shapeFactor);
        edgeProduct = std::max(edgeProduct, entry.edgeProduct);
        maxEdge = std::max(maxEdge, entry.maxEdge);
        if (entry.normal.isZero()) {
            hasDegenerate = true;
            continue;
        }
        // The first usable normal fixes the side. The sum then keeps a positive component along
        // it, so opposite windings of one plane add up instead of cancelling.
        if (reference.isZero()) {
            reference = entry.normal;
        }
        // Normals count as lines: each is turned to the side of the first one.
        axisSum += entry.normal.dot(reference) >= 0.0f ? entry.normal : -entry.normal;
    }
    if (!isFinite(lower) || !isFinite(upper) || !std::isfinite(maxEdge)) {
        isAlwaysVisited = true;
    }
    Vector3f axis = axisSum;
    axis.normalise();
    float coneCos = 1.0f;
    // A cosine of 0 means the normals may point anywhere; the query's angular bound then comes out
    // negative and only floorFactor remains.
    if (hasDegenerate || axis.isZero()) {
        coneCos = 0.0f;
    } else {
        for (std::size_t i = begin; i < end; ++i) {
            // The least |n·axis| is the cosine of the cone's half-angle: coplanar triangles give
            // about 1, normals 30 degrees off the axis about 0.866.
            coneCos = std::min(coneCos, std::fabs(entries[i].normal.dot(axis)));
        }
    }
    coneCos = std::clamp(coneCos, 0.0f, 1.0f);

    node.lower[0] = lower.getX();
    node.lower[1] = lower.getY();
    node.lower[2] = lower.getZ();
    node.upper[0] = upper.getX();
    node.upper[1] = upper.getY();
    node.upper[2] = upper.getZ();
    node.isAlwaysVisited = isAlwaysVisited ? 1 : 0;
    node.coneAxis[0] = axis.getX();
    node.coneAxis[1] = axis.getY();
    node.coneAxis[2] = axis.getZ();
    node.coneCos = coneCos;
    node.coneSin = std::sqrt(std::max(0.0f, 1.0f - coneCos * coneCos));
    node.shapeFactor = shapeFactor;
    // An accepted hit has |det| ≥ 1e-6 as computed; the exact determinant is smaller by at
    // most about 6 roundoffs of |E1||E2| (16 taken here).
    const float floor = 1e-6f - 16.0f * roundoff * edgeProduct;
    // An edge product of 0.001 hardly lowers the floor and gives a factor near 1001. From about
    // 0.79 upward the floor is 0.25e-6 or less, too near zero to divide by, and the factor becomes
    // infinite.
    node.floorFactor = floor > 0.25e-6f ? edgeProduct / floor : infinity;
    node.maxEdge = maxEdge;
}

// Handles entries [begin, end), which must not be empty, and returns the new node's index.
// Appending the node before its children puts the first child right after it, so only the second
// child's index needs storing.
int MeshConeBvh::buildNode(std::vector<BuildEntry>& entries, std::size_t begin, std::size_t end,
                           int depth) {
    depth_ = std::max(depth_, depth + 1);
    const int nodeIndex = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
    fillNodeBounds(nodes_.back(), entries, begin, end);
    const std::size_t count = end - begin;

    const auto makeLeaf = [&]() {
        Node& node = nodes_[static_cast<std::size_t>(nodeIndex)];
        node.index = static_cast<std::uint32_t>(begin);
        node.count = static_cast<std::uint16_t>(count);
        node.axis = 0;
        return nodeIndex;
    };
    if (count <= static_cast<std::size_t>(leafCapacity)) {
        return makeLeaf();
    }

    Vector3f centroidLower = Vector3f::maximum;
    Vector3f centroidUpper = Vector3f::minimum;
    for (std::size_t i = begin; i < end; ++i) {
        centroidLower.clampMax(entries[i].centroid);
        centroidUpper.clampMin(entries[i].centroid);
    }
    const Vector3f spread = centroidUpper - centroidLower;
    int axis = 0;
    if (spread.getY() > spread[axis]) {
        axis = 1;
    }
    if (spread.getZ() > spread[axis]) {
        axis = 2;
    }
    const float axisSpread = spread[axis];

    std::size_t middle = begin;
    // Coinciding centroids or an overflowing spread cannot be binned and go to the halving below.
    // Past the depth limit every split halves, so even 65536 triangles need only 14 more levels to
    // reach leaves of 4.
    if (depth < heuristicDepthLimit && axisSpread > 0.0f && std::isfinite(axisSpread)) {
        const float scale = static_cast<float>(binCount) / axisSpread;
        const float lowest = centroidLower[axis];
        const auto binOf = [&](const BuildEntry& entry) {
            const float f = (entry.centroid[axis] - lowest) * scale;
            // Negated so that NaN also lands in bin 0: a minute spread makes scale infinite, and
            // the lowest centroid then computes 0 × infinity.
            if (!(f >= 0.0f)) {
                return 0;
            }
            // With centroids from 0 to 8 the scale is 2: 3.2 falls in bin 6, while 8 itself gives
            // 16 and is held in bin 15.
            if (f >= static_cast<float>(binCount - 1)) {
                return binCount - 1;
            }
            return static_cast<int>(f);
        };
        std::array<int, binCount> binCounts{};
        std::array<Vector3f, binCount> binLower;
        std::array<Vector3f, binCount> binUpper;
        binLower.fill(Vector3f::maximum);
        binUpper.fill(Vector3f::minimum);
        for (std::size_t i = begin; i < end; ++i) {
            const int bin = binOf(entries[i]);
            ++binCounts[static_cast<std::size_t>(bin)];
            binLower[static_cast<std::size_t>(bin)].clampMax(entries[i].lower);
            binUpper[static_cast<std::size_t>(bin)].clampMin(entries[i].upper);
        }
        // Cost of splitting after bin s: left count × left area + right count × right area.
        std::array<float, binCount> leftCost{};
        Vector3f lower = Vector3f::maximum;
        Vector3f upper = Vector3f::minimum;
        int leftCount = 0;
        // Here leftCost[s] covers bins 0 to s, so the backward sweep can price each split without
        // revisiting the left side.
        for (int s = 0; s < binCount - 1; ++s) {
            leftCount += binCounts[static_cast<std::size_t>(s)];
            lower.clampMax(binLower[static_cast<std::size_t>(s)]);
            upper.clampMin(binUpper[static_cast<std::size_t>(s)]);
            leftCost[static_cast<std::size_t>(s)] =
                leftCount > 0 ? static_cast<float>(leftCount) * boxArea(lower, upper) : 0.0f;
        }
        lower = Vector3f::maximum;
        upper = Vector3f::minimum;
        int rightCount = 0;
        float bestCost = infinity;
        int bestSplit = -1;
        // A split at s sends the bins below s left and the others right, hence leftCost[s - 1].
        // Splits with an empty side are skipped, as they would divide nothing.
        for (int s = binCount - 1; s >= 1; --s) {
            rightCount += binCounts[static_cast<std::size_t>(s)];
            lower.clampMax(binLower[static_cast<std::size_t>(s)]);
            upper.clampMin(binUpper[static_cast<std::size_t>(s)]);
            const int left = static_cast<int>(count) - rightCount;
            if (left == 0 || rightCount == 0) {
                continue;
            }
            const float cost = leftCost[static_cast<std::size_t>(s - 1)] +
                               static_cast<float>(rightCount) * boxArea(lower, upper);
            if (cost < bestCost) {
                bestCost = cost;
                bestSplit = s;
            }
        }
        const Node& node = nodes_[static_cast<std::size_t>(nodeIndex)];
        const float leafCost = static_cast<float>(count) *
                               boxArea(Vector3f(node.lower[0], node.lower[1], node.lower[2]),
                                       Vector3f(node.upper[0], node.upper[1], node.upper[2]));
        // Six triangles in a box of area 10 cost 60 as a leaf; two halves of three that each still
        // span area 10 also cost 60, so the range stays one leaf. Having no usable split counts as
        // infinite cost and has the same effect.
        if (count <= static_cast<std::size_t>(maxLeafSize) && bestCost >= leafCost) {
            return makeLeaf();
        }
        if (bestSplit > 0) {
            const auto split =
                std::partition(entries.begin() + static_cast<std::ptrdiff_t>(begin),
                               entries.begin() + static_cast<std::ptrdiff_t>(end),
                               [&](const BuildEntry& entry) { return binOf(entry) < bestSplit; });
            middle = static_cast<std::size_t>(split - entries.begin());
        }
    }
    if (middle == begin || middle == end) {
        // Halve by centroid order (centroids are finite, so the order is strict and weak).
        middle = begin + count / 2;
        std::nth_element(entries.begin() + static_cast<std::ptrdiff_t>(begin),
                         entries.begin() + static_cast<std::ptrdiff_t>(middle),
                         entries.begin() + static_cast<std::ptrdiff_t>(end),
                         [axis](const BuildEntry& x, const BuildEntry& y) {
                             return x.centroid[axis] < y.centroid[axis];
                         });
    }
    buildNode(entries, begin, middle, depth + 1);
    const int second = buildNode(entries, middle, end, depth + 1);
    // The recursive calls may have reallocated nodes_, so the node is looked up again and no
    // reference is held across them.
    Node& node = nodes_[static_cast<std::size_t>(nodeIndex)];
    node.index = static_cast<std::uint32_t>(second);
    node.count = 0;
    node.axis = static_cast<std::uint8_t>(axis);
    return nodeIndex;
}

// Answers false only when the widened box rules the node out; doubt about the bound returns true,
// which costs time but no hits. The direction must have unit length for the sine and the distances
// to hold.
bool MeshConeBvh::isNodeVisited(const Node& node, const Vector3f& origin, const Vector3f& direction,
                                const Vector3f& inverseDirection, float nearest) const noexcept {
    if (node.isAlwaysVisited != 0) {
        return true;
    }
    // Lower bound of |n·d| over the node's normal lines, less what rounding of the normals and
    // of this bound may take away.
    const float axisCos =
        std::fabs(direction.getX() * node.coneAxis[0] + direction.getY() * node.coneAxis[1] +
                  direction.getZ() * node.coneAxis[2]);
    const float axisSin = std::sqrt(std::max(0.0f, 1.0f - axisCos * axisCos));
    // This is cos(α + β), with α the angle between ray and axis and β the cone's half-angle. A ray
    // along the axis of a cone with cosine 0.8 gives 0.8, less the margin.
    const float incidence = axisCos * node.coneCos - axisSin * node.coneSin -
                            (1e-5f + 16.0f * roundoff * node.shapeFactor);
    float conditioning = node.floorFactor;
    if (incidence > 0.0f) {
        conditioning = std::min(conditioning, node.shapeFactor / incidence);
    }
    // The limit is reached at a conditioning near 2621. The negated form also sends a NaN to the
    // visit.
    if (!(errorScale * conditioning < conditioningLimit)) {
        return true;
    }
    const Vector3f lower(node.lower[0], node.lower[1], node.lower[2]);
    const Vector3f upper(node.upper[0], node.upper[1], node.upper[2]);
    const Vector3f halfExtent = (upper - lower) * 0.5f;
    const Vector3f toCentre = (lower + halfExtent - origin).abs();
    // |o − A| for any corner A of the node, bounded through the 1-norm.
    const float reach = toCentre.sum() + halfExtent.sum();
    const float pad =
        2.0f * errorScale * conditioning * (reach + 2.0f * node.maxEdge) +
        slabScale * (maxAbs(origin) + std::max(maxAbs(lower), maxAbs(upper)) + node.maxEdge);

    float tNear = -infinity;
    float tFar = infinity;
    for (int axis = 0; axis < 3; ++axis) {
        const float low = node.lower[axis] - pad;
        const float high = node.upper[axis] + pad;
        const float o = origin[axis];
        // A component of exactly 0 keeps the ray at one coordinate, so lying outside the slab is
        // decisive. A tiny non-zero one may still carry it in far away, so the axis is not used.
        if (std::fabs(direction[axis]) < tinyComponent) {
            if (direction[axis] == 0.0f && (o < low || o > high)) {
                return false;
            }
            continue;
        }
        float t0 = (low - o) * inverseDirection[axis];
        float t1 = (high - o) * inverseDirection[axis];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
    }
    // Widen the interval by the rounding of the slab distances.
    tNear -= std::fabs(tNear) * 1e-6f;
    tFar += std::fabs(tFar) * 1e-6f;
    // The ray must be inside all slabs at once, not wholly behind its origin, and no later than
    // the nearest hit. Equality passes, because a triangle at the same distance can still win on
    // its index.
    return tNear <= tFar && tFar >= -pad && tNear <= nearest + pad;
}

void MeshConeBvh::intersect(const std::vector<Vector3f>& positions,
                            MeshNearestHit& hit) const noexcept {
    if (nodes_.empty()) {
        return;
    }
    const Vector3f& origin = hit.getRay().getOrigin();
    const Vector3f& direction = hit.getRay().getDirection();
    const Vector3f inverseDirection = 1.0f / direction;

    std::array<std::uint32_t, stackCapacity> stack;
    int stackSize = 0;
    std::uint32_t current = 0;
    while (true) {
        const Node& node = nodes_[current];
        // A deferred child is tested when popped, against the distance as it stands then, so hits
        // in the nearer child can discard it.
        if (isNodeVisited(node, origin, direction, inverseDirection, hit.getDistance())) {
            if (node.count == 0) {
                std::uint32_t first = current + 1;
                std::uint32_t second = node.index;
                // The first child holds the lower centroids along the split axis, so a ray running
                // down that axis takes the second child first. The order affects only speed.
                if (direction[node.axis] < 0.0f) {
                    std::swap(first, second);
                }
                // Each level leaves at most one entry waiting here, so the tree's depth bounds the
                // stack.
                assert(stackSize < stackCapacity);
                stack[static_cast<std::size_t>(stackSize++)] = second;
                current = first;
                continue;
            }
            for (std::uint32_t i = node.index; i < node.index + node.count; ++i) {
                hit.offer(order_[i], positions);
            }
        }
        if (stackSize == 0) {
            break;
        }
        current = stack[static_cast<std::size_t>(--stackSize)];
    }
}

}  // namespace lumicorder2::modelling
