// The stored level and the scene flow: the loader forwarding to the stored level, and the
// level system's caption, switched-off objects and completion reports.
#include "SceneText.hpp"

#include "Scripts/LevelSystem.hpp"
#include "platform/ui/Graphic.hpp"

#include <optional>

namespace sc::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct ContinueCase {
    const char* what;
    std::optional<int> stored; ///< Nothing: the very first run.
    int loaded;                ///< Build index the loader goes to.
    int storedAfter;
    const char* line; ///< The "Level = " line, or null for none.
};

TEST(Continue, ForwardsToTheStoredLevelAndNeverToItself) {
    const ContinueCase cases[] = {
        {"first run", std::nullopt, 1, 1, nullptr},
        {"a level inside the list", 2, 2, 2, "Level = 2"},
        // Past the list the level played is stored: it is also the index of the level's entry
        // in its LevelSystem, which could not be completed otherwise.
        {"past the list, taken modulo its length", 5, 1, 1, "Level = 1"},
        {"the largest stored value", 2147483647, 3, 3, "Level = 3"},
        {"a multiple of the length names the loader", 4, 1, 1, "Level = 1"},
        {"a new game", 0, 1, 1, "Level = 1"},
        {"a hand-edited negative value", -3, 1, 1, "Level = 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Runner runner;
        runner.SetBuildList(FlowList(3)); // four scenes: the loader and three levels
        if (c.stored) runner.prefs.SetInt("level", *c.stored);
        ASSERT_TRUE(runner.LoadSceneNow(0));
        runner.Run(5, kDt);

        ASSERT_EQ(runner.sceneLoads().size(), 2u) << "the loader loads once, and never itself";
        EXPECT_EQ(runner.sceneLoads()[1].buildIndex, c.loaded);
        EXPECT_EQ(runner.sceneLoads()[1].frame, 1u) << "before the loader's first frame is over";
        EXPECT_EQ(runner.prefs.GetInt("level"), c.storedAfter);
        const auto lines = LinesWith(runner, "Level = ");
        if (c.line) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.line);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(Continue, WithoutALevelSceneStaysAndSaysSo) {
    Runner runner;
    runner.SetBuildList({LoaderScene()});
    ASSERT_TRUE(runner.LoadSceneNow(0));
    runner.Run(3, kDt);
    EXPECT_EQ(runner.sceneLoads().size(), 1u);
    EXPECT_TRUE(HasErrorWith(runner, "no level scene"));
}

// A level with three entries: stored level 0 switches off A, 1 switches off B and C.
const char* kLevelScene = R"({"objects": [
  {"id": "panel", "name": "Panel", "active": false},
  {"id": "caption", "name": "Caption", "components": [{"type": "Label", "text": "Level "}]},
  {"id": "a", "name": "A"}, {"id": "b", "name": "B"}, {"id": "c", "name": "C"},
  {"id": "ls", "name": "Level System", "components": [{"type": "LevelSystem",
    "levels": [{"nameLevel": "zero", "objectNoActive": [{"ref": "a"}], "lastCubValue": 3},
               {"nameLevel": "one", "objectNoActive": [{"ref": "b"}, {"ref": "c"}], "lastCubValue": 5},
               {"nameLevel": "two", "objectNoActive": [], "lastCubValue": 7}],
    "NextLevel": {"ref": "panel"}, "mylevel": {"ref": "caption", "component": "Label"}}]}
]})";

class LevelSystemTest : public ::testing::Test {
protected:
    /// Loads the level scene (build index 1 of the loader and four levels) with `stored` as
    /// the stored level.
    void Load(std::optional<int> stored) {
        runner.SetBuildList(FlowList(4, 1, TextScene("Level 1", kLevelScene)));
        if (stored) runner.prefs.SetInt("level", *stored);
        ASSERT_TRUE(runner.LoadSceneNow(1));
        system = &Get<LevelSystem>("Level System");
    }
    bool Active(const char* name) { return Find(name)->activeFlag(); }

