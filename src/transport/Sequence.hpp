#pragma once

namespace lumicorder2::transport {

/// One stream of sample numbers: `next` advances to the following element, `get` reads the
/// current one. Every generator is a plain value with no shared mutable state: copy it freely,
/// and give each thread its own copy. `next` and `get` never allocate.
class Sequence {
public:
    virtual ~Sequence();
    virtual void next() = 0;
    virtual float get() const = 0;

protected:
    // Copies only through the concrete generators, so that a generator is never sliced.
    Sequence() = default;
    Sequence(const Sequence&) = default;
    Sequence& operator=(const Sequence&) = default;
};

}  // namespace lumicorder2::transport
