// Physics modes, the prediction scenes and their controllers, and what a scene unload does to
// the module.
#include "PredictionTestWorld.hpp"

#include <stdexcept>

namespace sc::test {
namespace {

using Mode = PredictionPhysicsMode;

// Adds nothing to the shared world fixture; the separate type only gives the mode tests a suite
// name of their own.
class PredictionModes : public PredictionWorld {};

// Each row builds a three-level chain, places colliders on chosen levels and asks for the mode of
// the root. The rows pin three rules: the search reaches inactive descendants, a 3D collider
// anywhere outweighs a 2D one, and the fallback counts only when the chain has no collider at all.
TEST_F(PredictionModes, ChosenFromTheCollidersOfTheObjectAndItsDescendants) {
    enum Kind { None, Collider3D, Collider2D };
    struct Case {
        const char* name;
        Kind self, child, inactiveGrandchild;
        Mode fallback;
        Mode expected;
    };
    // In the first three rows the fallback is the opposite of the expected mode, so a search that
    // missed the collider would return the fallback and fail. In the second row, for example, the
    // root's own 2D collider and the 2D fallback both point to 2D, yet the child's 3D collider
    // must decide.
    const Case cases[] = {
        {"3D only on an inactive grandchild", None, None, Collider3D, Mode::Physics2D, Mode::Physics3D},
        {"2D on itself, 3D on a child", Collider2D, Collider3D, None, Mode::Physics2D, Mode::Physics3D},
        {"2D only on an inactive grandchild", None, None, Collider2D, Mode::Physics3D, Mode::Physics2D},
        {"no collider, default fallback", None, None, None, Mode::Physics3D, Mode::Physics3D},
        {"no collider, 2D fallback", None, None, None, Mode::Physics2D, Mode::Physics2D},
    };
    auto add = [](SceneObject& g, Kind k) {
        if (k == Collider3D) g.Add<SphereCollider>();
        if (k == Collider2D) g.Add<CircleCollider2D>();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& root = SceneObject::Create("Root");
        SceneObject& child = SceneObject::Create("Child", &root.transform());
        SceneObject& grandchild = SceneObject::Create("Grandchild", &child.transform());
        // Switched off before its collider is added, so the collider never belongs to an active
        // object. A search limited to active objects would miss it.
        grandchild.SetActive(false);
        add(root, c.self);
        add(child, c.child);
        add(grandchild, c.inactiveGrandchild);
        EXPECT_EQ(PredictionSystem::CheckPhysicsMode(root, c.fallback), c.expected);
        // Called without a fallback, the check has to behave as if 3D had been passed. Only rows
        // whose fallback is 3D can be compared with it; the 2D row without colliders would expect
        // a different answer.
        if (c.fallback == Mode::Physics3D) {
            EXPECT_EQ(PredictionSystem::CheckPhysicsMode(root), c.expected);
        }
        DestroyNow(&root);
    }
}

TEST_F(PredictionModes, MapToTheSceneSettingAndRefuseOtherNumbers) {
    EXPECT_EQ(PredictionSystem::ConvertPhysicsMode(Mode::Physics2D), ScenePhysicsMode::Physics2D);
    EXPECT_EQ(PredictionSystem::ConvertPhysicsMode(Mode::Physics3D), ScenePhysicsMode::Physics3D);
    // Neither number equals a mode, so the cast yields an enum value that a switch over the named
    // modes does not cover. Both the conversion and the controller lookup must throw for it rather
    // than fall through to one of the two modes.
    for (int bad : {2, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(PredictionSystem::ConvertPhysicsMode(static_cast<Mode>(bad)),
                     PredictionNotImplementedError);
        EXPECT_THROW(PredictionSystem::Scenes::Get(static_cast<Mode>(bad)), PredictionNotImplementedError);
    }
    // A bad mode from scene data fails the copy, and leaves no clone flag standing behind it.
    SceneObject& g = SceneObject::Create("Template");
    EXPECT_THROW(PredictionInternals::Retrieve(g, static_cast<Mode>(7)), PredictionNotImplementedError);
    // Read after the throw, so the flag has to be down on the failing path as well as on the
    // normal one.
    EXPECT_FALSE(PredictionSystem::Clone::Flag());
}

class PredictionScenes : public PredictionWorld {};

TEST_F(PredictionScenes, ControllersStartUnloadedAndSteppingWithoutScenesDoesNothing) {
    auto& c2 = PredictionSystem::Scenes::Physics2D();
    auto& c3 = PredictionSystem::Scenes::Physics3D();
    EXPECT_EQ(c2.ID(), "Prediction 2D");
    EXPECT_EQ(c3.ID(), "Prediction 3D");
    EXPECT_EQ(&PredictionSystem::Scenes::Get(Mode::Physics2D), &c2);
    EXPECT_EQ(&PredictionSystem::Scenes::Get(Mode::Physics3D), &c3);
    EXPECT_EQ(c2.LocalPhysicsMode(), ScenePhysicsMode::Physics2D);
    EXPECT_EQ(c3.LocalPhysicsMode(), ScenePhysicsMode::Physics3D);
    // Both addresses are cast to the common base because a range-for over a braced list needs a
    // single element type.
    for (auto* c : {static_cast<PredictionSystem::Scenes::Controller<>*>(&c2),
                    static_cast<PredictionSystem::Scenes::Controller<>*>(&c3)}) {
        EXPECT_FALSE(c->IsLoaded());
        EXPECT_TRUE(c->SceneHandle().expired());
    }
    // The count is taken before both kinds of stepping and compared afterwards, which shows that
    // neither the bare scene step nor a whole run opens a prediction scene on demand.
    int scenes = Scenes::OpenCount();
    PredictionInternals::SimulateScenes(kDt);
    PredictionSystem::Simulate(5);
    EXPECT_EQ(Scenes::OpenCount(), scenes);
    EXPECT_FALSE(c3.IsLoaded());
}

TEST_F(PredictionScenes, LoadCreatesAPrivateSceneOnceAndASecondLoadFails) {
    auto& c3 = PredictionSystem::Scenes::Physics3D();
    c3.Validate();
    ASSERT_TRUE(c3.IsLoaded());
    // The controller's handle is weak and the locked pointer is dropped at the end of this
    // statement, so `scene` does not keep the scene alive. It serves here for identity checks
    // while the scene stays open.
    Scene* scene = c3.SceneHandle().lock().get();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->name(), "Prediction 3D");
    EXPECT_EQ(scene->privatePhysics(), PrivatePhysics::Physics3D);
    EXPECT_TRUE(c3.Physics().IsValid());
    EXPECT_EQ(c3.Physics().scene(), scene);

    c3.Validate(); // loaded: nothing
    // Caught by hand instead of with EXPECT_THROW because the message is checked too: it must
    // start with the controller's ID.
    try {
        PredictionInternals::Load(c3);
        FAIL() << "a second Load must fail";
    } catch (const PredictionError& e) {
        EXPECT_STREQ(e.what(), "Prediction 3D Already Loaded");
    }
    // The refused load must leave the first scene in place: same handle, and no second scene under
    // the name.
    EXPECT_EQ(c3.SceneHandle().lock().get(), scene);
    EXPECT_EQ(ScenesNamed("Prediction 3D"), 1);
    EXPECT_FALSE(PredictionSystem::Scenes::Physics2D().IsLoaded());

    auto& c2 = PredictionSystem::Scenes::Physics2D();
    // Load may be called directly while the controller is unloaded; Validate differs in that it
    // accepts either state.
    PredictionInternals::Load(c2);
    EXPECT_EQ(c2.SceneHandle().lock()->privatePhysics(), PrivatePhysics::Physics2D);
    EXPECT_TRUE(c2.Physics().IsValid());
}

TEST_F(PredictionScenes, OnlyLoadedWorldsAreSteppedAndTheFrameLoopNeverStepsThem) {
    SceneObject& falling3D = Box("Falling 3D", {0, 10, 0});
    // Asking for the clone of a 3D box is enough to have the 3D scene loaded. Nothing 2D exists
    // yet, so the other controller must still be unloaded below.
    SceneObject& clone3D = CloneOf(falling3D);
    EXPECT_TRUE(PredictionSystem::Scenes::Physics3D().IsLoaded());
    EXPECT_FALSE(PredictionSystem::Scenes::Physics2D().IsLoaded());

    // Game frames move the original only.
    runner.Run(5, kDt);
    EXPECT_LT(falling3D.transform().position().y, 10.0f);
    // Exact equality is intended: a clone that no step has touched still holds the very height it
    // was given, while even one step of gravity would lower it.
    EXPECT_EQ(clone3D.transform().position().y, 10.0f);

    PredictionInternals::SimulateScenes(kDt);
    EXPECT_LT(clone3D.transform().position().y, 10.0f);

    SceneObject& falling2D = Box2D("Falling 2D", {0, 10, 0});
    SceneObject& clone2D = CloneOf(falling2D);
    // Taken after the first manual step, so the last check shows that one call advances the 3D
    // world again and does not stop at the 2D one.
    float y3 = clone3D.transform().position().y;
    PredictionInternals::SimulateScenes(kDt);
    EXPECT_LT(clone2D.transform().position().y, 10.0f);
    EXPECT_LT(clone3D.transform().position().y, y3);
}

// What the registries look like when the engine reports one scene unloaded. Subscribed after
// the module's controllers, so it sees each notification after they reacted to it.
struct UnloadProbe {
    // A snapshot by value, taken during the notification, because the registries have changed
    // again by the time the load returns and the test can look.
    struct Seen {
        std::string scene;
        bool loaded2D, loaded3D;
        std::size_t pairs, recordedObjects, recordedPrefabs;
        bool clone3DAlive;
    };
    std::vector<Seen> seen;
    // A checked reference: it turns null once the clone is destroyed, which is how the probe can
    // ask about the clone during an unload without touching a dead object.
    Ref<SceneObject> clone3D;
    EventToken id;

