/*
 * Turns item boxes into a binary hierarchy, then folds that hierarchy into an eight-wide one.
 * `build` copies each box with its centroid into an entry, lets a recursive pass reorder the
 * entries in place while it appends nodes, and reads the final item order off the entries.
 * `collapse` runs afterwards on those nodes with the same boxes and order: it first works out the
 * item range below each binary node, then gathers up to eight descendants per wide node and gives
 * each a quantised cone. Both stages rely on a subtree's items being contiguous in the order and
 * on a first child directly following its parent.
 */
#include "acceleration/BvhBuilder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace lumicorder2::acceleration {

namespace {

// Gives 31 candidate split planes per node, one between each pair of neighbouring bins.
constexpr int binCount = 32;
/// Depth after which splits are plain halvings, well below the limit (halving 2^32 items
/// needs 32 more levels at most).
constexpr int heuristicDepthLimit = BvhBuilder::depthLimit - 34;
/// Estimated cost of one box test relative to one item test.
constexpr float traversalCost = 1.0f;
constexpr float infinity = std::numeric_limits<float>::infinity();

// Starts inverted (lower +∞, upper −∞), so growing an empty box by another yields that other box.
struct Box {
    float lower[3] = {infinity, infinity, infinity};
    float upper[3] = {-infinity, -infinity, -infinity};

    void grow(const Box& other) noexcept {
        for (int axis = 0; axis < 3; ++axis) {
            // The accumulated value has to stay the first argument: `std::min` and `std::max`
            // return the first when the comparison fails, so a NaN coordinate in `other` is
            // ignored instead of spreading.
            lower[axis] = std::min(lower[axis], other.lower[axis]);
            upper[axis] = std::max(upper[axis], other.upper[axis]);
        }
    }

    float area() const noexcept {
        const float x = upper[0] - lower[0];
        const float y = upper[1] - lower[1];
        const float z = upper[2] - lower[2];
        // The negated test catches an empty box, whose extents are −∞, as well as NaN extents.
        // Without it, products of two −∞ extents would make an empty box infinitely large.
        if (!(x >= 0.0f && y >= 0.0f && z >= 0.0f)) {
            return 0.0f;
        }
        return 2.0f * (x * y + y * z + z * x);
    }
};

// The record that gets permuted. `item` keeps the index into the caller's boxes, which is how the
// order is recovered once the entries have moved.
struct Entry {
    Box box;
    float centroid[3];
    std::uint32_t item;
};

// Works on half-open ranges of the shared entry array. A call permutes entries just within its own
// range, so ranges finished earlier stay valid. Both vectors are borrowed and must outlive the
// object.
class Recursion {
public:
    Recursion(std::vector<Entry>& entries, std::vector<BvhNode>& nodes)
        : entries_(entries), nodes_(nodes) {}

    // Appends the node for [begin, end), then either makes it a leaf or splits the range and
    // recurses, first half first. The node is addressed by index because the recursion appends to
    // the same vector.
    void node(std::size_t begin, std::size_t end, int depth) {
        depth_ = std::max(depth_, depth);
        const std::size_t nodeIndex = nodes_.size();
        nodes_.emplace_back();
        Box bound;
        for (std::size_t i = begin; i < end; ++i) {
            bound.grow(entries_[i].box);
        }
        for (int axis = 0; axis < 3; ++axis) {
            nodes_[nodeIndex].bounds[axis] = bound.lower[axis];
            nodes_[nodeIndex].bounds[3 + axis] = bound.upper[axis];
        }
        const std::size_t count = end - begin;
        if (count <= static_cast<std::size_t>(BvhBuilder::minLeafSize)) {
            makeLeaf(nodeIndex, begin, count);
            return;
        }
        std::size_t middle = split(begin, end, depth, bound);
        // 0 can stand for "no split" because a real split leaves at least one entry on the left,
        // so its position is greater than `begin`.
        if (middle == 0) {
            makeLeaf(nodeIndex, begin, count);
            return;
        }
        node(begin, middle, depth + 1);
        // Must be read between the two calls: the whole first subtree has been appended by now, so
        // the current size is the position the second child is about to take.
        nodes_[nodeIndex].index = static_cast<std::uint32_t>(nodes_.size());
        nodes_[nodeIndex].count = 0;
        node(middle, end, depth + 1);
    }

