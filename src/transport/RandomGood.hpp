#pragma once

#include "transport/Random.hpp"

#include <array>
#include <cstdint>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::transport {

/// The pseudo-random generator ran1 of Press, Teukolsky, Vetterling and Flannery, "Numerical
/// Recipes in C", 2nd edition (1992), section 7.1: the minimal standard generator of Park and
/// Miller ("Random number generators: good ones are hard to find", CACM 31(10), 1988; multiplier
/// 16807, modulus 2^31 - 1, evaluated with Schrage's method) followed by a Bays-Durham shuffle
/// through 32 entries. Integers lie in 1..2147483646; `getFloat` is the integer times 2^-31 rounded
/// to float, so it can be exactly 1.0 (integers of 2147483584 or more) and callers that need [0, 1)
/// clamp it. A plain value: copy freely, never share between threads without a copy.
class RandomGood final : public Random {
public:
    static constexpr int tableLength = 32;

    /// Seeds the generator with `seed`.
    explicit RandomGood(std::int32_t seed = 0);
    RandomGood(const RandomGood&) = default;
    RandomGood& operator=(const RandomGood&) = default;
    ~RandomGood() override;

    void next() override;
    /// Restarts the stream from the state (seed + 1) modulo 2^31, or from 1 where that state is
    /// 0 modulo 2^31 - 1. So seeds 0, -1, 2147483647 and -2147483648 give one stream, and -2 and
    /// 2147483646 join it rather than stick at 0.
    void seed(std::int32_t seed) override;

    std::int32_t getInteger() const override { return iy_; }

    float getFloat() const override;

    /// "korvane::utility::RandomGood", the type name of this class's items in state files.
    const char* getClassName() const noexcept;
    const char* getClassDescription() const noexcept;
    /// Writes "idum", "iy" and 32 times "iv" (iv[0] first), all "dwordsigned".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items `write` writes, straight into the state, so the stream resumes
    /// bit-exactly. An item without a value or a value that no state of the generator can hold
    /// (outside 1..2147483646) throws `Exception` and leaves the generator as it was.
    void read(korvane::utility::SerializerIn& in);

    /// Whole-state equality: equal generators produce equal streams.
    friend bool operator==(const RandomGood& a, const RandomGood& b) noexcept {
        return a.idum_ == b.idum_ && a.iy_ == b.iy_ && a.iv_ == b.iv_;
    }

private:
    std::int32_t idum_ = 1;
    std::int32_t iy_ = 0;
    std::array<std::int32_t, tableLength> iv_{};
};

}  // namespace lumicorder2::transport
