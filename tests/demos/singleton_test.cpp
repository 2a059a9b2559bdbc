// The single-instance base, through LevelManager (a Singleton with no work of its own) and
// PredictionManager, whose class-wide state is separate from LevelManager's.
#include "DemoWorld.hpp"

#include "Scripts/Trajectory/Scripts/LevelManager.hpp"
#include "Scripts/Trajectory/Scripts/PredictionManager.hpp"
#include "tests/demos/TestComponents.hpp"
#include "tests/gameplay/SceneData.hpp"

#include <functional>
#include <string>
#include <vector>

namespace sc::test {

namespace {

// Checks that a single-instance type keeps its first instance, makes one on demand, and lets a
// later one remove itself. The tests build scenes through Load, whose hooks register the
// instances, then read the result from object references and logged lines. The verbose switch is
// class-wide, so the fixture turns it on before each test and off afterwards to keep it from
// reaching other tests. Duplicates go only at the end of a frame, so their removal is checked
// after a Step.
class SingletonTest : public DemoWorld {
protected:
    SingletonTest() { Singleton<LevelManager>::verbose = true; }
    ~SingletonTest() override { Singleton<LevelManager>::verbose = false; }

    /// Loads a scene whose roots `fill` makes, so that their hooks run in scene order.
    void Load(std::function<void(Scene&)> fill) {
        // Index 0 is the scene under test and index 1 is the next one. The second builder reads
        // `other` when that scene loads, so a test may assign it after Load has returned.
        runner.SetBuildList({{"Scene", std::move(fill)}, {"Other", [this](Scene& s) {
                                                              if (other) other(s);
                                                          }}});
        ASSERT_TRUE(runner.LoadSceneNow(0));
    }
    static LevelManager& Manager(Scene& s, const std::string& name) {
        return SceneObject::Create(name, s).Add<LevelManager>();
    }
    std::vector<SceneObject*> Named(const std::string& name) {
        std::vector<SceneObject*> out;
        // An instance kept across loads may sit in the persistent scene, so both scenes are
        // searched, though only among their roots.
        for (auto* scene : {&Scenes::Active(), &runner.persistentScene()})
            for (SceneObject* g : scene->RootObjects())
                if (g->name() == name) out.push_back(g);
        return out;
    }

