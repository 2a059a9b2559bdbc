// Recording and the prediction run: what the timelines hold after a run, how spawned copies of
// templates are reset and launched, and how a run ends.
#include "PredictionTestWorld.hpp"

#include "platform/render/Renderers.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace sc::test {
namespace {

using Prefabs = PredictionSystem::Record::Prefabs;
using Recorded = PredictionSystem::Record::Objects;

// Counts finished runs and remembers what they were asked for.
struct RunListener {
    // Kept in call order, so back() is the latest reported run and size() the number of reports.
    std::vector<int> runs;
    void OnSimulate(int iterations) { runs.push_back(iterations); }
};

class PredictionRecording : public PredictionWorld {
protected:
    // A sphere template with a renderer, as a projectile is.
    static SceneObject& Projectile(Vec3 at) {
        return Build("Projectile", at, [](SceneObject& g) {
            g.Add<SphereCollider>().SetRadius(0.25f);
            g.Add<Body>();
            g.Add<MeshRenderer>().SetMesh("sphere");
        });
    }
    // Finds the registration by comparing shared pointers, so two timelines with equal contents
    // are still told apart. An unregistered timeline throws, which lets InstanceOf use the result
    // without a check.
    static const Prefabs::Entry& EntryOf(const std::shared_ptr<PredictionTimeline>& t) {
        for (const auto& item : Prefabs::Collection())
            if (item.key == t) return *item.value;
        throw std::logic_error("timeline not registered");
    }
    static SceneObject& InstanceOf(const std::shared_ptr<PredictionTimeline>& t) {
        return *EntryOf(t).Instance();
    }
    // Semi-implicit Euler from rest-free start: the pose after `n` steps of free flight.
    static Vec3 Flight(Vec3 p0, Vec3 v0, int n) {
        float dt = kDt;
        Vec3 g = Physics::gravity();
        // Velocity is updated before position, so step k moves the body by (v0 + g * k * dt) * dt.
        // Summed over n steps, gravity adds g * dt * dt * n(n + 1) / 2; for n = 2 the factor is
        // 0.5 * 6 = 3, that is 1 + 2. The continuous formula would give 2 and miss the tolerance.
        return p0 + v0 * (float(n) * dt) + g * (0.5f * float(n * n + n) * dt * dt);
    }
    static void ExpectNear(Vec3 a, Vec3 b, float tolerance) {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
};

TEST_F(PredictionRecording, EveryTimelineHoldsOnePosePerStepAndTheRunIsReported) {
    SceneObject& box = Box("Box", {0, 20, 0});
    SceneObject& projectile = Projectile({5, 1, 0});
    auto watched = Recorded::Add(Prediction(box));
    int launches = 0;
    auto shot = Prefabs::Add(projectile, [&](SceneObject& instance) {
        ++launches;
        // Has to be checked inside the callback, because once the run is over the loop below finds
        // the copy inactive again.
        EXPECT_TRUE(instance.activeFlag());
    });
    RunListener listener;
    // The event is given the listener's address, so the same object and method pair must be taken
    // out before this local goes out of scope.
    PredictionSystem::OnSimulate() += {&listener, &RunListener::OnSimulate};

    struct Case {
        int iterations;
        std::size_t entries;
    };
    // The order matters: 0 after 5 and -3 after 1 must leave empty timelines, which shows that a
    // run replaces the earlier contents instead of appending. A negative count takes no steps, yet
    // the listener still receives -3 as it was passed.
    for (Case c : {Case{5, 5}, Case{0, 0}, Case{1, 1}, Case{-3, 0}, Case{40, 40}}) {
        SCOPED_TRACE(c.iterations);
        int before = launches;
        PredictionSystem::Simulate(c.iterations);
        EXPECT_EQ(watched->size(), c.entries);
        EXPECT_EQ(shot->size(), c.entries);
        // Reset, activated, launched and deactivated even without a step.
        EXPECT_EQ(launches, before + 1);
        EXPECT_FALSE(InstanceOf(shot).activeFlag());
        EXPECT_EQ(listener.runs.back(), c.iterations);
    }
    EXPECT_EQ(listener.runs.size(), 5u);

    PredictionSystem::OnSimulate() -= {&listener, &RunListener::OnSimulate};
    PredictionSystem::Simulate(2);
    EXPECT_EQ(listener.runs.size(), 5u);
}

TEST_F(PredictionRecording, TimelinesHoldThePosesAfterEachStepAndNotTheStart) {
    Vec3 start{0, 20, 0};
    SceneObject& box = Box("Box", start);
    SceneObject& projectile = Projectile({5, 1, 0});
    auto first = Recorded::Add(Prediction(box));
    auto second = Recorded::Add(Prediction(box));
    Vec3 launch{3, 6, 1};
    // The launch runs before the first step, so the velocity set here is the v0 of the whole
    // flight.
    auto shot =
        Prefabs::Add(projectile, [&](SceneObject& instance) { instance.Get<Body>()->SetVelocity(launch); });

    const int n = 30;
    PredictionSystem::Simulate(n);
    ASSERT_EQ(first->size(), std::size_t(n));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        // Entry i is the pose after i + 1 steps: entry 0 already includes one step of motion and
        // entry 29 is the pose after step 30.
        ExpectNear((*first)[std::size_t(i)].Position(), Flight(start, {}, i + 1), 1e-4f);
        ExpectNear((*shot)[std::size_t(i)].Position(), Flight({5, 1, 0}, launch, i + 1), 1e-4f);
    }
    EXPECT_NE(first->front().Position(), start);
    // Two recordings of one original agree exactly.
    EXPECT_EQ(first->Items(), second->Items());
    // The copy stays inactive where the last step put it.
    EXPECT_EQ(InstanceOf(shot).transform().position(), shot->back().Position());
    // The main scene did not move.
    EXPECT_EQ(box.transform().position(), start);
    EXPECT_EQ(projectile.transform().position(), Vec3(5, 1, 0));
}

TEST_F(PredictionRecording, EachRunStartsTheCopyFromTheTemplatesPoseAtRest) {
    SceneObject& projectile = Projectile({0, 2, 0});
    // Captured by reference, so one registration launches with a push in the first run and without
    // one in the second.
    bool push = true;
    auto shot = Prefabs::Add(projectile, [&](SceneObject& instance) {
        if (push) {
            auto& rb = *instance.Get<Body>();
            rb.SetVelocity({10, 0, 0});
            rb.SetAngularVelocity({0, 5, 0});
            instance.transform().SetRotation(Quat::FromEuler({0, 30, 0}));
        }
    });
    PredictionSystem::Simulate(10);
    // Makes sure the first run really moved the copy; otherwise the second could not show that the
    // motion was reset.
    ASSERT_GT(shot->back().Position().x, 1.0f);

    // Nothing of the previous run's motion carries over; the template's new pose is taken.
    push = false;
    projectile.transform().SetPosition({-4, 3, 2});
    projectile.transform().SetRotation(Quat::FromEuler({0, 90, 0}));
    PredictionSystem::Simulate(10);
    for (int i = 0; i < 10; ++i)
        ExpectNear((*shot)[std::size_t(i)].Position(), Flight({-4, 3, 2}, {}, i + 1), 1e-4f);
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1. Spin left over from the first run would turn the copy away from the
    // template and lower it.
    Quat r = shot->back().Rotation(), q = projectile.transform().rotation();
    EXPECT_NEAR(std::abs(Quat::Dot(r, q)), 1.0f, 1e-5f);
}

TEST_F(PredictionRecording, ACopyIsAnInvisibleNamesakeInThePredictionSceneOfItsKind) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> fill;
        const char* scene;
    };
    // The scene is chosen from the template's colliders. The 2D case has its collider on a child,
    // so looking at the root alone would not find it, and a template without colliders goes to the
    // 3D scene.
    const Case cases[] = {
        {"3D collider", [](SceneObject& g) { g.Add<BoxCollider>(); }, "Prediction 3D"},
        {"only 2D colliders",
         [](SceneObject& g) {
             SceneObject& child = SceneObject::Create("Body", &g.transform());
             child.Add<CircleCollider2D>();
             g.Add<Body2D>();
         },
         "Prediction 2D"},
        {"no collider", nullptr, "Prediction 3D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& prefab = Build(c.name, {}, [&](SceneObject& g) {
            g.Add<MeshRenderer>();
            if (c.fill) c.fill(g);
        });
        auto line = Prefabs::Add(prefab, [](SceneObject&) {});
        SceneObject& copy = InstanceOf(line);
        EXPECT_EQ(copy.name(), c.name);
        EXPECT_EQ(copy.scene(), FindScene(c.scene));
        EXPECT_FALSE(copy.activeFlag());
        EXPECT_EQ(copy.GetBelow<MeshRenderer>(true), nullptr);
        const Prefabs::Entry& entry = EntryOf(line);
        EXPECT_EQ(entry.Prefab(), &prefab);
        // Compared with the copy's own components, so an entry that pointed at the template's
        // bodies would fail. The first and last cases add no body at all, and there the entry must
        // agree with the lookup as well.
        EXPECT_EQ(entry.Rigidbody(), copy.Get<Body>());
        EXPECT_EQ(entry.Rigidbody2D(), copy.Get<Body2D>());
    }
    // Not a mode: the scene lookup's failure, and nothing registered.
    std::size_t before = Prefabs::Collection().size();
    // A refused Add must leave the registry as it was, so the size is compared after each of the
    // two failures. The mode is passed explicitly here; the other calls let Add choose it.
    EXPECT_THROW(Prefabs::Add(Projectile({}), static_cast<PredictionPhysicsMode>(5), [](SceneObject&) {}),
                 PredictionNotImplementedError);
    EXPECT_EQ(Prefabs::Collection().size(), before);
    // The launch callback is required.
    std::size_t registered = Prefabs::Collection().size();
    EXPECT_THROW(Prefabs::Add(Projectile({}), nullptr), PredictionArgumentError);
    EXPECT_EQ(Prefabs::Collection().size(), registered);
}

