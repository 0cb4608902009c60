#pragma once

#include "transport/Sequence.hpp"

#include <cstdint>

namespace lumicorder2::transport {

/// One dimension of the Halton sequence (J. H. Halton, "On the efficiency of certain
/// quasi-random sequences of points in evaluating multi-dimensional integrals", Numerische
/// Mathematik 2, 1960): element i is the radical inverse of i + 1 in a prime base, summed in
/// single precision, so that every platform gets the same floats. Dimension d takes the
/// (|d| mod 15)-th of the first 15 primes. Because of the single-precision sum an element can
/// round to exactly 1.0 (base 3 at index 3^19 - 2, for one); callers that need [0, 1) clamp it.
/// A plain value: copy freely, never share between threads without a copy.
class HaltonSequence final : public Sequence {
public:
    static constexpr int baseCount = 15;

    HaltonSequence();
    HaltonSequence(const HaltonSequence&) = default;
    HaltonSequence& operator=(const HaltonSequence&) = default;
    ~HaltonSequence() override;

    /// Chooses the base and restarts at index 0.
    void setDimension(std::int32_t dimension);
    /// Moves to element max(index, 0).
    void setIndex(std::int32_t index);
    /// Moves to the following element; after index 2147483647 the sequence restarts at 0.
    void next() override;

    float get() const override { return value_; }

    std::int32_t getBase() const noexcept { return base_; }

    std::int32_t getIndex() const noexcept { return index_; }

    friend bool operator==(const HaltonSequence& a, const HaltonSequence& b) noexcept {
        return a.base_ == b.base_ && a.index_ == b.index_;
    }

private:
    std::int32_t base_ = 2;
    std::int32_t index_ = 0;
    float value_ = 0.5f;
};

}  // namespace lumicorder2::transport
