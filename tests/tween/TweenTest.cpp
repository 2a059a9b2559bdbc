// Single tweens: when the start value is read, timing in scaled time, the exact end, loops,
// relative targets, pause / play / kill, rotations the shorter way and destroyed targets.
#include "platform/tween/TweenService.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace sc {
namespace {

// Frame time of a power of two, so that summed frame times hit durations exactly.
constexpr float kDt = 0.25f;

// Owns a service and the float that most tests tween. Time moves only through Frames or a direct
// Update, so the elapsed time of a tween is the sum of the steps a test has fed in since it
// started.
class TweenTest : public ::testing::Test {
protected:
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            service.Update(dt);
    }
    // Linear replaces the default ease so that expected values are plain proportions: start + (end
    // - start) * elapsed / duration. The lambdas reach `x` through `this`, so a test can change it
    // between updates.
    std::shared_ptr<EasedTween> FloatTo(float end, float duration) {
        auto t = service.To([this] { return x; }, [this](float v) { x = v; }, end, duration);
        t->SetEase(Ease::Linear);
        return t;
    }

    TweenService service;
    float x = 0.0f;
};

TEST_F(TweenTest, StartValueIsReadAtFirstUpdateNotWhenMade) {
    x = 1.0f;
    auto t = FloatTo(11.0f, 1.0f);
    EXPECT_EQ(x, 1.0f) << "making a tween writes nothing";
    x = 5.0f; // e.g. a "from" value written after the tween was made, in the same frame
    Frames(1);
    // 6.5: the way from 5 to 11 is 6 and a quarter of it is done. A start read when the tween was
    // made would give 1 + 10 * 0.25 = 3.5.
    EXPECT_FLOAT_EQ(x, 5.0f + 6.0f * 0.25f);
    x = 100.0f; // later changes are overwritten, not read
    Frames(1);
    EXPECT_FLOAT_EQ(x, 5.0f + 6.0f * 0.5f);
}

