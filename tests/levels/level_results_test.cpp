// Par and stars: the stars a win earns against the level's par, the best result of every
// level kept in the preference store, the levels reached, and the loader's list of levels,
// from which a reached level is replayed.
#include "GameRun.hpp"
#include "SceneText.hpp"

#include "Scripts/LevelResults.hpp"
#include "Scripts/LevelSelect.hpp"
#include "Scripts/LevelSystem.hpp"
#include "Scripts/Movements.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"

#include <climits>
#include <optional>

namespace sc::test {
namespace {

const int kLevels = LevelCount();

TEST(LevelResults, StarsCountThrowsAgainstPar) {
    struct Case {
        int throws, par, stars;
    } cases[] = {
        {1, 4, 3},
        {4, 4, 3}, // at par or better
        {5, 4, 2},
        {6, 4, 2}, // up to two over
        {7, 4, 1},
        {40, 4, 1},
        {9, 0, 3},                 // no par known: nothing to measure against
        {INT_MAX, INT_MAX - 1, 2}, // the margin past a par this large does not wrap round
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.throws) + " throws, par " + std::to_string(c.par));
        EXPECT_EQ(LevelResults::StarsFor(c.throws, c.par), c.stars);
    }
}

TEST(LevelResults, EachLevelKeepsItsFewestThrowsAndMostStars) {
    Runner runner;
    EXPECT_FALSE(LevelResults::Best(3).has_value()) << "never won";

    struct Win {
        int throws, par;
        bool better;
        int keptThrows, keptStars;
    } wins[] = {
        {7, 4, true, 7, 1},
        {5, 4, true, 5, 2},
        {9, 4, false, 5, 2}, // a worse win leaves the best alone
        {5, 4, false, 5, 2}, // so does an equal one
        {3, 4, true, 3, 3},
        // The level was solved again to a lower par: the stars already earned stay.
        {4, 2, false, 3, 3},
    };
    for (const auto& w : wins) {
        SCOPED_TRACE(std::to_string(w.throws) + " throws");
        EXPECT_EQ(LevelResults::Record(3, w.throws, w.par), w.better);
        const auto best = LevelResults::Best(3);
        ASSERT_TRUE(best.has_value());
        EXPECT_EQ(best->throws, w.keptThrows);
        EXPECT_EQ(best->stars, w.keptStars);
    }
    EXPECT_FALSE(LevelResults::Best(4).has_value()) << "another level keeps its own";
    EXPECT_EQ(runner.prefs.GetInt("throws.3"), 3);
    EXPECT_EQ(runner.prefs.GetInt("stars.3"), 3);

    // A hand-edited file shows what a result can be: 1 to 3 stars, at least one throw.
    runner.prefs.SetInt("stars.5", 9);
    runner.prefs.SetInt("throws.5", -2);
    EXPECT_EQ(LevelResults::Best(5)->stars, 3);
    EXPECT_EQ(LevelResults::Best(5)->throws, 1);
    runner.prefs.SetInt("stars.6", -1);
    EXPECT_FALSE(LevelResults::Best(6).has_value());
}

