/*
 * Runs scene loads through a runner whose build list has two working entries, each creating one
 * object, and a third whose builder throws. Requests made with Load take effect when the runner
 * steps, while LoadSceneNow gives a test its starting scene at once. An unload listener collects
 * scene names in the fixture, and tests that check that list clear it after the starting load.
 */
#include "TestBehaviours.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

class SceneFlow : public testing::Test {
protected:
    void SetUp() override {
        runner.SetBuildList({{"Loader", [](Scene& s) { SceneObject::Create("loader", s); }},
                             {"Level", [](Scene& s) { SceneObject::Create("level", s); }},
                             {"Broken", [](Scene&) { throw std::runtime_error("bad file"); }}});
        unloadedId = Scenes::SubscribeUnloaded([this](Scene& s) { unloaded.push_back(s.name()); });
    }
    Runner runner;
    std::vector<std::string> unloaded;
    EventToken unloadedId;
};

TEST_F(SceneFlow, LoadReplacesEveryOpenSceneIncludingRunTimeOnes) {
    ASSERT_TRUE(runner.LoadSceneNow(0));
    unloaded.clear();
    Scene& prediction = Scenes::Create("Prediction 3D", {PrivatePhysics::Physics3D});
    SceneObject::Create("clone", prediction);
    EXPECT_EQ(Scenes::OpenCount(), 2);

    Scenes::Load(1);
    EXPECT_EQ(Scenes::Active().name(), "Loader") << "loads happen at the end of the frame";
    runner.Step(0.02f);
    EXPECT_EQ(Scenes::OpenCount(), 1);
    EXPECT_EQ(Scenes::Active().name(), "Level");
    EXPECT_EQ(unloaded, (std::vector<std::string>{"Loader", "Prediction 3D"}));
    // The direct load and the requested one are both recorded; the scene made with Create is not,
    // so the second entry is index 1.
    ASSERT_EQ(runner.sceneLoads().size(), 2u);
    EXPECT_EQ(runner.sceneLoads()[1].buildIndex, 1);
}

TEST_F(SceneFlow, LastRequestOfAFrameWins) {
    ASSERT_TRUE(runner.LoadSceneNow(0));
    Scenes::Load(1);
    Scenes::Load("Loader");
    // Both requests are pending at this step, and the later one, made by name, decides the result.
    runner.Step(0.02f);
    EXPECT_EQ(Scenes::Active().name(), "Loader");
}

TEST_F(SceneFlow, BadRequestsAndBrokenScenesLeaveTheGameWhereItWas) {
    ASSERT_TRUE(runner.LoadSceneNow(1));
    Scenes::Load("Nowhere");
    // The list has three entries, so valid indices are 0 to 2.
    Scenes::Load(7);
    runner.Step(0.02f);
    EXPECT_EQ(Scenes::Active().name(), "Level");
    Scenes::Load(2);
    runner.Step(0.02f);
    EXPECT_EQ(Scenes::Active().name(), "Level");
    // One root means the failed load left Level's own object in place.
    EXPECT_EQ(runner.activeScene().rootCount(), 1);
    EXPECT_TRUE(runner.log.Contains("'Nowhere' is not in the build list"));
    EXPECT_TRUE(runner.log.Contains("build index 7"));
    EXPECT_TRUE(runner.log.Contains("bad file"));
}

TEST_F(SceneFlow, SurvivingObjectsAndUnsubscribe) {
    ASSERT_TRUE(runner.LoadSceneNow(0));
    auto& keeper = SceneObject::Create("keeper");
    keeper.KeepAcrossLoads();
    Ref<SceneObject> k(&keeper);
    Scenes::UnsubscribeUnloaded(unloadedId);
    unloaded.clear();
    Scenes::Load(1);
    runner.Step(0.02f);
    EXPECT_TRUE(k);
    EXPECT_TRUE(unloaded.empty());
}

TEST_F(SceneFlow, MoveObjectIntoAnotherScene) {
    ASSERT_TRUE(runner.LoadSceneNow(0));
    Scene& other = Scenes::Create("Other");
    auto& go = SceneObject::Create("mover");
    SceneObject::Create("child", &go.transform());
    Scenes::MoveObject(go, other);
    EXPECT_EQ(go.scene(), &other);
    EXPECT_EQ(go.transform().GetChild(0)->sceneObject().scene(), &other);
    // The child moved along under its parent, so only "mover" counts as a root.
    EXPECT_EQ(other.rootCount(), 1);
}

} // namespace
} // namespace sc
