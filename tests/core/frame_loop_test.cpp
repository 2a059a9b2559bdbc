/*
 * Drives a Runner by hand, in frames of chosen length, and checks when routines, delayed tasks,
 * physics steps, calls by name and pointer input take effect; nothing waits for a real clock.
 * Small behaviours write what they did into lists or counters that the tests compare. Two clocks
 * are told apart: routine waits and physics steps stand still at time scale 0, while a task's
 * Delay runs on. Recorder's journal is static, so the tests that read it clear it first. The last
 * test sets design mode before it makes an object, so that creation is covered too.
 */
#include "TestBehaviours.hpp"

#include "platform/core/Task.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

class Stepper : public Behaviour {
    SC_COMPONENT(Stepper, Behaviour)
public:
    static void Reflect(TypeBuilder<Stepper>&) {}
    std::vector<std::string> steps;

    Routine Run() {
        steps.push_back("first");
        co_await WaitSeconds{0.1f};
        steps.push_back("after 0.1 s");
        co_await NextFrame{};
        steps.push_back("next frame");
    }
};

class Delayed : public Behaviour {
    SC_COMPONENT(Delayed, Behaviour)
public:
    static void Reflect(TypeBuilder<Delayed>&) {}
    Ref<SceneObject> watched;
    std::vector<std::string>* out = nullptr;

    Task Later() {
        co_await Delay{500};
        out->push_back(std::string("active scene: ") + Scenes::Active().name());
        // A Ref tests false once its object is destroyed, so the task can ask about an object from
        // a scene that has gone.
        out->push_back(watched ? "watched alive" : "watched absent");
    }
};

TEST(FrameLoop, RoutineRunsFirstStepAtOnceAndWaitsInGameTime) {
    Runner runner;
    auto& s = SceneObject::Create("s").Add<Stepper>();
    s.StartRoutine(s.Run());
    EXPECT_EQ(s.steps, std::vector<std::string>{"first"});

    runner.time.timeScale = 0;
    // 100 frames of 0.02 s would be 2 s, twenty times the wait, if the scale did not stop it.
    runner.Run(100, 0.02f);
    EXPECT_EQ(s.steps.size(), 1u) << "a wait stands still at time scale 0";

    runner.time.timeScale = 1;
    // 4 x 0.02 = 0.08 s, just short of the wait; the fifth frame completes the 0.1 s.
    runner.Run(4, 0.02f);
    EXPECT_EQ(s.steps.size(), 1u);
    runner.Step(0.02f); // 0.1 s of game time now
    EXPECT_EQ(s.steps.size(), 2u);
    runner.Step(0.02f);
    EXPECT_EQ(s.steps.size(), 3u);
    EXPECT_FALSE(s.HasRoutines());
}

TEST(FrameLoop, RoutineStopsWhenItsBehaviourIsDisabled) {
    Runner runner;
    auto& s = SceneObject::Create("s").Add<Stepper>();
    s.StartRoutine(s.Run());
    // Off and on again with no frame between: disabling drops the routine for good, and enabling
    // does not bring it back, though 20 frames (0.4 s) would be ample for the rest of it.
    s.SetEnabled(false);
    s.SetEnabled(true);
    runner.Run(20, 0.02f);
    EXPECT_EQ(s.steps, std::vector<std::string>{"first"});
}

TEST(FrameLoop, DelayedTaskOutlivesSceneLoadAndSeesDestroyedObjectsAbsent) {
    Runner runner;
    std::vector<std::string> out;
    runner.SetBuildList({{"One",
                          [&](Scene& s) {
                              auto& d = SceneObject::Create("d", s).Add<Delayed>();
                              d.watched = &SceneObject::Create("watched", s);
                              d.out = &out;
                          }},
                         {"Two", [](Scene& s) { SceneObject::Create("other", s); }}});
    ASSERT_TRUE(runner.LoadSceneNow(0));
    runner.FindFirstActive<Delayed>()->Later();
    Scenes::Load(1);
    // This frame both carries out the load and counts its 0.1 s towards the delay, so four more
    // frames reach 500 ms.
    runner.Step(0.1f);
    EXPECT_EQ(Scenes::Active().name(), "Two");
    EXPECT_TRUE(out.empty());
    runner.Run(4, 0.1f); // 0.5 s of simulated real time
    EXPECT_EQ(out, (std::vector<std::string>{"active scene: Two", "watched absent"}));
}

