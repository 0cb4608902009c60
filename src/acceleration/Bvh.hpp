#pragma once

#include "acceleration/BvhBuilder.hpp"
#include "acceleration/BvhNode.hpp"
#include "acceleration/BvhRay.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace lumicorder2::acceleration {

/// A binary bounding volume hierarchy over items of any type (triangles of a mesh, objects of
/// a scene): built once by `BvhBuilder` from the items' boxes and read-only after that. The
/// items are kept in hierarchy order, so that each leaf's are contiguous. Traversal is near
/// first: at an inner node both children's boxes are tested, the nearer entered and the other
/// kept with its entry distance, and a kept node is dropped once the caller's nearest distance
/// has come below that entry. A leaf visitor may end the traversal at once (occlusion rays).
/// Traversal uses a fixed stack and allocates nothing; const queries may run on any number of
/// threads at once.
template <typename Item>
class Bvh {
public:
    Bvh() = default;

    /// Builds over `items`, whose boxes `boxOf(item)` gives as a `BvhItemBox`.
    template <typename BoxOf>
    void build(std::vector<Item> items, BoxOf&& boxOf) {
        clear();
        std::vector<BvhItemBox> boxes;
        boxes.reserve(items.size());
        for (const Item& item : items) {
            boxes.push_back(boxOf(item));
        }
        std::vector<std::uint32_t> order;
        depth_ = BvhBuilder().build(boxes, nodes_, order);
        items_.reserve(items.size());
        for (const std::uint32_t index : order) {
            items_.push_back(std::move(items[index]));
        }
        for (int axis = 0; axis < 3 && !nodes_.empty(); ++axis) {
            extent_ = std::max(extent_, std::max(std::abs(nodes_[0].bounds[axis]),
                                                 std::abs(nodes_[0].bounds[3 + axis])));
        }
    }

    void clear() noexcept {
        nodes_.clear();
        nodes_.shrink_to_fit();
        items_.clear();
        items_.shrink_to_fit();
        depth_ = 0;
        extent_ = 0.0f;
    }

    bool isEmpty() const noexcept { return nodes_.empty(); }

    /// Items in hierarchy order.
    const std::vector<Item>& getItems() const noexcept { return items_; }

    const std::vector<BvhNode>& getNodes() const noexcept { return nodes_; }

    int getDepth() const noexcept { return depth_; }

    /// The largest magnitude of any box coordinate (for `BvhRay`).
    float getExtent() const noexcept { return extent_; }

    std::size_t getByteSize() const noexcept {
        return nodes_.size() * sizeof(BvhNode) + items_.size() * sizeof(Item);
    }

    /// Visits, nearest entry first, every leaf whose box the ray meets within [0, nearest]:
    /// `visitLeaf(first, end, nearest)` gets the leaf's item range and may lower `nearest`; it
    /// returns true to end the traversal.
    template <typename VisitLeaf>
    void traverse(const BvhRay& ray, float& nearest, VisitLeaf&& visitLeaf) const {
        if (nodes_.empty()) {
            return;
        }
        float entry = 0.0f;
        if (!ray.meets(nodes_[0], nearest, entry)) {
            return;
        }
        std::array<std::pair<std::uint32_t, float>, BvhBuilder::depthLimit> stack;
        std::size_t stackSize = 0;
        std::uint32_t current = 0;
        while (true) {
            const BvhNode& node = nodes_[current];
            if (!node.isLeaf()) {
                const std::uint32_t first = current + 1;
                const std::uint32_t second = node.index;
                float firstEntry = 0.0f;
                float secondEntry = 0.0f;
                const bool isFirstMet = ray.meets(nodes_[first], nearest, firstEntry);
                const bool isSecondMet = ray.meets(nodes_[second], nearest, secondEntry);
                if (isFirstMet && isSecondMet) {
                    assert(stackSize < stack.size());
                    if (secondEntry < firstEntry) {
                        stack[stackSize++] = {first, firstEntry};
                        current = second;
                    } else {
                        stack[stackSize++] = {second, secondEntry};
                        current = first;
                    }
                    continue;
                }
                if (isFirstMet || isSecondMet) {
                    current = isFirstMet ? first : second;
                    continue;
                }
            } else if (visitLeaf(node.index, node.index + node.count, nearest)) {
                return;
            }
            // The next kept node that may still hold something within the nearest distance.
            bool isFound = false;
            while (stackSize > 0) {
                const auto& [index, kept] = stack[--stackSize];
                if (kept <= nearest) {
                    current = index;
                    isFound = true;
                    break;
                }
            }
            if (!isFound) {
                return;
            }
        }
    }

private:
    std::vector<BvhNode> nodes_;
    std::vector<Item> items_;
    int depth_ = 0;
    float extent_ = 0.0f;
};

}  // namespace lumicorder2::acceleration
