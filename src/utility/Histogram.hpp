#pragma once

#include "utility/Float01.hpp"

#include <vector>

namespace korvane::utility {

/// A discrete distribution over weights added one by one, kept as running totals in a vector
/// the caller owns (so a caller that reuses its vector allocates nothing per use). A weight
/// below 0 or not a number counts as 0. `pick` scales a `Float01` by the total and finds the
/// entry by binary search; an entry of weight 0 is never picked. Bound to one thread, like the
/// vector it writes into; the vector must outlive the histogram.
class Histogram {
public:
    /// Starts an empty distribution; clears the vector (its capacity stays).
    explicit Histogram(std::vector<float>& runningTotals) noexcept;

    Histogram(const Histogram&) = delete;
    Histogram& operator=(const Histogram&) = delete;

    void add(float weight);

    int getLength() const noexcept { return static_cast<int>(totals_.size()); }

    float getTotal() const noexcept { return totals_.empty() ? 0.0f : totals_.back(); }

    /// The entry that `sample` falls into, and where in that entry it falls, re-scaled to
    /// [0, 1) so that it can serve as a fresh sample. False (index -1, re-scaled 0) when the
    /// total is 0, so that nothing can be picked.
    bool pick(Float01 sample, int& index, Float01& rescaled) const noexcept;

    bool pick(Float01 sample, int& index) const noexcept;

private:
    std::vector<float>& totals_;
};

}  // namespace korvane::utility
