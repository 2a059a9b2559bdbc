// In steady state the physics layer allocates nothing: stepping a scene with resting, moving
// and colliding bodies, teleporting by transform, ray casts, contact hooks, and switching an
// object off and on again (as the prediction copies are every run). Counted with a replaced
// global operator new.
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"

#include "tests/support/AllocationCounter.hpp"
#include <gtest/gtest.h>

namespace sc {

class Bumper : public Behaviour {
    SC_COMPONENT(Bumper, Behaviour)
public:
    static void Reflect(TypeBuilder<Bumper>&) {}
    int hits = 0;
    void OnCollision(const Collision& c) override { hits += c.contactCount() > 0 ? 1 : 0; }
    void OnTriggerEntry(Collider&) override { ++hits; }
};

namespace {

TEST(PhysicsAllocation, AWarmSceneAllocatesNothing) {
    Runner runner;
    SceneObject& ground = SceneObject::Create("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.Add<BoxCollider>().SetSize({40, 1, 40});
    ground.Add<Bumper>();
    SceneObject& gate = SceneObject::Create("Gate");
    gate.transform().SetPosition({0, 0.5f, 3});
    gate.Add<BoxCollider>().SetTrigger(true);
    SceneObject& thrown = SceneObject::Create("Thrown");
    thrown.Add<BoxCollider>();
    thrown.Add<Body>();
    SceneObject& copy = SceneObject::Create("Copy");
    copy.Add<SphereCollider>();
    copy.Add<Body>();
    SceneObject& flat = SceneObject::Create("Flat");
    flat.Add<CircleCollider2D>();
    flat.Add<Body2D>();
    Scene& priv = Scenes::Create("Private", {PrivatePhysics::Physics3D});
    SceneObject& mirror = SceneObject::Create("Mirror", priv);
    mirror.Add<BoxCollider>();
    mirror.Add<Body>();
    PhysicsScene privScene = PhysicsOf(priv);

    // One round: throw through the trigger onto the ground, a copy switched off and on, a
    // private scene stepped by hand, ray casts.
    auto round = [&] {
        thrown.transform().SetPosition({0, 0.6f, 0});
        thrown.Get<Body>()->SetVelocity({0, 3, 6});
        copy.SetActive(false);
        copy.transform().SetPosition({5, 2, 0});
        copy.SetActive(true);
        for (int i = 0; i < 40; ++i)
            privScene.Simulate(0.02f);
        RayHit hit;
        Physics::RayCast({0, 5, 0}, {0, -1, 0}, hit);
        runner.Run(40, 0.02f);
    };
    for (int i = 0; i < 3; ++i)
        round(); // warm-up: pools and scratch lists grow here
    ASSERT_GT(ground.Get<Bumper>()->hits, 0);
    EXPECT_EQ(test::CountAllocations(round), 0);
}

// A piece of ground let go and put back, as a preview's clone of it is in every run: its body
// turns dynamic and its hull collider a trigger, then back. Once warm that makes no new shape
// (the hull stands as built) and allocates nothing.
TEST(PhysicsAllocation, APieceLetGoAndPutBackAllocatesNothingOnceWarm) {
    Runner runner;
    SceneObject& piece = SceneObject::Create("Piece");
    piece.Add<Body>().SetKinematic(true);
    piece.Add<MeshCollider>();
    SceneObject& next = SceneObject::Create("Next");
    next.transform().SetPosition({1, 0, 0});
    next.Add<Body>().SetKinematic(true);
    next.Add<MeshCollider>();
    runner.Run(2, 0.02f);
    auto round = [&] {
        piece.Get<Body>()->SetKinematic(false);
        piece.Get<MeshCollider>()->SetTrigger(true);
        runner.Run(5, 0.02f); // it falls past its neighbour
        piece.Get<MeshCollider>()->SetTrigger(false);
        piece.Get<Body>()->SetKinematic(true);
        piece.transform().SetPosition({0, 0, 0});
        runner.Run(1, 0.02f);
    };
    for (int i = 0; i < 3; ++i)
        round();
    EXPECT_EQ(test::CountAllocations(round), 0);
    EXPECT_EQ(piece.transform().position(), Vec3{}) << "put back";
}

} // namespace
} // namespace sc