TEST_F(PredictionRecording, RegistrationsEndByRemoveAndKeepTheirLastContents) {
    SceneObject& box = Box("Box", {0, 20, 0});
    SceneObject& projectile = Projectile({0, 2, 0});
    PredictionObject& clone = *Prediction(box).Clone();
    try {
        Recorded::Add(clone);
        FAIL() << "recording a clone must fail";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Cannot Record A Clone, Please Pass in the Original Object");
    }
    EXPECT_TRUE(Recorded::Collection().empty());

    auto watched = Recorded::Add(Prediction(box));
    auto shot = Prefabs::Add(projectile, [](SceneObject&) {});
    // A Ref reads as null once its object is destroyed, so it can still be asked after the
    // removal, when a plain reference would dangle.
    Ref<SceneObject> copy(&InstanceOf(shot));
    PredictionSystem::Simulate(4);

    auto stranger = std::make_shared<PredictionTimeline>();
    // Destruction waits for the end of the frame, so the roots are counted again only after a
    // step; an immediate count would miss a copy wrongly queued by these failed removals.
    int roots = FindScene("Prediction 3D")->rootCount();
    EXPECT_FALSE(Recorded::Remove(stranger));
    EXPECT_FALSE(Prefabs::Remove(stranger));
    EXPECT_FALSE(Prefabs::Remove(nullptr));
    runner.Step(kDt);
    EXPECT_EQ(FindScene("Prediction 3D")->rootCount(), roots);

    EXPECT_TRUE(Recorded::Remove(watched));
    EXPECT_TRUE(Prefabs::Remove(shot));
    EXPECT_FALSE(Prefabs::Remove(shot));
    EXPECT_NE(copy.Get(), nullptr); // goes at the end of the frame
    runner.Step(kDt);
    EXPECT_EQ(copy.Get(), nullptr);

    // The test's own shared pointers keep both timelines alive after removal. A run of 7 steps
    // would change their contents if either were still registered, but the projectile's must stay
    // at the 4 poses of the earlier run.
    std::vector<PredictionCoordinate> last = watched->Items();
    PredictionSystem::Simulate(7);
    EXPECT_EQ(watched->Items(), last);
    EXPECT_EQ(shot->size(), 4u);
}

