// The game's own scenes, played headless as the app plays them: every level is won by its
// scripted throws and its panel leads through the loader to the next level; a fall into a
// gap and an enemy end an attempt; the stored level outlives the program.
#include "GameRun.hpp"
#include "SceneText.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/LevelSystem.hpp"
#include "Scripts/Player.hpp"
#include "platform/audio/Sound.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/ui/Graphic.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace sc::test {
namespace {

const int kLevels = LevelCount();
/// The centre of the next-level panel's button on the 1080 x 1920 screen.
constexpr Vec2 kNextButton{540, 660};

class GameLevel : public ::testing::TestWithParam<int> {};

TEST_P(GameLevel, IsWonByItsThrowsAndItsPanelLeadsToTheNextLevel) {
    const int k = GetParam();
    GameRun run;
    run.runner.prefs.SetInt("level", k);
    run.Start(k);
    EXPECT_TRUE(run.PlayToWin(ReadScript(ThrowsOf(k)), k)) << "not won";
    EXPECT_TRUE(Find("Canvas/Next Level Panel")->activeFlag());
    // After the last level the panel says that every level is done, and where the game goes on.
    EXPECT_EQ(Get<Label>("Canvas/Next Level Panel/Caption").text(),
              k < kLevels ? "Next: level " + std::to_string(k + 1) : "Again from level 1");
    EXPECT_EQ(Get<Label>("Canvas/Next Level Panel/Title").text(),
              k < kLevels ? "Level " + std::to_string(k) + " done!" : "All levels done!");
    EXPECT_EQ(Get<Label>("Canvas/Next Level Panel/Next Button/Label").text(),
              k < kLevels ? "Next" : "Play again");
    EXPECT_EQ(Time::timeScale(), 0.0f) << "game time stands still on the panel";

    const int loads = run.Loads();
    run.Pointer(InputEvent::Type::PointerPress, kNextButton);
    run.Step();
    run.Pointer(InputEvent::Type::PointerRelease, kNextButton);
    run.Step(3); // the click loads the loader, the loader the level, whose first frame follows
    const auto& all = run.runner.sceneLoads();
    ASSERT_EQ(run.Loads(), loads + 2) << "the button, then the loader";
    EXPECT_EQ(all[all.size() - 2].buildIndex, 0);
    // After the last level the loader starts the first one again.
    const int next = k < kLevels ? k + 1 : 1;
    EXPECT_EQ(all.back().buildIndex, next);
    EXPECT_EQ(run.Stored(), next);
    EXPECT_EQ(Time::timeScale(), 1.0f) << "the next level's player cube starts time again";
    EXPECT_EQ(run.Errors(), 0);
}

TEST(GameFlow, AStoredLevelPastTheLevelsPlaysALevelThatCanBeWon) {
    // One past the last level, the number of scenes with the loader: the loader plays level 1,
    // and level 1 is what is stored, so that its finish gate completes it.
    GameRun run;
    run.runner.prefs.SetInt("level", kLevels + 1);
    run.Start(0);
    run.Step(2);
    ASSERT_EQ(run.ActiveIndex(), 1);
    EXPECT_EQ(run.Stored(), 1);
    EXPECT_EQ(Get<Label>("Canvas/Next Level Panel/Caption").text(), "Next: level 2");
    EXPECT_TRUE(run.PlayToWin(ReadScript(ThrowsOf(1)), 1)) << "not won";
    EXPECT_EQ(run.Errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, GameLevel, ::testing::Range(1, kLevels + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// Every enemy looks like a hazard, a spiked mine, in a colour no numbered cube of its level
// can take, so that a player never mistakes one for the other.
TEST(GameLook, EnemiesAreSpikedAndInNoNumberColour) {
    int enemies = 0;
    for (int k = 1; k <= kLevels; ++k) {
        SCOPED_TRACE(k);
        GameRun run;
        run.Start(k);
        std::vector<Rgba> numbers;
        std::vector<SceneObject*> found;
        std::function<void(SceneObject&)> walk = [&](SceneObject& g) {
            if (g.HasTag("Enemy")) found.push_back(&g);
            if (auto* cube = g.Get<Cube>())
                numbers.insert(numbers.end(), cube->colorsList.begin(), cube->colorsList.end());
            for (auto& ch : g.children())
                walk(*ch);
        };
        for (SceneObject* r : Scenes::Active().RootObjects())
            walk(*r);
        ASSERT_FALSE(numbers.empty());
        for (SceneObject* e : found) {
            SCOPED_TRACE(e->name());
            auto* look = e->Get<MeshRenderer>();
            ASSERT_NE(look, nullptr);
            EXPECT_EQ(look->mesh(), "spikes");
            const Rgba c = look->MaterialColor();
            for (const Rgba& n : numbers) {
                const float d = std::abs(c.r - n.r) + std::abs(c.g - n.g) + std::abs(c.b - n.b);
                EXPECT_GT(d, 0.3f) << "close to a number colour " << n.r << "," << n.g << "," << n.b;
            }
            ++enemies;
        }
    }
    EXPECT_GE(enemies, 5) << "levels 2 to 5 have enemies";
}

/// The cues the game asks for, in order.
class CueLog final : public SoundOutput {
public:
    struct Cue {
        SoundCue cue;
        float pitch;
    };
    std::vector<Cue>& cues;
    explicit CueLog(std::vector<Cue>& c) : cues(c) {}
    void Play(const SoundClip& clip, float pitch, float) override {
        const SoundBank& bank = SoundSystem::Get().bank();
        for (std::size_t k = 0; k < kSoundCueCount; ++k)
            if (&bank.Clip(static_cast<SoundCue>(k)) == &clip)
                cues.push_back({static_cast<SoundCue>(k), pitch});
    }
};

// Winning level 1 sounds every throw, every absorption a step higher than the one before,
// the gates as they open and the completion once; the explosion sounds on an enemy.
TEST(GameSound, ThrowsAbsorptionsGatesAndTheFinishEachHaveTheirCue) {
    std::vector<CueLog::Cue> cues;
    GameRun run;
    run.runner.System<SoundSystem>().SetOutput(std::make_unique<CueLog>(cues));
    run.runner.prefs.SetInt("level", 1);
    run.Start(1);
    const auto script = ReadScript(ThrowsOf(1));
    ASSERT_TRUE(run.PlayToWin(script, 1));
    auto count = [&](SoundCue c) {
        return std::count_if(cues.begin(), cues.end(), [&](const CueLog::Cue& x) { return x.cue == c; });
    };
    const auto releases = std::count_if(script.begin(), script.end(), [](const Scripted& e) {
        return e.event.type == InputEvent::Type::PointerRelease;
    });
    EXPECT_EQ(count(SoundCue::Throw), releases);
    EXPECT_EQ(count(SoundCue::Absorb), 4) << "cubes 1 to 4";
    EXPECT_EQ(count(SoundCue::GateOpen), 3) << "gates 2, 4 and the finish gate 5";
    EXPECT_EQ(count(SoundCue::LevelComplete), 1);
    EXPECT_EQ(cues.back().cue, SoundCue::LevelComplete);
    float last = 0;
    for (const auto& c : cues)
        if (c.cue == SoundCue::Absorb) {
            EXPECT_GT(c.pitch, last);
            last = c.pitch;
        }
    EXPECT_EQ(count(SoundCue::Explosion), 0);
}

/// Records its object's height at the end of every frame, after the hazards had their turn.
class FallProbe : public Behaviour {
    SC_COMPONENT(FallProbe, Behaviour)
public:
    static void Reflect(TypeBuilder<FallProbe>&) {}
    static inline std::vector<std::pair<std::uint64_t, float>> heights;
    void AfterUpdate() override { heights.push_back({Time::frameCount(), transform().position().y}); }
};

/// Frames of the beat between "Fell off!" and the reload: Dead's _retryBeat at 60 frames a second.
constexpr int kRetryBeat = 54;

/// What the fail banner shows, or "" while it is hidden.
std::string FailCaption() {
    const SceneObject* panel = Find("Canvas/Fail Banner/Panel");
    return panel && panel->activeInTree() ? Get<Label>("Canvas/Fail Banner/Panel/Caption").text() : "";
}

// A fall says what happened the frame the cube sinks below height 0 ("Fell off!", and the
// pause steps aside), and the level starts over a short beat later.
TEST(GameHazards, AThrowIntoAGapSaysFellOffThenReloadsTheLevelABeatLater) {
    GameRun run;
    run.runner.prefs.SetInt("level", 3);
    run.Start(3);
    run.Step(30);
    FallProbe::heights.clear();
    Find("Player")->Add<FallProbe>();
    ThrowScript script; // into the first gap, left of the bridge
    script.Throw(Vec3{-1.5f, 0, 7.5f}, 3.0f, 0);
    run.Play(script.events);
    ASSERT_TRUE(run.StepUntil([&] { return !FailCaption().empty(); }, 300)) << "no word of the fall";
    const std::uint64_t saidAt = run.runner.time.frameCount;
    EXPECT_EQ(FailCaption(), "Fell off!");
    EXPECT_FALSE(Find("Canvas/Pause Button")->activeFlag()) << "no pause in the beat";
    EXPECT_EQ(run.Loads(), 1) << "not yet: the player reads it first";
    ASSERT_TRUE(run.StepUntil([&] { return run.Loads() == 2; }, 300));

    const auto& h = FallProbe::heights;
    auto below = std::find_if(h.begin(), h.end(), [](auto& s) { return s.second < 0; });
    ASSERT_NE(below, h.end());
    EXPECT_EQ(saidAt, below->first) << "said in the frame the cube sank below height 0";
    EXPECT_EQ(run.runner.sceneLoads().back().frame, below->first + kRetryBeat);
    EXPECT_EQ(run.runner.sceneLoads().back().name, "Level 3");
    EXPECT_GT(LinesWith(run.runner, "down").size(), 0u);
    EXPECT_EQ(run.Stored(), 3);
    run.Step();
    EXPECT_EQ(FailCaption(), "") << "the fresh attempt starts without it";
    EXPECT_EQ(run.Errors(), 0);
}

// The level whose ground breaks away waits for the player: nothing breaks before the first
// touch (the hint says so), however long the player looks; then the ground goes as designed,
// and a cube that stays falls with it.
TEST(GameHazards, TheBreakingGroundWaitsForTheFirstTouchThenEndsAnAttemptThatStays) {
    GameRun run;
    run.runner.prefs.SetInt("level", 13);
    run.Start(13);
    FallProbe::heights.clear();
    Find("Player")->Add<FallProbe>();
    auto fallen = [] {
        int n = 0;
        for (auto& piece : Find("Ground")->children())
            n += !piece->Get<Body>()->kinematic();
        return n;
    };
    const SceneObject* hint = Find("Canvas/Start Hint");
    ASSERT_NE(hint, nullptr);
    run.Step(900); // 15 s of looking
    EXPECT_EQ(fallen(), 0) << "nothing breaks before the first touch";
    EXPECT_TRUE(hint->activeInTree());
    EXPECT_EQ(Get<Label>("Canvas/Start Hint").text(), "Touch to start");
    EXPECT_EQ(run.Loads(), 1);
    EXPECT_GT(Find("Player")->transform().position().y, 0.5f);

    // A touch without a drag: it throws nothing, and starts the level's clock.
    run.Pointer(InputEvent::Type::PointerPress, {540, 700});
    run.Pointer(InputEvent::Type::PointerRelease, {540, 700});
    run.Step();
    const std::uint64_t touchedAt = run.runner.time.frameCount;
    EXPECT_FALSE(hint->activeInTree()) << "the hint goes with the touch";
    EXPECT_EQ(fallen(), 1) << "the first piece goes at once";
    ASSERT_TRUE(run.StepUntil([&] { return run.Loads() == 2; }, 1200)) << "the cube never fell";

    const auto& h = FallProbe::heights;
    auto below = std::find_if(h.begin(), h.end(), [](auto& s) { return s.second < 0; });
    ASSERT_NE(below, h.end());
    EXPECT_EQ(run.runner.sceneLoads().back().frame, below->first + kRetryBeat)
        << "the falling rules reload it";
    EXPECT_GT(below->first, touchedAt + 200)
        << "not before the pieces between the start and the cube had gone";
    EXPECT_EQ(run.runner.sceneLoads().back().name, "Level 13");
    EXPECT_EQ(run.Stored(), 13);
    EXPECT_EQ(run.Errors(), 0);
}

TEST(GameHazards, TheGroundStandsStillWhileTheNextLevelPanelShows) {
    GameRun run;
    run.runner.prefs.SetInt("level", 13);
    run.Start(13);
    ASSERT_TRUE(run.PlayToWin(ReadScript(ThrowsOf(13)), 13));
    auto fallen = [] {
        int n = 0;
        for (auto& piece : Find("Ground")->children())
            n += !piece->Get<Body>()->kinematic();
        return n;
    };
    const int before = fallen();
    EXPECT_GT(before, 0);
    EXPECT_LT(before, static_cast<int>(Find("Ground")->children().size()))
        << "won before the ground was gone";
    run.Step(600);
    EXPECT_EQ(fallen(), before);
    EXPECT_EQ(run.Errors(), 0);
}

TEST(GameHazards, TouchingAnEnemyExplodesTheCubeInItsColourAndReloads2000msLater) {
    std::vector<CueLog::Cue> cues;
    GameRun run;
    run.runner.System<SoundSystem>().SetOutput(std::make_unique<CueLog>(cues));
    run.runner.prefs.SetInt("level", 2);
    run.Start(2);
    // The winning throws until the cube has taken another colour, then straight at the enemy.
    const auto script = ReadScript(ThrowsOf(2));
    SceneObject* enemy = Find("Enemy 1");
    SceneObject* player = Find("Player");
    std::size_t next = 0;
    for (std::uint64_t f = 1; next < script.size() && player->Get<Player>()->Myindex < 3; ++f) {
        for (; next < script.size() && script[next].frame == f; ++next)
            run.runner.input.Push(script[next].event);
        run.Step();
    }
    run.Step(150); // to rest
    ASSERT_GE(player->Get<Player>()->Myindex, 3);
    const Rgba colour = player->Get<MeshRenderer>()->MaterialColor();
    ThrowScript toEnemy;
    toEnemy.Throw(enemy->transform().position() - player->transform().position(), 1.8f, 0);
    run.Play(toEnemy.events);
    ASSERT_TRUE(run.StepUntil([&] { return !player->activeFlag(); }, 200));
    const double deathAt = run.runner.time.realTime;

    EXPECT_EQ(LinesWith(run.runner, "Смерть поэта").size(), 1u);
    EXPECT_EQ(FailCaption(), "Boom!");
    ASSERT_FALSE(cues.empty());
    EXPECT_EQ(cues.back().cue, SoundCue::Explosion);
    EXPECT_FALSE(enemy->activeFlag());
    SceneObject* burst = Find("Explosion");
    ASSERT_NE(burst, nullptr) << "the explosion is a root object of its own now";
    EXPECT_TRUE(burst->activeFlag());
    std::vector<Vec3> from;
    for (int i = 0; i < burst->transform().childCount(); ++i) {
        SceneObject& piece = burst->transform().GetChild(i)->sceneObject();
        ExpectColor(piece.Get<MeshRenderer>()->MaterialColor(), colour);
        EXPECT_FALSE(piece.Get<Body>()->kinematic());
        from.push_back(piece.transform().position());
    }
    ASSERT_EQ(from.size(), 8u);
    run.Step(20);
    const Vec3 centre = burst->transform().position();
    for (int i = 0; i < burst->transform().childCount(); ++i) {
        const Vec3 now = burst->transform().GetChild(i)->position();
        EXPECT_GT(Vec3::Distance(now, centre),
                  Vec3::Distance(from[static_cast<std::size_t>(i)], centre) + 0.3f)
            << "piece " << i << " flew apart";
    }

    ASSERT_TRUE(run.StepUntil([&] { return run.Loads() == 2; }, 200));
    const double waited = run.runner.time.realTime - deathAt;
    EXPECT_GE(waited, 2.0 - 1e-6);
    EXPECT_LT(waited, 2.0 + 1.0 / 60);
    EXPECT_EQ(run.ActiveIndex(), 2) << "the same level again";
    EXPECT_EQ(run.Stored(), 2);
    EXPECT_EQ(run.Errors(), 0);
}

TEST(StoredLevel, StartsAtTheFirstLevelAndOutlivesTheProgram) {
    const auto prefs =
        std::filesystem::temp_directory_path() / ("slingcube-levels-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(prefs);
    {
        GameRun first(prefs.string());
        first.Start(0);
        first.Step();
        EXPECT_EQ(first.Stored(), 1);
        EXPECT_EQ(first.ActiveIndex(), 1);
        EXPECT_TRUE(LinesWith(first.runner, "Level = ").empty()) << "the first run says nothing";
        first.Step(30);
        // Level 1 completed as its finish gate reports it, then on through the panel.
        auto& system = Get<LevelSystem>("Level System");
        ASSERT_TRUE(CallByName(system, "ChekengNewLevel", MethodArg{system.levels[1].lastCubValue}));
        system.NextlevelScene();
        first.Step(2);
        EXPECT_EQ(first.ActiveIndex(), 2);
        EXPECT_EQ(first.Errors(), 0);
    }
    {
        GameRun second(prefs.string()); // a new program with the same preference file
        EXPECT_EQ(second.Stored(), 2);
        second.Start(0);
        second.Step();
        EXPECT_EQ(LinesWith(second.runner, "Level = "), (std::vector<std::string>{"Level = 2"}));
        EXPECT_EQ(second.ActiveIndex(), 2);
        second.Step();
        EXPECT_EQ(Get<Label>("Canvas/Next Level Panel/Caption").text(), "Next: level 3");
        EXPECT_EQ(second.Errors(), 0);
    }
    std::filesystem::remove(prefs);
}

} // namespace
} // namespace sc::test
