#include "tests/support/AllocationCounter.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// Counted where every heap block comes from: malloc, calloc and realloc (Bullet allocates
// through its own allocator, which calls malloc; operator new below does too). Without the
// sanitizers these are defined here over the C library's own entry points; under
// AddressSanitizer, which owns malloc, the sanitizer's allocation hook counts instead.

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's hook, declared here: GCC ships no <sanitizer/allocator_interface.h>
// (only the compiler-rt of clang does), though its libasan exports the function.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace {
std::atomic<long> gAllocations{0};

void Count() {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}

#if defined(__SANITIZE_ADDRESS__)
void OnMalloc(const volatile void*, std::size_t) {
    Count();
}
void OnFree(const volatile void*) {}
// Installed before main, so that what static initialisers allocate counts too.
[[maybe_unused]] const int kHooks = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#endif

// Out of line so the compiler does not pair the free with a new it can see.
[[gnu::noinline]] void ReleaseBlock(void* p) noexcept {
    std::free(p);
}
} // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    Count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    Count();
    return __libc_realloc(p, size);
}
void free(void* p) {
    __libc_free(p);
}
}
#endif

long sc::test::AllocationCount() {
    return gAllocations.load(std::memory_order_relaxed);
}

// operator new takes its blocks from malloc, where they are counted.
void* operator new(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
void operator delete(void* p) noexcept {
    ReleaseBlock(p);
}
void operator delete[](void* p) noexcept {
    ReleaseBlock(p);
}
void operator delete(void* p, std::size_t) noexcept {
    ReleaseBlock(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    ReleaseBlock(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    ReleaseBlock(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    ReleaseBlock(p);
}