    int depth() const noexcept { return depth_; }

private:
    void makeLeaf(std::size_t nodeIndex, std::size_t begin, std::size_t count) {
        // A leaf's range is not permuted again, so `begin` is already its final position in the
        // order.
        nodes_[nodeIndex].index = static_cast<std::uint32_t>(begin);
        nodes_[nodeIndex].count = static_cast<std::uint32_t>(count);
    }

    /// The first entry of the second child, or 0 for a leaf.
    std::size_t split(std::size_t begin, std::size_t end, int depth, const Box& bound) {
        const std::size_t count = end - begin;
        float lowest[3] = {infinity, infinity, infinity};
        float highest[3] = {-infinity, -infinity, -infinity};
        for (std::size_t i = begin; i < end; ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                lowest[axis] = std::min(lowest[axis], entries_[i].centroid[axis]);
                highest[axis] = std::max(highest[axis], entries_[i].centroid[axis]);
            }
        }
        // The axis is chosen by the spread of centroids, not of boxes, since centroids decide
        // which bin an entry falls in.
        int axis = 0;
        for (int other = 1; other < 3; ++other) {
            if (highest[other] - lowest[other] > highest[axis] - lowest[axis]) {
                axis = other;
            }
        }
        const float spread = highest[axis] - lowest[axis];
        const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto last = entries_.begin() + static_cast<std::ptrdiff_t>(end);
        // A spread of 0 would divide by zero below, and finite centroids far enough apart can
        // still overflow to an infinite spread. Both cases skip the binning.
        if (depth < heuristicDepthLimit && spread > 0.0f && std::isfinite(spread)) {
            const float scale = static_cast<float>(binCount) / spread;
            const float base = lowest[axis];
            // With base 2 and spread 8 the scale is 4, so a centroid at 5 lands in bin 12, while
            // the one at 10 gives 32 and is clamped to 31. If a tiny spread makes the scale
            // infinite, the lowest centroid gives 0 · ∞ = NaN, which fails both comparisons and
            // goes to bin 0 without an undefined cast.
            const auto binOf = [&](const Entry& entry) {
                const float f = (entry.centroid[axis] - base) * scale;
                return f >= static_cast<float>(binCount - 1) ? binCount - 1
                                                             : (f > 0.0f ? static_cast<int>(f) : 0);
            };
            std::array<Box, binCount> bins;
            std::array<std::size_t, binCount> binCounts{};
            for (std::size_t i = begin; i < end; ++i) {
                const auto bin = static_cast<std::size_t>(binOf(entries_[i]));
                bins[bin].grow(entries_[i].box);
                ++binCounts[bin];
            }
            // Cost of splitting after bin s: items left × left area + items right × right area.
            std::array<float, binCount> leftCost{};
            Box left;
            std::size_t leftCount = 0;
            for (int s = 0; s < binCount - 1; ++s) {
                // Prefix sweep: `leftCost[s]` covers bins 0 to s, so the sweep from the right can
                // price each split without visiting the entries again.
                left.grow(bins[static_cast<std::size_t>(s)]);
                leftCount += binCounts[static_cast<std::size_t>(s)];
                leftCost[static_cast<std::size_t>(s)] = static_cast<float>(leftCount) * left.area();
            }
            Box right;
            std::size_t rightCount = 0;
            float bestCost = infinity;
            int bestSplit = -1;
            for (int s = binCount - 1; s >= 1; --s) {
                right.grow(bins[static_cast<std::size_t>(s)]);
                rightCount += binCounts[static_cast<std::size_t>(s)];
                // One side would be empty. Skipping these splits guarantees that both children get
                // entries, which the recursion needs to make progress.
                if (rightCount == 0 || rightCount == count) {
                    continue;
                }
                // Splitting at s puts bins 0 to s − 1 on the left and s to 31 on the right. A NaN
                // cost fails the comparison below and is not chosen.
                const float cost = leftCost[static_cast<std::size_t>(s - 1)] +
                                   static_cast<float>(rightCount) * right.area();
                if (cost < bestCost) {
                    bestCost = cost;
                    bestSplit = s;
                }
            }
            const float area = bound.area();
            const float leafCost = static_cast<float>(count) * area;
            // Costs are compared multiplied by the parent's area, which avoids dividing by an area
            // of 0. For 8 items and area 10 a leaf costs 80: children costing 52 give 10 + 52 = 62
            // and are split, children costing 72 give 82 and stay a leaf. Above `maxLeafSize` a
            // leaf is not allowed, so the best split is taken even if it does not pay.
            if (count <= static_cast<std::size_t>(BvhBuilder::maxLeafSize) &&
                (bestSplit < 0 || traversalCost * area + bestCost >= leafCost)) {
                return 0;
            }
            if (bestSplit > 0) {
                // Uses the same `binOf` as the counting pass, so the two sides hold exactly the
                // entries counted for them.
                const auto middle = std::partition(
                    first, last, [&](const Entry& entry) { return binOf(entry) < bestSplit; });
                return static_cast<std::size_t>(middle - entries_.begin());
            }
        }
        // Reached when binning was skipped or found no split. A small range becomes a leaf; a
        // larger one must be divided even if its centroids coincide.
        if (count <= static_cast<std::size_t>(BvhBuilder::maxLeafSize)) {
            return 0;
        }
        // Halve in centroid order; ties broken by item so that the result is deterministic.
        const std::size_t middle = begin + count / 2;
        // Partial ordering is enough, as just the two halves matter: 9 entries starting at 10
        // split at 14 into 4 and 5. The comparison needs centroids free of NaN, which `build`
        // ensures.
        std::nth_element(first, entries_.begin() + static_cast<std::ptrdiff_t>(middle), last,
                         [axis](const Entry& x, const Entry& y) {
                             return x.centroid[axis] < y.centroid[axis] ||
                                    (x.centroid[axis] == y.centroid[axis] && x.item < y.item);
                         });
        return middle;
    }

