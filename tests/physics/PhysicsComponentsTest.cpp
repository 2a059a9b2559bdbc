// The physics components in the frame loop: bodies follow transforms, poses come back after
// each fixed step, contact hooks reach both objects, private-mode scenes step only on request,
// objects move between scene worlds, and lifetime is safe.
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "tests/support/TestWorlds.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace sc {

// Records the contact hooks it receives.
class ContactProbe : public Behaviour {
    SC_COMPONENT(ContactProbe, Behaviour)
public:
    static void Reflect(TypeBuilder<ContactProbe>&) {}
    // Each counts hook calls, one for each contact that begins: a cube that lands and then lies
    // still for many frames leaves a count of 1.
    int triggers = 0, collisions = 0, triggers2D = 0, collisions2D = 0;
    // Shared by all four hooks, so it holds the other object of whichever ran last.
    std::string lastOther;
    // Keeps its previous value when a collision arrives without contact points.
    Vec3 lastNormal;
    Vec2 lastNormal2D;
    bool throwOnTrigger = false;
    bool solidifyOther = false; // turns the other collider solid on trigger entry

    // The order matters: the call is counted and the other's name stored before the optional
    // throw, so a test can still see that a failing hook ran.
    void OnTriggerEntry(Collider& other) override {
        ++triggers;
        lastOther = other.sceneObject().name();
        // Acts during the callback itself, while the two colliders have only just begun to
        // overlap.
        if (solidifyOther) other.SetTrigger(false);
        if (throwOnTrigger) throw std::runtime_error("probe failure");
    }
    void OnCollision(const Collision& c) override {
        ++collisions;
        lastOther = c.sceneObject->name();
        // GetContact(0) needs at least one point, hence the test first.
        if (c.contactCount() > 0) lastNormal = c.GetContact(0).normal;
    }
    // The 2D hooks have counters of their own, so a test cannot mistake a 3D contact for a 2D one.
    void OnTriggerEntry2D(Collider2D& other) override {
        ++triggers2D;
        lastOther = other.sceneObject().name();
    }
    void OnCollision2D(const Collision2D& c) override {
        ++collisions2D;
        lastOther = c.sceneObject->name();
        if (c.contactCount() > 0) lastNormal2D = c.GetContact(0).normal;
    }
};

