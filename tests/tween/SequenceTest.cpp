// Sequences: order of the steps, hand-over of values between them, loops, kills, steps
// whose target goes away, and the misuse that stops the program.
#include "platform/tween/TweenService.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sc {
namespace {

// Checks how sequences schedule their steps by driving a TweenService by hand, with no frame loop
// behind it. Step builds a linear tween over a caller's float, Append hands it to a sequence, and
// Frames advances the service, after which the tests compare the floats, the callback log and the
// state of the handles. Steps have to be appended before the first update, because a tween or
// sequence that has started is refused. A quarter second is exact in binary, so step boundaries
// are hit without rounding.
constexpr float kDt = 0.25f;

class SequenceTest : public ::testing::Test {
protected:
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            service.Update(dt);
    }
    // A linear tween of `v`; relative when `by` is set.
    std::shared_ptr<EasedTween> Step(float& v, float end, float duration, bool by = false) {
        // Getter and setter hold a reference to `v`, so the float has to outlive the tween; the
        // tests pass fixture members.
        auto t = service.To([&v] { return v; }, [&v](float nv) { v = nv; }, end, duration);
        t->SetEase(Ease::Linear).ByOffset(by);
        return t;
    }

    TweenService service;
    float x = 0.0f, y = 0.0f;
};

TEST_F(SequenceTest, StepsPlayInOrderEachFromWhatThePreviousLeft) {
    auto s = service.MakeSequence();
    s->Append(Step(x, 10.0f, 1.0f)).Append(Step(y, 2.0f, 0.5f)).Append(Step(x, 1.0f, 1.0f, true));
    EXPECT_FLOAT_EQ(s->Duration(), 2.5f);
    y = 7.0f;
    Frames(2);
    EXPECT_FLOAT_EQ(x, 5.0f);
    y = 9.0f; // the second step has not begun: its start is read later, from this
    Frames(3);
    EXPECT_EQ(x, 10.0f);
    // At 1.25 s the second step is half way through its 0.5 s: 9 + (2 - 9) * 0.5 = 5.5.
    EXPECT_FLOAT_EQ(y, 9.0f + (2.0f - 9.0f) * 0.5f);
    Frames(1);
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(x, 10.0f) << "the third step waits for the second";
    Frames(2);
    EXPECT_FLOAT_EQ(x, 10.5f) << "relative step starts from the 10 the first step left";
    Frames(2);
    EXPECT_EQ(x, 11.0f);
    EXPECT_FALSE(s->IsActive());
    EXPECT_TRUE(s->IsComplete());
}

TEST_F(SequenceTest, ABigStepWritesTheEndsOfStepsItJumpsOver) {
    auto s = service.MakeSequence();
    s->Append(Step(x, 10.0f, 1.0f)).Append(Step(x, 4.0f, 0.5f)).Append(Step(x, 1.0f, 1.0f, true));
    // 1.75 s covers the first step (to 10) and the second (to 4) and leaves 0.25 s for the
    // relative one: 4 + 1 * 0.25. If a jumped-over end were not written, the third step would read
    // a stale start.
    Frames(1, 1.75f);
    EXPECT_FLOAT_EQ(x, 4.25f);
}

TEST_F(SequenceTest, StepCallbacksRunInOrderThenTheSequences) {
    std::string log;
    auto s = service.MakeSequence();
    auto a = Step(x, 1.0f, 0.5f);
    auto b = Step(y, 1.0f, 0.5f);
    a->OnDone([&] { log += "a"; });
    b->OnDone([&] { log += "b"; });
    s->Append(a).Append(b).OnDone([&] { log += "S"; });
    Frames(1);
    EXPECT_EQ(log, "");
    Frames(1);
    EXPECT_EQ(log, "a");
    // The last update ends b and the sequence together; the step's callback has to come before the
    // sequence's.
    Frames(2);
    EXPECT_EQ(log, "abS");
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(b->IsComplete());
}

