// Level completion: the level root's list of numbered cubes, their trigger flags by number,
// and the three ways on to the next scene (the button, the last cube taken off the list, the
// root without children).
#include "SceneText.hpp"

#include "Scripts/Cube.hpp"
#include "Scripts/NextLevel.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/ui/Button.hpp"

#include <algorithm>

namespace sc::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

std::string CubeJson(int n, const char* extra = "", const char* parentExtra = "") {
    const std::string id = "c" + std::to_string(n);
    return R"({"name": "Cube )" + std::to_string(n) + "\"" + parentExtra + R"(, "children": [{"id": ")" + id +
           R"(", "name": "Cube")" + extra + R"(, "components": [
      {"type": "BoxCollider", "trigger": true}, {"type": "MeshRenderer"},
      {"type": "Cube", "cubeTypes": {"Value": )" +
           std::to_string(n) +
           R"(}, "colorsList": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1], [1, 1, 0, 1], [0, 1, 1, 1]],
       "_meshRenderer": {"ref": ")" +
           id + R"(", "component": "MeshRenderer"}}]}]})";
}

/// The level root with cubes 1 to 3, an enemy cube 4 and an inactive cube 5, and a button.
std::string CubesScene(const std::string& nextScene = "Loader") {
    return R"({"objects": [
  {"id": "next", "name": "Next", "components": [{"type": "Button"}]},
  {"name": "Cubes", "components": [{"type": "NextLevel", "nameNextScene": ")" +
           nextScene + R"(", "butonNextlevel": {"ref": "next", "component": "Button"}}],
   "children": [)" +
           CubeJson(1) + "," + CubeJson(2) + "," + CubeJson(3) + "," + CubeJson(4, R"(, "tag": "Enemy")") +
           "," + CubeJson(5, "", R"(, "active": false)") + "]}]}";
}

class NextLevelTest : public ::testing::Test {
protected:
    /// A four-scene list with the cubes scene at build index `at`; `extraScenes` run-time
    /// scenes open beside it (as the prediction scenes are).
    void Load(int at, int extraScenes = 0, const std::string& nextScene = "Loader") {
        runner.SetBuildList(FlowList(3, at, TextScene("Cubes Level", CubesScene(nextScene))));
        ASSERT_TRUE(runner.LoadSceneNow(at));
        for (int i = 0; i < extraScenes; ++i)
            Scenes::Create("Extra " + std::to_string(i), {PrivatePhysics::Physics3D});
        runner.Step(kDt);
        next = &Get<NextLevel>("Cubes");
    }
    Cube* CubeNumber(int n) { return &Get<Cube>("Cubes/Cube " + std::to_string(n) + "/Cube"); }
    std::vector<int> Listed() const {
        std::vector<int> out;
        for (auto& c : next->_cube)
            out.push_back(c->cubeTypes.Value);
        return out;
    }
    std::vector<int> Triggers() {
        std::vector<int> out;
        for (int n = 1; n <= 4; ++n)
            if (CubeNumber(n)->boxCollider->trigger()) out.push_back(n);
        return out;
    }
    /// Frames from now until the next scene load, at most `limit`; -1 when none came.
    int FramesUntilLoad(int limit = 200) {
        const auto before = runner.sceneLoads().size();
        for (int f = 1; f <= limit; ++f) {
            runner.Step(kDt);
            if (runner.sceneLoads().size() != before) return f;
        }
        return -1;
    }

    Runner runner;
    NextLevel* next = nullptr;
};

TEST_F(NextLevelTest, ListsTheActiveCubesThatAreNotEnemies) {
    Load(1);
    EXPECT_EQ(Listed(), (std::vector<int>{1, 2, 3}));
}

TEST_F(NextLevelTest, SwitchesTriggersByNumber) {
    Load(1);
    next->TriggerChangeUp(2);
    EXPECT_EQ(Triggers(), (std::vector<int>{2, 4})) << "the enemy cube is not on the list";
    ASSERT_TRUE(CallByName(*next, "TriggerChangeUp", MethodArg{9}));
    EXPECT_EQ(Triggers(), (std::vector<int>{4})) << "no cube bears 9: all listed cubes solid";
    ASSERT_TRUE(CallByName(*next, "TriggerChangeDown", {}));
    EXPECT_EQ(Triggers(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(NextLevelTest, TheLastCubeTakenOffLoadsTheNextScene2000msLater) {
    // 2000 ms at 60 frames per second: the wait is over in the 120th frame after the call
    // (the task resumes at the start of a frame, the load happens at its end).
    struct Case {
        int at, extraScenes, loaded;
        const char* what;
    } cases[] = {
        {3, 0, 0, "only the level open: fewer scenes than the next index + 1, the loader"},
        {1, 2, 2, "enough scenes open: the next level"},
        {3, 4, 0, "enough scenes open on the last level: past the end, the loader"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.at, c.extraScenes);
        next->RemoveCube(CubeNumber(2));
        next->RemoveCube(CubeNumber(4)); // not on the list: nothing removed
        next->RemoveCube(CubeNumber(1));
        EXPECT_EQ(Listed(), (std::vector<int>{3}));
        EXPECT_EQ(FramesUntilLoad(150), -1) << "cubes are left";
        next->RemoveCube(CubeNumber(3));
        EXPECT_EQ(FramesUntilLoad(), 120);
        EXPECT_EQ(runner.sceneLoads().back().buildIndex, c.loaded);
    }
}

TEST_F(NextLevelTest, EveryCallOnAnEmptyListSchedulesItsOwnLoad) {
    Load(1);
    for (int n : {1, 2, 3})
        next->RemoveCube(CubeNumber(n));
    runner.Run(30, kDt);
    next->RemoveCube(CubeNumber(3)); // already gone from the list
    // Each load of the loader is followed by the loader's own load of the stored level.
    std::vector<int> loaderLoads;
    for (int f = 1; f <= 300; ++f) {
        const auto before = runner.sceneLoads().size();
        runner.Step(kDt);
        if (runner.sceneLoads().size() != before && runner.sceneLoads().back().buildIndex == 0)
            loaderLoads.push_back(f);
    }
    EXPECT_EQ(loaderLoads, (std::vector<int>{90, 120})) << "one load 2000 ms after each call";
}

TEST_F(NextLevelTest, ARootWithoutChildrenMovesOnAtOnceAndTheLastSceneGoesBackToTheLoader) {
    for (int at : {1, 3}) {
        SCOPED_TRACE(at);
        Load(at);
        SceneObject* root = Find("Cubes");
        while (root->transform().childCount() > 0)
            DestroyNow(&root->transform().GetChild(0)->sceneObject());
        EXPECT_EQ(FramesUntilLoad(1), 1);
        EXPECT_EQ(runner.sceneLoads().back().buildIndex, at == 3 ? 0 : at + 1);
    }
    EXPECT_EQ(LinesWith(runner, "Scene 4 is not in the build list; back to the loader").size(), 1u);
}

TEST_F(NextLevelTest, TheButtonLoadsItsSceneByNameAndAnUnknownNameLeavesTheGameWhereItIs) {
    Load(1, 0, "Level 3");
    Get<Button>("Next").Press();
    EXPECT_EQ(FramesUntilLoad(1), 1);
    EXPECT_EQ(runner.sceneLoads().back().name, "Level 3");

    Load(1, 0, "Level 9");
    Get<Button>("Next").Press();
    EXPECT_EQ(FramesUntilLoad(5), -1);
    EXPECT_TRUE(HasErrorWith(runner, "'Level 9' is not in the build list"));
    EXPECT_EQ(runner.activeScene().name(), "Level 1");
}

} // namespace
} // namespace sc::test
