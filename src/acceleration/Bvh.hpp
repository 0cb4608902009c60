#pragma once

#include "acceleration/BvhBuilder.hpp"
#include "acceleration/BvhNode.hpp"
#include "acceleration/BvhNode8.hpp"
#include "acceleration/BvhRay.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumicorder2::acceleration {

/// An eight-wide bounding volume hierarchy over items of any type (triangles of a mesh, objects
/// of a scene): built once from the items' boxes (a binary `BvhBuilder` tree collapsed to
/// `BvhNode8`s) and read-only after that. The items are kept in hierarchy order, so that each
/// leaf's are contiguous. Traversal is near first: the eight children of a node are tested
/// together (four at a time, or eight with AVX2), the nearest met is taken next, and a kept
/// child is dropped once the caller's nearest distance has come below its entry. Both widths
/// visit every leaf met within the nearest distance as it falls, each in its own order, so a
/// visitor's answer must not depend on the order (a nearest hit ranked by distance and then by
/// a fixed tie-break does not). A leaf visitor may end the traversal at once (occlusion rays).
/// Traversal uses a fixed stack and allocates nothing; const queries may run on any number of
/// threads at once.
template <typename Item>
class Bvh {
public:
    Bvh() = default;

    /// Builds over `items` (at most `BvhBuilder::itemLimit`), whose boxes and normal lines
    /// `boxOf(item)` gives as a `BvhItemBox`; leaves whose items all meet a direction at an
    /// incidence of at least `fineIncidence` are marked for that direction (see `BvhNode8`).
    template <typename BoxOf>
    void build(std::vector<Item> items, BoxOf&& boxOf, double fineIncidence) {
        clear();
        assert(items.size() <= BvhBuilder::itemLimit);
        std::vector<BvhItemBox> boxes;
        boxes.reserve(items.size());
        for (const Item& item : items) {
            boxes.push_back(boxOf(item));
        }
        std::vector<std::uint32_t> order;
        std::vector<BvhNode> binary;
        depth_ = BvhBuilder().build(boxes, binary, order);
        BvhBuilder::collapse(binary, boxes, order, fineIncidence, nodes_);
        items_.reserve(items.size());
        for (const std::uint32_t index : order) {
            items_.push_back(std::move(items[index]));
        }
        if (!binary.empty()) {
            for (int axis = 0; axis < 3; ++axis) {
                extent_ = std::max(extent_, std::max(std::abs(binary[0].bounds[axis]),
                                                     std::abs(binary[0].bounds[3 + axis])));
            }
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

    /// The same, writable, for changes that leave their boxes as they are.
    std::vector<Item>& getItems() noexcept { return items_; }

    const std::vector<BvhNode8>& getNodes() const noexcept { return nodes_; }

    int getDepth() const noexcept { return depth_; }

    /// The largest magnitude of any box coordinate (for `BvhRay`).
    float getExtent() const noexcept { return extent_; }

    std::size_t getByteSize() const noexcept {
        return nodes_.size() * sizeof(BvhNode8) + items_.size() * sizeof(Item);
    }

    /// Visits, nearest entry first, every leaf whose box the ray meets within [0, nearest]:
    /// `visitLeaf(first, end, nearest)` gets the leaf's item range and may lower `nearest`; it
    /// returns true to end the traversal.
    template <typename VisitLeaf>
    void traverse(const BvhRay& ray, float& nearest, VisitLeaf&& visitLeaf) const {
        traverseWith(ray, nearest, visitLeaf);
    }

#if defined(__x86_64__)
    /// The same with the eight-wide box test, compiled for AVX2: only where
    /// `BvhRay::isAvx2Available()`. It visits the same leaves, all those the ray meets within the
    /// nearest distance as it falls, but in its own order: the nearest child met is taken next
    /// without a sort, the second nearest after it (see `traverseLanes`).
    template <typename VisitLeaf>
    [[gnu::target("avx2"), gnu::flatten]] void traverseEight(const BvhRay& ray, float& nearest,
                                                             VisitLeaf&& visitLeaf) const {
        traverseLanes(ray, nearest, visitLeaf);
    }
#endif

private:
    template <typename VisitLeaf>
    void traverseWith(const BvhRay& ray, float& nearest, VisitLeaf& visitLeaf) const {
        if (nodes_.empty()) {
            return;
        }

        struct Kept {
            std::uint32_t child;
            float entry;
        };

        // Each node keeps at most eight children, and all but one of them for later.
        constexpr int width = BvhNode8::width;
        std::array<Kept, (width - 1) * BvhBuilder::depthLimit + width> stack;
        std::size_t stackSize = 0;
        std::uint32_t current = 0;
        while (true) {
            const BvhNode8& node = nodes_[current];
            float entries[width];
            int mask = 0;
            mask = ray.meets(node, nearest, entries);
            // The children met go on the stack nearest entry last, so that it is taken first; a
            // child met alone is taken next as it is.
            const std::size_t first = stackSize;
            if ((mask & (mask - 1)) == 0) {
                if (mask != 0) {
                    const int i = __builtin_ctz(static_cast<unsigned>(mask));
                    stack[stackSize++] = Kept{node.children[i], entries[i]};
                }
                mask = 0;
            }
            while (mask != 0) {
                const int i = __builtin_ctz(static_cast<unsigned>(mask));
                mask &= mask - 1;
                const Kept kept{node.children[i], entries[i]};
                prefetch(kept.child);
                std::size_t slot = stackSize++;
                while (slot > first && stack[slot - 1].entry < kept.entry) {
                    stack[slot] = stack[slot - 1];
                    --slot;
                }
                stack[slot] = kept;
            }
            // The next kept child that may still hold something within the nearest distance:
            // leaves are visited on the way, an inner node is entered.
            bool isEntered = false;
            while (stackSize > 0 && !isEntered) {
                const Kept& kept = stack[--stackSize];
                if (kept.entry > nearest) {
                    continue;
                }
                if (BvhNode8::isLeaf(kept.child)) {
                    const std::uint32_t begin = BvhNode8::firstOf(kept.child);
                    if (visitLeaf(begin, begin + BvhNode8::countOf(kept.child), nearest)) {
                        return;
                    }
                } else {
                    current = kept.child;
                    isEntered = true;
                }
            }
            if (!isEntered) {
                return;
            }
        }
    }

#if defined(__x86_64__)
    /// The traversal of `traverseEight`: the nearest child met is taken next. When three or more
    /// are met the others go on the stack without a sort (see `pushOthers`); a node of which one
    /// or two children are met (about two thirds of those a camera ray enters) skips that for a
    /// comparison. A kept child is dropped once the nearest distance has come below its exact
    /// entry.
    template <typename VisitLeaf>
    [[gnu::target("avx2"), gnu::always_inline]] void traverseLanes(const BvhRay& ray,
                                                                   float& nearest,
                                                                   VisitLeaf& visitLeaf) const {
        if (nodes_.empty()) {
            return;
        }
        constexpr int width = BvhNode8::width;
        // At most seven kept per level, and room for a whole row written past the top.
        alignas(32) std::uint32_t children[(width - 1) * BvhBuilder::depthLimit + width];
        alignas(32) float entries[(width - 1) * BvhBuilder::depthLimit + width];
        std::size_t stackSize = 0;
        std::uint32_t current = 0;
        while (true) {
            const BvhNode8& node = nodes_[current];
            __m256 nodeEntries;
            __m256 isMet;
            const int mask = ray.meetsEight(node, nearest, nodeEntries, isMet);
            if (mask != 0) {
                int slot = __builtin_ctz(static_cast<unsigned>(mask));
                const int rest = mask & (mask - 1);
                if ((rest & (rest - 1)) != 0) {
                    slot = pushOthers(node, nodeEntries, isMet, mask, children, entries, stackSize);
                } else if (rest != 0) {
                    // Two met: the farther is kept.
                    alignas(32) float met[width];
                    _mm256_store_ps(met, nodeEntries);
                    const int second = __builtin_ctz(static_cast<unsigned>(rest));
                    const bool isSecondNearer = met[second] < met[slot];
                    const int farther = isSecondNearer ? slot : second;
                    slot = isSecondNearer ? second : slot;
                    children[stackSize] = node.children[farther];
                    entries[stackSize] = met[farther];
                    ++stackSize;
                }
                const std::uint32_t next = node.children[slot];
                if (!BvhNode8::isLeaf(next)) {
                    current = next;
                    continue;
                }
                const std::uint32_t begin = BvhNode8::firstOf(next);
                if (visitLeaf(begin, begin + BvhNode8::countOf(next), nearest)) {
                    return;
                }
            }
            // The next kept child that may still hold something within the nearest distance:
            // leaves are visited on the way, an inner node is entered.
            bool isEntered = false;
            while (stackSize > 0 && !isEntered) {
                --stackSize;
                if (entries[stackSize] > nearest) {
                    continue;
                }
                const std::uint32_t child = children[stackSize];
                if (BvhNode8::isLeaf(child)) {
                    const std::uint32_t begin = BvhNode8::firstOf(child);
                    if (visitLeaf(begin, begin + BvhNode8::countOf(child), nearest)) {
                        return;
                    }
                } else {
                    current = child;
                    isEntered = true;
                }
            }
            if (!isEntered) {
                return;
            }
        }
    }

    /// Of the two or more children met (`mask`, `isMet`) of `node` at `nodeEntries`: the slot of
    /// the nearest, to be taken next. The others are packed onto the stack by a permutation
    /// chosen from their mask, the second nearest on top and the rest below it in slot order.
    /// The nearest is the least of eight keys: its entry's bits with the lowest three replaced
    /// by its slot, so that ties and near-ties go to the lower slot.
    [[gnu::target("avx2"), gnu::always_inline]] static int pushOthers(
        const BvhNode8& node, __m256 nodeEntries, __m256 isMet, int mask, std::uint32_t* children,
        float* entries, std::size_t& stackSize) noexcept {
        constexpr int width = BvhNode8::width;
        const __m256i slots = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i slotBits = _mm256_set1_epi32(width - 1);
        const __m256i nibbleShifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
        // Entries are at least 0 (or +∞), so their bits order as they do; unmet slots get the
        // largest key.
        const __m256i keys = _mm256_or_si256(
            _mm256_or_si256(_mm256_andnot_si256(slotBits, _mm256_castps_si256(nodeEntries)), slots),
            _mm256_andnot_si256(_mm256_castps_si256(isMet), _mm256_set1_epi32(-1)));
        const __m256i least = leastOfEight(keys);
        const int slot = _mm256_cvtsi256_si32(least) & (width - 1);
        const int kept = mask & ~(1 << slot);
        // The second nearest (when there is one) goes on top, the rest below it.
        const __m256i others = _mm256_or_si256(keys, _mm256_cmpeq_epi32(keys, least));
        const __m256i secondSlot = _mm256_and_si256(leastOfEight(others), slotBits);
        const int keptCount = __builtin_popcount(kept);
        const __m256i below = _mm256_srlv_epi32(
            _mm256_set1_epi32(
                static_cast<int>(packedSlots[kept & ~(1 << _mm256_cvtsi256_si32(secondSlot))])),
            nibbleShifts);
        const __m256i order = _mm256_blendv_epi8(
            below, secondSlot, _mm256_cmpeq_epi32(slots, _mm256_set1_epi32(keptCount - 1)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(children + stackSize),
            _mm256_permutevar8x32_epi32(
                _mm256_load_si256(reinterpret_cast<const __m256i*>(node.children)), order));
        _mm256_storeu_ps(entries + stackSize, _mm256_permutevar8x32_ps(nodeEntries, order));
        stackSize += static_cast<std::size_t>(keptCount);
        return slot;
    }

    /// The least of eight unsigned lanes, in every lane.
    [[gnu::target("avx2"), gnu::always_inline]] static __m256i leastOfEight(__m256i keys) noexcept {
        __m256i least = _mm256_min_epu32(keys, _mm256_permute2x128_si256(keys, keys, 1));
        least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0x4E));
        return _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0xB1));
    }

    /// Per mask of eight slots, the slots set in it in increasing order, one per four bits
    /// from the lowest (the rest 0).
    static constexpr std::array<std::uint32_t, 256> packedSlots = [] {
        std::array<std::uint32_t, 256> packed{};
        for (std::uint32_t mask = 0; mask < 256; ++mask) {
            int shift = 0;
            for (std::uint32_t slot = 0; slot < 8; ++slot) {
                if ((mask & (1u << slot)) != 0) {
                    packed[mask] |= slot << shift;
                    shift += 4;
                }
            }
        }
        return packed;
    }();
#endif

    /// Starts loading what a kept child will need: its node, or its leaf's items.
    void prefetch(std::uint32_t child) const noexcept {
        if (BvhNode8::isLeaf(child)) {
            __builtin_prefetch(&items_[BvhNode8::firstOf(child)]);
        } else {
            const char* address = reinterpret_cast<const char*>(&nodes_[child]);
            for (int line = 0; line < 4; ++line) {
                __builtin_prefetch(address + 64 * line);
            }
        }
    }

    std::vector<BvhNode8> nodes_;
    std::vector<Item> items_;
    int depth_ = 0;
    float extent_ = 0.0f;
};

}  // namespace lumicorder2::acceleration
