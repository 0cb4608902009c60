#pragma once

#include "utility/Float01.hpp"

namespace korvane::utility {

/// A discrete distribution of up to 8 entries whose probabilities always add up to 1, such as
/// the choice among a surface's scattering components. One entry has probability 1; two
/// entries are p (clamped to [0, 1]) and 1 - p; with more, the given probabilities (below 0 or
/// not a number counting as 0) are taken in turn until their sum reaches 1, the entry that
/// crosses 1 cut to what remained, and the last entry takes 1 minus the sum. A `Float01`
/// picks an entry; an entry of probability 0 is never picked. A plain value; allocates nothing.
class HistogramSmall {
public:
    static constexpr int maximumCount = 8;

    /// One entry of probability 1.
    HistogramSmall() noexcept;

    /// Two entries: p and 1 - p.
    explicit HistogramSmall(float p) noexcept;

    /// `count` entries, clamped to 1..8. The first count - 1 values of `probabilities` are
    /// read (none for a count of 1, so the pointer may then be null); the last entry takes
    /// what remains.
    HistogramSmall(const float* probabilities, int count) noexcept;

    int getCount() const noexcept { return count_; }

    /// The probability of entry `index`; 0 outside 0..count - 1.
    float getProbability(int index) const noexcept;

    int pick(Float01 sample) const noexcept;

    /// As `pick`, also giving where in the entry the sample fell, re-scaled to [0, 1).
    int pick(Float01 sample, Float01& rescaled) const noexcept;

private:
    float probabilities_[maximumCount] = {};
    int count_ = 1;
};

}  // namespace korvane::utility