    Runner runner;
    LevelSystem* system = nullptr;
};

TEST_F(LevelSystemTest, StartShowsTheNextNumberAndSwitchesOffTheLevelsObjects) {
    struct Case {
        std::optional<int> stored;
        const char* caption;
        bool a, b, c;
    } cases[] = {
        {std::nullopt, "Level 1", false, true, true},
        {1, "Level 2", true, false, false},
        {3, "Level 4", true, true, true}, // past the end of levels: nothing switched off
        // Done with the last scene, the loader wraps round to the first level: so does the caption.
        {4, "Level 1", true, true, true},
        {9, "Level 1", true, true, true},
        {10, "Level 1", true, true, true},
        {11, "Level 2", true, true, true},
        {2147483647, "Level 3", true, true, true}, // the largest stored level, wrapped as any
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        runner.prefs.Clear();
        Load(c.stored);
        runner.Step(kDt);
        EXPECT_EQ(Get<Label>("Caption").text(), c.caption);
        EXPECT_EQ(Active("A"), c.a);
        EXPECT_EQ(Active("B"), c.b);
        EXPECT_EQ(Active("C"), c.c);
    }
}

TEST_F(LevelSystemTest, AMissingObjectIsReportedAndTheOthersStillGoOff) {
    Load(1);
    DestroyNow(Find("B"));
    runner.Step(kDt);
    EXPECT_TRUE(HasErrorWith(runner, "LevelSystem on 'Level System': levels[1].objectNoActive[0]"));
    EXPECT_FALSE(Active("C"));
}

TEST_F(LevelSystemTest, OnlyTheCurrentLevelsLastNumberCompletesIt) {
    Load(1);
    runner.Step(kDt);

    system->ChekengNewLevel(3); // entry 0's number
    system->ChekengNewLevel(7); // entry 2's
    EXPECT_EQ(runner.prefs.GetInt("level"), 1);
    EXPECT_FALSE(Active("Panel"));
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // As a scene event calls it: by name, with the number as its argument.
    ASSERT_TRUE(CallByName(*system, "ChekengNewLevel", MethodArg{5}));
    EXPECT_EQ(runner.prefs.GetInt("level"), 2);
    EXPECT_TRUE(Active("Panel"));
    EXPECT_EQ(Time::timeScale(), 0.0f);

    // The stored level moved on: the next report compares with entry 2.
    system->ChekengNewLevel(5);
    EXPECT_EQ(runner.prefs.GetInt("level"), 2);
    system->ChekengNewLevel(7);
    EXPECT_EQ(runner.prefs.GetInt("level"), 3);
    // Past the end of levels every report is ignored.
    for (int v : {0, 3, 5, 7})
        system->ChekengNewLevel(v);
    EXPECT_EQ(runner.prefs.GetInt("level"), 3);
}

TEST_F(LevelSystemTest, ThePanelGoesBackThroughTheLoaderAndANewGameStartsAtTheFirstLevel) {
    Load(1);
    runner.Step(kDt);
    system->ChekengNewLevel(5);
    ASSERT_TRUE(CallByName(*system, "NextlevelScene", {}));
    runner.Run(2, kDt);
    auto& loads = runner.sceneLoads();
    ASSERT_GE(loads.size(), 3u);
    EXPECT_EQ(loads[1].buildIndex, 0) << "back to the loader";
    EXPECT_EQ(loads[2].buildIndex, 2) << "which goes on with the stored level";

    Load(0);
    runner.Step(kDt);
    ASSERT_TRUE(CallByName(*system, "NewGame", {}));
    EXPECT_EQ(runner.prefs.GetInt("level"), 0);
    runner.Run(2, kDt);
    EXPECT_EQ(runner.sceneLoads()[runner.sceneLoads().size() - 2].buildIndex, 0);
    EXPECT_EQ(runner.sceneLoads().back().buildIndex, 1);
    EXPECT_EQ(runner.prefs.GetInt("level"), 1);
}

} // namespace
} // namespace sc::test
