// The behaviours of the trial scenes: self-removal, the trigger counter, the celebration, the
// gate list opened by Space, the finish line and the straight-line mover.
#include "DemoWorld.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/SelfDestruct.hpp"
#include "Scripts/Simulated.hpp"
#include "Scripts/TestScripts/Salut.hpp"
#include "Scripts/TestScripts/TestClassGate.hpp"
#include "Scripts/TestScripts/TestFinish.hpp"
#include "Scripts/TestScripts/TestLists.hpp"
#include "Scripts/TestScripts/TestMovement.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/physics/Physics.hpp"
#include "tests/gameplay/SceneData.hpp"

#include <string>
#include <vector>

namespace sc::test {
namespace {

// --- SelfDestruct ------------------------------------------------------------------------

class SelfDestructTest : public DemoWorld {};

// The object must live through its delay and go within a frame or so of it. Frames last 0.02 s, so
// 0.5 s is 25 frames, and the checks at 24 and 26 leave one frame of slack on either side.
TEST_F(SelfDestructTest, RemovesItsObjectTheDelayAfterStartUpInGameTime) {
    struct Case {
        float delay;
        int aliveAfter; // frames after which the object is still there
        int goneAfter;
    };
    // A delay of 0 steps no frames before the first check, then expects the object gone after a
    // single frame.
    for (const Case c : {Case{0, 0, 1}, Case{0.5f, 24, 26}, Case{1, 49, 51}}) {
        SCOPED_TRACE(c.delay);
        auto& g = Make("Doomed");
        // The child makes the removal take down a hierarchy, and an error logged on the way would
        // show in the final count.
        Make("Child", {}, &g.transform());
        g.Add<SelfDestruct>().selfDestructDelay = c.delay;
        const Ref<SceneObject> handle(&g);
        Step(c.aliveAfter);
        EXPECT_TRUE(handle);
        // Both limits count from the start, so only the difference is stepped: 26 - 24 = 2 frames.
        Step(c.goneAfter - c.aliveAfter);
        EXPECT_FALSE(handle);
    }
    EXPECT_EQ(Errors(), 0);
}

TEST_F(SelfDestructTest, WaitsWhileGameTimeStandsStill) {
    auto& g = Make("Doomed");
    g.Add<SelfDestruct>().selfDestructDelay = 0.1f;
    const Ref<SceneObject> handle(&g);
    Step();
    // With the scale at 0, the next 100 frames add no game time. At the normal scale they would
    // last 2 s, twenty times the delay.
    Time::SetTimeScale(0);
    Step(100);
    EXPECT_TRUE(handle);
    Time::SetTimeScale(1);
    // Six frames give 0.12 s, enough for the 0.1 s delay even if the frame before the pause
    // counted for nothing.
    Step(6);
    EXPECT_FALSE(handle);
}

// --- Simulated ---------------------------------------------------------------------------

// A body carrying Simulated slides along +x through a row of triggers, one per entry of
// `numbers`, each carrying a Cube of that number (0: a trigger without a Cube).
class SimulatedTest : public DemoWorld {
protected:
    // Trigger i stands at x = 2 + 2i, so the probe meets the entries in list order. Gravity is
    // off, which keeps the probe level with the row.
    Simulated& Slide(const std::vector<int>& numbers) {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            auto& t = Make("Trigger " + std::to_string(i + 1), {2.0f + 2.0f * static_cast<float>(i), 0, 0});
            t.Add<BoxCollider>().SetTrigger(true);
            if (numbers[i] == 0) continue;
            // Only the number is read: the cube itself stays switched off, out of play.
            auto& cube = t.Add<Cube>();
            cube.SetEnabled(false);
            cube.cubeTypes.Value = numbers[i];
        }
        auto& probe = Make("Probe");
        probe.Add<SphereCollider>().SetRadius(0.25f);
        auto& body = probe.Add<Body>();
        body.SetGravityOn(false);
        body.SetVelocity({10, 0, 0});
        return probe.Add<Simulated>();
    }
};

TEST_F(SimulatedTest, DoublesItsNumberOnEachCubeThatBearsIt) {
    struct Case {
        std::vector<int> numbers;
        int lastIndex;
        int touches;
    };
    // The number starts at 2 and doubles on a match. For {4, 2, 4} the first 4 does not match 2,
    // the 2 makes it 4, and the last 4 makes it 8, which gives two touches.
    const Case cases[] = {
        {{2, 4, 8}, 16, 3}, {{2, 2}, 4, 1}, // the second 2 no longer matches
        {{4, 2, 4}, 8, 2},                  // 4 before 2 counts nothing
        {{3, 0, 5}, 2, 0},                  // other numbers and a trigger without a Cube
        {{}, 2, 0},
    };
    for (const Case& c : cases) {
        Runner fresh; // each case in a world of its own
        // A physics step as long as a frame keeps the two in pace. The checks below read this
        // runner's own log, not the fixture's counters.
        fresh.time.fixedStep = kDt;
        Simulated& sim = Slide(c.numbers);
        // 150 frames are 3 s, in which the probe covers 30 units, while the farthest trigger
        // stands at x = 6.
        fresh.Run(150, kDt);
        EXPECT_EQ(sim.Lastindex, c.lastIndex);
        EXPECT_EQ(sim.touches(), c.touches);
        // Every trigger is logged whether or not its number matches, which proves that the probe
        // really reached the ones expected to change nothing.
        EXPECT_EQ(fresh.log.Count("Coll Trigger "), static_cast<int>(c.numbers.size()));
        for (const auto& l : fresh.log.lines)
            EXPECT_FALSE(l.error) << l.text;
    }
}

TEST_F(SimulatedTest, TracesEveryFrameAndEveryTriggerByName) {
    Slide({2});
    // 30 frames carry the probe 6 units, well past the single trigger at x = 2.
    Step(30);
    EXPECT_EQ(Count("Yess"), 30);
    EXPECT_EQ(Count("Coll Trigger 1"), 1);
}

// --- Salut -------------------------------------------------------------------------------

TEST_F(DemoWorld, SalutSetsOffBothBurstsAsItStarts) {
    auto& right = Make("Right").Add<ParticleEffect>();
    auto& left = Make("Left").Add<ParticleEffect>();
    auto& salut = Make("Salut").Add<Salut>();
    // Both effects are assigned before the first Step, because the bursts are set off in that
    // frame.
    salut.rightSalut = &right;
    salut.leftSalut = &left;
    EXPECT_FALSE(right.isPlaying());
    Step();
    EXPECT_TRUE(right.isPlaying());
    EXPECT_TRUE(left.isPlaying());
}

// --- TestClassGate and TestLists ---------------------------------------------------------

class GateListTest : public DemoWorld {
protected:
    static constexpr Rgba kClosed{0.3f, 0.3f, 0.3f, 1};
    static constexpr Rgba kWin{0.1f, 0.9f, 0.2f, 1};