TEST_F(SequenceTest, IntervalDelaysTheNextStep) {
    auto s = service.MakeSequence();
    s->AppendPause(0.5f).Append(Step(x, 4.0f, 1.0f));
    Frames(2);
    EXPECT_EQ(x, 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(x, 1.0f);
}

TEST_F(SequenceTest, KillWithCompletingPlaysEveryStepToItsEnd) {
    std::string log;
    auto s = service.MakeSequence();
    auto a = Step(x, 10.0f, 1.0f);
    auto b = Step(x, 1.0f, 1.0f, true);
    a->OnDone([&] { log += "a"; });
    s->Append(a).Append(b).OnDone([&] { log += "S"; });
    Frames(1);
    // Killed at 0.25 s, before b has begun: a is taken to 10 first and b then reads that as its
    // start. b has no callback, hence "aS".
    s->Kill(true);
    EXPECT_EQ(x, 11.0f) << "the relative step began from the first step's end";
    EXPECT_EQ(log, "aS");
    EXPECT_FALSE(b->IsActive());
}

TEST_F(SequenceTest, KillWithoutCompletingStopsEverything) {
    auto s = service.MakeSequence();
    auto a = Step(x, 10.0f, 1.0f);
    auto b = Step(y, 5.0f, 1.0f);
    s->Append(a).Append(b);
    Frames(1);
    s->Kill();
    Frames(10);
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
}

TEST_F(SequenceTest, StepsIgnoreTheirOwnControls) {
    auto s = service.MakeSequence();
    auto a = Step(x, 4.0f, 1.0f);
    s->Append(a);
    // Once appended, a step is controlled by its sequence: neither call has an effect, so one
    // frame later x is at 4 * 0.25.
    a->Kill(true);
    a->Pause();
    Frames(1);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_TRUE(a->IsPlaying());
    s->Pause();
    EXPECT_FALSE(a->IsPlaying()) << "a step plays when its sequence does";
    Frames(4);
    EXPECT_FLOAT_EQ(x, 1.0f);
    s->Play();
    Frames(3);
    EXPECT_EQ(x, 4.0f);
}

TEST_F(SequenceTest, EmptySequenceCompletesAtItsFirstUpdate) {
    int completed = 0;
    auto s = service.MakeSequence();
    // Endless loops of zero length would never use up any time, so an empty sequence has to
    // complete whatever its loop count, even on a zero time step.
    s->Repeat(-1).OnDone([&] { ++completed; });
    Frames(1, 0.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTest, RestartLoopsReplayFromTheStartValuesReadTheFirstTime) {
    x = 1.0f;
    auto s = service.MakeSequence();
    s->Append(Step(x, 5.0f, 0.5f)).Append(Step(x, 3.0f, 0.5f)).Repeat(2);
    Frames(3);
    EXPECT_FLOAT_EQ(x, 4.0f);
    // The boundary at 1 s belongs to the second loop, so x shows that loop's start and not the 3
    // that ended the first.
    Frames(1);
    EXPECT_EQ(x, 1.0f) << "the second loop begins at the first step's start";
    Frames(1);
    EXPECT_FLOAT_EQ(x, 3.0f) << "half way from 1 to 5";
    Frames(3);
    EXPECT_EQ(x, 3.0f);
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTest, MirroredLoopsPlayTheStepsBackwards) {
    // x: 0 -> 4 over 1 s, then y: 0 -> 2 over 1 s; the way back undoes y first, then x.
    auto s = service.MakeSequence();
    s->Append(Step(x, 4.0f, 1.0f)).Append(Step(y, 2.0f, 1.0f)).Repeat(2, LoopStyle::Mirror);
    Frames(8);
    EXPECT_EQ(x, 4.0f);
    EXPECT_EQ(y, 2.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(y, 1.0f);
    EXPECT_EQ(x, 4.0f);
    // 3.5 s in: y was back at 0 after 3 s, and x has undone half of its own way.
    Frames(4);
    EXPECT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(x, 2.0f);
    Frames(2);
    EXPECT_EQ(x, 0.0f);
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTest, LoopingStepInsideASequence) {
    auto s = service.MakeSequence();
    auto a = Step(x, 2.0f, 0.5f);
    a->Repeat(2, LoopStyle::Mirror);
    s->Append(a).Append(Step(y, 1.0f, 0.5f));
    // Two passes of 0.5 s make the looping step 1 s long, plus 0.5 s for y. At 0.75 s x is
    // therefore half way back from 2.
    EXPECT_FLOAT_EQ(s->Duration(), 1.5f);
    Frames(3);
    EXPECT_FLOAT_EQ(x, 1.0f);
    Frames(1);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    Frames(2);
    EXPECT_EQ(y, 1.0f);
}

TEST_F(SequenceTest, EndlessStepPlaysOnceInsideASequence) {
    auto s = service.MakeSequence();
    auto a = Step(x, 2.0f, 0.5f);
    // With endless loops y would wait forever, so inside a sequence the step counts as one pass:
    // 0.5 s for x, then 0.5 s for y.
    a->Repeat(-1);
    s->Append(a).Append(Step(y, 1.0f, 0.5f));
    Frames(4);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTest, NestedSequence) {
    auto inner = service.MakeSequence();
    inner->Append(Step(x, 2.0f, 0.5f)).Append(Step(x, 0.0f, 0.5f));
    auto outer = service.MakeSequence();
    outer->Append(inner).Append(Step(y, 1.0f, 0.5f)).Repeat(2);
    EXPECT_EQ(service.ActiveCount(), 1u) << "the inner sequence is a step now";
    Frames(2);
    EXPECT_EQ(x, 2.0f);
    Frames(4);
    EXPECT_EQ(x, 0.0f);
    // At 1.5 s the second loop begins; y keeps its 1 because its step has not come round again.
    EXPECT_EQ(y, 1.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(x, 1.0f) << "second loop replays the inner sequence";
    Frames(5);
    EXPECT_FALSE(outer->IsActive());
    EXPECT_FALSE(inner->IsActive());
}

TEST_F(SequenceTest, LoopCountOfASequenceOnlyBeforeItsFirstUpdate) {
    auto s = service.MakeSequence();
    s->Append(Step(x, 1.0f, 0.5f));
    Frames(1);
    s->Repeat(-1);
    Frames(1);
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTest, StepWithADestroyedTargetIsSkippedQuietly) {
    std::shared_ptr<float> owner{new float(0.0f)}; // own block: the reset really frees it
    float* raw = owner.get();
    int completed = 0;
    auto gone = service.To(
        WhileAlive(std::weak_ptr<float>(owner)), [raw] { return *raw; }, [raw](float v) { *raw = v; }, 1.0f,
        1.0f);
    gone->OnDone([&] { ++completed; });
    auto s = service.MakeSequence();
    s->Append(Step(x, 1.0f, 0.5f)).Append(gone).Append(Step(y, 1.0f, 0.5f));
    Frames(3);
    owner.reset(); // freed in the middle of its step
    // Eight frames in all make up the 2 s of the three steps, so y is at its end by now.
    Frames(5);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f) << "the sequence goes on after the lost step";
    EXPECT_FALSE(gone->IsActive());
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(s->IsComplete());
}

using SequenceDeathTest = SequenceTest;

TEST_F(SequenceDeathTest, AppendingAStartedTweenStopsTheProgram) {
    auto started = Step(x, 1.0f, 1.0f);
    Frames(1);
    auto s = service.MakeSequence();
    EXPECT_DEATH(s->Append(started), "already started");
}

TEST_F(SequenceDeathTest, AppendingToAStartedSequenceStopsTheProgram) {
    auto s = service.MakeSequence();
    // A zero time step is enough to start the sequence, although no time passes.
    Frames(1, 0.0f);
    EXPECT_DEATH(s->Append(Step(x, 1.0f, 1.0f)), "sequence has already started");
}

TEST_F(SequenceDeathTest, ASequenceCannotContainItself) {
    auto outer = service.MakeSequence();
    auto inner = service.MakeSequence();
    outer->Append(inner);
    // An indirect cycle, as outer already holds inner. EXPECT_DEATH runs its statement in a child
    // process, so the direct case below still finds both sequences unchanged.
    EXPECT_DEATH(inner->Append(outer), "cannot contain itself");
    EXPECT_DEATH(outer->Append(outer), "cannot contain itself");
}

} // namespace
} // namespace sc
