#pragma once
// Counts the heap allocations the calling thread makes, for the tests and benchmarks that
// prove a code path allocates nothing. Linking allocation_counter.cpp into a program replaces
// its global operator new (under AddressSanitizer it listens to the sanitizer's allocator
// instead, which also sees malloc); other threads' allocations are not counted.

#include <cstdint>

namespace testsupport {

// Allocations made by this thread since it started.
std::uint64_t AllocationsOnThisThread();

}  // namespace testsupport
