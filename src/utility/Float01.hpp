#pragma once

namespace korvane::utility {

/// A float kept in [0, 1 - 2^-23]: values below 0 (and -0) or not a number become +0, values
/// of 1 or more become 1 - 2^-23 (0.99999988, bits 0x3F7FFFFE). Sample numbers, probabilities
/// and fractions travel as this type, so that code scaling one by a count n (for example to
/// pick one of n entries) always gets an index below n. Constructs from and converts to float
/// implicitly; the clamp is the only work done. A plain value.
class Float01 {
public:
    /// The largest value kept, 1 - 2^-23, two float steps below 1, which leaves a margin so
    /// that a count scaled by a Float01 stays below the count.
    static constexpr float maximum = 0x1.fffffcp-1f;

    constexpr Float01() noexcept = default;

    constexpr Float01(float value) noexcept
        : value_(clamp(value)) {}  // NOLINT: implicit on purpose

    constexpr operator float() const noexcept { return value_; }  // NOLINT: implicit on purpose

    constexpr float get() const noexcept { return value_; }

    /// The clamp alone, for callers that keep plain floats.
    static constexpr float clamp(float value) noexcept {
        // The comparison is false for NaN, so NaN and everything up to +0 go to 0.
        if (!(value > 0.0f)) {
            return 0.0f;
        }
        return value < maximum ? value : maximum;
    }

private:
    float value_ = 0.0f;
};

/// A float kept in the closed range [0, 1]: values below 0 (and -0) or not a number become +0,
/// values above 1 become 1. Used where 1 is a meaningful value (weights, fractions that may
/// be whole). Constructs from and converts to float implicitly. A plain value.
class Float01c {
public:
    static constexpr float maximum = 1.0f;

    constexpr Float01c() noexcept = default;

    constexpr Float01c(float value) noexcept
        : value_(clamp(value)) {}  // NOLINT: implicit on purpose

    /// Every Float01 is already within [0, 1].
    constexpr Float01c(Float01 value) noexcept : value_(value.get()) {}  // NOLINT: implicit

    constexpr operator float() const noexcept { return value_; }  // NOLINT: implicit on purpose

    constexpr float get() const noexcept { return value_; }

    static constexpr float clamp(float value) noexcept {
        if (!(value > 0.0f)) {
            return 0.0f;
        }
        return value < maximum ? value : maximum;
    }

private:
    float value_ = 0.0f;
};

}  // namespace korvane::utility