    std::vector<Entry>& entries_;
    std::vector<BvhNode>& nodes_;
    // Deepest level reached so far, the root counting as 1.
    int depth_ = 0;
};

}  // namespace

int BvhBuilder::build(const std::vector<BvhItemBox>& boxes, std::vector<BvhNode>& nodes,
                      std::vector<std::uint32_t>& order) const {
    nodes.clear();
    order.clear();
    if (boxes.empty()) {
        return 0;
    }
    std::vector<Entry> entries(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Entry& entry = entries[i];
        for (int axis = 0; axis < 3; ++axis) {
            entry.box.lower[axis] = boxes[i].lower[axis];
            entry.box.upper[axis] = boxes[i].upper[axis];
            // Opposite infinities add up to NaN, and large finite corners can overflow in the sum.
            // Either way the centroid falls back to 0 on that axis, while the box keeps its
            // original corners.
            const float centre = 0.5f * (boxes[i].lower[axis] + boxes[i].upper[axis]);
            entry.centroid[axis] = std::isfinite(centre) ? centre : 0.0f;
        }
        entry.item = static_cast<std::uint32_t>(i);
    }
    // Each leaf holds at least one item, so n items give at most 2n − 1 nodes and the recursion
    // never reallocates.
    nodes.reserve(2 * boxes.size());
    Recursion recursion(entries, nodes);
    recursion.node(0, entries.size(), 1);
    nodes.shrink_to_fit();
    order.reserve(entries.size());
    for (const Entry& entry : entries) {
        order.push_back(entry.item);
    }
    return recursion.depth();
}