TEST_F(PredictionRecording, AFailingLaunchEndsTheRunAtThatStep) {
    SceneObject& box = Box("Box", {0, 20, 0});
    auto watched = Recorded::Add(Prediction(box));
    // Fills the timeline with three poses first, so that finding it empty after the failed run
    // proves it was cleared.
    PredictionSystem::Simulate(3);
    SceneObject& projectile = Projectile({0, 2, 0});
    auto shot = Prefabs::Add(projectile, [](SceneObject&) { throw std::runtime_error("launch failed"); });
    RunListener listener;
    PredictionSystem::OnSimulate() += {&listener, &RunListener::OnSimulate};

    // The exception leaves Simulate during the launch, which comes after the timelines are cleared
    // and the copy is activated but before any step. Deactivating the copy and reporting the run
    // come later and are skipped, so the copy stays active and the listener hears nothing.
    EXPECT_THROW(PredictionSystem::Simulate(5), std::runtime_error);
    EXPECT_TRUE(listener.runs.empty());
    EXPECT_TRUE(watched->empty()); // prepared, never stepped
    EXPECT_TRUE(InstanceOf(shot).activeFlag());
    PredictionSystem::OnSimulate() -= {&listener, &RunListener::OnSimulate};
}

TEST_F(PredictionRecording, ARunWithNothingToDoOnlyReports) {
    RunListener listener;
    PredictionSystem::OnSimulate() += {&listener, &RunListener::OnSimulate};
    // With nothing registered, a run must not open a prediction scene, so the count has to be the
    // same afterwards.
    int scenes = Scenes::OpenCount();
    PredictionSystem::Simulate(12);
    EXPECT_EQ(listener.runs, std::vector<int>{12});
    EXPECT_EQ(Scenes::OpenCount(), scenes);
    PredictionSystem::OnSimulate() -= {&listener, &RunListener::OnSimulate};
    PredictionSystem::Simulate(12); // no subscriber: completes quietly
    EXPECT_EQ(listener.runs.size(), 1u);
}

} // namespace
} // namespace sc::test