TEST(LevelResults, TheLevelReachedIsTheFurthestEverStoredInsideTheLevels) {
    struct Case {
        const char* what;
        std::optional<int> reached, level;
        int expected;
    } cases[] = {
        {"nothing stored yet", std::nullopt, std::nullopt, 1},
        {"a file from before results were kept", std::nullopt, 6, 6},
        {"a level replayed below the furthest", 12, 3, 12},
        {"a new game", 12, 0, 12},
        {"all levels done, the stored level past them", 20, 21, 20},
        {"a hand-edited value past the levels", 99, 2, 20},
        {"a hand-edited negative value", -5, -5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Runner runner;
        if (c.reached) runner.prefs.SetInt("reached", *c.reached);
        if (c.level) runner.prefs.SetInt("level", *c.level);
        EXPECT_EQ(LevelResults::Reached(20), c.expected);
    }
    Runner runner;
    LevelResults::Reach(7);
    LevelResults::Reach(4); // never back
    EXPECT_EQ(runner.prefs.GetInt("reached"), 7);
}

// Each shipped level's par is the number of throws of its solved script (make levels writes
// both), and that script wins it at par: three stars, kept with the next level reached.
class LevelPar : public ::testing::TestWithParam<int> {};

TEST_P(LevelPar, IsItsSolvedThrowsAndTheirWinEarnsThreeStars) {
    const int k = GetParam();
    const auto script = ReadScript(ThrowsOf(k));
    int releases = 0;
    for (const auto& e : script)
        releases += e.event.type == InputEvent::Type::PointerRelease;

    GameRun run;
    run.runner.prefs.SetInt("level", k);
    run.Start(k);
    const auto& system = Get<LevelSystem>("Level System");
    EXPECT_EQ(system.par, releases) << "make levels writes the par with the script";
    ASSERT_TRUE(run.PlayToWin(script, k)) << "not won";
    EXPECT_EQ(system.throwsUsed, releases);
    EXPECT_TRUE(system.newBest);
    EXPECT_EQ(run.runner.prefs.GetInt("throws." + std::to_string(k)), releases);
    EXPECT_EQ(run.runner.prefs.GetInt("stars." + std::to_string(k)), 3);
    EXPECT_EQ(run.runner.prefs.GetInt("reached"), k < kLevels ? k + 1 : kLevels);
    EXPECT_EQ(run.Errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelPar, ::testing::Range(1, kLevels + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(LevelResults, AWinKeepsOnlyWhatBeatsTheKeptResult) {
    GameRun run;
    run.runner.prefs.SetInt("level", 1);
    run.runner.prefs.SetInt("throws.1", 2);
    run.runner.prefs.SetInt("stars.1", 3);
    run.runner.prefs.SetInt("reached", 9);
    run.Start(1);
    const auto& system = Get<LevelSystem>("Level System");
    ASSERT_TRUE(run.PlayToWin(ReadScript(ThrowsOf(1)), 1));
    EXPECT_FALSE(system.newBest);
    EXPECT_EQ(run.runner.prefs.GetInt("throws.1"), 2);
    EXPECT_EQ(run.runner.prefs.GetInt("reached"), 9) << "a replay never takes the way back";
    EXPECT_EQ(run.Errors(), 0);
}

/// The pixel of the centre of a UI element at canvas offset `at` from the middle of the
/// 1080 x 1920 reference screen.
Vec2 ScreenOf(Vec2 at) {
    return {540 + at.x, 960 + at.y};
}

/// The centre of level `level`'s tile in the loader's list (its grid, four to a row).
Vec2 TileAt(int level) {
    const int i = level - 1;
    return ScreenOf({(static_cast<float>(i % 4) - 1.5f) * 240, 530 - static_cast<float>(i / 4) * 255});
}

void Click(GameRun& run, Vec2 px) {
    run.Pointer(InputEvent::Type::PointerPress, px);
    run.Step();
    run.Pointer(InputEvent::Type::PointerRelease, px);
    run.Step();
}

class LoaderList : public ::testing::Test {
protected:
    /// The loader, asked for its list, with levels 1 to 5 reached, level 3 stored (a replay),
    /// level 1 won at par and level 2 won in many throws.
    void SetUp() override {
        auto& prefs = run.runner.prefs;
        prefs.SetInt("level", 3);
        prefs.SetInt("reached", 5);
        prefs.SetInt("throws.1", 4);
        prefs.SetInt("stars.1", 3);
        prefs.SetInt("throws.2", 9);
        prefs.SetInt("stars.2", 1);
        LevelSelect::Request(run.runner);
        run.Start(0);
        run.Step(2);
    }
    LevelButton& Tile(int level) {
        return *Get<LevelSelect>("Canvas/Level Select").tiles.at(level - 1).Get();
    }

    GameRun run;
};

TEST_F(LoaderList, ShowsTheLevelsReachedWithTheirStarsAndLocksTheRest) {
    EXPECT_EQ(run.Loads(), 1) << "the loader stays";
    EXPECT_TRUE(Find("Canvas/Level Select/Panel")->activeFlag());
    EXPECT_FALSE(Find("Canvas/Loading")->activeFlag());
    ASSERT_EQ(Get<LevelSelect>("Canvas/Level Select").tiles.size(), static_cast<std::size_t>(kLevels));

    struct Case {
        int level;
        bool open;
        const char* stars;
    } cases[] = {
        {1, true, "\u2605\u2605\u2605"},
        {2, true, "\u2605\u2606\u2606"},
        {3, true, "\u2606\u2606\u2606"},
        {5, true, "\u2606\u2606\u2606"},
        {6, false, nullptr},
        {kLevels, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        LevelButton& tile = Tile(c.level);
        EXPECT_EQ(tile.number->text(), std::to_string(c.level));
        EXPECT_EQ(tile.button->interactable(), c.open);
        EXPECT_EQ(tile.stars->sceneObject().activeFlag(), c.open);
        if (c.stars) {
            EXPECT_EQ(tile.stars->text(), c.stars);
        }
        EXPECT_EQ(tile.face->color(), c.level == 3 ? tile.currentColor
                                      : c.open     ? tile.openColor
                                                   : tile.lockedColor);
    }
    EXPECT_EQ(Get<Label>("Canvas/Level Select/Panel/Continue Button/Label").text(), "Continue: level 3");
    EXPECT_EQ(run.Errors(), 0);
}

TEST_F(LoaderList, APressOnAReachedLevelReplaysItAndALockedOneDoesNothing) {
    Click(run, TileAt(7));
    run.Step(2);
    EXPECT_EQ(run.Loads(), 1) << "level 7 is locked";
    EXPECT_EQ(run.Stored(), 3);

    Click(run, TileAt(2));
    run.Step(2);
    ASSERT_EQ(run.ActiveIndex(), 2);
    EXPECT_EQ(run.Stored(), 2) << "the level replayed is the stored level, which the level reads";
    EXPECT_EQ(run.runner.prefs.GetInt("reached"), 5);
    EXPECT_EQ(Get<Label>("Canvas/Next Level Panel/Caption").text(), "Next: level 3");
    ASSERT_TRUE(run.PlayToWin(ReadScript(ThrowsOf(2)), 2)) << "the replayed level is won as any";
    EXPECT_EQ(run.runner.prefs.GetInt("stars.2"), 3) << "the better result is kept";
    EXPECT_EQ(run.runner.prefs.GetInt("reached"), 5);
    EXPECT_EQ(run.Errors(), 0);
}

TEST_F(LoaderList, ContinueGoesOnWithTheStoredLevelAndTheNextLoaderForwardsAgain) {
    Click(run, ScreenOf({0, -790}));
    run.Step(2);
    ASSERT_EQ(run.ActiveIndex(), 3);
    // The request was taken: the loader goes on as always the next time.
    Get<LevelSystem>("Level System").NextlevelScene();
    run.Step(3);
    EXPECT_EQ(run.ActiveIndex(), 3);
    EXPECT_EQ(run.Loads(), 4);
    EXPECT_EQ(run.Errors(), 0);
}

// The win panel measures the throws against par and against the best result kept before.
TEST(WinPanelResult, GivesTheThrowsAgainstParAndTheKeptBest) {
    struct Case {
        const char* what;
        std::optional<int> keptThrows;
        const char* record;
    } cases[] = {
        {"the first win", std::nullopt, ""},
        {"a win that beats the kept one", 9, "New best!"},
        {"a win as good as the kept one", 4, ""},
        {"a win short of the kept one", 2, "Best: 2 throws"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameRun run;
        run.runner.prefs.SetInt("level", 1);
        if (c.keptThrows) {
            run.runner.prefs.SetInt("throws.1", *c.keptThrows);
            run.runner.prefs.SetInt("stars.1", LevelResults::StarsFor(*c.keptThrows, 4));
        }
        run.Start(1);
        ASSERT_TRUE(run.PlayToWin(ReadScript(ThrowsOf(1)), 1));
        run.Step();
        EXPECT_EQ(Get<Label>("Canvas/Next Level Panel/Result").text(), "4 throws, par 4");
        EXPECT_EQ(Get<Label>("Canvas/Next Level Panel/Stars").text(), "\u2605\u2605\u2605");
        EXPECT_EQ(Get<Label>("Canvas/Next Level Panel/Record").text(), c.record);
        EXPECT_EQ(run.Errors(), 0);
    }
}

// The pause panel's and the win panel's "Levels" buttons lead to the loader's list.
TEST(LoaderListFlow, ThePausePanelAndTheWinPanelLeadToTheList) {
    GameRun run;
    run.runner.prefs.SetInt("level", 1);
    run.Start(1);
    run.Step(30);
    Click(run, {285, 1920 - 115}); // the pause button, top left beside the restart
    ASSERT_TRUE(Find("Canvas/Pause Panel")->activeInTree());
    // The pause panel spans the screen below the band; the button stands under Resume.
    Click(run, {540, 0.44f * 1920 - 340});
    run.Step(2);
    ASSERT_EQ(run.ActiveIndex(), 0);
    EXPECT_TRUE(Find("Canvas/Level Select/Panel")->activeFlag());

    run.runner.prefs.SetInt("level", 1);
    Click(run, TileAt(1));
    run.Step(2);
    ASSERT_EQ(run.ActiveIndex(), 1);
    ASSERT_TRUE(run.PlayToWin(ReadScript(ThrowsOf(1)), 1));
    run.Step(30);
    Click(run, ScreenOf({0, -520}));
    run.Step(2);
    ASSERT_EQ(run.ActiveIndex(), 0);
    EXPECT_TRUE(Find("Canvas/Level Select/Panel")->activeFlag());
    EXPECT_TRUE(Get<LevelSelect>("Canvas/Level Select").tiles.at(1)->button->interactable())
        << "level 2 reached";
    EXPECT_EQ(Get<Label>("Canvas/Level Select/Panel/Continue Button/Label").text(), "Continue: level 2");
    EXPECT_EQ(run.Errors(), 0);
}

TEST(LoaderListFlow, ALevelAsksTheLoaderForItsList) {
    GameRun run;
    run.runner.prefs.SetInt("level", 4);
    run.Start(4);
    run.Step();
    ASSERT_TRUE(CallByName(Get<LevelSystem>("Level System"), "LevelsScene", {}));
    run.Step(3);
    EXPECT_EQ(run.ActiveIndex(), 0) << "the loader stays";
    EXPECT_TRUE(Find("Canvas/Level Select/Panel")->activeFlag());
    EXPECT_EQ(run.runner.prefs.GetInt("reached"), 0) << "nothing is written by looking";
    EXPECT_TRUE(Get<LevelSelect>("Canvas/Level Select").tiles.at(3)->button->interactable());
    EXPECT_EQ(run.Errors(), 0);
}

TEST(LoaderListFlow, ALoaderWithoutAListGoesOnAndSaysWhy) {
    Runner runner;
    runner.SetBuildList(FlowList(3));
    runner.prefs.SetInt("level", 2);
    LevelSelect::Request(runner);
    ASSERT_TRUE(runner.LoadSceneNow(0));
    runner.Run(3, 1.0f / 60);
    ASSERT_EQ(runner.sceneLoads().size(), 2u);
    EXPECT_EQ(runner.sceneLoads()[1].buildIndex, 2);
    EXPECT_TRUE(HasErrorWith(runner, "holds no LevelSelect"));
}

} // namespace
} // namespace sc::test