    TestClassGate& AddGate(const std::string& name, int countOpen) {
        auto& g = Make(name);
        // The starting colour differs from the winning one, so a gate that was never activated can
        // be told from one that was.
        g.Add<MeshRenderer>().material().SetColor(kClosed);
        auto& gate = g.Add<TestClassGate>();
        gate.countOpen = countOpen;
        Set(gate, "_colorWin", kWin);
        return gate;
    }
    Rgba ColourOf(TestClassGate& gate) { return gate.Get<MeshRenderer>()->MaterialColor(); }
    TestLists& List(const std::vector<TestClassGate*>& gates) {
        auto& list = Make("Lists").Add<TestLists>();
        Objects refs(gates.begin(), gates.end());
        Set(list, "_gates", refs);
        return list;
    }
    // The release gets a frame of its own, so the key is up again when this returns and the next
    // call counts as a fresh press, not a held key.
    void PressSpace() {
        Key(KeyCode::Space);
        Step();
        Key(KeyCode::Space, false);
        Step();
    }
};

TEST_F(GateListTest, SpaceActivatesOnlyTheFirstGateWhoseCountOpenIsTwo) {
    TestClassGate& one = AddGate("One", 1);
    TestClassGate& first = AddGate("First Two", 2);
    TestClassGate& second = AddGate("Second Two", 2);
    List({&one, &first, &second});
    Step();
    EXPECT_EQ(Count("_gates.Count = 3"), 1);
    PressSpace();
    EXPECT_EQ(ColourOf(first), kWin);
    EXPECT_EQ(ColourOf(one), kClosed);
    EXPECT_EQ(ColourOf(second), kClosed);
    PressSpace(); // the first match again, never the next one
    EXPECT_EQ(ColourOf(second), kClosed);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(GateListTest, SpaceDoesNothingWithoutAMatchingGate) {
    TestClassGate& one = AddGate("One", 1);
    TestClassGate& three = AddGate("Three", 3);
    List({&one, &three});
    PressSpace();
    EXPECT_EQ(ColourOf(one), kClosed);
    EXPECT_EQ(ColourOf(three), kClosed);
    // The first list stays in the world, so the last press reaches both a list without a match and
    // an empty one.
    List({});
    Step();
    EXPECT_EQ(Count("_gates.Count = 0"), 1);
    PressSpace();
    EXPECT_EQ(Errors(), 0);
}

TEST_F(GateListTest, ADestroyedGateOfTheListIsPassedOver) {
    TestClassGate& gone = AddGate("Gone", 2);
    TestClassGate& next = AddGate("Next", 2);
    List({&gone, &next});
    Step();
    // The list has already started, so it still holds an entry for the destroyed gate. That gate
    // would have been the first match, and the search has to go on to the next.
    DestroyNow(&gone.sceneObject());
    PressSpace();
    EXPECT_EQ(ColourOf(next), kWin);
    EXPECT_EQ(Errors(), 0);
}

// --- TestFinish --------------------------------------------------------------------------

// Three scenes alike: a finish line across +z, a runner tagged `tag` heading for it, a hidden
// caption and two bursts.
class FinishLineTest : public DemoWorld {
protected:
    // Build reads this on every scene load, so a test must change it before calling Load.
    std::string tag = "Player";

    void SetUp() override {
        std::vector<BuildEntry> list;
        for (const char* name : {"Trial A", "Trial B", "Trial C"})
            list.push_back({name, [this](Scene& s) { Build(s); }});
        runner.SetBuildList(std::move(list));
    }

    // Also runs for the scene that the finish line loads. The runner made here has no velocity, so
    // it stays short of the line and sets off no further load.
    void Build(Scene& s) {
        auto& line = SceneObject::Create("Finish", s);
        line.transform().SetPosition({0, 0, 3});
        line.Add<BoxCollider>().SetTrigger(true);
        auto& caption = SceneObject::Create("Level Complete", s);
        caption.Add<Label>();
        caption.SetActive(false);
        auto& finish = line.Add<TestFinish>();
        finish.rightSalut = &SceneObject::Create("Right", s).Add<ParticleEffect>();
        finish.leftSalut = &SceneObject::Create("Left", s).Add<ParticleEffect>();
        Set(finish, "_textLevelComplete", &caption);

        auto& runnerObject = SceneObject::Create("Runner", s);
        runnerObject.SetTag(tag);
        runnerObject.Add<SphereCollider>().SetRadius(0.25f);
        runnerObject.Add<Body>().SetGravityOn(false);
    }

    // Only a load made through here sends the runner off, at 10 units a second towards the line at
    // z = 3.
    void Load(int index) {
        ASSERT_TRUE(runner.LoadSceneNow(index));
        Find("Runner")->Get<Body>()->SetVelocity({0, 0, 10});
    }

    // Looks at the active scene's roots at the time of the call, so the result belongs to
    // whichever scene is loaded now. A hidden object such as the caption is found too.
    SceneObject* Find(const std::string& name) {
        for (SceneObject* g : Scenes::Active().RootObjects())
            if (g->name() == name) return g;
        return nullptr;
    }
};

TEST_F(FinishLineTest, ThePlayerCrossingGoesToTheNextSceneTwoSecondsLaterAndFromTheLastToSceneTwo) {
    struct Case {
        int from;
        int to;
    };
    // The last scene leads to itself, so the index alone would not show that anything was loaded.
    // The number of loads does.
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 2}}) {
        SCOPED_TRACE(c.from);
        // Set again for each case, since the case before left 8 in the store.
        PrefStore::SetInt("level", 7);
        Load(c.from);
        // The count is taken after the test's own load, so the comparisons below see only what the
        // finish line adds.
        const std::size_t loads = runner.sceneLoads().size();
        Step(20); // crossed at 10 units a second, 3 units away
        EXPECT_TRUE(Find("Level Complete")->activeFlag());
        EXPECT_TRUE(Find("Right")->Get<ParticleEffect>()->isPlaying());
        EXPECT_TRUE(Find("Left")->Get<ParticleEffect>()->isPlaying());
        Step(80); // 1.6 s after the crossing at most
        EXPECT_EQ(runner.sceneLoads().size(), loads);
        // The crossing alone leaves the stored level as it was, and the new value appears only
        // once the next scene has loaded.
        EXPECT_EQ(PrefStore::GetInt("level"), 7);
        // This makes 130 frames, or 2.6 s. The runner's centre is on the line at 0.3 s, so a
        // two-second wait is over by about 2.3 s.
        Step(30);
        ASSERT_EQ(runner.sceneLoads().size(), loads + 1);
        EXPECT_EQ(runner.sceneLoads().back().buildIndex, c.to);
        EXPECT_EQ(PrefStore::GetInt("level"), 8);
    }
    EXPECT_EQ(Errors(), 0);
}

