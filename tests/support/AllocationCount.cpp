/*
 * Replaces the global operator new and delete with versions over malloc and free that count each
 * request in one atomic shared by all threads. Under ThreadSanitizer the replacements are left out
 * and the count stays 0.
 */
#include "support/AllocationCount.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// ThreadSanitizer's runtime defines the global operator new and delete itself.
#if defined(__SANITIZE_THREAD__)
#define LUMICORDER2_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUMICORDER2_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef LUMICORDER2_COUNTS_ALLOCATIONS
#define LUMICORDER2_COUNTS_ALLOCATIONS 1
#endif

namespace {

// Initialised at compile time, so allocations made by static initialisers are counted too.
std::atomic<std::int64_t> count{0};

}  // namespace

#if LUMICORDER2_COUNTS_ALLOCATIONS

void* operator new(std::size_t size) {
    // Relaxed order is enough, since the total orders no other memory.
    count.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory.
    if (void* memory = std::malloc(size != 0 ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
#endif

namespace lumicorder2::test {

std::int64_t allocationCount() noexcept {
    return count.load(std::memory_order_relaxed);
}

bool isAllocationCounted() noexcept {
    return LUMICORDER2_COUNTS_ALLOCATIONS != 0;
}

}  // namespace lumicorder2::test