namespace {

using test::kDt;

// A static slab whose upper face lies at topY. It is 1 thick, so its centre goes half a unit
// lower: topY 0 puts the centre at -0.5 and the slab from -1 to 0. Without a scene it is created
// in the default one.
SceneObject& Ground(Scene* scene = nullptr, float topY = 0.0f) {
    SceneObject& g = scene ? SceneObject::Create("Ground", *scene) : SceneObject::Create("Ground");
    g.transform().SetPosition({0, topY - 0.5f, 0});
    g.Add<BoxCollider>().SetSize({40, 1, 40});
    return g;
}

// A dynamic unit cube with its centre at p: on a ground with its top at 0 it rests at y 0.5. It is
// placed before the body is added, so the body starts there.
SceneObject& Cube(const char* name, Vec3 p, Scene* scene = nullptr) {
    SceneObject& g = scene ? SceneObject::Create(name, *scene) : SceneObject::Create(name);
    g.transform().SetPosition(p);
    g.Add<BoxCollider>();
    g.Add<Body>();
    return g;
}

TEST(PhysicsComponents, BoxDroppedOnGroundRestsAndItsTransformFollows) {
    Runner runner;
    Ground();
    SceneObject& cube = Cube("Cube", {0, 3, 0});
    auto& probe = cube.Add<ContactProbe>();
    // The fall from 3 to 0.5 takes about 0.71 s under gravity of 9.81; the frames left over let
    // the cube come to rest.
    runner.Run(150, kDt);
    EXPECT_NEAR(cube.transform().position().y, 0.5f, 0.02f);
    // Read from the body as well as from the transform above, to show that the pose was written
    // back after the steps.
    EXPECT_NEAR(cube.Get<Body>()->position().y, 0.5f, 0.02f);
    // Still 1 after all the frames at rest: the hook tells of the start of a contact, not of its
    // lasting.
    EXPECT_EQ(probe.collisions, 1);
    EXPECT_EQ(probe.lastOther, "Ground");
    EXPECT_NEAR(probe.lastNormal.y, 1.0f, 1e-3f); // from the ground towards the cube
    Bounds b = cube.Get<BoxCollider>()->bounds();
    EXPECT_NEAR(b.Center().y, 0.5f, 0.02f);
    // A width of 1 in world space also shows that the cube lies flat; a box turned about the
    // vertical would have wider bounds.
    EXPECT_NEAR(b.Size().x, 1.0f, 1e-3f);
}

TEST(PhysicsComponents, CollisionReachesBothObjectsWithNormalsAsEachSeesThem) {
    Runner runner;
    SceneObject& ground = Ground();
    auto& groundProbe = ground.Add<ContactProbe>();
    // The cube's lower face starts at 0.5, so it has half a unit to fall.
    SceneObject& cube = Cube("Cube", {0, 1, 0});
    auto& cubeProbe = cube.Add<ContactProbe>();
    runner.Run(30, kDt);
    EXPECT_EQ(groundProbe.collisions, 1);
    EXPECT_EQ(cubeProbe.collisions, 1);
    EXPECT_EQ(groundProbe.lastOther, "Cube");
    // Each side gets the normal that points from the other object towards itself: down for the
    // ground, up for the cube.
    EXPECT_NEAR(groundProbe.lastNormal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(cubeProbe.lastNormal.y, 1.0f, 1e-3f);
}

// A trigger cube and a player cube flying through it with gravity off.
struct TriggerRig {
    SceneObject* gate;
    SceneObject* player;
    ContactProbe* gateProbe;
    ContactProbe* playerProbe;
    // Creates its objects in the active scene, so a Runner has to exist before the rig is
    // declared.
    TriggerRig() {
        gate = &SceneObject::Create("Gate");
        auto& box = gate->Add<BoxCollider>();
        box.SetTrigger(true);
        // Both colliders get the same material. It comes into play only when the gate is turned
        // solid, as a trigger lets the body through.
        box.SetMaterial({0.6f, 1.0f});
        gateProbe = &gate->Add<ContactProbe>();
        player = &SceneObject::Create("Player");
        // With radius 0.25 the sphere's front is at -2.75 and the gate's near face at -0.5: 2.25
        // units, or 0.45 s at 5 units per second.
        player->transform().SetPosition({-3, 0, 0});
        player->Add<SphereCollider>().SetRadius(0.25f);
        player->Get<SphereCollider>()->SetMaterial({0.6f, 1.0f});
        auto& rb = player->Add<Body>();
        // Keeps the flight level, so the player meets the gate at its middle and does not drop
        // below it.
        rb.SetGravityOn(false);
        rb.SetVelocity({5, 0, 0});
        playerProbe = &player->Add<ContactProbe>();
    }
};

TEST(PhysicsComponents, TriggerEntryReachesBothObjectsOnceAndLetsTheBodyPass) {
    Runner runner;
    TriggerRig rig;
    runner.Run(60, kDt);
    // Well past the gate's far face at 0.5 and close to the 6 units an unbraked flight covers, so
    // the trigger did not slow the player down.
    EXPECT_GT(rig.player->transform().position().x, 2.9f);
    // The overlap lasts 1.5 units of flight, the gate's width plus the sphere's, yet each side
    // hears of it once.
    EXPECT_EQ(rig.gateProbe->triggers, 1);
    EXPECT_EQ(rig.playerProbe->triggers, 1);
    EXPECT_EQ(rig.gateProbe->lastOther, "Player");
    EXPECT_EQ(rig.playerProbe->lastOther, "Gate");
    EXPECT_EQ(rig.playerProbe->collisions, 0);
}

TEST(PhysicsComponents, TriggerTurnedSolidOnEntryMakesTheBodyBounceOff) {
    Runner runner;
    TriggerRig rig;
    // Set on the player's probe alone, so it is the player's hook that turns the gate solid.
    rig.playerProbe->solidifyOther = true; // the game's rule for a cube of another number
    runner.Run(60, kDt);
    EXPECT_FALSE(rig.gate->Get<BoxCollider>()->trigger());
    // Left of the gate's near face, so the player was turned back and did not just stop inside.
    EXPECT_LT(rig.player->transform().position().x, -0.5f);
    EXPECT_LT(rig.player->Get<Body>()->velocity().x, 0.0f);
    // The same meeting is told twice: first as a trigger entry, then as a collision once the gate
    // is solid.
    EXPECT_EQ(rig.playerProbe->triggers, 1);
    EXPECT_EQ(rig.playerProbe->collisions, 1);
}

TEST(PhysicsComponents, AHookThatThrowsIsReportedAndTheOtherSideStillHearsOfTheContact) {
    Runner runner;
    TriggerRig rig;
    // The gate's hook throws after counting. The exception must not get out of Run, nor keep the
    // player's hook from being called.
    rig.gateProbe->throwOnTrigger = true;
    runner.Run(60, kDt);
    EXPECT_EQ(rig.gateProbe->triggers, 1);
    EXPECT_EQ(rig.playerProbe->triggers, 1);
    // The log has to name both the hook that failed and the text of the exception.
    EXPECT_TRUE(runner.log.Contains("OnTriggerEntry"));
    EXPECT_TRUE(runner.log.Contains("probe failure"));
}

TEST(PhysicsComponents, CollidersOnChildrenBelongToTheBodyAndLookupFindsTheBaseType) {
    Runner runner;
    Ground();
    SceneObject& root = SceneObject::Create("Root");
    root.transform().SetPosition({0, 3, 0});
    // The body sits on the root without a collider of its own; its shape comes from the child
    // below.
    root.Add<Body>();
    SceneObject& child = SceneObject::Create("Child", &root.transform());
    child.transform().SetLocalPosition({0, -1, 0});
    child.Add<SphereCollider>();
    // The collider finds its body up the hierarchy, and asking for the base type Collider finds
    // the SphereCollider.
    EXPECT_EQ(child.Get<Collider>()->attachedBody(), root.Get<Body>());
    runner.Run(150, kDt);
    // The sphere (radius 0.5, one below the root) rests on the ground.
    EXPECT_NEAR(root.transform().position().y, 1.5f, 0.03f);
    EXPECT_NEAR(child.transform().position().y, 0.5f, 0.03f);
    // The argument of GetBelow says whether inactive objects count: with true the collider on the
    // child is still found, with false it is not.
    child.SetActive(false);
    EXPECT_NE(root.GetBelow<Collider>(true), nullptr);
    EXPECT_EQ(root.GetBelow<Collider>(false), nullptr);
}

TEST(PhysicsComponents, MovingATransformMovesItsBodyBeforeTheNextStep) {
    Runner runner;
    Ground();
    SceneObject& cube = Cube("Cube", {0, 0.5f, 0});
    runner.Run(10, kDt);
    // Code moves the transform, not the body. The next step must first take the body there;
    // otherwise the write-back would return the cube to where it was.
    cube.transform().SetPosition({5, 0.5f, 2});
    runner.Run(1, kDt);
    EXPECT_NEAR(cube.Get<Body>()->position().x, 5.0f, 0.01f);
    EXPECT_NEAR(cube.transform().position().z, 2.0f, 0.01f);
    // A static collider moved by code is where the ray finds it.
    SceneObject& wall = SceneObject::Create("Wall");
    wall.Add<BoxCollider>();
    // Lets the wall stand in the world at its first place for a frame, so the line below tests
    // moving a static collider and not creating one.
    runner.Run(1, kDt);
    wall.transform().SetPosition({0, 10, 0});
    runner.Run(1, kDt);
    RayHit hit;
    ASSERT_TRUE(Physics::RayCast({0, 20, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, wall.Get<Collider>());
    // The wall is 1 high with its centre at 10, so a ray from above meets it at 10.5.
    EXPECT_NEAR(hit.point.y, 10.5f, 1e-3f);
}

TEST(PhysicsComponents, RaycastHonoursLengthAndLayerMasks) {
    Runner runner;
    SceneObject& ground = Ground();
    ground.SetLayer(8);
    SceneObject& ignored = Cube("Ignored", {0, 2, 0});
    // Kinematic, so it hangs at y 2 between the start of the ray and the ground.
    ignored.Get<Body>()->SetKinematic(true);
    // A cast without a mask skips this layer, which is why the first ray goes through the cube to
    // the ground.
    ignored.SetLayer(Layers::kNoRayHitsLayer);
    runner.Run(1, kDt);
    RayHit hit;
    ASSERT_TRUE(Physics::RayCast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Ground");
    // The ground has a collider but no Body, so a hit on it reports none.
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    // The ground is 5 units away, so a ray 4 long ends short of it.
    EXPECT_FALSE(Physics::RayCast({0, 5, 0}, {0, -1, 0}, 4.0f));
    // The full mask takes in the skipped layer too, so now the cube is hit first.
    ASSERT_TRUE(Physics::RayCast({0, 5, 0}, {0, -1, 0}, hit, physics::kInfinity, Physics::AllLayers));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Ignored");
    EXPECT_EQ(hit.transform(), &ignored.transform());
    // This mask holds layer 0 alone, and neither object is on it.
    EXPECT_FALSE(Physics::RayCast({0, 5, 0}, {0, -1, 0}, hit, physics::kInfinity, 1 << 0));
}

TEST(PhysicsComponents, DestroyingAnObjectOrAComponentRemovesItsBodyAtOnce) {
    Runner runner;
    SceneObject& ground = Ground();
    SceneObject& cube = Cube("Cube", {0, 0.5f, 0});
    runner.Run(20, kDt);
    // Removes the collider and leaves the object. The resting contact with the cube has to go with
    // it.
    DestroyNow(ground.Get<BoxCollider>());
    // Starts below the resting cube, so the cube cannot be what is hit. No frame runs in between:
    // the removal shows at once.
    EXPECT_FALSE(Physics::RayCast({0, -0.2f, 0}, {0, -1, 0}, 2.0f));
    runner.Run(20, kDt);
    EXPECT_LT(cube.transform().position().y, 0.0f); // the ground went away under it
    DestroyNow(&cube);
    EXPECT_FALSE(Physics::RayCast({0, 5, 0}, {0, -1, 0}));
    // Frames after the destroy, so that anything still pointing to the removed bodies would be
    // stepped on here.
    runner.Run(2, kDt);
}

TEST(PhysicsComponents, RemovingTheBodyLeavesItsCollidersAsStaticBodies) {
    Runner runner;
    SceneObject& cube = Cube("Cube", {0, 5, 0});
    runner.Run(5, kDt);
    // The collider stays and from now on stands on a static body, so the falling cube stops where
    // it is.
    DestroyNow(cube.Get<Body>());
    float y = cube.transform().position().y;
    runner.Run(10, kDt);
    // Compared exactly, as a static body is not moved by the step at all.
    EXPECT_EQ(cube.transform().position().y, y);
    EXPECT_TRUE(Physics::RayCast({0, 10, 0}, {0, -1, 0}));
}

TEST(PhysicsComponents, UnloadingASceneWithLiveContactsIsSafe) {
    Runner runner;
    runner.SetBuildList({{"Level",
                          [](Scene& s) {
                              // The scene is passed on, so the objects land in the scene being
                              // built, whichever one is active.
                              Ground(&s);
                              // Five cubes stacked face to face, with centres at 0.5 to 4.5, so
                              // several contacts are live when the scene goes.
                              for (int i = 0; i < 5; ++i)
                                  Cube("Cube", {0, 0.5f + float(i), 0}, &s).Add<ContactProbe>();
                          }},
                         {"Empty", [](Scene&) {}}});
    ASSERT_TRUE(runner.LoadSceneNow(0));
    runner.Run(30, kDt);
    // Taken while the level is loaded and kept past its end, to see what a handle does once its
    // scene is gone.
    PhysicsScene handle = PhysicsOf(Scenes::Active());
    EXPECT_TRUE(handle.IsValid());
    // Load only asks for the change; it takes place in the frames run below.
    Scenes::Load(1);
    runner.Run(3, kDt);
    EXPECT_FALSE(handle.IsValid());
    handle.Simulate(kDt); // stale: nothing happens
    EXPECT_FALSE(Physics::RayCast({0, 5, 0}, {0, -1, 0}));
}

TEST(PhysicsComponents, PrivateModeScenesStepOnlyOnRequestAndIndependently) {
    Runner runner;
    Scene& a = Scenes::Create("A", {PrivatePhysics::Physics3D});
    Scene& b = Scenes::Create("B", {PrivatePhysics::Physics3D});
    SceneObject& ca = Cube("CubeA", {0, 5, 0}, &a);
    SceneObject& cb = Cube("CubeB", {0, 5, 0}, &b);
    // The runner's frames step neither scene, as both have physics of their own.
    runner.Run(10, kDt);
    EXPECT_EQ(ca.transform().position().y, 5.0f);
    EXPECT_EQ(cb.transform().position().y, 5.0f);
    PhysicsScene pa = PhysicsOf(a);
    EXPECT_TRUE(pa.IsValid());
    // A handle made without a scene is not valid and counts as empty.
    EXPECT_FALSE(PhysicsScene{}.IsValid());
    EXPECT_TRUE(PhysicsScene{}.IsEmpty());
    for (int i = 0; i < 10; ++i)
        pa.Simulate(kDt);
    EXPECT_LT(ca.transform().position().y, 4.9f);
    EXPECT_EQ(cb.transform().position().y, 5.0f);
    // One step for B against ten for A: B has begun to fall but must still be the higher of the
    // two.
    PhysicsOf(b).Simulate(kDt);
    EXPECT_LT(cb.transform().position().y, 5.0f);
    EXPECT_GT(cb.transform().position().y, ca.transform().position().y);
}

// A held write-back leaves the transforms of bodies that do not follow every step where they
// were, while bodies and queries go on; its end brings them to their bodies, except a transform
// that code moved meanwhile, which moves its body at the next step instead.
TEST(PhysicsComponents, AHeldWriteBackMovesOnlyTheFollowersTransformsUntilItEnds) {
    Runner runner;
    Scene& s = Scenes::Create("Private", {PrivatePhysics::Physics3D});
    SceneObject& held = Cube("Held", {0, 5, 0}, &s);
    SceneObject& follower = Cube("Follower", {3, 5, 0}, &s);
    SceneObject& moved = Cube("Moved", {6, 5, 0}, &s);
    // Exempts this body from the hold: its transform is written after each step even while the
    // others wait.
    follower.Get<Body>()->SetFollowsEveryStep(true);
    PhysicsScene world = PhysicsOf(s);
    // Has to come before the steps whose results are to be held back.
    world.HoldWriteBack(true);
    for (int i = 0; i < 10; ++i)
        world.Simulate(kDt);
    // The steps went on, but the transform still shows the start while the body below it has
    // fallen.
    EXPECT_EQ(held.transform().position().y, 5.0f);
    EXPECT_LT(held.Get<Body>()->position().y, 4.9f);
    EXPECT_EQ(follower.transform().position(), follower.Get<Body>()->position());
    RayHit hit;
    // The three cubes stand 3 units apart, so this ray can meet only the held one.
    EXPECT_TRUE(world.RayCast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, held.Get<Body>()->position().y + 0.5f, 1e-3f) << "the body, not the transform";
    // By now this cube's body has fallen below 5 while its transform still says 5. The move to 8
    // gives two poses that disagree, and the transform has to win.
    moved.transform().SetPosition({6, 8, 0});
    world.HoldWriteBack(false);
    // Ending the hold writes the waiting pose at once, without another step.
    EXPECT_EQ(held.transform().position(), held.Get<Body>()->position());
    EXPECT_EQ(moved.transform().position().y, 8.0f);
    world.Simulate(kDt);
    // The body was taken to 8 before the step and fell just a little in it. Had the move been
    // lost, it would be below 5.
    EXPECT_GT(moved.Get<Body>()->position().y, 7.9f) << "the move reached the body";
    const float y = held.transform().position().y;
    world.Simulate(kDt);
    EXPECT_LT(held.transform().position().y, y) << "no longer held";
}

TEST(PhysicsComponents, AutomaticSteppingSwitchStopsTheGameScenes3DWorld) {
    Runner runner;
    EXPECT_TRUE(Physics::autoStep());
    SceneObject& cube = Cube("Cube", {0, 5, 0});
    Physics::SetAutoStep(false);
    runner.Run(10, kDt);
    EXPECT_EQ(cube.transform().position().y, 5.0f);
    // The switch affects the runner's frames alone; a step asked for by hand still moves the
    // world.
    Physics::OfActiveScene().Simulate(kDt); // stepping by hand still works
    EXPECT_LT(cube.transform().position().y, 5.0f);
    Physics::SetAutoStep(true);
    float y = cube.transform().position().y;
    runner.Run(2, kDt);
    EXPECT_LT(cube.transform().position().y, y);
}

TEST(PhysicsComponents, MovingAnObjectToAnotherSceneMovesItsBodyWithItsVelocity) {
    Runner runner;
    Scene& priv = Scenes::Create("Private", {PrivatePhysics::Physics3D});
    SceneObject& cube = Cube("Cube", {0, 5, 0});
    // Without gravity the velocity stays at 1 along x, so the distances below are exact.
    cube.Get<Body>()->SetGravityOn(false);
    cube.Get<Body>()->SetVelocity({1, 0, 0});
    // The body changes worlds here, and its velocity has to come along. It is checked below before
    // any step.
    Scenes::MoveObject(cube, priv);
    EXPECT_EQ(cube.scene(), &priv);
    EXPECT_EQ(cube.Get<Body>()->velocity().x, 1.0f);
    // These frames step the game's world, which the cube has left, so it stays put.
    runner.Run(5, kDt);
    EXPECT_EQ(cube.transform().position().x, 0.0f);
    PhysicsOf(priv).Simulate(kDt);
    // One step at 1 unit per second covers exactly kDt.
    EXPECT_NEAR(cube.transform().position().x, kDt, 1e-6f);
    RayHit hit;
    EXPECT_FALSE(Physics::RayCast({0, 10, 0}, {0, -1, 0}, hit)); // gone from the game world
    EXPECT_TRUE(PhysicsOf(priv).RayCast({kDt, 10, 0}, {0, -1, 0}, hit));
}

TEST(PhysicsComponents, ExplosionAndKinematicPiecesThroughTheComponent) {
    Runner runner;
    SceneObject& piece = Cube("Piece", {2, 0, 0});
    Body& rb = *piece.Get<Body>();
    // Kinematic and with all axes locked, the piece hangs in the air although nothing holds it up.
    rb.SetKinematic(true);
    rb.SetConstraints(BodyConstraints::LockAll);
    runner.Run(5, kDt);
    EXPECT_EQ(piece.transform().position(), (Vec3{2, 0, 0}));
    // All three are needed before the blast: a kinematic or locked body would not take the push,
    // and gravity would add a speed of its own.
    rb.SetKinematic(false);
    rb.SetConstraints(BodyConstraints::None);
    rb.SetGravityOn(false);
    rb.ApplyExplosion(10, {0, 0, 0}, 4, 0, ForceMode::Impulse);
    // The piece is 2 units from the centre of a blast of radius 4, so half of the 10 is left,
    // which gives a speed of 5.
    EXPECT_NEAR(rb.velocity().x, 5.0f, 1e-4f);
    rb.ApplyExplosion(10, {0, 0, 0}, 1);
    // The second blast has radius 1 and the piece is 2 away. The frame is run so that a force
    // waiting for the next step would show too.
    runner.Run(1, kDt);
    EXPECT_NEAR(rb.velocity().x, 5.0f, 1e-4f); // beyond that radius: nothing
}

TEST(PhysicsComponents, AnInactiveObjectLeavesTheWorldAndComesBackAtItsTransformAtRest) {
    Runner runner;
    Ground();
    SceneObject& cube = Cube("Cube", {0, 5, 0});
    auto& probe = cube.Add<ContactProbe>();
    runner.Run(10, kDt);
    Body& rb = *cube.Get<Body>();
    // Makes sure there is speed to lose; otherwise the zero velocity further down would prove
    // nothing.
    ASSERT_LT(rb.velocity().y, -1.0f);
    cube.SetActive(false);
    EXPECT_FALSE(Physics::RayCast({0, 10, 0}, {0, -1, 0}, 9.0f)); // only the ground below 1
    float y = cube.transform().position().y;
    runner.Run(10, kDt);
    EXPECT_EQ(cube.transform().position().y, y);
    // Moved while out of the world: the body must come back here and not where it was suspended.
    cube.transform().SetPosition({3, 2, 0});
    cube.SetActive(true);
    // The speed of the earlier fall is dropped, so the cube starts again from rest.
    EXPECT_EQ(rb.velocity(), Vec3{});
    EXPECT_NEAR(rb.position().x, 3.0f, 1e-6f);
    runner.Run(100, kDt);
    EXPECT_NEAR(cube.transform().position().y, 0.5f, 0.02f);
    // The first 10 frames ended in mid-air, so the landing after the return is the only contact.
    EXPECT_EQ(probe.collisions, 1);
}

TEST(PhysicsComponents, ChildCollidersFollowTheirObjectsActiveStateAndDestruction) {
    Runner runner;
    SceneObject& root = SceneObject::Create("Root");
    root.transform().SetPosition({0, 0, 0});
    // Kinematic, so the two colliders stay at x -2 and 2 for the rays.
    root.Add<Body>().SetKinematic(true);
    SceneObject& a = SceneObject::Create("A", &root.transform());
    a.transform().SetLocalPosition({-2, 0, 0});
    a.Add<BoxCollider>();
    SceneObject& b = SceneObject::Create("B", &root.transform());
    b.transform().SetLocalPosition({2, 0, 0});
    b.Add<BoxCollider>();
    runner.Run(1, kDt);
    // Casts straight down at x. No frame runs between the changes below, so each result shows that
    // a change takes effect at once.
    auto hits = [](float x) { return Physics::RayCast({x, 5, 0}, {0, -1, 0}); };
    EXPECT_TRUE(hits(-2));
    EXPECT_TRUE(hits(2));
    b.SetActive(false); // one shape goes, the body stays
    EXPECT_TRUE(hits(-2));
    EXPECT_FALSE(hits(2));
    b.SetActive(true);
    EXPECT_TRUE(hits(2));
    root.SetActive(false); // the whole body is suspended
    EXPECT_FALSE(hits(-2));
    // The shape goes while the body is out of the world, so bringing the body back must not bring
    // this shape back with it.
    DestroyNow(&a); // destroyed while suspended
    root.SetActive(true);
    EXPECT_FALSE(hits(-2));
    EXPECT_TRUE(hits(2));
    // Switching off the collider alone takes its shape away just as deactivating its object did.
    b.Get<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(hits(2));
    runner.Run(2, kDt);
}

// The game world and a private mirror that clones its objects: the preview of a throw must
// follow the real one.
TEST(PhysicsComponents, ClonedMirrorSceneStepsAlongWithTheGameScene) {
    Runner runner;
    Ground();
    SceneObject& cube = Cube("Player", {0, 0.6f, 0});
    // The cube starts 0.1 above its resting height; these frames let it settle before it is
    // copied.
    runner.Run(25, kDt);
    Scene& mirror = Scenes::Create("Prediction 3D", {PrivatePhysics::Physics3D});
    SceneObject* clones[2];
    int n = 0;
    // The roots come in the order they were made, ground first and cube second, so clones[1] is
    // the cube. Each clone is moved out to the mirror as soon as it is made.
    for (SceneObject* g : Scenes::Active().RootObjects()) {
        SceneObject& c = Spawn(*g);
        Scenes::MoveObject(c, mirror);
        clones[n++] = &c;
    }
    ASSERT_EQ(n, 2);
    Body& real = *cube.Get<Body>();
    Body& clone = *clones[1]->Get<Body>();
    // The clone is given the full state of motion of the real body: place, turn and both
    // velocities. Leaving one out would let the two paths drift apart from the first step.
    clone.SetPosition(real.position());
    clone.SetRotation(real.rotation());
    clone.SetVelocity(real.velocity());
    clone.SetAngularVelocity(real.angularVelocity());
    Vec3 force{0, 200, 500};
    // Both bodies get the same force before either is stepped, so it acts in the first step of
    // both.
    clone.ApplyForce(force);
    real.ApplyForce(force);
    PhysicsScene ps = PhysicsOf(mirror);
    float worst = 0;
    for (int i = 0; i < 40; ++i) {
        // One step by hand for the mirror and one frame for the game, so both have covered the
        // same time when compared.
        ps.Simulate(kDt);
        runner.Run(1, kDt);
        // Keeps the largest gap of the whole flight, so paths that part and meet again do not
        // pass.
        worst = std::max(worst, Vec3::Distance(clone.position(), real.position()));
    }
    EXPECT_LT(worst, 0.05f);
    // Shows that the throw really went somewhere; two cubes at rest would agree as well.
    EXPECT_GT(real.position().z, 1.0f);
}

TEST(PhysicsComponents, TwoPrivateScenesBuiltAlikeGiveBitIdenticalThrows) {
    Runner runner;
    // Makes the same calls in the same order for each scene. The comparison rests on that, as the
    // order in which bodies are added can alter a solver's result.
    auto build = [](const char* name) {
        Scene& s = Scenes::Create(name, {PrivatePhysics::Physics3D});
        Ground(&s);
        // Four narrow pins in a row at z 4, with x at -0.9, -0.3, 0.3 and 0.9, for the throw to
        // run into.
        for (int i = 0; i < 4; ++i)
            Cube("Pin", {-0.9f + float(i) * 0.6f, 0.5f, 4}, &s).transform().SetLocalScale({0.5f, 1, 0.5f});
        SceneObject& thrown = Cube("Thrown", {0, 0.5f, 0}, &s);
        // Turned by 10 degrees, so the cube does not travel square to the pins.
        thrown.transform().SetRotation(Quat::FromEuler(0, 10, 0));
        thrown.Get<Body>()->ApplyForce({0.5f, 250, 600});
        return PhysicsOf(s);
    };
    PhysicsScene a = build("A"), b = build("B");
    // Stepped in turn, so state shared between the two worlds would show up as a difference.
    for (int i = 0; i < 40; ++i) {
        a.Simulate(kDt);
        b.Simulate(kDt);
    }
    // Both lists are in the order of creation, so equal indices are matching objects.
    auto ra = a.scene()->RootObjects(), rb = b.scene()->RootObjects();
    ASSERT_EQ(ra.size(), rb.size());
    for (size_t i = 0; i < ra.size(); ++i) {
        SCOPED_TRACE(ra[i]->name());
        Vec3 pa = ra[i]->transform().position(), pb = rb[i]->transform().position();
        Quat qa = ra[i]->transform().rotation(), qb = rb[i]->transform().rotation();
        // Compares the bits themselves: a comparison with a tolerance, or even one that takes 0
        // and -0 as equal, would be too mild here.
        EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0);
        EXPECT_EQ(std::memcmp(&qa, &qb, sizeof qa), 0);
    }
    // The thrown cube was made last, so it is the last root. It has to have moved, or equal poses
    // would mean little.
    EXPECT_GT(ra.back()->transform().position().z, 2.0f);
}

// --- 2D ----------------------------------------------------------------------------------

TEST(PhysicsComponents2D, BoxRestsOnGroundAndHooksFire) {
    Runner runner;
    SceneObject& ground = SceneObject::Create("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    // One thick with its centre at -0.5, so the upper edge lies at 0 and the box comes to rest at
    // 0.5.
    ground.Add<BoxCollider2D>().SetSize({40, 1});
    SceneObject& box = SceneObject::Create("Box");
    box.transform().SetPosition({0, 3, 0});
    box.Add<BoxCollider2D>();
    box.Add<Body2D>();
    auto& probe = box.Add<ContactProbe>();
    runner.Run(150, kDt);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(probe.collisions2D, 1);
    EXPECT_NEAR(probe.lastNormal2D.y, 1.0f, 1e-3f);
    // The search starts at the object itself, and the base type Collider2D finds the box collider.
    EXPECT_EQ(box.GetBelow<Collider2D>(), box.Get<BoxCollider2D>());
    RayHit2D hit = Physics2D::RayCast({0, 5}, {0, -1});
    // A 2D hit is returned by value and is true when something was met.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->sceneObject().name(), "Box");
}

TEST(PhysicsComponents2D, AnInactiveObjectLeavesTheWorldAndComesBack) {
    Runner runner;
    SceneObject& box = SceneObject::Create("Box");
    box.Add<BoxCollider2D>();
    // Without gravity the box stays at the origin, where the first ray looks for it.
    box.Add<Body2D>().SetGravityScale(0);
    runner.Run(1, kDt);
    EXPECT_TRUE(Physics2D::RayCast({0, 5}, {0, -1}));
    box.SetActive(false);
    EXPECT_FALSE(Physics2D::RayCast({0, 5}, {0, -1}));
    box.transform().SetPosition({4, 0, 0});
    box.SetActive(true);
    // No frame has run since the activation: the box is already gone from its old place and found
    // at the new one.
    EXPECT_FALSE(Physics2D::RayCast({0, 5}, {0, -1}));
    EXPECT_TRUE(Physics2D::RayCast({4, 5}, {0, -1}));
}

TEST(PhysicsComponents2D, TriggerAndPrivateSceneSimulateReturnsItsFlag) {
    Runner runner;
    // Only the 2D physics of this scene is its own, which is enough to keep the runner's frames
    // from moving the ball.
    Scene& s = Scenes::Create("Prediction 2D", {PrivatePhysics::Physics2D});
    SceneObject& gate = SceneObject::Create("Gate", s);
    gate.Add<CircleCollider2D>().SetTrigger(true);
    auto& gateProbe = gate.Add<ContactProbe>();
    SceneObject& ball = SceneObject::Create("Ball", s);
    ball.transform().SetPosition({-3, 0, 0});
    ball.Add<CircleCollider2D>().SetRadius(0.2f);
    auto& rb = ball.Add<Body2D>();
    // Gravity is off, so the ball flies level from -3 through the gate at the origin.
    rb.SetGravityScale(0);
    rb.ApplyForce({5, 0}, ForceMode2D::Impulse);
    runner.Run(10, kDt);
    EXPECT_EQ(ball.transform().position().x, -3.0f);
    PhysicsScene2D ps = Physics2DOf(s);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(ps.Simulate(kDt));
    EXPECT_GT(ball.transform().position().x, 2.9f);
    EXPECT_EQ(gateProbe.triggers2D, 1);
    // The flag tells whether a step was made: a step of length 0 and a handle without a scene both
    // give false.
    EXPECT_FALSE(ps.Simulate(0));
    EXPECT_FALSE(PhysicsScene2D{}.Simulate(kDt));
}

// Two runners alive at once: a scene's world takes the gravity of the runner that made the scene,
// and that runner's frames step it, whichever runner is the running one.
TEST(PhysicsComponents, AScenesWorldBelongsToItsOwnRunnerWhicheverRuns) {
    // Held by pointer, so this runner can be destroyed before the second one, against the order of
    // declaration.
    auto first = std::make_unique<Runner>();
    Runner& a = *first;
    // Reaches the runner that is current at this moment, so it has to come before the second one
    // is made.
    Physics::SetGravity({0, -20, 0});
    // Fetched from the runner itself, as the second runner becomes the current one below.
    Scene& sceneOfA = a.activeScene();
    Runner b; // the running one from here on
    // The second runner starts with its own gravity and does not take over the -20 set above.
    EXPECT_EQ(Physics::gravity(), Vec3(0, -9.81f, 0));
    // The scene is named outright, so the ball belongs to the first runner although the second is
    // the current one.
    SceneObject& ball = SceneObject::Create("Ball", sceneOfA);
    ball.transform().SetPosition({0, 10, 0});
    ball.Add<SphereCollider>();
    auto& body = ball.Add<Body>();
    b.Run(5, kDt);
    EXPECT_EQ(body.velocity(), Vec3{}) << "the other runner's frames leave it alone";
    a.Step(kDt);
    // One step from rest gives gravity times the step, so -20 and not -9.81 shows which runner's
    // setting counts.
    EXPECT_NEAR(body.velocity().y, -20 * kDt, 1e-4f) << "its own runner's gravity";
    // Takes the scene, the ball and its body with it, so the references above must not be used
    // after this. The runner that goes is not the current one, and the current one must stay.
    first.reset();
    EXPECT_EQ(&Runner::Current(), &b);
}

} // namespace
} // namespace sc
