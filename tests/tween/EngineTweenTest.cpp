// Tweens on engine objects: the transform tweens, the tween update's place in the frame loop,
// time scale, destroyed objects and callback errors.
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/tween/EngineTweens.hpp"
#include "platform/tween/TweenSystem.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sc {
namespace {

constexpr float kDt = 0.25f;

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Starts a tween in its first Update and notes, in AfterUpdate, what the target shows then.
class StartsTween : public Behaviour {
    SC_COMPONENT(StartsTween, Behaviour)
public:
    static void Reflect(TypeBuilder<StartsTween>&) {}
    std::vector<float> seenInAfterUpdate;
    bool started = false;

    void Update() override {
        if (started) return;
        started = true;
        transform().SetLocalPosition({4, 0, 0}); // a "from" value, written before the tween reads it
        TweenLocalPosition(transform(), {8, 0, 0}, 1.0f)->SetEase(Ease::Linear);
    }
    void AfterUpdate() override { seenInAfterUpdate.push_back(transform().localPosition().x); }
};

TEST(EngineTweens, TransformTweensDriveTheirOwnProperty) {
    Runner runner;
    auto& parent = SceneObject::Create("parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetRotation(Quat::FromEuler(0, 90, 0));
    auto& a = SceneObject::Create("a", &parent.transform());
    auto& b = SceneObject::Create("b", &parent.transform());
    b.transform().SetLocalPosition({0, 0, 0});

    TweenLocalPosition(a.transform(), {0, 0, 2}, 1.0f)->SetEase(Ease::Linear);
    TweenScale(a.transform(), 3.0f, 1.0f)->SetEase(Ease::Linear);
    TweenLocalRotation(a.transform(), {0, 350, 0}, 1.0f)->SetEase(Ease::Linear); // -10, the shorter way
    TweenPosition(b.transform(), {10, 0, 4}, 1.0f)->SetEase(Ease::Linear);
    TweenRotation(b.transform(), {0, 180, 0}, 1.0f)->SetEase(Ease::Linear); // world: 90 -> 180

    runner.Run(2, kDt);
    ExpectNear(a.transform().localPosition(), {0, 0, 1});
    ExpectNear(a.transform().localScale(), {2, 2, 2});
    EXPECT_NEAR(a.transform().localEuler().y, 355.0f, 1e-3f);
    ExpectNear(b.transform().position(), {10, 0, 2});
    EXPECT_NEAR(b.transform().euler().y, 135.0f, 1e-3f);

    runner.Run(2, kDt);
    ExpectNear(a.transform().localPosition(), {0, 0, 2});
    EXPECT_EQ(a.transform().localScale(), (Vec3{3, 3, 3}));
    EXPECT_NEAR(a.transform().localEuler().y, 350.0f, 1e-3f);
    ExpectNear(b.transform().position(), {10, 0, 4});
    ExpectNear(b.transform().localPosition(), {-4, 0, 0}, 1e-3f); // under the turned parent
    EXPECT_NEAR(b.transform().euler().y, 180.0f, 1e-3f);
    EXPECT_EQ(Tweens().ActiveCount(), 0u);
}

TEST(EngineTweens, MoveYLeavesXAndZToOthers) {
    Runner runner;
    auto& go = SceneObject::Create("cube");
    go.transform().SetPosition({1, 5, 2});
    TweenHeight(go.transform(), 2.0f, 1.0f)->SetEase(Ease::Linear);
    runner.Run(1, kDt);
    go.transform().SetPosition({7, go.transform().position().y, 9});
    runner.Run(3, kDt);
    ExpectNear(go.transform().position(), {7, 2, 9});
}

TEST(EngineTweens, UpdatesAfterTheFrameHooksAndBeforeAfterUpdate) {
    Runner runner;
    auto& go = SceneObject::Create("mover");
    auto& s = go.Add<StartsTween>();
    runner.Run(2, kDt);
    ASSERT_EQ(s.seenInAfterUpdate.size(), 2u);
    // Made in frame 1's Update, first updated in frame 1 (from the 4 written just before).
    EXPECT_FLOAT_EQ(s.seenInAfterUpdate[0], 5.0f);
    EXPECT_FLOAT_EQ(s.seenInAfterUpdate[1], 6.0f);
}

TEST(EngineTweens, TimeScaleZeroFreezes) {
    Runner runner;
    auto& go = SceneObject::Create("cube");
    auto t = TweenScale(go.transform(), 3.0f, 1.0f);
    t->SetEase(Ease::Linear);
    runner.Run(1, kDt);
    Time::SetTimeScale(0.0f);
    runner.Run(20, kDt);
    ExpectNear(go.transform().localScale(), {1.5f, 1.5f, 1.5f});
    EXPECT_TRUE(t->IsPlaying());
    Time::SetTimeScale(2.0f);
    runner.Run(2, kDt);
    EXPECT_EQ(go.transform().localScale(), (Vec3{3, 3, 3}));
    EXPECT_FALSE(t->IsActive());
}

TEST(EngineTweens, DestroyedObjectEndsItsTweensQuietly) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "DestroyNow" : "Destroy");
        Runner runner;
        auto& go = SceneObject::Create("cube");
        // Someone still holds the object (as a delayed task would): its memory stays, its
        // state is destroyed, and the tween must respect the state.
        std::shared_ptr<Object> holder = go.shared_from_this();
        Transform* tr = &go.transform();
        int completed = 0;
        auto t = TweenLocalPosition(*tr, {4, 0, 0}, 1.0f);
        t->OnDone([&] { ++completed; });
        runner.Run(1, kDt);
        Vec3 before = tr->localPosition();
        if (immediate)
            DestroyNow(&go);
        else
            Destroy(&go); // at the end of this frame: the tween still moves it once more
        runner.Run(1, kDt);
        Vec3 after = tr->localPosition();
        runner.Run(6, kDt);
        EXPECT_EQ(tr->localPosition(), after);
        EXPECT_EQ(immediate, after == before);
        EXPECT_FALSE(t->IsActive());
        EXPECT_EQ(completed, 0);
    }
}

TEST(EngineTweens, DestroyedAndFreedObjectIsNeverTouched) {
    Runner runner;
    std::shared_ptr<EasedTween> t;
    {
        auto& go = SceneObject::Create("cube");
        t = TweenScale(go.transform(), 2.0f, 1.0f);
        runner.Run(1, kDt);
        DestroyNow(&go); // the scene lets go of it: freed, if nothing else holds it
    }
    runner.Run(4, kDt); // under AddressSanitizer any touch of the freed transform is caught
    EXPECT_FALSE(t->IsActive());
}

TEST(EngineTweens, CallbackErrorIsLoggedAndTheFrameGoesOn) {
    Runner runner;
    auto& a = SceneObject::Create("a");
    auto& b = SceneObject::Create("b");
    TweenScale(a.transform(), 2.0f, kDt)->OnDone([] { throw std::runtime_error("boom"); });
    TweenScale(b.transform(), 2.0f, kDt);
    runner.Run(1, kDt);
    EXPECT_TRUE(runner.log.Contains("Error in a tween callback: boom"));
    EXPECT_EQ(b.transform().localScale(), (Vec3{2, 2, 2}));
    runner.Run(1, kDt);
    EXPECT_EQ(runner.log.Count("boom"), 1);
}

TEST(EngineTweens, ServiceBelongsToTheRunningEngine) {
    TweenService* first = nullptr;
    {
        Runner runner;
        first = &Tweens();
        EXPECT_EQ(first, &runner.System<TweenSystem>().service);
    }
    EXPECT_THROW(Tweens(), std::logic_error);
}

} // namespace
} // namespace sc
