// The service allocates nothing per frame once its tweens exist: a counting operator new
// watches a stretch of updates with loops, sequences and completions in it.
#include "platform/tween/TweenService.hpp"

#include "tests/support/AllocationCounter.hpp"
#include <gtest/gtest.h>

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
        t->Repeat(-1, i % 2 ? LoopStyle::Mirror : LoopStyle::Again);
    }
    service
        .RotateTo(
            AlwaysAlive, [&] { return rotation; }, [&](Quat q) { rotation = q; }, Vec3{0, 90, 0}, 0.7f)
        ->Repeat(-1, LoopStyle::Onward);
    auto s = service.MakeSequence();
    s->Append(service.To([&] { return position; }, [&](Vec3 p) { position = p; }, Vec3{1, 2, 3}, 0.3f))
        .AppendPause(0.1f)
        .Append(service.To([&] { return position; }, [&](Vec3 p) { position = p; }, Vec3{}, 0.3f))
        .Repeat(-1, LoopStyle::Mirror);
    int completed = 0;
    // Finishes inside the counted stretch: completion and the sweep must not allocate either.
    service.To([&] { return values[0]; }, [](float) {}, 0.0f, 2.0f)->OnDone([&] { ++completed; });

    service.Update(1.0f / 60.0f); // warm: first updates, lists settle
    const long warm = test::CountAllocations([&] {
        for (int frame = 0; frame < 600; ++frame)
            service.Update(1.0f / 60.0f);
    });
    EXPECT_EQ(warm, 0);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(service.ActiveCount(), 42u);

    // The counter itself works: making a tween is seen.
    EXPECT_GT(test::CountAllocations([&] { service.To([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f); }), 0);
}

} // namespace
} // namespace sc
