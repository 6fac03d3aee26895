#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local std::uint64_t allocations = 0;
}  // namespace

std::uint64_t testsupport::AllocationsOnThisThread() { return allocations; }

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own operator new and delete stay in place, so its checks keep working.
#include <sanitizer/allocator_interface.h>

namespace {
void CountAllocation(const volatile void*, std::size_t) { ++allocations; }
void IgnoreRelease(const volatile void*) {}
const int installed = __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &IgnoreRelease);
}  // namespace

#else
// The library's array, nothrow and sized forms all come through this one, and its delete
// is free, which matches.
void* operator new(std::size_t size) {
  ++allocations;
  for (;;) {
    if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
#endif
