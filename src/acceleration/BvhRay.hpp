#pragma once

#include "acceleration/BvhNode.hpp"

namespace lumicorder2::acceleration {

/// A ray prepared for box tests: per axis the index of the near and of the far plane in a
/// node's bounds, and for each plane a reciprocal and an offset so that its distance is one
/// fused multiply-add. The tests are conservative: they answer as exact arithmetic would for
/// each box grown by `widening + spread × t` at distance t along the ray (a thin cone around
/// it), after that margin has itself been grown by the rounding of the set-up and of the
/// multiply-adds (the treatment of Ize 2013, "Robust BVH ray traversal", JCGT 2(2), folded
/// into the planes instead of a scaled far distance). A zero direction component needs no
/// special case: the cone's spread keeps every reciprocal finite. A plain value.
class BvhRay {
public:
    /// `extent` bounds the magnitude of every box coordinate the ray will be tested against;
    /// `spread` and `widening` are non-negative and finite, the origin and direction finite.
    BvhRay(const float origin[3], const float direction[3], float spread, float widening,
           float extent) noexcept;

    /// Whether the ray meets the grown box of `node` within [0, limit]; if so `entry` is the
    /// distance (at least 0) at which it enters it.
    bool meets(const BvhNode& node, float limit, float& entry) const noexcept {
        const float* b = node.bounds;
        const float near0 = b[near_[0]] * nearScale_[0] + nearOffset_[0];
        const float near1 = b[near_[1]] * nearScale_[1] + nearOffset_[1];
        const float near2 = b[near_[2]] * nearScale_[2] + nearOffset_[2];
        const float far0 = b[far_[0]] * farScale_[0] + farOffset_[0];
        const float far1 = b[far_[1]] * farScale_[1] + farOffset_[1];
        const float far2 = b[far_[2]] * farScale_[2] + farOffset_[2];
        const float tNear = max(max(near0, near1), max(near2, 0.0f));
        const float tFar = min(min(far0, far1), min(far2, limit));
        entry = tNear;
        return tNear <= tFar;
    }

private:
    static float max(float a, float b) noexcept { return a > b ? a : b; }

    static float min(float a, float b) noexcept { return a < b ? a : b; }

    int near_[3];
    int far_[3];
    float nearScale_[3];
    float nearOffset_[3];
    float farScale_[3];
    float farOffset_[3];
};

}  // namespace lumicorder2::acceleration