TEST_F(TweenTest, WritesTargetExactlyAtTheEndAndCompletesOnce) {
    // An awkward duration and frame time: the end must still be the target, bit for bit.
    int completed = 0;
    auto t = service.To([this] { return x; }, [this](float v) { x = v; }, 0.7f, 0.3f);
    // An ease that overshoots and oscillates, so landing on 0.7 cannot come from a curve that
    // merely flattens out near its end.
    t->SetEase(Ease::OutElastic).OnDone([&] { ++completed; });
    int frames = 0;
    // The frame limit keeps a tween that fails to end from hanging the test.
    while (t->IsActive() && frames < 100) {
        service.Update(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_EQ(x, 0.7f);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(t->IsComplete());
    // 0.3 s at 60 frames per second is 18 frames; rounding in the summed time may cost one more.
    EXPECT_GE(frames, 18);
    EXPECT_LE(frames, 19);
    Frames(3);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(service.ActiveCount(), 0u);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    auto t = service.To([this] { return x; }, [this](float v) { x = v; }, 8.0f, 1.0f);
    EXPECT_EQ(t->GetEase(), Ease::OutQuad);
    Frames(2);
    // Half way, OutQuad is at 1 - 0.5 * 0.5 = 0.75, so x is 6.
    EXPECT_FLOAT_EQ(x, 8.0f * 0.75f);
}

TEST_F(TweenTest, EaseChangeAppliesMidPlay) {
    auto t = FloatTo(8.0f, 1.0f);
    Frames(1);
    t->SetEase(Ease::InQuad);
    Frames(1);
    // The new curve is applied to the whole elapsed time, not to what was left at the change:
    // InQuad at 0.5 is 0.25, so x is 2, where linear would show 4.
    EXPECT_FLOAT_EQ(x, 8.0f * 0.25f);
}

TEST_F(TweenTest, TimeScaleZeroFreezes) {
    auto t = FloatTo(4.0f, 1.0f);
    Frames(10, 0.0f); // made while paused by the time scale: starts, but does not move
    EXPECT_EQ(x, 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(x, 1.0f);
    Frames(50, 0.0f);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_TRUE(t->IsActive());
    Frames(3);
    EXPECT_EQ(x, 4.0f);
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, NegativeOrNaNTimeStepCountsAsZero) {
    FloatTo(4.0f, 1.0f);
    Frames(1);
    service.Update(-1.0f);
    // NaN added to the elapsed time would stick, and every later value would be NaN too; a
    // negative step would play the tween backwards. Both leave x at the 1 of the first frame.
    service.Update(std::nanf(""));
    EXPECT_FLOAT_EQ(x, 1.0f);
}

TEST_F(TweenTest, ZeroDurationLandsAtFirstUpdateEvenAtTimeScaleZero) {
    auto t = FloatTo(3.0f, 0.0f);
    // Any amount of time holds infinitely many loops of zero length, so the endless count has to
    // give way and the tween completes on its first update.
    t->Repeat(-1); // must not spin forever
    Frames(1, 0.0f);
    EXPECT_EQ(x, 3.0f);
    EXPECT_TRUE(t->IsComplete());
}

// One row: the loop settings, the total time played, and the value and activity expected after it.
struct LoopCase {
    const char* name;
    int loops;
    LoopStyle type;
    float elapsed;
    float expected;
    bool active;
};

// The pass number decides how the position within a pass is used. At 1.25 s the second pass is a
// quarter done: Again gives 2.5, Mirror runs back to 7.5, and Onward adds the 10 of the finished
// pass for 12.5. At 101.25 s an endless Mirror is in its 102nd pass, an even one, so it runs back
// as well.
TEST_F(TweenTest, Loops) {
    // 0 -> 10 over 1 s, linear.
    const LoopCase cases[] = {
        {"restart, in the second loop", 3, LoopStyle::Again, 1.25f, 2.5f, true},
        {"restart, done", 3, LoopStyle::Again, 3.0f, 10.0f, false},
        {"restart, a big step lands at the end", 3, LoopStyle::Again, 7.0f, 10.0f, false},
        {"mirrored loop, on the way back", 3, LoopStyle::Mirror, 1.25f, 7.5f, true},
        {"mirrored loop, even count ends at the start", 2, LoopStyle::Mirror, 2.0f, 0.0f, false},
        {"mirrored loop, odd count ends at the target", 3, LoopStyle::Mirror, 3.0f, 10.0f, false},
        {"incremental, in the second loop", 3, LoopStyle::Onward, 1.25f, 12.5f, true},
        {"incremental, done", 3, LoopStyle::Onward, 3.0f, 30.0f, false},
        {"endless restart", -1, LoopStyle::Again, 100.5f, 5.0f, true},
        {"endless mirrored loop", -1, LoopStyle::Mirror, 101.25f, 7.5f, true},
        {"zero counts as one", 0, LoopStyle::Again, 1.25f, 10.0f, false},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A service and a value per row, so that endless tweens of earlier rows do not carry on
        // into later ones.
        TweenService s;
        float v = 0.0f;
        auto t = s.To([&] { return v; }, [&](float nv) { v = nv; }, 10.0f, 1.0f);
        t->SetEase(Ease::Linear).Repeat(c.loops, c.type);
        // One step for the big-jump case, quarter steps otherwise.
        if (c.elapsed == 7.0f)
            s.Update(7.0f);
        else
            for (float e = 0; e < c.elapsed; e += kDt)
                s.Update(kDt);
        EXPECT_FLOAT_EQ(v, c.expected);
        EXPECT_EQ(t->IsActive(), c.active);
    }
}

TEST_F(TweenTest, LoopCountOnlyTakesEffectBeforeTheFirstUpdate) {
    auto early = FloatTo(1.0f, 1.0f);
    early->Repeat(-1); // same frame as made: applies
    float y = 0.0f;
    auto late = service.To([&] { return y; }, [&](float v) { y = v; }, 1.0f, 1.0f);
    Frames(1);
    late->Repeat(-1); // after its first update: ignored
    late->Repeat(5, LoopStyle::Mirror);
    EXPECT_EQ(late->Loops(), 1);
    EXPECT_EQ(late->GetLoopStyle(), LoopStyle::Again);
    // 21 frames are 5.25 s: far beyond the single pass `late` kept, while `early` loops on.
    Frames(20);
    EXPECT_TRUE(early->IsActive());
    EXPECT_FALSE(late->IsActive());
    EXPECT_EQ(y, 1.0f);
}

TEST_F(TweenTest, PausedBeforeFirstUpdateStartsWhenPlayed) {
    auto t = FloatTo(10.0f, 1.0f);
    t->Pause();
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_TRUE(t->IsActive());
    Frames(4);
    EXPECT_EQ(x, 0.0f);
    x = 6.0f;
    // A paused tween is not started by updates, so loop settings stay open however many frames
    // have passed.
    t->Repeat(2); // still not started: applies
    t->Play();
    Frames(1);
    // The four paused frames add no time: 6 + (10 - 6) * 0.25 = 7.
    EXPECT_FLOAT_EQ(x, 7.0f) << "start read at the first update in which it plays";
    EXPECT_EQ(t->Loops(), 2);
}

TEST_F(TweenTest, PauseHoldsAndPlayResumes) {
    auto t = FloatTo(8.0f, 1.0f);
    Frames(1);
    t->Pause();
    Frames(10);
    // Ten frames would have finished the 1 s tween; x stays at 8 * 0.25, and the next played frame
    // goes on from there to 8 * 0.5.
    EXPECT_FLOAT_EQ(x, 2.0f);
    t->Play();
    EXPECT_TRUE(t->IsPlaying());
    Frames(1);
    EXPECT_FLOAT_EQ(x, 4.0f);
}

TEST_F(TweenTest, RelativeTargetIsAddedToTheStartValue) {
    x = 2.0f;
    auto t = FloatTo(3.0f, 1.0f);
    t->ByOffset();
    x = 4.0f;
    Frames(4);
    // 4 + 3: the offset is added to the start read at the first update, not to the 2 that x held
    // when the tween was made.
    EXPECT_EQ(x, 7.0f);

    auto late = FloatTo(3.0f, 1.0f);
    Frames(1);
    late->ByOffset(); // after the first update: ignored
    Frames(3);
    // x began at 7 here. The target stays the absolute 3; an accepted offset would have ended at
    // 10.
    EXPECT_EQ(x, 3.0f);
    EXPECT_FALSE(late->IsByOffset());
}

TEST_F(TweenTest, KillWithoutCompletingStaysWhereItIs) {
    int completed = 0;
    auto t = FloatTo(8.0f, 1.0f);
    t->OnDone([&] { ++completed; });
    Frames(1);
    t->Kill();
    Frames(4);
    EXPECT_FLOAT_EQ(x, 2.0f);
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(t->IsPlaying());
    // Inactive and complete are separate states: a plain kill ends the tween without completing
    // it, and so without calling OnDone.
    EXPECT_FALSE(t->IsComplete());
    EXPECT_EQ(completed, 0);
}

// Completing goes to the end of the last loop if the count is finite. From 1 with an offset of 8,
// three Onward loops end at 1 + 3 * 8 = 25, and two Mirror loops end back at 1. An endless tween
// has no last loop, so the current one counts: after five frames it is in its second, which ends
// at 1 + 2 * 8 = 17.
TEST_F(TweenTest, KillWithCompletingJumpsToTheEnd) {
    struct Case {
        const char* name;
        int loops;
        LoopStyle type;
        int framesBefore;
        float expected;
    };
    // 0 -> 8 over 1 s, linear, relative (so a kill before the first update must read a start).
    const Case cases[] = {
        {"mid play", 1, LoopStyle::Again, 1, 9.0f},
        {"before the first update", 1, LoopStyle::Again, 0, 9.0f},
        {"finite incremental: the last loop's end", 3, LoopStyle::Onward, 1, 25.0f},
        {"even mirrored loop: back at the start", 2, LoopStyle::Mirror, 1, 1.0f},
        {"endless incremental: the current loop's end", -1, LoopStyle::Onward, 5, 17.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenService s;
        float v = 1.0f;
        int completed = 0;
        auto t = s.To([&] { return v; }, [&](float nv) { v = nv; }, 8.0f, 1.0f);
        t->SetEase(Ease::Linear).ByOffset().Repeat(c.loops, c.type).OnDone([&] { ++completed; });
        for (int i = 0; i < c.framesBefore; ++i)
            s.Update(kDt);
        // With no frames before it, the kill itself has to read the start value, or there would be
        // nothing to add the offset to.
        t->Kill(true);
        EXPECT_FLOAT_EQ(v, c.expected);
        EXPECT_EQ(completed, 1);
        EXPECT_TRUE(t->IsComplete());
        t->Kill(true); // dead: nothing more
        s.Update(kDt);
        EXPECT_EQ(completed, 1);
        EXPECT_FLOAT_EQ(v, c.expected);
    }
}

TEST_F(TweenTest, DeadTweenIgnoresSettings) {
    auto t = FloatTo(8.0f, 1.0f);
    Frames(4);
    ASSERT_FALSE(t->IsActive());
    t->SetEase(Ease::Flash).Repeat(-1);
    t->Play();
    // Both setters were ignored, so the handle still reports what the tween actually played with.
    EXPECT_EQ(t->GetEase(), Ease::Linear);
    EXPECT_EQ(t->Loops(), 1);
    EXPECT_FALSE(t->IsPlaying());
}

TEST_F(TweenTest, VectorAndColourTweensFollowOvershootingEases) {
    Vec3 p{1, 2, 3};
    Rgba c{0, 0, 0, 1};
    auto tp = service.To([&] { return p; }, [&](Vec3 v) { p = v; }, Vec3{3, 2, -1}, 1.0f);
    auto tc = service.To([&] { return c; }, [&](Rgba v) { c = v; }, Rgba{1, 0.5f, 0, 0}, 1.0f);
    tp->SetEase(Ease::Linear);
    tc->SetEase(Ease::OutBack);
    Frames(2);
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 1.0f);
    // Past the target half-way: the colour follows the curve rather than being clamped.
    EXPECT_NEAR(c.r, 1.0876975f, 1e-5f);
    EXPECT_NEAR(c.g, 0.5f * 1.0876975f, 1e-5f);
    // Alpha goes from 1 to 0, so the overshoot takes it below zero, to about -0.088.
    EXPECT_NEAR(c.a, 1.0f - 1.0876975f, 1e-5f);
    Frames(2);
    EXPECT_EQ(p, (Vec3{3, 2, -1}));
    EXPECT_EQ(c, (Rgba{1, 0.5f, 0, 0}));
}

TEST_F(TweenTest, FadeChangesAlphaOnlyAndLeavesColourToOthers) {
    Rgba c{0.2f, 0.4f, 0.6f, 1.0f};
    // The setter receives a whole colour, so the fade has to take red, green and blue from the
    // getter at each write and replace alpha alone. Keeping the colour read at the start would
    // undo the change to `c.r` below.
    auto t = service.FadeTo(
        AlwaysAlive, [&] { return c; }, [&](Rgba v) { c = v; }, 0.0f, 1.0f);
    t->SetEase(Ease::Linear);
    Frames(1);
    c.r = 0.9f; // other code recolours mid-fade
    Frames(1);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    EXPECT_FLOAT_EQ(c.r, 0.9f);
    Frames(2);
    EXPECT_EQ(c, (Rgba{0.9f, 0.4f, 0.6f, 0.0f}));
}

TEST_F(TweenTest, MadeInACallbackFirstUpdatesNextFrame) {
    float y = 0.0f;
    std::shared_ptr<EasedTween> second;
    auto first = FloatTo(1.0f, 0.25f);
    first->OnDone([&] {
        second = service.To([&] { return y; }, [&](float v) { y = v; }, 4.0f, 1.0f);
        second->SetEase(Ease::Linear);
        // Written after the new tween was made, and still its start value: on the next update y is
        // 2 + (4 - 2) * 0.25 = 2.5.
        y = 2.0f;
    });
    Frames(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(y, 2.0f) << "not advanced in the update that made it";
    Frames(1);
    EXPECT_FLOAT_EQ(y, 2.5f);
}

TEST_F(TweenTest, CallbackMayKillOtherTweensAndCaptureItsOwnHandle) {
    float y = 0.0f;
    auto other = service.To([&] { return y; }, [&](float v) { y = v; }, 4.0f, 1.0f);
    auto t = FloatTo(1.0f, 0.25f);
    std::weak_ptr<EasedTween> watch = t;
    // The tween now owns a callback that owns the tween. This cycle keeps it alive until the
    // callback is dropped after its run.
    t->OnDone([t, other] { other->Kill(true); });
    Frames(1);
    EXPECT_EQ(y, 4.0f);
    t.reset();
    // `t` was the test's last handle, so expiry also shows that the service has let go of the
    // finished tween.
    EXPECT_TRUE(watch.expired()) << "the callback's capture of its own handle was released";
}

TEST_F(TweenTest, ThrowingCallbackGoesToTheErrorHandler) {
    float y = 0.0f;
    int errors = 0;
    service.SetErrorHandler([&](std::exception_ptr) { ++errors; });
    auto a = FloatTo(1.0f, kDt);
    a->OnDone([] { throw 7; });
    auto b = service.To([&] { return y; }, [&](float v) { y = v; }, 1.0f, kDt); // after a in the list
    Frames(1);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(y, 1.0f) << "the update went on with the next tween";
    // The tween counts as complete although its callback threw.
    EXPECT_TRUE(a->IsComplete());
}

TEST_F(TweenTest, WithoutHandlerTheExceptionLeavesUpdateAndTheRestCatchUp) {
    float y = 0.0f;
    auto a = FloatTo(1.0f, kDt);
    a->OnDone([] { throw 7; });
    auto b = service.To([&] { return y; }, [&](float v) { y = v; }, 1.0f, 2 * kDt);
    b->SetEase(Ease::Linear);
    // The exception cuts the update short, so b, which comes after a, does not receive this
    // frame's time.
    EXPECT_THROW(Frames(1), int);
    EXPECT_EQ(y, 0.0f);
    Frames(1); // not left "inside an update", and a does not fire again
    // b has had one quarter second of its 0.5 s, so y is half way.
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_EQ(service.ActiveCount(), 1u);
}

TEST_F(TweenTest, KillAllAndActiveCount) {
    float y = 0.0f;
    FloatTo(8.0f, 1.0f);
    auto b = service.To([&] { return y; }, [&](float v) { y = v; }, 4.0f, 1.0f);
    EXPECT_EQ(service.ActiveCount(), 2u);
    Frames(1);
    // Completing applies to each tween in turn, so both land on their targets although they were
    // only a quarter done.
    service.KillAll(true);
    EXPECT_EQ(x, 8.0f);
    EXPECT_EQ(y, 4.0f);
    EXPECT_EQ(service.ActiveCount(), 0u);
}

TEST(TweenServiceLifetime, HandlesOutliveTheService) {
    std::shared_ptr<EasedTween> t;
    float v = 0.0f;
    {
        TweenService s;
        t = s.To([&] { return v; }, [&](float nv) { v = nv; }, 1.0f, 1.0f);
        s.Update(kDt);
    }
    // The service ended its tweens when it was destroyed; the handle keeps only the tween object
    // alive. A completing kill on a live tween would have written 1 to `v`.
    EXPECT_FALSE(t->IsActive());
    t->Kill(true); // nothing to do, nothing to touch
    EXPECT_LT(v, 1.0f);
}

// ---- rotations ----

TEST(ShortestTurn, Table) {
    struct Case {
        float from, to, turn;
    };
    const Case cases[] = {
        {350, 10, 20}, {10, 350, -20},  {0, 270, -90},  {0, 90, 90},       {90, 0, -90},
        {10, 370, 0},  {0, 360, 0},     {0, 765, 45},   {0, -90, -90},     {0, -300, 60},
        {0, 180, 180}, {270, 90, -180}, {0, -1000, 80}, {359.5f, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        EXPECT_NEAR(ShortestTurn(c.from, c.to), c.turn, 1e-3f);
    }
}

// Adds a rotation to the fixture and tweens it towards Euler angles in degrees, linearly, so each
// frame of a 1 s tween covers a quarter of the turn.
class RotationTweenTest : public TweenTest {
protected:
    std::shared_ptr<EasedTween> RotateTo(Vec3 euler, float duration) {
        auto t = service.RotateTo(
            AlwaysAlive, [this] { return q; }, [this](Quat v) { q = v; }, euler, duration);
        t->SetEase(Ease::Linear);
        return t;
    }
    Quat q;
};

TEST_F(RotationTweenTest, From350To10TurnsPlus20) {
    q = Quat::FromEuler(0, 350, 0);
    auto t = RotateTo({0, 10, 0}, 1.0f);
    Frames(1);
    EXPECT_NEAR(q.ToEuler().y, 355.0f, 1e-3f);
    Frames(1);
    // Half way is 360, which may be read back as 0 or as nearly 360, so the angle between the
    // rotations is compared instead of y.
    EXPECT_NEAR(Quat::Angle(q, Quat::Identity()), 0.0f, 1e-2f);
    Frames(1);
    EXPECT_NEAR(q.ToEuler().y, 5.0f, 1e-3f);
    Frames(1);
    EXPECT_EQ(q, Quat::FromEuler(0, 10, 0)) << "the target, exactly";
}

TEST_F(RotationTweenTest, FullTurnHoldsTheRotation) {
    Quat start = Quat::FromEuler(20, 30, 0);
    q = start;
    // The target is built from the angles the rotation itself reports, so that it differs from the
    // start by exactly one full turn about y. The shortest turn for that is 0, and the rotation
    // must hold still instead of spinning.
    Vec3 e = q.ToEuler();
    RotateTo({e.x, e.y + 360.0f, e.z}, 1.0f);
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        EXPECT_NEAR(Quat::Angle(q, start), 0.0f, 1e-2f) << "frame " << i;
    }
}

TEST_F(RotationTweenTest, EachAxisTakesItsOwnShorterWay) {
    q = Quat::FromEuler(0, 0, 0);
    RotateTo({270, 90, 0}, 1.0f); // x: -90, y: +90
    Frames(2);
    // Compared as an angle between rotations, because different Euler angles can describe the same
    // rotation.
    EXPECT_LT(Quat::Angle(q, Quat::FromEuler(-45, 45, 0)), 1e-2f);
}

TEST_F(RotationTweenTest, RelativeTurnIsStillTheShorterWay) {
    q = Quat::FromEuler(0, 10, 0);
    auto t = RotateTo({0, 270, 0}, 1.0f);
    t->ByOffset(); // 10 + 270 = 280: reached by -90
    Frames(2);
    // Half of the -90 turn: 10 - 45 = -35, which reads as 325. Turning +270 instead would show 145
    // here.
    EXPECT_NEAR(q.ToEuler().y, 325.0f, 1e-3f);
}

// ---- destroyed targets ----

// The target lives on the heap and the setter holds a raw pointer to it, as a component's
// tween would; under AddressSanitizer any touch after the free is caught. Not make_shared:
// its block would stay allocated for the guard's weak_ptr, and the free would not be real.
struct HeapTarget {
    std::shared_ptr<float> owner{new float(0.0f)};
    // Has to stay below `owner`: members are initialised in the order they are declared, and this
    // one reads it.
    float* raw = owner.get();
};

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
    HeapTarget target;
    int completed = 0;
    float* raw = target.raw;
    auto t = service.To(
        WhileAlive(std::weak_ptr<float>(target.owner)), [raw] { return *raw; }, [raw](float v) { *raw = v; },
        1.0f, 1.0f);
    t->OnDone([&] { ++completed; });
    Frames(1);
    target.owner.reset();
    // Nine frames in all, more than the 1 s the tween lasts, so a tween that was still running
    // would have completed by now.
    Frames(8);
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(t->IsComplete());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(service.ActiveCount(), 0u);
}

// Both the first update and a completing kill want to read the start value; the guard has to be
// asked before the getter runs, or the freed float would be read.
TEST_F(TweenTest, DestroyedTargetBeforeFirstUpdateOrKillNeverReads) {
    for (bool killWithComplete : {false, true}) {
        SCOPED_TRACE(killWithComplete ? "Kill(true)" : "Update");
        HeapTarget target;
        float* raw = target.raw;
        auto t = service.To(
            WhileAlive(std::weak_ptr<float>(target.owner)), [raw] { return *raw; },
            [raw](float v) { *raw = v; }, 1.0f, 1.0f);
        target.owner.reset();
        if (killWithComplete)
            t->Kill(true);
        else
            Frames(1);
        EXPECT_FALSE(t->IsActive());
        EXPECT_FALSE(t->IsComplete());
    }
}

} // namespace
} // namespace sc
