// The service allocates nothing per frame once its tweens exist: a counting operator new
// watches a stretch of updates with loops, sequences and completions in it.
#include "platform/tween/TweenService.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocations{0};
std::atomic<bool> gCounting{false};
// Out of line so the compiler does not pair the free with the new it can see below.
[[gnu::noinline]] void ReleaseBlock(void* p) noexcept {
    std::free(p);
}
} // namespace

// Every plain (non-aligned) form is replaced, so that whatever the library allocates through
// one form and frees through another stays paired under AddressSanitizer.
void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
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

namespace sc {
namespace {

TEST(TweenAllocation, SteadyStateUpdatesAllocateNothing) {
    TweenService service;
    float values[40] = {};
    Vec3 position;
    Quat rotation;
    for (int i = 0; i < 40; ++i) {
        float* v = &values[i];
        auto t = service.To([v] { return *v; }, [v](float nv) { *v = nv; }, 1.0f, 0.5f + 0.01f * i);
        t->SetLoops(-1, i % 2 ? LoopType::Yoyo : LoopType::Restart);
    }
    service
        .RotateTo(
            AlwaysAlive, [&] { return rotation; }, [&](Quat q) { rotation = q; }, Vec3{0, 90, 0}, 0.7f)
        ->SetLoops(-1, LoopType::Incremental);
    auto s = service.MakeSequence();
    s->Append(service.To([&] { return position; }, [&](Vec3 p) { position = p; }, Vec3{1, 2, 3}, 0.3f))
        .AppendInterval(0.1f)
        .Append(service.To([&] { return position; }, [&](Vec3 p) { position = p; }, Vec3{}, 0.3f))
        .SetLoops(-1, LoopType::Yoyo);
    int completed = 0;
    // Finishes inside the counted stretch: completion and the sweep must not allocate either.
    service.To([&] { return values[0]; }, [](float) {}, 0.0f, 2.0f)->OnComplete([&] { ++completed; });

    service.Update(1.0f / 60.0f); // warm: first updates, lists settle
    gAllocations = 0;
    gCounting = true;
    for (int frame = 0; frame < 600; ++frame)
        service.Update(1.0f / 60.0f);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(service.ActiveCount(), 42u);

    // The counter itself works: making a tween is seen.
    gCounting = true;
    service.To([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f);
    gCounting = false;
    EXPECT_GT(gAllocations.load(), 0);
}

} // namespace
} // namespace sc
