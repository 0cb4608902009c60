#pragma once

#include "transport/Sequence.hpp"

#include <cstdint>

namespace lumicorder2::transport {

/// A pseudo-random generator: a `Sequence` whose elements can also be read as integers and that
/// can be restarted from a seed. Its element as a sequence is `getFloat`.
class Random : public Sequence {
public:
    ~Random() override;
    void next() override = 0;

    float get() const override { return getFloat(); }

    virtual void seed(std::int32_t seed) = 0;
    virtual std::int32_t getInteger() const = 0;
    virtual float getFloat() const = 0;

protected:
    Random() = default;
    Random(const Random&) = default;
    Random& operator=(const Random&) = default;
};

}  // namespace lumicorder2::transport