// Adding one to the largest int would overflow, so the stored value stays put while the move to
// scene 1 still takes place.
TEST_F(FinishLineTest, TheLargestStoredLevelStaysWithoutOverflowing) {
    PrefStore::SetInt("level", INT32_MAX);
    Load(0);
    Step(150);
    EXPECT_EQ(runner.sceneLoads().back().buildIndex, 1);
    EXPECT_EQ(PrefStore::GetInt("level"), INT32_MAX);
}

TEST_F(FinishLineTest, AnyOtherTagCrossesWithoutEffect) {
    tag = ""; // no tag
    Load(0);
    Step(200);
    // The one load is the test's own. 200 frames are 4 s, long enough for a crossing and its
    // two-second wait.
    EXPECT_EQ(runner.sceneLoads().size(), 1u);
    EXPECT_FALSE(Find("Level Complete")->activeFlag());
    EXPECT_FALSE(Find("Right")->Get<ParticleEffect>()->isPlaying());
    // The key must be absent, not merely unchanged, so this test needs a store that starts without
    // it.
    EXPECT_FALSE(PrefStore::HasKey("level"));
}

// --- TestMovement ------------------------------------------------------------------------

TEST_F(DemoWorld, TestMovementGoesStraightAtItsSpeedAndLandsOnTheTarget) {
    auto& target = Make("Target", {0, 0, 3});
    auto& mover = Make("Mover", {0, 0, -1});
    auto& move = mover.Add<TestMovement>();
    move.target = &target.transform();
    move.speed = 2;
    // The mover covers 2 × 0.02 = 0.04 units a frame, so 50 frames take it from z = -1 to 1.
    // Another 49 add 1.96 and leave it one frame short of the target at 3.
    Step(50); // 2 units in 1 s
    EXPECT_NEAR(mover.transform().position().z, 1, 1e-4f);
    EXPECT_EQ(mover.transform().position().x, 0);
    Step(49);
    EXPECT_NEAR(mover.transform().position().z, 2.96f, 1e-4f);
    Step(2); // within a frame's reach: exactly on it
    // An exact comparison, unlike the ones above: the last move must put the mover on the target's
    // own position, with no rounding left over and no overshoot.
    EXPECT_EQ(mover.transform().position(), target.transform().position());
    Step(10);
    EXPECT_EQ(mover.transform().position(), target.transform().position());
}

TEST_F(DemoWorld, TestMovementWithANegativeSpeedMovesAwayFromTheTarget) {
    auto& target = Make("Target", {0, 0, 0});
    auto& mover = Make("Mover", {3, 0, 4}); // 5 away
    auto& move = mover.Add<TestMovement>();
    move.target = &target.transform();
    move.speed = -1;
    Step(50);
    const Vec3 p = mover.transform().position();
    // One second at speed -1 adds 1 to the starting distance of 5. The direction 3:4 is kept, so
    // the mover ends near (3.6, 0, 4.8).
    EXPECT_NEAR(p.Length(), 6, 1e-4f);
    EXPECT_NEAR(p.x / p.z, 0.75f, 1e-4f); // on the same line
}

} // namespace
} // namespace sc::test