    std::function<void(Scene&)> other;
};

TEST_F(SingletonTest, TheFirstOfTwoInOneSceneIsKeptAndTheSecondRemovesItsObject) {
    LevelManager* first = nullptr;
    LevelManager* second = nullptr;
    Load([&](Scene& s) {
        first = &Manager(s, "Manager A");
        second = &Manager(s, "Manager B");
    });
    // The reference is taken while the duplicate still exists, since the raw pointer cannot be
    // tested once its object has gone.
    const Ref<LevelManager> secondRef(second);
    EXPECT_TRUE(Singleton<LevelManager>::isInstanceAlive());
    EXPECT_EQ(&LevelManager::instance(), first);
    EXPECT_EQ(Count("SingleAccessPoint, Destroy duplicate instance Manager B of Manager A"), 1);
    EXPECT_EQ(Count("SingleAccessPoint instance found LevelManager"), 1);
    Step();
    EXPECT_FALSE(secondRef) << "the duplicate goes at the end of the frame";
    EXPECT_TRUE(Named("Manager B").empty());
    EXPECT_EQ(&LevelManager::instance(), first);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(SingletonTest, ALookupWithNoInstanceAnywhereMakesOneOnAnObjectNamedAfterTheType) {
    Load([](Scene&) {});
    // This has to come before the first call to instance(), which would itself create the object.
    EXPECT_FALSE(Singleton<LevelManager>::isInstanceAlive());
    EXPECT_TRUE(Named("sc::LevelManager").empty()) << "isInstanceAlive never creates";
    LevelManager& made = LevelManager::instance();
    EXPECT_EQ(made.sceneObject().name(), "sc::LevelManager");
    EXPECT_TRUE(Singleton<LevelManager>::isInstanceAlive());
    EXPECT_EQ(&LevelManager::instance(), &made);
    EXPECT_EQ(Named("sc::LevelManager").size(), 1u);
    Step();
    EXPECT_TRUE(Ref<LevelManager>(&made)) << "the one made is not taken for a duplicate";
    EXPECT_EQ(Errors(), 0);
}

TEST_F(SingletonTest, ALookupBeforeTheInstancesCreationHookRegistersItAndTheHookKeepsIt) {
    EarlyReader* reader = nullptr;
    LevelManager* manager = nullptr;
    Load([&](Scene& s) {
        // The reader is created first, so its hook looks for the manager before the manager's own
        // hook has run. Seeing that same manager shows that hooks wait until the whole scene is
        // filled.
        reader = &SceneObject::Create("Reader", s).Add<EarlyReader>();
        manager = &Manager(s, "Manager");
    });
    EXPECT_EQ(reader->seen, manager);
    Step();
    EXPECT_TRUE(Ref<LevelManager>(manager));
    EXPECT_EQ(&LevelManager::instance(), manager);
    EXPECT_EQ(Count("Destroy duplicate"), 0);
    EXPECT_TRUE(Named("sc::LevelManager").empty());
}

TEST_F(SingletonTest, ADestroyedInstanceIsNotAliveAndTheNextLookupMakesANewOne) {
    LevelManager* manager = nullptr;
    Load([&](Scene& s) { manager = &Manager(s, "Manager"); });
    const Ref<LevelManager> old(manager);
    // From here `manager` dangles, and only `old` may be asked about the former instance.
    DestroyNow(&manager->sceneObject());
    EXPECT_FALSE(Singleton<LevelManager>::isInstanceAlive());
    LevelManager& next = LevelManager::instance();
    EXPECT_FALSE(old);
    EXPECT_TRUE(Singleton<LevelManager>::isInstanceAlive());
    EXPECT_EQ(next.sceneObject().name(), "sc::LevelManager");
}

TEST_F(SingletonTest, AKeptInstanceOutlivesLoadsAndTheNextScenesOwnRemovesItself) {
    LevelManager* kept = nullptr;
    Load([&](Scene& s) {
        kept = &Manager(s, "Kept");
        // Set while the scene is still being filled, so the flag is in place before the manager's
        // hook runs.
        kept->keepAlive = true;
    });
    Ref<LevelManager> newcomer;
    other = [&](Scene& s) { newcomer = &Manager(s, "Newcomer"); };
    Scenes::Load(1);
    Step(); // the load at the end of this frame
    Step(); // the newcomer goes at the end of its first frame
    EXPECT_TRUE(Ref<LevelManager>(kept));
    EXPECT_EQ(&LevelManager::instance(), kept);
    EXPECT_FALSE(newcomer);
    EXPECT_EQ(Count("Destroy duplicate instance Newcomer of Kept"), 1);
}

TEST_F(SingletonTest, EachTypeHasItsOwnInstanceAndSwitch) {
    Load([](Scene& s) {
        Manager(s, "Level");
        SceneObject::Create("Prediction", s).Add<PredictionManager>();
    });
    EXPECT_EQ(LevelManager::instance().sceneObject().name(), "Level");
    EXPECT_EQ(PredictionManager::instance().sceneObject().name(), "Prediction");
    // The text leaves out the type name, so a line from PredictionManager would raise the count to
    // 2.
    EXPECT_EQ(Count("SingleAccessPoint instance found"), 1) << "only LevelManager is verbose";
}

TEST_F(SingletonTest, QuietWhenVerboseIsOff) {
    // The switch must go off before Load, because the hooks that log run during the load.
    Singleton<LevelManager>::verbose = false;
    Load([](Scene& s) {
        Manager(s, "A");
        Manager(s, "B");
    });
    EXPECT_EQ(Count("SingleAccessPoint"), 0);
}

} // namespace
} // namespace sc::test