    explicit UnloadProbe(SceneObject* clone) : clone3D(clone) {
        // The callback captures `this`, so the probe must stay at the same address and alive for
        // as long as it is subscribed. The token kept in `id` is what ends the subscription.
        id = Scenes::SubscribeUnloaded([this](Scene& s) {
            seen.push_back({s.name(), PredictionSystem::Scenes::Physics2D().IsLoaded(),
                            PredictionSystem::Scenes::Physics3D().IsLoaded(),
                            PredictionSystem::Objects::Collection().size(),
                            PredictionSystem::Record::Objects::Collection().size(),
                            PredictionSystem::Record::Prefabs::Collection().size(),
                            clone3D.Get() != nullptr});
        });
    }
    // Gives the first notification with that name, or null if there was none. The pointer leads
    // into `seen`, so it is valid only until another snapshot is appended.
    const Seen* Find(const std::string& name) const {
        for (auto& s : seen)
            if (s.scene == name) return &s;
        return nullptr;
    }
};

TEST_F(PredictionScenes, TheUnloadOfThe2DSceneClearsThe3DRegistriesToo) {
    // A game scene that holds nothing of the module, opened first.
    Scene& side = Scenes::Create("Side");
    SceneObject::Create("Stray", side);
    // Originals that survive loads, the 2D one first so that its scene is reported first.
    SceneObject& box2D = Box2D("Box 2D", {0, 5, 0});
    SceneObject& box3D = Box("Box 3D", {0, 5, 0});
    box2D.KeepAcrossLoads();
    box3D.KeepAcrossLoads();
    SceneObject& projectile = Build("Projectile", {0, 1, 0}, [](SceneObject& g) {
        g.Add<SphereCollider>();
        g.Add<Body>();
    });
    projectile.KeepAcrossLoads();
    auto shot = PredictionSystem::Record::Prefabs::Add(projectile, [](SceneObject&) {});
    auto watched = PredictionSystem::Record::Objects::Add(Prediction(box3D));
    PredictionSystem::Simulate(3);
    ASSERT_EQ(watched->size(), 3u);

    UnloadProbe probe(&CloneOf(box3D));
    // The level builds nothing, so whatever is found after the load either survived it or was left
    // behind by it.
    runner.SetBuildList({{"Level", [](Scene&) {}}});
    ASSERT_TRUE(runner.LoadSceneNow(0));

    const UnloadProbe::Seen* atSide = probe.Find("Side");
    const UnloadProbe::Seen* at2D = probe.Find("Prediction 2D");
    // Both snapshots must exist before they are dereferenced; a missing one means that the scene
    // was never reported as unloaded.
    ASSERT_TRUE(atSide && at2D);
    // A game scene's unload leaves controllers and registries as they were.
    EXPECT_TRUE(atSide->loaded2D && atSide->loaded3D);
    // Two pairs for the two boxes. The projectile has no PredictionObject, so it is counted only
    // among the recorded prefabs.
    EXPECT_EQ(atSide->pairs, 2u);
    EXPECT_EQ(atSide->recordedObjects, 1u);
    EXPECT_EQ(atSide->recordedPrefabs, 1u);
    // The 2D scene's unload empties every registry, while the 3D controller and its clone stay.
    EXPECT_FALSE(at2D->loaded2D);
    EXPECT_TRUE(at2D->loaded3D);
    EXPECT_TRUE(at2D->clone3DAlive);
    EXPECT_EQ(at2D->pairs, 0u);
    EXPECT_EQ(at2D->recordedObjects, 0u);
    EXPECT_EQ(at2D->recordedPrefabs, 0u);
    Scenes::UnsubscribeUnloaded(probe.id);

    // After the load both scenes are gone; the surviving originals keep stale links, are not
    // cloned again and take no further part.
    EXPECT_FALSE(PredictionSystem::Scenes::Physics3D().IsLoaded());
    EXPECT_EQ(Prediction(box3D).Clone(), nullptr);
    EXPECT_EQ(FindScene("Prediction 3D"), nullptr);
    // Four steps, where the earlier run had three, so a timeline that was still being filled would
    // show up as a changed size.
    PredictionSystem::Simulate(4);
    EXPECT_EQ(watched->size(), 3u); // no longer filled, last contents kept
    // Removing a timeline whose registry was already cleared reports false and is otherwise
    // harmless to call.
    EXPECT_FALSE(PredictionSystem::Record::Objects::Remove(watched));
    EXPECT_FALSE(PredictionSystem::Record::Prefabs::Remove(shot));
    EXPECT_TRUE(PredictionSystem::Objects::Collection().empty());

    // The next clone of a kind creates its scene again, under the same name.
    SceneObject& fresh = Box("Fresh", {0, 2, 0});
    EXPECT_TRUE(PredictionSystem::Scenes::Physics3D().IsLoaded());
    EXPECT_EQ(ScenesNamed("Prediction 3D"), 1);
    EXPECT_EQ(CloneOf(fresh).scene(), FindScene("Prediction 3D"));
    // One pair, not three: the new box registers, and the two surviving boxes do not come back
    // along with the new scene.
    EXPECT_EQ(PredictionSystem::Objects::Collection().size(), 1u);
    runner.Step(kDt); // deferred destructions of the cleared copies find nothing wrong
}

// A level load replaces the game scene and the prediction scenes together: the next level's
// originals get clones in new prediction scenes and runs go on.
TEST_F(PredictionScenes, ASceneLoadLeavesTheModuleConsistent) {
    // Creates its objects in the scene it is handed, so both levels can share it. It yields two
    // originals, a ground without a body and a falling box, hence the two pairs and two root
    // clones expected after each load.
    auto level = [](Scene& scene) {
        SceneObject& ground = SceneObject::Create("Ground", scene);
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.Add<BoxCollider>().SetSize({40, 1, 40});
        ground.Add<PredictionObject>();
        SceneObject& box = SceneObject::Create("Box", scene);
        box.transform().SetPosition({0, 3, 0});
        box.Add<BoxCollider>();
        box.Add<Body>();
        box.Add<PredictionObject>();
    };
    runner.SetBuildList({{"Level 1", level}, {"Level 2", level}});
    ASSERT_TRUE(runner.LoadSceneNow(0));
    ASSERT_EQ(PredictionSystem::Objects::Collection().size(), 2u);
    Scene* first = FindScene("Prediction 3D");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rootCount(), 2);

    // This load is only requested here; the test runs a frame before it checks the result, unlike
    // LoadSceneNow above, whose result is checked at once.
    Scenes::Load("Level 2");
    runner.Step(kDt);
    EXPECT_EQ(Scenes::Active().name(), "Level 2");
    EXPECT_EQ(PredictionSystem::Objects::Collection().size(), 2u);
    EXPECT_EQ(ScenesNamed("Prediction 3D"), 1);
    Scene* second = FindScene("Prediction 3D");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rootCount(), 2);
    // A matching count alone could hide pairs left from the first level. Each pair must therefore
    // have both ends alive and its clone in the scene found after the load.
    for (const auto& pair : PredictionSystem::Objects::Collection()) {
        ASSERT_NE(pair.key.Get(), nullptr);
        ASSERT_NE(pair.value.Get(), nullptr);
        EXPECT_EQ(pair.value->sceneObject().scene(), second);
    }
    // A run and then ordinary frames, so that trouble from leftovers of the first level has a
    // chance to reach the log before it is searched.
    PredictionSystem::Simulate(10);
    runner.Run(3, kDt);
    EXPECT_FALSE(runner.log.Contains("Error"));
}

} // namespace
} // namespace sc::test
