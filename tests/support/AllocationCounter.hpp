// Counts heap allocations made through operator new, so a test or a benchmark can show that
// warm code allocates nothing. Linking sc_allocation_counter replaces the global operator
// new and delete of the whole executable (every plain and nothrow form, so that what a
// library allocates through one form and frees through another stays paired under
// AddressSanitizer). Main thread only: the count is not meant for threaded code.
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
