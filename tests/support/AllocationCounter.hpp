// Counts heap allocations at the malloc level (malloc, calloc, realloc, and so operator new and
// every library's own allocator over malloc, Bullet's among them), so a test or a benchmark can
// show that warm code allocates nothing. Linking sc_allocation_counter replaces malloc, calloc,
// realloc and free of the whole executable (under AddressSanitizer it installs the sanitizer's
// allocation hook instead) and the global operator new and delete (every plain and nothrow
// form, so that what a library allocates through one form and frees through another stays
// paired). Main thread only: the count is not meant for threaded code.
#pragma once

#include <functional>

namespace sc::test {

/// Allocations since the program started.
long AllocationCount();

/// Allocations made while `fn` runs.
inline long CountAllocations(const std::function<void()>& fn) {
    const long before = AllocationCount();
    fn();
    return AllocationCount() - before;
}

} // namespace sc::test
