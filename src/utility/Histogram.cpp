#include "utility/Histogram.hpp"

#include <algorithm>

namespace korvane::utility {

Histogram::Histogram(std::vector<float>& runningTotals) noexcept : totals_(runningTotals) {
    totals_.clear();
}

void Histogram::add(float weight) {
    // "!(weight > 0)" is also true for NaN.
    totals_.push_back(getTotal() + (weight > 0.0f ? weight : 0.0f));
}

bool Histogram::pick(Float01 sample, int& index, Float01& rescaled) const noexcept {
    index = -1;
    rescaled = 0.0f;
    const float total = getTotal();
    if (!(total > 0.0f)) {
        return false;
    }
    const float scaled = sample * total;
    // The first running total above the scaled sample: its entry has a weight above 0,
    // because the total before it is at most the scaled sample.
    auto found = std::upper_bound(totals_.begin(), totals_.end(), scaled);
    if (found == totals_.end()) {
        // The product rounded up to the total (only for very small totals): take the last
        // entry of weight above 0, the first one that reaches the total.
        found = std::lower_bound(totals_.begin(), totals_.end(), total);
    }
    index = static_cast<int>(found - totals_.begin());
    const float lower = found == totals_.begin() ? 0.0f : *(found - 1);
    rescaled = (scaled - lower) / (*found - lower);
    return true;
}

bool Histogram::pick(Float01 sample, int& index) const noexcept {
    Float01 rescaled;
    return pick(sample, index, rescaled);
}

}  // namespace korvane::utility
