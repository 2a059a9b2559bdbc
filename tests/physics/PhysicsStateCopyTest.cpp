// Copying a body's dynamic state from one world to another: the copy goes on bit for bit as the
// body it was taken from, asleep or awake, and waking nothing.
#include "tests/support/TestWorlds.hpp"

#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"

#include <cstring>
#include <string>

namespace sc::physics::test {
namespace {

// A flat, long box so that its inertia is far from a sphere's: a stale inertia or a rounded
// basis shows within a few steps of tumbling.
BodyDesc3D Tumbler(Vec3 position) {
    BodyDesc3D d;
    d.position = position;
    d.rotation = Quat::FromEuler({20, 35, 10});
    d.velocity = {0.7f, 1.5f, -0.4f};
    d.angularVelocity = {2.0f, 5.0f, -1.5f};
    d.shapes.push_back(Box({1.0f, 0.4f, 2.0f}));
    return d;
}

void ExpectSameBits(const BodyState3D& a, const BodyState3D& b) {
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(PhysicsStateCopy, ASpinningCopyGoesOnBitForBitThroughItsLanding) {
    TestWorld3D a, b;
    BodyId floor = a.CreateFloor();
    b.CreateFloor();
    BodyId source = a.world.CreateBody(Tumbler({0, 3, 0}));
    BodyId copy = b.world.CreateBody(Tumbler({5, 1, 5}));
    a.Step(12); // in flight, spinning
    b.world.SetState(copy, a.world.GetState(source));
    bool landed = false;
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        a.Step();
        b.Step();
        ExpectSameBits(a.world.GetState(source), b.world.GetState(copy));
        landed = landed || a.CountEvents(source, floor, false) > 0;
        if (HasFailure()) return;
    }
    EXPECT_TRUE(landed);
}

// The sleep state and its countdown travel with the state: an asleep body's copy stays asleep
// (and the body it leaves stays asleep too), an awake resting one falls asleep on the same step.
TEST(PhysicsStateCopy, SleepAndItsCountdownTravelAndNothingWakes) {
    TestWorld3D a, b;
    a.CreateFloor();
    b.CreateFloor();
    BodyId resting = a.CreateBox({0, 0.5f, 0});
    BodyId copy = b.CreateBox({3, 0.5f, 0});
    BodyId neighbour = b.CreateBox({4, 0.5f, 0}); // touching `copy` side by side
    a.Step(20);
    b.Step(200);
    ASSERT_FALSE(a.world.IsSleeping(resting));
    ASSERT_TRUE(b.world.IsSleeping(copy));
    ASSERT_TRUE(b.world.IsSleeping(neighbour));

    // OnCreate, counting down to sleep: both fall asleep on the same step.
    b.world.SetState(copy, a.world.GetState(resting));
    EXPECT_FALSE(b.world.IsSleeping(copy));
    EXPECT_TRUE(b.world.IsSleeping(neighbour));
    int steps = 0;
    for (; steps < 300 && !a.world.IsSleeping(resting); ++steps) {
        a.Step();
        b.Step();
        ASSERT_EQ(a.world.IsSleeping(resting), b.world.IsSleeping(copy)) << "step " << steps + 1;
    }
    ASSERT_TRUE(a.world.IsSleeping(resting));

    // Asleep: the copy stays where it was put, asleep, as its source does.
    BodyId moving = b.CreateBox({-3, 2, 0});
    b.world.SetState(moving, a.world.GetState(resting));
    EXPECT_TRUE(b.world.IsSleeping(moving));
    a.Step(10);
    b.Step(10);
    EXPECT_TRUE(b.world.IsSleeping(moving));
    ExpectSameBits(a.world.GetState(resting), b.world.GetState(moving));
}

// --- Components --------------------------------------------------------------------------

constexpr float kFrame = 0.02f;

SceneObject& Slab(const char* name, Scene& scene, Vec3 position) {
    SceneObject& g = SceneObject::Create(name, scene);
    g.transform().SetPosition(position);
    g.Add<BoxCollider>().SetSize({1.0f, 0.4f, 2.0f});
    g.Add<Body>();
    return g;
}

void GroundIn(Scene& scene) {
    SceneObject& g = SceneObject::Create("Ground", scene);
    g.transform().SetPosition({0, -0.5f, 0});
    g.Add<BoxCollider>().SetSize({40, 1, 40});
}

bool SameBits(const Transform& a, const Transform& b) {
    Vec3 pa = a.position(), pb = b.position();
    Quat qa = a.rotation(), qb = b.rotation();
    return std::memcmp(&pa, &pb, sizeof pa) == 0 && std::memcmp(&qa, &qb, sizeof qa) == 0;
}

// A game-scene body and a body in a private scene: after CopyStateFrom (and SyncTransform of a
// body whose transform code just moved) the private one's transform follows the game's bit for
// bit, step after step; the next sync does not take the copy for a teleport.
TEST(PhysicsStateCopy, TheComponentCopyFollowsTheGameBodyAlsoAfterACodeMove) {
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved by code" : "in flight");
        Runner runner;
        Scene& game = Scenes::Active();
        Scene& mirror = Scenes::Create("Mirror", {PrivatePhysics::Physics3D});
        GroundIn(game);
        GroundIn(mirror);
        SceneObject& real = Slab("Real", game, {0, 3, 0});
        SceneObject& clone = Slab("Clone", mirror, {6, 1, 0});
        Body& rb = *real.Get<Body>();
        rb.SetAngularVelocity({2.0f, 5.0f, -1.5f});
        rb.SetVelocity({0.7f, 1.5f, -0.4f});
        runner.Run(10, kFrame);
        if (moved) {
            real.transform().SetPose({1, 2.5f, 0.5f}, Quat::FromEuler({33, 71, 12}));
            rb.SyncTransform();
        }
        ASSERT_TRUE(clone.Get<Body>()->CopyStateFrom(rb));
        EXPECT_TRUE(SameBits(clone.transform(), real.transform()) || moved);
        PhysicsScene ps = PhysicsOf(mirror);
        for (int i = 0; i < 100; ++i) {
            ps.Simulate(kFrame);
            runner.Run(1, kFrame);
            ASSERT_TRUE(SameBits(clone.transform(), real.transform())) << "step " << i + 1;
        }
    }
}

TEST(PhysicsStateCopy, A2DCopyFollowsTheGameBodyAndSleepHolds) {
    Runner runner;
    Scene& game = Scenes::Active();
    Scene& mirror = Scenes::Create("Mirror 2D", {PrivatePhysics::Physics2D});
    auto make = [](const char* name, Scene& scene, Vec3 p) -> Body2D& {
        SceneObject& g = SceneObject::Create(name, scene);
        g.transform().SetPosition(p);
        g.Add<BoxCollider2D>().SetSize({2.0f, 0.5f});
        return g.Add<Body2D>();
    };
    for (Scene* s : {&game, &mirror}) {
        SceneObject& g = SceneObject::Create("Ground", *s);
        g.transform().SetPosition({0, -0.5f, 0});
        g.Add<BoxCollider2D>().SetSize({40, 1});
    }
    Body2D& real = make("Real", game, {0, 3, 0});
    Body2D& clone = make("Clone", mirror, {5, 1, 0});
    real.SetAngularVelocity(400);
    real.SetVelocity({1, 2});
    runner.Run(8, kFrame);
    ASSERT_TRUE(clone.CopyStateFrom(real));
    PhysicsScene2D ps = Physics2DOf(mirror);
    for (int i = 0; i < 100; ++i) {
        ps.Simulate(kFrame);
        runner.Run(1, kFrame);
        ASSERT_TRUE(SameBits(clone.transform(), real.transform())) << "step " << i + 1;
    }

    // Put to sleep, the original stays; so does its copy, where the copy put it.
    real.Sleep();
    EXPECT_TRUE(real.IsSleeping());
    Vec2 at = real.position();
    runner.Run(5, kFrame);
    EXPECT_TRUE(real.IsSleeping());
    EXPECT_EQ(real.position(), at);
    ASSERT_TRUE(clone.CopyStateFrom(real));
    EXPECT_TRUE(clone.IsSleeping());
    ps.Simulate(kFrame);
    EXPECT_TRUE(clone.IsSleeping());
    EXPECT_EQ(clone.position(), at);
}

} // namespace
} // namespace sc::physics::test
