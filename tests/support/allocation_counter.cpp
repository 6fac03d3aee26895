#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local std::uint64_t allocations = 0;
}  // namespace

std::uint64_t testsupport::AllocationsOnThisThread() { return allocations; }

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own operator new and delete stay in place, so its checks keep working.
// GCC ships the runtime without its interface headers: the one call we need, as the runtime
// declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void CountAllocation(const volatile void*, std::size_t) { ++allocations; }
void IgnoreRelease(const volatile void*) {}
const int installed = __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &IgnoreRelease);
}  // namespace

#else
// The library's array and nothrow forms come through this one, and its delete is free,
// which matches.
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