namespace {

float area(const BvhNode& node) noexcept {
    const float x = node.bounds[3] - node.bounds[0];
    const float y = node.bounds[4] - node.bounds[1];
    const float z = node.bounds[5] - node.bounds[2];
    return 2.0f * (x * y + y * z + z * x);
}

// Read-only context shared by the whole collapse recursion. It borrows the caller's vectors and
// owns just `ranges`, whose pairs are half-open.
struct CollapseInput {
    const std::vector<BvhNode>& binary;
    const std::vector<BvhItemBox>& boxes;
    const std::vector<std::uint32_t>& order;
    double fineIncidence;
    /// Per binary node, the range of its items in hierarchy order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
};

/// The quantised cone of the normal lines of the items below binary node `member` (see
/// `BvhNode8`), into slot i of `node`.
void setCone(const CollapseInput& input, std::uint32_t member, BvhNode8& node, int i) {
    const auto [begin, end] = input.ranges[member];
    // Set first, so that each early return below leaves a slot that no ray takes as fine.
    node.coneThreshold[i] = BvhNode8::neverFine;
    for (int axis = 0; axis < 3; ++axis) {
        node.coneAxis[axis][i] = 0;
    }
    double sum[3] = {0.0, 0.0, 0.0};
    double reference[3] = {0.0, 0.0, 0.0};
    for (std::uint32_t k = begin; k < end; ++k) {
        const float* line = input.boxes[input.order[k]].line;
        const double length = std::sqrt(double(line[0]) * line[0] + double(line[1]) * line[1] +
                                        double(line[2]) * line[2]);
        // Rejects zero lines and, through the negation, NaN ones. A single such item denies the
        // cone to the whole child.
        if (!(std::fabs(length - 1.0) < 1e-3)) {
            return;
        }
        if (k == begin) {
            for (int axis = 0; axis < 3; ++axis) {
                reference[axis] = line[axis] / length;
            }
        }
        // Lines, not directions: each is turned to the side of the first.
        const double side =
            line[0] * reference[0] + line[1] * reference[1] + line[2] * reference[2] < 0.0 ? -1.0
                                                                                           : 1.0;
        for (int axis = 0; axis < 3; ++axis) {
            sum[axis] += side * line[axis] / length;
        }
    }
    const double sumLength = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    if (!(sumLength > 0.0)) {
        return;
    }
    // The axis as it will be stored.
    double stored[3];
    std::int8_t quantised[3];
    for (int axis = 0; axis < 3; ++axis) {
        // Components of a unit vector lie in [−1, 1], so the result fits −127 to 127. An axis of
        // (0.6, 0, 0.8) becomes (76, 0, 102), whose stored length is about 1.0016; that is why the
        // length is measured again and carried through the formulas below.
        quantised[axis] = static_cast<std::int8_t>(
            std::lround(sum[axis] / sumLength * double(BvhNode8::axisScale)));
        stored[axis] = quantised[axis] / double(BvhNode8::axisScale);
    }
    const double storedLength =
        std::sqrt(stored[0] * stored[0] + stored[1] * stored[1] + stored[2] * stored[2]);
    // A direction within angle β of the axis line lies within β + α of a normal line at angle
    // α from it, so |n·d| ≥ cos(β + α) ≥ c (the item's incidence) when β ≤ acos(c) − α; the
    // room is the least of these, and such directions are those with |stored · d| ≥
    // |stored| cos(room). The margin covers the float dot product the ray takes with the
    // stored axis.
    double room = std::numeric_limits<double>::infinity();
    for (std::uint32_t k = begin; k < end; ++k) {
        const BvhItemBox& box = input.boxes[input.order[k]];
        const float* line = box.line;
        const double length = std::sqrt(double(line[0]) * line[0] + double(line[1]) * line[1] +
                                        double(line[2]) * line[2]);
        const double cosine =
            std::fabs(stored[0] * line[0] + stored[1] * line[1] + stored[2] * line[2]) /
            (storedLength * length);
        const double incidence = std::max(input.fineIncidence, double(box.incidence));
        // An item with incidence 0.5 allows 60° from its line; if that line is 10° off the axis,
        // 50° of room remain. Clamping to 1 keeps rounding from handing `acos` an argument outside
        // its domain.
        room =
            std::min(room, std::acos(std::min(1.0, incidence)) - std::acos(std::min(1.0, cosine)));
    }
    // Some line is already at or past its limit as seen from the axis, so no cone around this axis
    // suits all the items.
    if (!(room > 0.0)) {
        return;
    }
    const double threshold = storedLength * std::cos(room) + 1e-4;
    // Rounded up so that quantising can only narrow the cone. For 50° of room and a stored length
    // of 1, 0.6429 · 250 = 160.7 becomes 161.
    const double scaled = std::ceil(threshold * double(BvhNode8::thresholdScale));
    if (!(scaled < double(BvhNode8::neverFine))) {
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        node.coneAxis[axis][i] = quantised[axis];
    }
    node.coneThreshold[i] = static_cast<std::uint8_t>(scaled);
}

// Collects up to eight descendants of `root`, appends one wide node for them, recurses into the
// inner ones and returns the new node's index. The node is appended before the recursion, which
// puts the top call's node at 0.
std::uint32_t collapseNode(const CollapseInput& input, std::uint32_t root,
                           std::vector<BvhNode8>& wide) {
    const std::vector<BvhNode>& binary = input.binary;
    // A subtree of few items becomes one leaf: a wide node of two small leaves would cost a
    // visit for what one eight-wide triangle test does.
    const auto isLeaf = [&input](std::uint32_t member) {
        const auto [begin, end] = input.ranges[member];
        return input.binary[member].isLeaf() ||
               end - begin <= static_cast<std::uint32_t>(BvhBuilder::maxLeafSize);
    };
    constexpr int width = BvhNode8::width;
    std::uint32_t members[width] = {root};
    int memberCount = 1;
    // Open the inner member of largest area until there are eight (or only leaves).
    while (memberCount < width) {
        int widest = -1;
        float widestArea = -1.0f;
        for (int i = 0; i < memberCount; ++i) {
            const BvhNode& node = binary[members[i]];
            // Starting from −1 with a negated comparison lets areas of 0 or NaN qualify too. An
            // inner `root` has to be opened here, or the recursion below would be handed the same
            // node again.
            if (!isLeaf(members[i]) && !(area(node) <= widestArea)) {
                widest = i;
                widestArea = area(node);
            }
        }
        if (widest < 0) {
            break;
        }
        const std::uint32_t opened = members[widest];
        // The first child takes the opened member's slot and the second is appended, so each round
        // adds one member; going from the root alone to eight takes seven rounds.
        members[widest] = opened + 1;
        members[memberCount++] = binary[opened].index;
    }
    const auto index = static_cast<std::uint32_t>(wide.size());
    wide.emplace_back();
    for (int i = 0; i < width; ++i) {
        BvhNode8& target = wide[index];
        for (int axis = 0; axis < 3; ++axis) {
            target.bounds[axis][i] = infinity;
            target.bounds[3 + axis][i] = -infinity;
            target.coneAxis[axis][i] = 0;
        }
        target.children[i] = 0;
        // Empty slots count as fine for every ray: their empty box is never met anyway.
        target.coneThreshold[i] = 0;
    }
    for (int i = 0; i < memberCount; ++i) {
        const BvhNode& node = binary[members[i]];
        std::uint32_t child = 0;
        if (isLeaf(members[i])) {
            const auto [begin, end] = input.ranges[members[i]];
            // Three items from position 5 pack to 0x83000005. The first position must stay below
            // 2^24, or it would run into the count bits.
            child = BvhNode8::leafBit | (end - begin) << BvhNode8::countShift | begin;
        } else {
            child = collapseNode(input, members[i], wide);
        }
        // Fetched again because the recursion may have grown `wide` and moved its nodes.
        BvhNode8& target = wide[index];
        for (int row = 0; row < 6; ++row) {
            target.bounds[row][i] = node.bounds[row];
        }
        target.children[i] = child;
        setCone(input, members[i], target, i);
    }
    return index;
}

}  // namespace

void BvhBuilder::collapse(const std::vector<BvhNode>& binary, const std::vector<BvhItemBox>& boxes,
                          const std::vector<std::uint32_t>& order, double fineIncidence,
                          std::vector<BvhNode8>& wide) {
    wide.clear();
    if (binary.empty()) {
        return;
    }
    // Just a starting capacity; the vector still grows if more wide nodes are needed.
    wide.reserve(binary.size() / 4 + 1);
    // A binary root that is a leaf becomes the one child of the wide root.
    CollapseInput input{binary, boxes, order, fineIncidence, {}};
    // Children follow their parents, so one backward pass gives every node's item range.
    input.ranges.resize(binary.size());
    for (std::size_t k = binary.size(); k-- > 0;) {
        const BvhNode& node = binary[k];
        // An inner node spans from the start of its first child, at k + 1, to the end of its
        // second: children covering (0, 5) and (5, 11) give (0, 11).
        input.ranges[k] =
            node.isLeaf() ? std::pair{node.index, node.index + node.count}
                          : std::pair{input.ranges[k + 1].first, input.ranges[node.index].second};
    }
    collapseNode(input, 0, wide);
    wide.shrink_to_fit();
}

}  // namespace lumicorder2::acceleration
