#pragma once

#include <cstdint>

namespace lumicorder2::transport {

/// The radius rule of progressive photon mapping (Knaus & Zwicker 2011, "Progressive photon
/// mapping: a probabilistic approach"): pass i + 1 gathers within r²ᵢ₊₁ = r²ᵢ (i + α) / (i + 1),
/// so that over the passes the radius goes to zero slowly enough for the noise of the average to
/// vanish too (α in (0, 1); 2/3 balances the two). The rule needs no statistics of its own: the
/// squared radius of pass n is the first pass's times Γ(n + α) / (Γ(1 + α) Γ(n + 1)), which
/// depends on n alone, so a continued render or another thread count gets the same radii.
class ProgressiveRadius {
public:
    /// The factor of the first pass's squared radius at frame `frameIndex` (0 for the first
    /// frame, whose factor is 1). An α of 1 or more keeps the radius: exactly 1 at every frame.
    static float getSquaredScale(float alpha, std::int32_t frameIndex) noexcept;
};

}  // namespace lumicorder2::transport
