/*
 * Lays clamped probabilities end to end over the unit interval at construction, so that a pick is
 * a short walk that adds them up until the running sum passes the sample.
 */
#include "utility/HistogramSmall.hpp"

namespace korvane::utility {

HistogramSmall::HistogramSmall() noexcept {
    probabilities_[0] = 1.0f;
}

// The address of a single float serves as the array, because a count of 2 reads element 0 alone.
HistogramSmall::HistogramSmall(float p) noexcept : HistogramSmall(&p, 2) {}

HistogramSmall::HistogramSmall(const float* probabilities, int count) noexcept
    : count_(count < 1 ? 1 : (count > maximumCount ? maximumCount : count)) {
    float sum = 0.0f;
    for (int i = 0; i < count_ - 1; ++i) {
        const float given = probabilities[i];
        // "!(given > 0)" is also true for NaN.
        const float wanted = given > 0.0f ? given : 0.0f;
        const float remaining = 1.0f - sum;
        // Given 0.7 and 0.5 with a count of 3, the entries become 0.7, about 0.3 and about 0.
        probabilities_[i] = wanted < remaining ? wanted : remaining;
        sum += probabilities_[i];
    }
    const float last = 1.0f - sum;
    probabilities_[count_ - 1] = last > 0.0f ? last : 0.0f;
}

float HistogramSmall::getProbability(int index) const noexcept {
    return index >= 0 && index < count_ ? probabilities_[index] : 0.0f;
}

int HistogramSmall::pick(Float01 sample) const noexcept {
    Float01 rescaled;
    return pick(sample, rescaled);
}

int HistogramSmall::pick(Float01 sample, Float01& rescaled) const noexcept {
    float lower = 0.0f;
    int lastPositive = 0;
    for (int i = 0; i < count_; ++i) {
        const float p = probabilities_[i];
        if (!(p > 0.0f)) {
            continue;
        }
        lastPositive = i;
        const float upper = lower + p;
        if (sample < upper) {
            // With entries 0.25 and 0.75, a sample of 0.4 picks entry 1 and gives (0.4 - 0.25) /
            // 0.75 = 0.2.
            rescaled = (sample - lower) / p;
            return i;
        }
        lower = upper;
    }
    // The sum of the entries rounded to just below the sample: the sample belongs to the
    // last entry that can be picked.
    rescaled = Float01::maximum;
    return lastPositive;
}

}  // namespace korvane::utility
