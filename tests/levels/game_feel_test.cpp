// What a player sees and feels of the game's flow, played headless through the game's own
// levels: the win panel's way on and its result, the goal's look and the way to it, the
// pause, an opened gate's number, a short drag, the first-throw hint, and the feedback of an
// absorption (the new number's pop, the camera's jolt, the haptic pulses).
#include "GameRun.hpp"

#include "Scripts/CameraFraming.hpp"
#include "Scripts/Confetti.hpp"
#include "Scripts/Finish.hpp"
#include "Scripts/GoalGuide.hpp"
#include "Scripts/LevelButton.hpp"
#include "Scripts/LevelResults.hpp"
#include "Scripts/LevelSystem.hpp"
#include "Scripts/Movements.hpp"
#include "Scripts/NumberPop.hpp"
#include "Scripts/PauseMenu.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/WinPanel.hpp"
#include "platform/core/Haptics.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/ui/Graphic.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace sc::test {
namespace {

const int kLevels = LevelCount();
/// Centres of the HUD band's restart and pause buttons on the 1080 x 1920 screen.
constexpr Vec2 kRestartButton{115, 1805}, kPauseButton{285, 1805};
/// The pause panel's resume button.
constexpr Vec2 kResumeButton{540, 725};

std::filesystem::path ScriptOf(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", level);
    return kThrows / name;
}

void Click(GameRun& run, Vec2 at) {
    run.Pointer(InputEvent::Type::PointerPress, at);
    run.Step();
    run.Pointer(InputEvent::Type::PointerRelease, at);
    run.Step();
}

/// The script up to (not including) the press of its `n`th throw, counting from 0.
std::vector<Scripted> UpToThrow(const std::vector<Scripted>& script, int n) {
    std::vector<Scripted> out;
    int presses = 0;
    for (const Scripted& s : script) {
        if (s.event.type == InputEvent::Type::PointerPress && presses++ == n) break;
        out.push_back(s);
    }
    return out;
}

/// Pulses the game asks for, by kind.
class PulseLog final : public HapticOutput {
public:
    explicit PulseLog(std::vector<int>& ms) : ms_(ms) {}
    void Vibrate(int milliseconds) override { ms_.push_back(milliseconds); }

private:
    std::vector<int>& ms_;
};

// On the win panel the restart button is gone (it would replay the level just won under the
// next level's number): a press where it was does nothing, and the panel's button leads on.
// The panel gives the level's result.
class WinPanelOf : public ::testing::TestWithParam<int> {};

TEST_P(WinPanelOf, TheFinishedLevelHidesTheRestartAndShowsItsResult) {
    const int k = GetParam();
    GameRun run;
    run.runner.prefs.SetInt("level", k);
    run.Start(k);
    const auto script = ReadScript(ScriptOf(k));
    // Played frame by frame to count the throws made before the win.
    int throws = 0;
    std::size_t next = 0;
    for (std::uint64_t f = 1; f <= script.back().frame && run.Stored() == k; ++f) {
        for (; next < script.size() && script[next].frame == f; ++next) {
            run.runner.input.Push(script[next].event);
            throws += script[next].event.type == InputEvent::Type::PointerRelease;
        }
        run.Step();
    }
    // The last throw may still be rolling to the gate.
    run.StepUntil([&] { return run.Stored() == k + 1; }, 600);
    run.Step(30);
    ASSERT_EQ(run.Stored(), k + 1) << "not won";
    EXPECT_FALSE(Find("Canvas/Restart Button")->activeInTree());
    EXPECT_FALSE(Find("Canvas/Pause Button")->activeInTree());
    const int loads = run.Loads();
    Click(run, kRestartButton);
    run.Step(3);
    EXPECT_EQ(run.Loads(), loads) << "no replay of the level just won";
    EXPECT_EQ(run.Stored(), k + 1);

    EXPECT_EQ(Get<Movements>("Player/Aim").throws, throws);
    const std::string result = Get<Label>("Canvas/Next Level Panel/Result").text();
    const int par = Get<LevelSystem>("Level System").par;
    EXPECT_EQ(result.rfind(std::to_string(throws) + " throws, par " + std::to_string(par), 0), 0u) << result;
    EXPECT_EQ(Get<Label>("Canvas/Next Level Panel/Stars").text(),
              StarText(LevelResults::StarsFor(throws, par)));
    EXPECT_EQ(Get<Label>("Canvas/Next Level Panel/Record").text(), "") << "a first win has nothing to beat";
    // Confetti, in real time: game time stands still on the panel.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_GT(Get<Confetti>("Canvas/Next Level Panel/Confetti").Falling(), 30);
    run.Step(400);
    EXPECT_EQ(Get<Confetti>("Canvas/Next Level Panel/Confetti").Falling(), 0) << "gone in a few seconds";
    EXPECT_EQ(run.Errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, WinPanelOf, ::testing::Range(1, kLevels + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// The goal has a look of its own, and once the last cube is absorbed it shows the way: a
// beam over the open gate, and an arrow beside the resting cube pointing at it.
class GoalOf : public ::testing::TestWithParam<int> {};

TEST_P(GoalOf, LooksItsOwnAndShowsTheWayOnceOpen) {
    const int k = GetParam();
    GameRun run;
    run.runner.prefs.SetInt("level", k);
    run.Start(k);
    Ref<GoalGuide> guide = Runner::Current().FindFirstActive<GoalGuide>();
    ASSERT_NE(guide.Get(), nullptr) << "the finish gate carries the goal's guide";
    SceneObject& goal = guide->sceneObject();
    const Rgba wall = goal.Get<MeshRenderer>()->MaterialColor();
    EXPECT_GT(wall.r + wall.g + wall.b, 2.5f) << "a white chequered wall, not one more red one";
    ASSERT_NE(goal.transform().Find("Chequers"), nullptr);
    EXPECT_TRUE(goal.transform().Find("Chequers")->sceneObject().activeInTree());
    EXPECT_EQ(goal.transform().Find("Banner/Caption")->sceneObject().Get<Label>()->text(), "FINISH");
    ASSERT_NE(guide->beam.Get(), nullptr);

    // Played up to the rest after the last cube's absorption, where the goal opened.
    const auto script = ReadScript(ScriptOf(k));
    const Finish& gate = *goal.Get<Finish>();
    std::size_t next = 0;
    bool beamSeen = false, rested = false;
    for (std::uint64_t f = 1; f <= script.back().frame && run.Stored() == k; ++f) {
        const bool press = next < script.size() && script[next].frame == f &&
                           script[next].event.type == InputEvent::Type::PointerPress;
        if (press && gate.IsOpen()) {
            rested = true; // the frame before the press: the cube rests, the goal open
            break;
        }
        for (; next < script.size() && script[next].frame == f; ++next)
            run.runner.input.Push(script[next].event);
        run.Step();
        if (f == 1) {
            EXPECT_FALSE(guide->beam->activeInTree()) << "no beam while it is closed";
        }
        beamSeen = beamSeen || (gate.IsOpen() && guide->beam->activeInTree());
    }
    // A last throw into the goal ends after the script's last event.
    for (int f = 0; !rested && f < 300 && run.Stored() == k; ++f) {
        run.Step();
        beamSeen = beamSeen || (gate.IsOpen() && guide->beam->activeInTree());
    }
    EXPECT_TRUE(beamSeen) << "a beam over the open goal";
    if (!rested) {
        std::printf("[goal] level %d: no rest with the goal open\n", k);
        // This level's last throw takes the last cube and the goal in one go: no rest between.
        EXPECT_EQ(run.Stored(), k + 1);
        return;
    }
    EXPECT_TRUE(guide->beam->activeInTree());
    EXPECT_FALSE(goal.transform().Find("Chequers")->sceneObject().activeInTree());
    const Transform& player = Find("Player")->transform();
    ASSERT_NE(guide->arrow.Get(), nullptr);
    ASSERT_TRUE(guide->arrow->activeInTree()) << "the way to the goal beside the resting cube";
    const Vec3 way = goal.transform().position() - player.position();
    const Vec3 pointing = guide->arrow->transform().up(); // the flat arrow's tip
    EXPECT_GT(Vec3::Dot(Vec3{pointing.x, 0, pointing.z}.Normalized(), Vec3{way.x, 0, way.z}.Normalized()),
              0.99f);
    const Vec3 at = guide->arrow->transform().position();
    EXPECT_GT(Vec3::Distance({at.x, 0, at.z}, {player.position().x, 0, player.position().z}),
              0.5f * player.worldScale().x)
        << "beside the cube, not under it";
    // The aim takes it away.
    run.Pointer(InputEvent::Type::PointerPress, {540, 400});
    run.Step();
    EXPECT_FALSE(guide->arrow->activeInTree());
    EXPECT_EQ(run.Errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, GoalOf, ::testing::Range(1, kLevels + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// The HUD's pause holds the game until resumed: its press aims nothing, game time stands
// still, and the resume goes on where it was.
TEST(GamePause, HoldsTheGameUntilResumedAndItsPressAimsNothing) {
    GameRun run;
    run.runner.prefs.SetInt("level", 2);
    run.Start(2);
    run.Step(30);
    Click(run, kPauseButton);
    EXPECT_TRUE(Get<PauseMenu>("Canvas/Pause Button").Paused());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(Find("Canvas/Pause Panel")->activeInTree());
    EXPECT_FALSE(Find("Canvas/Pause Button")->activeInTree());
    EXPECT_FALSE(Find("Player/Selection")->activeFlag()) << "the press on the button began no aim";
    const double clock = Time::time();
    run.Step(120);
    EXPECT_EQ(Time::time(), clock) << "game time stands still";
    Click(run, kResumeButton);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(Find("Canvas/Pause Panel")->activeInTree());
    EXPECT_TRUE(Find("Canvas/Pause Button")->activeInTree());
    EXPECT_EQ(Get<Movements>("Player/Aim").throws, 0) << "neither click threw";
    // The level still plays as it did.
    EXPECT_TRUE(run.PlayToWin(ReadScript(ScriptOf(2)), 2));
    EXPECT_EQ(run.Errors(), 0);
}

// An opened gate's number goes with its gate: it fades as the gate does, and goes when the
// gate goes.
TEST(GameGates, AnOpenedGatesNumberFadesWithItAndGoesWithIt) {
    GameRun run;
    run.runner.prefs.SetInt("level", 1);
    run.Start(1);
    const Label& number = Get<Label>("Gate 2/Number");
    const Rgba shown = number.color();
    const auto script = ReadScript(ScriptOf(1));
    run.Play(UpToThrow(script, 1), 100); // the first throw absorbs cube 1: gate 2 opens
    const Finish& gate = Get<Finish>("Gate 2");
    ASSERT_TRUE(gate.IsOpen());
    const float alpha = gate.Get<MeshRenderer>()->MaterialColor().a;
    ASSERT_LT(alpha, 0.5f);
    EXPECT_NEAR(number.color().a, shown.a * alpha, 1e-4f);
    EXPECT_NEAR(number.outlineColor().a, 0.9f * alpha, 1e-4f);
    run.Play(UpToThrow(script, 2), 0); // through it
    EXPECT_FALSE(number.sceneObject().activeInTree());
    EXPECT_EQ(run.Errors(), 0);
}

// A short drag shows its aim: the dots start beyond the cube's edge, and the path runs over
// the cube's top, whatever the cube's size.
TEST(GameAim, AShortDragShowsItsDotsBeyondTheCubeAndItsPathOverIt) {
    for (float size : {1.0f, 2.5f}) {
        SCOPED_TRACE(size);
        GameRun run;
        run.runner.prefs.SetInt("level", 1);
        run.Start(1);
        run.Step(30);
        SceneObject& player = *Find("Player");
        player.transform().SetLocalScale(player.transform().localScale() * size);
        run.Step(2);
        ThrowScript shortDrag;
        shortDrag.pressPoint = player.transform().position() + Vec3{0, 0, -2};
        shortDrag.pressPoint.y = 0;
        shortDrag.Throw({0, 0, 1}, 0.35f, 0);
        shortDrag.events.pop_back(); // held, not let go
        run.Play(shortDrag.events, 6);
        const Bounds cube = player.Get<BoxCollider>()->bounds();
        for (int i = 0; i < 6; ++i) {
            const SceneObject* dot = Find("Player/Aim Dots/Dot " + std::to_string(i));
            ASSERT_NE(dot, nullptr);
            const Vec3 at = dot->transform().position();
            EXPECT_TRUE(at.x < cube.min.x || at.x > cube.max.x || at.z < cube.min.z || at.z > cube.max.z)
                << dot->name() << " hides in the cube";
        }
        const LineRenderer& path = Get<LineRenderer>("Path Line");
        ASSERT_GT(path.pointCount(), 2);
        for (const Vec3& p : path.points())
            EXPECT_GT(p.y, cube.max.y) << "the path runs over the cube's top";
        EXPECT_EQ(run.Errors(), 0);
    }
}

// Level 1 shows a new player how to throw until the first throw: a hand on the cube pulling
// back, which steps aside while the finger is down and is gone after the first throw.
TEST(GameHints, TheFirstLevelShowsHowToThrowUntilTheFirstThrow) {
    GameRun run;
    run.runner.prefs.SetInt("level", 1);
    run.Start(1);
    run.Step(10);
    SceneObject* hand = Find("Canvas/First Throw Hint/Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_FALSE(hand->activeInTree()) << "the level shows itself first";
    run.Step(50);
    ASSERT_TRUE(hand->activeInTree());
    const Vec3 first = hand->transform().localPosition();
    run.Step(40);
    EXPECT_LT(hand->transform().localPosition().y, first.y - 50) << "the hand pulls back";
    const Vec3 cube = Camera::Primary()->WorldToScreen(Find("Player")->transform().position());
    EXPECT_NEAR(first.x * 0.5f, cube.x * 0.5f, 80) << "on the player's cube";

    // A tap throws nothing: the hint stays.
    Click(run, {540, 700});
    run.Step(2);
    EXPECT_TRUE(hand->activeInTree());
    const auto script = ReadScript(ScriptOf(1));
    run.Play(std::vector<Scripted>(script.begin(), script.begin() + 3));
    EXPECT_FALSE(hand->activeInTree()) << "out of the way of the aim";
    run.Play(std::vector<Scripted>(script.begin() + 3, script.begin() + 7), 20);
    EXPECT_EQ(Get<Movements>("Player/Aim").throws, 1);
    run.Step(120);
    EXPECT_FALSE(hand->activeInTree()) << "gone after the first throw";
    EXPECT_FALSE(Find("Canvas/First Throw Hint/Caption")->activeInTree());
    EXPECT_EQ(run.Errors(), 0);

    GameRun second;
    second.runner.prefs.SetInt("level", 2);
    second.Start(2);
    second.Step(10);
    EXPECT_FALSE(Find("Canvas/First Throw Hint")->activeInTree()) << "only the first level teaches";
}

// An absorption pops the new number over the cube, jolts the camera for an instant and buzzes;
// a chain buzzes harder; the level's end and a throw buzz too, through the platform's output.
TEST(GameFeedback, AnAbsorptionPopsTheNewNumberJoltsTheViewAndBuzzes) {
    std::vector<int> pulses;
    GameRun run;
    run.runner.System<HapticsSystem>().SetOutput(std::make_unique<PulseLog>(pulses));
    run.runner.prefs.SetInt("level", 1);
    run.Start(1);
    const auto script = ReadScript(ScriptOf(1));
    const auto firstThrow = UpToThrow(script, 1);
    run.Play(firstThrow);
    const Player& player = Get<Player>("Player");
    CameraFraming& rig = *Camera::Primary()->Get<CameraFraming>();
    bool popped = false, jolted = false;
    for (int f = 0; f < 120 && player.Myindex == 1; ++f) {
        run.Step();
        if (player.Myindex != 2) continue;
        const SceneObject* pop = Find("Canvas/Number Pop/Label");
        ASSERT_NE(pop, nullptr);
        popped = pop->activeInTree() && pop->Get<Label>()->text() == "2";
        jolted = Vec3::Distance(Camera::Primary()->transform().position(), rig.FramedPosition()) > 0.02f;
    }
    EXPECT_TRUE(popped) << "the new number pops";
    EXPECT_TRUE(jolted) << "the camera is jolted off its place";
    run.Step(120);
    EXPECT_FALSE(Find("Canvas/Number Pop/Label")->activeInTree()) << "the pop is over";
    EXPECT_LT(Vec3::Distance(Camera::Primary()->transform().position(), rig.FramedPosition()), 0.02f)
        << "and so is the jolt";
    const std::vector<int> afterOne = pulses;
    ASSERT_EQ(afterOne.size(), 2u) << "the throw, the absorption";
    EXPECT_EQ(afterOne[0], HapticMilliseconds(HapticPulse::Tap));
    EXPECT_EQ(afterOne[1], HapticMilliseconds(HapticPulse::Absorb));

    run.Play(std::vector<Scripted>(script.begin() + static_cast<long>(firstThrow.size()), script.end()), 60);
    ASSERT_EQ(run.Stored(), 2);
    EXPECT_EQ(pulses.back(), HapticMilliseconds(HapticPulse::Win));
    EXPECT_EQ(std::count(pulses.begin(), pulses.end(), HapticMilliseconds(HapticPulse::Absorb)) +
                  std::count(pulses.begin(), pulses.end(), HapticMilliseconds(HapticPulse::Chain)),
              4)
        << "cubes 1 to 4";
    EXPECT_EQ(run.Errors(), 0);
}

// Without a platform output (the desktop) nothing buzzes and nothing fails.
TEST(GameFeedback, WithoutAHapticOutputThePulsesGoNowhere) {
    GameRun run;
    run.runner.prefs.SetInt("level", 1);
    run.Start(1);
    EXPECT_TRUE(run.PlayToWin(ReadScript(ScriptOf(1)), 1));
    EXPECT_EQ(OpenHapticOutput(), nullptr) << "the desktop has no vibration";
    EXPECT_EQ(run.Errors(), 0);
}

} // namespace
} // namespace sc::test
