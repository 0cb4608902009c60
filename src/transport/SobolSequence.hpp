#pragma once

#include "transport/Sequence.hpp"

#include <cstdint>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::transport {

/// Quasi-random points of one Sobol dimension (I. M. Sobol, "On the distribution of points in
/// a cube and the approximate evaluation of integrals", USSR Comput. Math. Math. Phys. 7(4),
/// 1967), in Gray-code order (I. A. Antonov and V. M. Saleev, "An economic method of computing
/// LP-tau sequences", USSR Comput. Math. Math. Phys. 19(1), 1979), with the primitive
/// polynomials and initial direction numbers of P. Bratley and B. L. Fox, "Algorithm 659:
/// implementing Sobol's quasirandom sequence generator", ACM TOMS 14(1), 1988, for 40
/// dimensions and 30 bits.
///
/// Element i (index i) is point i + 1; the origin is never produced. The counter wraps: the
/// largest index is 2^30 - 2, and the following `next` returns to index 0 while the point
/// keeps the offset of the last direction number. Before the wrap, every aligned block of 2^k
/// point numbers (a multiple of 2^k up to the next one) puts exactly one integer point in
/// each interval of width 2^-k; the first 2^k - 1 elements therefore fill every interval but
/// the one at 0, which belongs to the origin.
///
/// The direction numbers are one constant table shared read-only by all objects (constant
/// initialised, so there is nothing to race on). A plain value: copy freely, never share
/// between threads without a copy.
class SobolSequence final : public Sequence {
public:
    static constexpr int dimensionCount = 40;
    static constexpr int bitCount = 30;
    /// The number of distinct indices, 0 .. 2^30 - 2.
    static constexpr std::int32_t indexCount = (std::int32_t{1} << bitCount) - 1;

    SobolSequence();
    SobolSequence(const SobolSequence&) = default;
    SobolSequence& operator=(const SobolSequence&) = default;
    ~SobolSequence() override;

    /// Full reset: dimension clamped to 0..39, index 0, value 0.5.
    void setDimension(std::int32_t dimension);
    /// The state that `next` reaches when stepping from the current index to max(index, 0), or
    /// from a reset when that is below the current index; constant time. Passing through the
    /// wrap (indices of 2^30 - 1 and more) leaves the index at the position modulo 2^30 - 1.
    void setIndex(std::int32_t index);
    void next() override;
    /// The state that `count` calls of `next` reach, in constant time (a count below 1 does
    /// nothing).
    void skip(std::int32_t count);

    float get() const override { return value_; }

    std::int32_t getDimension() const noexcept { return dimension_; }

    std::int32_t getIndex() const noexcept { return index_; }

    /// "korvane::utility::SobolSequence", the type name of this class's items in state files.
    const char* getClassName() const noexcept;
    const char* getClassDescription() const noexcept;
    /// Writes "dimension" and "index", both "dwordsigned".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items `write` writes, then `setDimension` and `setIndex` with them, so the
    /// point is rebuilt from the table. An item without a value throws `Exception` and leaves
    /// the sequence as it was.
    void read(korvane::utility::SerializerIn& in);

    friend bool operator==(const SobolSequence& a, const SobolSequence& b) noexcept {
        return a.dimension_ == b.dimension_ && a.index_ == b.index_ && a.point_ == b.point_;
    }

private:
    std::int32_t dimension_ = 0;
    std::int32_t index_ = 0;
    std::uint32_t point_ = 0;  // the current integer point; the element is point * 2^-30
    float value_ = 0.5f;
};

}  // namespace lumicorder2::transport