TEST(FrameLoop, DelayedTaskWaitsInRealTimeWhileGameTimeIsStopped) {
    Runner runner;
    std::vector<std::string> out;
    auto& d = SceneObject::Create("d").Add<Delayed>();
    d.out = &out;
    d.watched = &d.sceneObject();
    runner.time.timeScale = 0;
    d.Later();
    runner.Run(5, 0.1f);
    EXPECT_EQ(out.size(), 2u);
}

TEST(FrameLoop, FixedStepsFollowScaledTime) {
    Runner runner;
    test::Recorder::Journal().clear();
    SceneObject::Create("r").Add<test::Recorder>();
    runner.time.fixedStep = 0.02f;
    // 1 s / 0.02 s gives 50 steps over 60 frames, so at least ten frames have no physics step; the
    // count follows the time passed, not the frames.
    runner.Run(60, 1.0f / 60.0f); // one second
    EXPECT_EQ(test::CountOf("r.OnPhysicsStep"), 50);
    runner.time.timeScale = 0;
    runner.Run(60, 1.0f / 60.0f);
    EXPECT_EQ(test::CountOf("r.OnPhysicsStep"), 50);
}

TEST(FrameLoop, CallLaterCallsAnOperationByNameAfterGameTime) {
    Runner runner;
    auto& r = SceneObject::Create("r").Add<test::Recorder>();
    r.CallLater("Bump", 0.1f);
    runner.Run(4, 0.02f);
    EXPECT_EQ(r.count, 0);
    runner.Step(0.02f);
    EXPECT_EQ(r.count, 1);
}

TEST(FrameLoop, PointerInputIsPerFrame) {
    Runner runner;
    runner.input.Push({InputEvent::Type::PointerPress, {10, 20}, 0, 0});
    runner.Step(0.02f);
    EXPECT_TRUE(runner.input.PointerPressed(0));
    EXPECT_TRUE(runner.input.PointerHeld(0));
    runner.input.Push({InputEvent::Type::PointerMove, {60, 20}, 0, 0});
    runner.Step(0.02f);
    EXPECT_FALSE(runner.input.PointerPressed(0));
    EXPECT_TRUE(runner.input.PointerHeld(0));
    // Moving from x = 10 to 60 is 50 units, and the axis reports a tenth of that.
    EXPECT_FLOAT_EQ(runner.input.Axis("Mouse X"), 5.0f);
    // Press and release within one frame: both edges seen, not held.
    runner.input.Push({InputEvent::Type::PointerRelease, {60, 20}, 0, 0});
    runner.input.Push({InputEvent::Type::PointerPress, {60, 20}, 1, 0});
    runner.input.Push({InputEvent::Type::PointerRelease, {60, 20}, 1, 0});
    runner.Step(0.02f);
    EXPECT_TRUE(runner.input.PointerReleased(0));
    EXPECT_TRUE(runner.input.PointerPressed(1));
    EXPECT_TRUE(runner.input.PointerReleased(1));
    EXPECT_FALSE(runner.input.PointerHeld(1));
}

} // namespace
} // namespace sc

namespace sc {
namespace {

// A scene loaded for a design-time command: the behaviours hear none of their game hooks,
// while a routine that code starts advances one step per design frame, waits included.
TEST(DesignMode, RunsNoGameHooksAndAdvancesOnlyTheRoutinesStarted) {
    Runner runner;
    runner.SetDesignMode(true);
    test::Recorder::Journal().clear();
    SceneObject& g = SceneObject::Create("g");
    auto& r = g.Add<test::Recorder>();
    auto& s = g.Add<Stepper>();
    s.StartRoutine(s.Run());
    // Ten frames are 0.2 s: five for the 0.1 s wait and one for NextFrame, with some to spare.
    for (int i = 0; i < 10; ++i)
        runner.Step(0.02f); // Step in design mode is a design frame
    g.SetActive(false);
    g.SetActive(true);
    EXPECT_TRUE(test::Recorder::Journal().empty()) << test::Recorder::Journal().front();
    EXPECT_FALSE(r.started());
    EXPECT_EQ(s.steps, (std::vector<std::string>{"first", "after 0.1 s", "next frame"}));
    EXPECT_FALSE(runner.playing()) << "a design session is not a game being played";
    // r and s go with their object here, so afterwards only the journal, which is static, can be
    // read.
    DestroyNow(&g);
    EXPECT_TRUE(test::Recorder::Journal().empty());
}

} // namespace
} // namespace sc
