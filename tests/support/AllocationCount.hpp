#pragma once

#include <cstdint>

namespace lumicorder2::test {

/// The number of allocations through the ordinary `operator new` (and the array and nothrow
/// forms, which reach it) that this program has made so far, on any thread. A test program that
/// calls it takes the counting `operator new` of AllocationCount.cpp in place of the standard
/// one; over-aligned allocations are not counted.
std::int64_t allocationCount() noexcept;

/// Whether allocations are counted: not under ThreadSanitizer, whose runtime brings its own
/// `operator new` (then `allocationCount` stays 0).
bool isAllocationCounted() noexcept;

}  // namespace lumicorder2::test
