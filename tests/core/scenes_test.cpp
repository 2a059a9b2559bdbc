#include "TestBehaviours.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

class Scenes : public testing::Test {
protected:
    void SetUp() override {
        runner.SetBuildList({{"Loader", [](Scene& s) { GameObject::Create("loader", s); }},
                             {"Level", [](Scene& s) { GameObject::Create("level", s); }},
                             {"Broken", [](Scene&) { throw std::runtime_error("bad file"); }}});
        unloadedId = SceneManager::SubscribeSceneUnloaded([this](Scene& s) { unloaded.push_back(s.name()); });
    }
    Runner runner;
    std::vector<std::string> unloaded;
    int unloadedId = 0;
};

TEST_F(Scenes, LoadReplacesEveryOpenSceneIncludingRunTimeOnes) {
    ASSERT_TRUE(runner.LoadSceneNow(0));
    unloaded.clear();
    Scene& prediction = SceneManager::CreateScene("Prediction 3D", {LocalPhysicsMode::Physics3D});
    GameObject::Create("clone", prediction);
    EXPECT_EQ(SceneManager::sceneCount(), 2);

    SceneManager::LoadScene(1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Loader") << "loads happen at the end of the frame";
    runner.Step(0.02f);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Level");
    EXPECT_EQ(unloaded, (std::vector<std::string>{"Loader", "Prediction 3D"}));
    ASSERT_EQ(runner.sceneLoads().size(), 2u);
    EXPECT_EQ(runner.sceneLoads()[1].buildIndex, 1);
}

TEST_F(Scenes, LastRequestOfAFrameWins) {
    ASSERT_TRUE(runner.LoadSceneNow(0));
    SceneManager::LoadScene(1);
    SceneManager::LoadScene("Loader");
    runner.Step(0.02f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Loader");
}

TEST_F(Scenes, BadRequestsAndBrokenScenesLeaveTheGameWhereItWas) {
    ASSERT_TRUE(runner.LoadSceneNow(1));
    SceneManager::LoadScene("Nowhere");
    SceneManager::LoadScene(7);
    runner.Step(0.02f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Level");
    SceneManager::LoadScene(2);
    runner.Step(0.02f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Level");
    EXPECT_EQ(runner.activeScene().rootCount(), 1);
    EXPECT_TRUE(runner.log.Contains("'Nowhere' is not in the build list"));
    EXPECT_TRUE(runner.log.Contains("build index 7"));
    EXPECT_TRUE(runner.log.Contains("bad file"));
}

TEST_F(Scenes, SurvivingObjectsAndUnsubscribe) {
    ASSERT_TRUE(runner.LoadSceneNow(0));
    auto& keeper = GameObject::Create("keeper");
    keeper.DontDestroyOnLoad();
    Ref<GameObject> k(&keeper);
    SceneManager::UnsubscribeSceneUnloaded(unloadedId);
    unloaded.clear();
    SceneManager::LoadScene(1);
    runner.Step(0.02f);
    EXPECT_TRUE(k);
    EXPECT_TRUE(unloaded.empty());
}

TEST_F(Scenes, MoveObjectIntoAnotherScene) {
    ASSERT_TRUE(runner.LoadSceneNow(0));
    Scene& other = SceneManager::CreateScene("Other");
    auto& go = GameObject::Create("mover");
    GameObject::Create("child", &go.transform());
    SceneManager::MoveGameObjectToScene(go, other);
    EXPECT_EQ(go.scene(), &other);
    EXPECT_EQ(go.transform().GetChild(0)->gameObject().scene(), &other);
    EXPECT_EQ(other.rootCount(), 1);
}

} // namespace
} // namespace sc
