// The 3D world layer: resting, triggers, force modes, explosions, ray casts, constraints,
// kinematic bodies, sleeping, lifetime and determinism.
#include "tests/support/TestWorlds.hpp"

#include <cstring>
#include <optional>

namespace sc::physics::test {
namespace {

// Exercises PhysicsWorld3D directly, without scenes or components. The earlier tests build a
// TestWorld3D, step it, and compare poses, velocities, events and ray hits with values worked out
// by hand; events gather in `seen`, where CountEvents finds those of a pair. The later tests run
// two worlds side by side and compare them, in all but one case exactly. Those depend on the order
// of creation, the contact-order keys and equal step counts, so a change to one world's setup has
// to be made with the other in mind.
TEST(PhysicsWorld3D, BoxDroppedOnGroundComesToRestOnIt) {
    TestWorld3D t;
    BodyId floor = t.CreateFloor(0.0f);
    BodyId box = t.CreateBox({0, 3, 0});
    t.Step(150);
    EXPECT_NEAR(t.world.Position(box).y, 0.5f, 0.02f);
    EXPECT_NEAR(t.world.Position(box).x, 0.0f, 1e-3f);
    EXPECT_LT(t.world.Velocity(box).Length(), 0.05f);
    // One collision entry, normal pointing from the floor towards the box.
    ASSERT_EQ(t.CountEvents(box, floor, false), 1);
    t.Step(200);
    EXPECT_TRUE(t.world.IsSleeping(box));
    EXPECT_NEAR(t.world.Position(box).y, 0.5f, 0.02f);
    EXPECT_TRUE(t.world.MovedBodies().empty()); // asleep: nothing to write back
    t.world.WakeUp(box);
    t.Step(1);
    // Being awake is what puts a body on this list: the box has been woken but has nowhere to go.
    // The static floor is not listed.
    ASSERT_EQ(t.world.MovedBodies().size(), 1u);
    EXPECT_EQ(t.world.MovedBodies()[0], box);
}

TEST(PhysicsWorld3D, CollisionEventCarriesPointsAndNormalFromBTowardsA) {
    TestWorld3D t;
    BodyId floor = t.CreateFloor(0.0f);
    BodyId box = t.CreateBox({0, 1.0f, 0});
    for (int i = 0; i < 100; ++i) {
        t.world.Step(kDt);
        // The events and their points belong to the step just taken, so they are read here, before
        // the loop steps again.
        const StepEvents3D& ev = t.world.Events();
        for (const ContactEvent3D& e : ev.events) {
            ASSERT_FALSE(e.trigger);
            ASSERT_GT(e.pointCount, 0u);
            const ContactPoint3D& p = ev.points[e.firstPoint];
            // Either body may be A. Turning the normal round when the box is B gives one direction
            // to check, up from the floor to the box.
            Vec3 towardsBox = e.bodyA == box ? p.normal : -p.normal;
            EXPECT_NEAR(towardsBox.y, 1.0f, 1e-3f);
            EXPECT_NEAR(p.point.y, 0.0f, 0.05f);
            EXPECT_TRUE((e.bodyA == box && e.bodyB == floor) || (e.bodyA == floor && e.bodyB == box));
            return;
        }
    }
    FAIL() << "no contact";
}

// A sphere flying along x through a static trigger box, gravity off.
struct TriggerScene {
    TestWorld3D t;
    BodyId trigger, ball;
    // Both shapes get the same restitution, so that 1 gives a full bounce whether the two values
    // are multiplied or averaged. It has no effect while the box is a trigger, because the ball
    // then passes through.
    TriggerScene(float restitution = 0.0f) {
        BodyDesc3D d;
        // A mass of 0 makes the body static, so it stays at the origin although the world's
        // gravity is on.
        d.mass = 0;
        ShapeDesc3D s = Box({1, 1, 1}, true);
        s.restitution = restitution;
        s.userData = 77;
        d.shapes.push_back(s);
        trigger = t.world.CreateBody(d);
        BodyDesc3D b;
        b.position = {-3, 0, 0};
        b.gravityOn = false;
        b.velocity = {5, 0, 0};
        ShapeDesc3D bs = Sphere(0.25f);
        bs.restitution = restitution;
        b.shapes.push_back(bs);
        ball = t.world.CreateBody(b);
    }
};

TEST(PhysicsWorld3D, TriggerReportsEntryOncePerEntryAndLetsTheBodyPass) {
    TriggerScene s;
    s.t.Step(60); // 1.2 s at 5 m/s: from x = -3 to x = 3
    EXPECT_GT(s.t.world.Position(s.ball).x, 2.9f);
    EXPECT_NEAR(s.t.world.Velocity(s.ball).x, 5.0f, 1e-4f);
    ASSERT_EQ(s.t.CountEvents(s.ball, s.trigger, true), 1);
    EXPECT_EQ(s.t.CountEvents(s.ball, s.trigger, false), 0);
    const ContactEvent3D& e = s.t.seen.front();
    // The user data sits on the side of the body it belongs to, so the side must be found first.
    // The ball's shape was given none.
    EXPECT_EQ(e.bodyA == s.trigger ? e.userDataA : e.userDataB, 77u);
    // Back through it: a second entry.
    s.t.world.SetVelocity(s.ball, {-5, 0, 0});
    s.t.Step(60);
    EXPECT_LT(s.t.world.Position(s.ball).x, -2.9f);
    EXPECT_EQ(s.t.CountEvents(s.ball, s.trigger, true), 2);
}

TEST(PhysicsWorld3D, TriggerTurnedSolidMakesTheBodyBounceOff) {
    TriggerScene s(1.0f);
    s.t.Step(60);
    ASSERT_GT(s.t.world.Position(s.ball).x, 2.9f);
    // The change is made while the ball is near x = 3, well clear of the box, so the next contact
    // is a clean hit on the face and not a push out of an overlap.
    s.t.world.SetShapeTrigger(s.trigger, 0, false);
    EXPECT_FALSE(s.t.world.IsShapeTrigger(s.trigger, 0));
    s.t.world.SetVelocity(s.ball, {-5, 0, 0});
    s.t.Step(60);
    // Blocked by the face at x = 0.5 and sent back.
    EXPECT_GT(s.t.world.Position(s.ball).x, 0.5f);
    // The ball's centre turns back at about 0.5 + 0.25 = 0.75. The bound of 3 leaves room for some
    // loss of speed but not for a ball that merely stopped.
    EXPECT_GT(s.t.world.Velocity(s.ball).x, 3.0f);
    EXPECT_EQ(s.t.CountEvents(s.ball, s.trigger, false), 1);
    // This one entry is from the first passage. A second would mean that the box still acted as a
    // trigger after it was made solid.
    EXPECT_EQ(s.t.CountEvents(s.ball, s.trigger, true), 1);
}

TEST(PhysicsWorld3D, EachForceModeGivesItsVelocityChangeAfterOneStep) {
    struct Case {
        ForceMode mode;
        float expected; // for a vector of 3 on a body of 2 kg
    };
    // With a step of 0.02 s these come to 0.03, 1.5, 3 and 0.06. The first two divide by the mass
    // and the last two ignore it; Force and Acceleration depend on the step length, the other two
    // do not.
    const Case cases[] = {
        {ForceMode::Force, 3.0f * kDt / 2.0f},
        {ForceMode::Impulse, 3.0f / 2.0f},
        {ForceMode::VelocityChange, 3.0f},
        {ForceMode::Acceleration, 3.0f * kDt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TestWorld3D t;
        BodyDesc3D d;
        d.mass = 2;
        d.gravityOn = false;
        d.angularDamping = 0;
        d.shapes.push_back(Box({1, 1, 1}));
        BodyId b = t.world.CreateBody(d);
        t.world.ApplyForce(b, {3, 0, 0}, c.mode);
        t.Step(1);
        EXPECT_NEAR(t.world.Velocity(b).x, c.expected, 1e-6f);
        EXPECT_EQ(t.world.Velocity(b).y, 0.0f);
        // Nothing carries over into the next step.
        t.Step(1);
        // An unchanged speed shows that the force was cleared after its step. It also needs the
        // default damping to leave linear speed alone, which the case with a speed of 3 would show
        // most clearly.
        EXPECT_NEAR(t.world.Velocity(b).x, c.expected, 1e-6f);
    }
}

TEST(PhysicsWorld3D, NoModeNamedMeansContinuousForceAndForcesAccumulate) {
    TestWorld3D t;
    BodyDesc3D d;
    d.gravityOn = false;
    d.shapes.push_back(Box({1, 1, 1}));
    BodyId b = t.world.CreateBody(d);
    t.world.ApplyForce(b, {1, 0, 0});
    t.world.ApplyForce(b, {0, 0, 2});
    t.Step(1);
    // The two forces lie on different axes, so each can be read by itself: had the second call
    // replaced the first, x would be 0. The expected values also rest on a default mass of 1.
    EXPECT_NEAR(t.world.Velocity(b).x, kDt, 1e-6f);
    EXPECT_NEAR(t.world.Velocity(b).z, 2 * kDt, 1e-6f);
}

TEST(PhysicsWorld3D, ExplosionPushesAwayWithLinearFallOffAndNothingBeyondTheRadius) {
    TestWorld3D t;
    t.world.SetGravity({});
    struct Case {
        Vec3 position;
        float expectedSpeed; // force 10, radius 4, impulse on 1 kg
    };
    // The speeds fall in a straight line with distance from the centre: 7.5 at 1, 5 at 2 and 2.5
    // at 3. At 5 and 4.5 the same formula would turn negative and pull the body in, so the push
    // must end at the radius.
    const Case cases[] = {
        {{1, 0, 0}, 10.0f * (1 - 1.0f / 4)},
        {{0, 0, -2}, 10.0f * (1 - 2.0f / 4)},
        {{0, 3, 0}, 10.0f * (1 - 3.0f / 4)},
        {{5, 0, 0}, 0.0f},
        {{0, 0, 4.5f}, 0.0f},
    };
    std::vector<BodyId> bodies;
    for (const Case& c : cases)
        bodies.push_back(t.CreateSphere(c.position, 0.1f));
    // No step is taken before the speeds are read, because an impulse changes the velocity at
    // once. The spheres are small so that their size hardly matters beside the distance to their
    // centres.
    for (BodyId b : bodies)
        t.world.ApplyExplosion(b, 10, {0, 0, 0}, 4, 0, ForceMode::Impulse);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        Vec3 v = t.world.Velocity(bodies[i]);
        EXPECT_NEAR(v.Length(), cases[i].expectedSpeed, 1e-4f);
        if (cases[i].expectedSpeed > 0) {
            EXPECT_GT(Vec3::Dot(v, cases[i].position), 0.0f);
        }
    }
}

TEST(PhysicsWorld3D, ExplosionInContinuousModeActsOverOneStepAndUpwardsModifierLifts) {
    TestWorld3D t;
    t.world.SetGravity({});
    BodyId b = t.CreateSphere({2, 0, 0}, 0.1f, 2.0f);
    t.world.ApplyExplosion(b, 10, {0, 0, 0}, 4, 1.0f); // continuous force by default
    // A continuous force is only stored by the call and acts in the next step, so the velocity is
    // still zero here.
    EXPECT_EQ(t.world.Velocity(b), Vec3{});
    t.Step(1);
    Vec3 v = t.world.Velocity(b);
    // Centre lowered to (0, -1, 0): distance √5, direction (2, 1, 0)/√5.
    float d = std::sqrt(5.0f);
    // In numbers: d is about 2.236, the fall-off 1 - d / 4 about 0.441, and the speed 4.41 * 0.02
    // / 2 = 0.0441. That splits into about 0.0394 along x and 0.0197 along y.
    float mag = 10.0f * (1 - d / 4) * kDt / 2.0f;
    EXPECT_NEAR(v.x, mag * 2 / d, 1e-5f);
    EXPECT_NEAR(v.y, mag * 1 / d, 1e-5f);
    // Radius 0: full force at any distance.
    BodyId far = t.CreateSphere({100, 0, 0}, 0.1f);
    t.world.ApplyExplosion(far, 10, {0, 0, 0}, 0, 0, ForceMode::Impulse);
    EXPECT_NEAR(t.world.Velocity(far).x, 10.0f, 1e-4f);
}

TEST(PhysicsWorld3D, RaycastHonoursGreatestLengthAndGivesPointNormalDistance) {
    TestWorld3D t;
    BodyId floor = t.CreateFloor(0.0f);
    WorldRayHit3D hit;
    EXPECT_FALSE(t.world.RayCast({1, 5, 2}, {0, -1, 0}, hit, 4.9f));
    ASSERT_TRUE(t.world.RayCast({1, 5, 2}, {0, -1, 0}, hit, 5.1f));
    EXPECT_EQ(hit.body, floor);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hit.point.x, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    ASSERT_TRUE(t.world.RayCast({1, 5, 2}, {0, -3, 0}, hit)); // unnormalised, unlimited
    // The direction is three long, but the distance is still in world units. Had it been counted
    // in multiples of the direction, it would be 5 / 3.
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    // A ray that starts inside a shape does not see that shape.
    EXPECT_FALSE(t.world.RayCast({1, -0.5f, 2}, {0, -1, 0}, hit));
}

TEST(PhysicsWorld3D, RaycastLayerMaskSkipsIgnoreRaycastByDefaultAndHitsTriggers) {
    TestWorld3D t;
    BodyId floor = t.CreateFloor(0.0f, {40, 1, 40}, 8);
    BodyDesc3D d;
    d.mass = 0;
    d.position = {0, 2, 0};
    ShapeDesc3D s = Box({1, 1, 1});
    s.layer = kNoRayHitsLayer;
    s.userData = 5;
    d.shapes.push_back(s);
    BodyId ignored = t.world.CreateBody(d);
    // The description is changed and used again after CreateBody. The first box must keep the
    // place and layer it was made with, which the rays at x = 0 rely on.
    d.position = {3, 2, 0};
    d.shapes[0].layer = 0;
    d.shapes[0].trigger = true;
    BodyId trigger = t.world.CreateBody(d);

    WorldRayHit3D hit;
    ASSERT_TRUE(t.world.RayCast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.body, floor);
    ASSERT_TRUE(t.world.RayCast({0, 5, 0}, {0, -1, 0}, hit, kInfinity, kAllLayers));
    EXPECT_EQ(hit.body, ignored);
    EXPECT_EQ(hit.userData, 5u);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    // At x = 0 there is only the box on the layer that rays skip and the floor on layer 8, so a
    // mask of layer 0 alone finds nothing.
    EXPECT_FALSE(t.world.RayCast({0, 5, 0}, {0, -1, 0}, hit, kInfinity, 1u << 0));
    ASSERT_TRUE(t.world.RayCast({3, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.body, trigger);
    // The mask leaves out layer 0, so the ray passes through the trigger box to the floor beneath.
    ASSERT_TRUE(t.world.RayCast({3, 5, 0}, {0, -1, 0}, hit, kInfinity, 1u << 8));
    EXPECT_EQ(hit.body, floor);
}

TEST(PhysicsWorld3D, RaycastFindsTheRightShapeOfACompound) {
    TestWorld3D t;
    BodyDesc3D d;
    d.mass = 0;
    ShapeDesc3D a = Box({1, 1, 1});
    a.center = {-2, 0, 0};
    a.userData = 1;
    ShapeDesc3D b = Box({1, 1, 1});
    b.center = {2, 0, 0};
    b.userData = 2;
    b.layer = 4;
    d.shapes = {a, b};
    BodyId body = t.world.CreateBody(d);
    WorldRayHit3D hit;
    ASSERT_TRUE(t.world.RayCast({2, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.body, body);
    EXPECT_EQ(hit.shape, 1u);
    EXPECT_EQ(hit.userData, 2u);
    // The mask is applied to each shape and not to the body as a whole: without layer 4 the second
    // box cannot be seen, while the next ray still finds the first box of the same body.
    EXPECT_FALSE(t.world.RayCast({2, 5, 0}, {0, -1, 0}, hit, kInfinity, ~(1u << 4)));
    ASSERT_TRUE(t.world.RayCast({-2, 5, 0}, {0, -1, 0}, hit, kInfinity, ~(1u << 4)));
    EXPECT_EQ(hit.shape, 0u);
}

TEST(PhysicsWorld3D, ConstraintsLockAxes) {
    TestWorld3D t;
    BodyDesc3D d;
    d.gravityOn = false;
    d.constraints = kLockMoveX | kLockTurn;
    d.shapes.push_back(Box({1, 1, 1}));
    BodyId b = t.world.CreateBody(d);
    // The push has equal parts along x and y, so y serves as the control: it must cover 10 steps
    // of 0.02 s at speed 1, that is 0.2, while x stays at exactly 0.
    t.world.ApplyForce(b, {1, 1, 0}, ForceMode::VelocityChange);
    t.world.SetAngularVelocity(b, {1, 2, 3});
    t.Step(10);
    EXPECT_EQ(t.world.Position(b).x, 0.0f);
    EXPECT_NEAR(t.world.Position(b).y, 10 * kDt, 1e-5f);
    EXPECT_EQ(t.world.AngularVelocity(b), Vec3{});
    // The constraints can be lifted on a living body. A fresh push is given, because the x part of
    // the first one is expected to be gone and not held back.
    t.world.SetConstraints(b, kLockNone);
    t.world.ApplyForce(b, {1, 0, 0}, ForceMode::VelocityChange);
    t.Step(1);
    EXPECT_GT(t.world.Position(b).x, 0.0f);
}

TEST(PhysicsWorld3D, FallingCubeWithFreeConstraintsTumblesOffAnEdge) {
    // A cube hanging over an edge only turns when its rotation is free.
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked);
        TestWorld3D t;
        t.CreateFloor(0.0f, {2, 1, 2});
        BodyDesc3D d;
        // The floor ends at x = 1 and the cube's centre is at 1.2. It is held only by the strip
        // from 0.7 to 1, so its weight lies beyond the edge and turns it over unless turning is
        // locked.
        d.position = {1.2f, 0.5f, 0};
        d.constraints = locked ? kLockTurn : kLockNone;
        d.shapes.push_back(Box({1, 1, 1}));
        BodyId b = t.world.CreateBody(d);
        t.Step(40);
        float angle = Quat::Angle(t.world.Rotation(b), Quat::Identity());
        if (locked) {
            EXPECT_LT(angle, 0.01f);
        } else {
            EXPECT_GT(angle, 5.0f);
        }
    }
}

TEST(PhysicsWorld3D, KinematicBodyIgnoresGravityAndForcesAndCarriesWhatRestsOnIt) {
    TestWorld3D t;
    BodyDesc3D k;
    k.kinematic = true;
    k.shapes.push_back(Box({4, 1, 4}));
    BodyId platform = t.world.CreateBody(k);
    BodyId box = t.CreateBox({0, 1.5f, 0});
    t.world.ApplyForce(platform, {100, 100, 0}, ForceMode::VelocityChange);
    t.Step(60);
    EXPECT_EQ(t.world.Position(platform), Vec3{});
    // The platform's top is at 0.5 and the box is 1 high, so its centre rests at 1.0.
    EXPECT_NEAR(t.world.Position(box).y, 1.0f, 0.02f);
    EXPECT_TRUE(t.world.IsKinematic(platform));
    EXPECT_FALSE(t.world.IsDynamic(platform));
    // Made dynamic, the platform falls (there is no floor) and the box with it.
    t.world.SetKinematic(platform, false);
    // 20 steps are 0.4 s, a fall of nearly 0.8. That takes the platform well below -0.3, and the
    // box from 1.0 to a little above 0.2.
    t.Step(20);
    EXPECT_LT(t.world.Position(platform).y, -0.3f);
    EXPECT_LT(t.world.Position(box).y, 0.7f);
}

TEST(PhysicsWorld3D, SleepAndWakeUp) {
    TestWorld3D t;
    t.CreateFloor();
    BodyId b = t.CreateBox({0, 0.5f, 0});
    EXPECT_FALSE(t.world.IsSleeping(b));
    t.world.Sleep(b);
    EXPECT_TRUE(t.world.IsSleeping(b));
    t.world.WakeUp(b);
    EXPECT_FALSE(t.world.IsSleeping(b));
    t.world.Sleep(b);
    // A push on a sleeping body has to wake it first. If it did not, the new velocity would have
    // no effect until something else woke the body.
    t.world.ApplyForce(b, {0, 5, 0}, ForceMode::VelocityChange);
    EXPECT_FALSE(t.world.IsSleeping(b));
}

TEST(PhysicsWorld3D, RemovingASupportWakesWhatRestsOnIt) {
    TestWorld3D t;
    BodyDesc3D d;
    d.mass = 0;
    d.kinematic = true;
    d.shapes.push_back(Box({2, 1, 2}));
    BodyId support = t.world.CreateBody(d);
    BodyId box = t.CreateBox({0, 1.0f, 0});
    t.Step(300);
    ASSERT_TRUE(t.world.IsSleeping(box));
    // A sleeping box is not moved by the step, so unless removing the support wakes it, it would
    // hang in the air at y = 1.0. Once awake it falls nearly 0.8 in the 20 steps below.
    t.world.RemoveBody(support);
    EXPECT_FALSE(t.world.IsValid(support));
    t.Step(20);
    EXPECT_LT(t.world.Position(box).y, 0.5f);
}

TEST(PhysicsWorld3D, StaleIdsAreIgnoredAndNotReused) {
    TestWorld3D t;
    BodyId a = t.CreateBox({0, 0, 0});
    t.world.RemoveBody(a);
    EXPECT_FALSE(t.world.IsValid(a));
    // The new body takes over the slot of the removed one, so both ids have the same index and
    // differ in their other part. This is the case where a stale id could reach the wrong body.
    BodyId b = t.CreateBox({0, 0, 0});
    EXPECT_EQ(b.index, a.index);
    EXPECT_NE(b, a);
    t.world.SetPose(a, {5, 5, 5}, Quat::Identity());
    t.world.ApplyForce(a, {1, 0, 0});
    // Removing the same id a second time must do nothing. A check by index alone would delete the
    // new body in that slot.
    t.world.RemoveBody(a);
    EXPECT_TRUE(t.world.IsValid(b));
    EXPECT_EQ(t.world.Position(b), Vec3{});
    EXPECT_EQ(t.world.Position(a), Vec3{});
    EXPECT_EQ(t.world.BodyCount(), 1u);
    EXPECT_TRUE(BodyId{}.IsNull());
    EXPECT_FALSE(t.world.IsValid(BodyId{}));
}

TEST(PhysicsWorld3D, RemovingABodyWithLiveContactsAndDestroyingTheWorldIsSafe) {
    // The world is held by pointer so that it can be destroyed inside the test, while contacts
    // between the boxes are still live. No value is compared: getting to the end is the result.
    auto t = std::make_unique<TestWorld3D>();
    t->CreateFloor();
    std::vector<BodyId> boxes;
    for (int i = 0; i < 10; ++i)
        boxes.push_back(t->CreateBox({float(i) * 0.3f, 0.5f + float(i), 0}));
    t->Step(30);
    t->world.RemoveBody(boxes[3]);
    t->world.RemoveBody(boxes[0]);
    t->Step(5);
    t.reset(); // world with live contacts goes away
    SUCCEED();
}

TEST(PhysicsWorld3D, PoseRoundTripsAndCentreOfMassFollowsTheShapes) {
    TestWorld3D t;
    t.world.SetGravity({});
    BodyDesc3D d;
    d.position = {1, 2, 3};
    d.rotation = Quat::FromEuler(0, 90, 0);
    ShapeDesc3D a = Box({1, 1, 1});
    a.center = {0, 0, 2};
    d.shapes.push_back(a);
    BodyId single = t.world.CreateBody(d);
    Vec3 p = t.world.Position(single);
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    EXPECT_NEAR(p.z, 3, 1e-5f);
    EXPECT_NEAR(Quat::Angle(t.world.Rotation(single), d.rotation), 0, 0.05f);
    // Rotated 90° about y, the local offset (0, 0, 2) lies along +x.
    Vec3 com = t.world.WorldCenterOfMass(single);
    EXPECT_NEAR(com.x, 3, 1e-5f);
    EXPECT_NEAR(com.z, 3, 1e-5f);

    ShapeDesc3D b = Box({1, 1, 1});
    b.center = {2, 0, 0};
    ShapeDesc3D c = Box({1, 1, 1});
    c.center = {4, 0, 0};
    d.rotation = Quat::Identity();
    d.shapes = {b, c};
    BodyId two = t.world.CreateBody(d);
    // Two equal boxes at local x = 2 and 4 have their common centre at 3, and the body stands at x
    // = 1, which makes 4. The origin itself must stay at 1.
    EXPECT_NEAR(t.world.WorldCenterOfMass(two).x, 4, 1e-5f);
    EXPECT_NEAR(t.world.Position(two).x, 1, 1e-5f);
    Bounds3 bb = t.world.BodyBounds(two);
    // The near box reaches from 1 + 2 - 0.5 = 2.5 and the far one to 1 + 4 + 0.5 = 5.5. Shape 1 is
    // the far box alone, so its bounds start at 4.5.
    EXPECT_NEAR(bb.min.x, 2.5f, 1e-4f);
    EXPECT_NEAR(bb.max.x, 5.5f, 1e-4f);
    Bounds3 sb = t.world.ShapeBounds(two, 1);
    EXPECT_NEAR(sb.min.x, 4.5f, 1e-4f);
    EXPECT_NEAR(sb.max.y, 2.5f, 1e-4f);
}

TEST(PhysicsWorld3D, EveryShapeKindRestsOnTheGround) {
    struct Case {
        const char* name;
        ShapeDesc3D shape;
        // Height of the body's origin at rest, not of the shape's centre. The offset box shows the
        // difference: its shape sits 1 above the origin and rests with its centre at 0.5, so the
        // origin ends at -0.5, below the floor's surface.
        float restY;
    };
    ShapeDesc3D capsule;
    capsule.type = ShapeType3D::Capsule;
    capsule.radius = 0.5f;
    // The height includes the round ends: standing upright, the capsule rests with its centre at
    // 1.0, half of this value. Lying down, only the radius counts.
    capsule.height = 2.0f;
    ShapeDesc3D lyingCapsule = capsule;
    lyingCapsule.direction = 0;
    ShapeDesc3D hull;
    hull.type = ShapeType3D::ConvexHull;
    // The three lowest bits of i choose the sign on x, y and z, which gives the eight corners of a
    // unit cube. For example, i = 5 sets bits 0 and 2 and gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        hull.points.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    ShapeDesc3D offsetBox = Box({1, 1, 1});
    offsetBox.center = {0, 1, 0};
    const Case cases[] = {
        {"box", Box({1, 2, 1}), 1.0f}, {"sphere", Sphere(0.5f), 0.5f},
        {"capsule", capsule, 1.0f},    {"lying capsule", lyingCapsule, 0.5f},
        {"hull", hull, 0.5f},          {"offset box", offsetBox, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld3D t;
        BodyId floor = t.CreateFloor();
        BodyDesc3D d;
        d.position = {0, 3, 0};
        d.shapes.push_back(c.shape);
        BodyId b = t.world.CreateBody(d);
        t.Step(200);
        EXPECT_NEAR(t.world.Position(b).y, c.restY, 0.02f);
        EXPECT_EQ(t.CountEvents(b, floor, false), 1);
        Bounds3 bounds = t.world.ShapeBounds(b, 0);
        EXPECT_NEAR(bounds.min.y, 0.0f, 0.03f);
    }
}

TEST(PhysicsWorld3D, BodyWithSolidAndTriggerShapesRestsOnTheSolidOneAndReportsTheTrigger) {
    TestWorld3D t;
    BodyId floor = t.CreateFloor();
    BodyDesc3D d;
    d.position = {0, 2, 0};
    ShapeDesc3D solid = Box({1, 1, 1});
    ShapeDesc3D sensor = Sphere(1.5f, true);
    sensor.userData = 9;
    d.shapes = {solid, sensor};
    BodyId b = t.world.CreateBody(d);
    t.Step(150);
    EXPECT_NEAR(t.world.Position(b).y, 0.5f, 0.02f);
    EXPECT_EQ(t.CountEvents(b, floor, false), 1);
    // The same two bodies give one solid entry and one trigger entry, so entries are kept for each
    // kind of contact and not merged for the pair.
    EXPECT_EQ(t.CountEvents(b, floor, true), 1);
    for (const ContactEvent3D& e : t.seen)
        if (e.trigger) {
            // The sphere is second in the list of shapes, so a trigger event must name shape 1 on
            // this body's side.
            EXPECT_EQ(e.bodyA == b ? e.shapeA : e.shapeB, 1u);
        }
    // The ray sees the trigger sphere first.
    WorldRayHit3D hit;
    ASSERT_TRUE(t.world.RayCast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.shape, 1u);
    // The body rests at 0.5 and the sphere has a radius of 1.5, so its top is at 2.0, above the
    // solid box's top at 1.0.
    EXPECT_NEAR(hit.point.y, 2.0f, 0.03f);
    // Making the sphere solid lifts the body onto it.
    t.world.SetShapeTrigger(b, 1, false);
    // When it turns solid, the sphere reaches 1.0 below the floor's surface. The world has to push
    // the body out of this overlap until its centre is one radius, 1.5, above the floor.
    t.Step(150);
    EXPECT_NEAR(t.world.Position(b).y, 1.5f, 0.05f);
}

TEST(PhysicsWorld3D, EmptyBodyFallsAndTouchesNothing) {
    TestWorld3D t;
    t.CreateFloor();
    BodyDesc3D d;
    d.position = {0, 1, 0};
    // With no shapes the body can touch nothing, but it must still be a moving body that gravity
    // acts on. In one second it falls nearly 5 and passes the floor.
    BodyId b = t.world.CreateBody(d);
    t.Step(50);
    EXPECT_LT(t.world.Position(b).y, -1.0f);
    EXPECT_TRUE(t.seen.empty());
}

// ---------------------------------------------------------------------------------------------
// Determinism

// Floor, a row of boxes, and one box thrown into them; 40 steps, poses after each.
std::vector<Pose> ThrowRun(PhysicsWorld3D& w) {
    AddFloor(w);
    std::vector<BodyId> bodies;
    for (int i = 0; i < 5; ++i) {
        BodyDesc3D d;
        d.position = {-1.0f + float(i) * 0.55f, 0.5f, 4.0f};
        d.shapes.push_back(Box({0.5f, 1, 0.5f}));
        bodies.push_back(w.CreateBody(d));
    }
    BodyDesc3D thrown;
    thrown.position = {0, 0.5f, 0};
    thrown.rotation = Quat::FromEuler(0, 10, 0);
    thrown.shapes.push_back(Box({1, 1, 1}));
    BodyId t = w.CreateBody(thrown);
    // The thrown box is added last, so the last pose of the whole record is its own after the
    // final step. The test that compares two runs depends on this.
    bodies.push_back(t);
    // The force acts for a single step: on a mass of 1, 600 * 0.02 gives 12 along z and 250 * 0.02
    // gives 5 upwards.
    w.ApplyForce(t, {0.5f, 250, 600});
    return StepAndRecord(w, bodies, 40);
}

TEST(PhysicsWorld3D, FortyStepThrowInAFreshWorldRepeatsBitForBit) {
    PhysicsWorld3D a, b;
    std::vector<Pose> ra = ThrowRun(a);
    std::vector<Pose> rb = ThrowRun(b);
    ASSERT_EQ(ra.size(), rb.size());
    EXPECT_EQ(std::memcmp(ra.data(), rb.data(), ra.size() * sizeof(Pose)), 0);
    // The throw did something: it flew and hit the row.
    EXPECT_GT(ra.back().p.z, 2.0f);
}

TEST(PhysicsWorld3D, MirrorWorldAnchoredToARestingBodyPredictsTheThrow) {
    // The game world: a cube that has rested on the ground for a while.
    PhysicsWorld3D game;
    AddFloor(game);
    BodyDesc3D cube;
    cube.position = {0, 0.6f, 0};
    cube.shapes.push_back(Box({1, 1, 1}));
    BodyId real = game.CreateBody(cube);
    for (int i = 0; i < 30; ++i)
        game.Step(kDt);
    // The mirror: same ground, a clone made once and anchored to the real body's state.
    PhysicsWorld3D mirror;
    AddFloor(mirror);
    BodyId clone = mirror.CreateBody(cube);
    for (int i = 0; i < 3; ++i)
        mirror.Step(kDt); // an earlier, stale preview
    // Only pose and velocities are carried over, not the whole state as SetState would do. The two
    // throws are therefore held to a tolerance of 0.05 and not to equal bits.
    mirror.SetPose(clone, game.Position(real), game.Rotation(real));
    mirror.SetVelocity(clone, game.Velocity(real));
    mirror.SetAngularVelocity(clone, game.AngularVelocity(real));
    Vec3 throwForce{0, 150, 400};
    // Both worlds must get the force before either is stepped, as it acts only in the step that
    // follows. It gives a speed of 3 up and 8 along z.
    game.ApplyForce(real, throwForce);
    mirror.ApplyForce(clone, throwForce);
    float worst = 0;
    for (int i = 0; i < 40; ++i) {
        game.Step(kDt);
        mirror.Step(kDt);
        worst = std::max(worst, Vec3::Distance(game.Position(real), mirror.Position(clone)));
    }
    EXPECT_LT(worst, 0.05f);
    EXPECT_GT(game.Position(real).z, 1.0f);
}

// A cube sliding over a ground of tiles touches several at once. Two worlds holding the same
// tiles, made in another order and with another past (other bodies that came and went), solve
// those contacts in the order of the bodies' contact-order keys and so slide the cube alike.
TEST(PhysicsWorld3D, TwoWorldsWithTheSameBodiesUnderTheSameKeysSolveContactsAlike) {
    struct Tile {
        Vec3 at;
        // The key goes with the tile and not with its turn of creation, so a tile has the same key
        // in both worlds even though one of them makes the tiles in reverse.
        uint64_t key;
    };
    std::vector<Tile> tiles;
    for (int x = 0; x < 4; ++x)
        for (int z = 0; z < 6; ++z)
            tiles.push_back({{-1.5f + x, -0.5f, -0.5f + z}, uint64_t(100 + tiles.size())});
    auto build = [&](PhysicsWorld3D& w, bool reversed, int churn) {
        // Bodies that come and go first leave the world's lists in another order.
        for (int i = 0; i < churn; ++i) {
            BodyDesc3D d;
            d.position = {float(i), 3, 0};
            d.shapes.push_back(Box({1, 1, 1}));
            BodyId gone = w.CreateBody(d);
            w.Step(kDt);
            w.RemoveBody(gone);
        }
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            // Reversed, the first turn takes tile 23 and the last takes tile 0.
            const Tile& t = tiles[reversed ? tiles.size() - 1 - i : i];
            BodyDesc3D d;
            d.mass = 0;
            d.position = t.at;
            d.contactOrder = t.key;
            d.shapes.push_back(Box({1, 1, 1}));
            w.CreateBody(d);
        }
        BodyDesc3D cube;
        // Half of 1.3 is 0.65, so the cube starts just touching the tiles. It covers x from -0.55
        // to 0.75 and z from -0.45 to 0.85, which takes in the corner at the origin.
        cube.position = {0.1f, 0.65f, 0.2f}; // on the corner of four tiles
        cube.contactOrder = 1000;            // after the tiles, as it is made after them
        cube.shapes.push_back(Box({1.3f, 1.3f, 1.3f}));
        BodyId id = w.CreateBody(cube);
        w.SetVelocity(id, {1.5f, 0, 4});
        return id;
    };
    PhysicsWorld3D a, b;
    BodyId ca = build(a, false, 0);
    BodyId cb = build(b, true, 3);
    bool same = true;
    for (int i = 0; i < 60 && same; ++i) {
        a.Step(kDt);
        b.Step(kDt);
        // The comparison is exact, since the order in which contacts are solved already changes
        // the last bits. The loop ends at the first difference.
        same = a.Position(ca) == b.Position(cb) && a.Velocity(ca) == b.Velocity(cb);
    }
    EXPECT_TRUE(same) << "the two cubes parted";
    EXPECT_GT(a.Position(ca).z, 1.0f) << "it slid over the tiles";
}

// Whether a resting box wakes is the same in two worlds holding the same bodies in the same
// states, whatever the broadphase kept of their pasts: here one world's box fell into place
// (its broadphase bounds grew on the way) and the other's was put there. A cube that never
// sleeps stands close beside it, not touching: neither box wakes.
TEST(PhysicsWorld3D, ARestingBoxWakesAlikeInTwoWorldsWhateverItsPast) {
    PhysicsWorld3D fell, put;
    for (PhysicsWorld3D* w : {&fell, &put})
        AddFloor(*w, 0, {40, 1, 40}, 0, 1);
    BodyDesc3D box;
    box.position = {0, 0.6f, 0};
    box.contactOrder = 2;
    box.shapes.push_back(Box({1, 1, 1}));
    const BodyId a = fell.CreateBody(box);
    // Stops as soon as the box is asleep. The ASSERT after it tells that apart from running out of
    // steps, since the state copied below must be a sleeping one.
    for (int i = 0; i < 300 && !fell.IsSleeping(a); ++i)
        fell.Step(kDt);
    ASSERT_TRUE(fell.IsSleeping(a));
    // The second box is made somewhere else on purpose. SetState then has to bring over both the
    // place and the sleep, and this world never sees the box fall.
    box.position = {5, 0.5f, 5};
    const BodyId b = put.CreateBody(box);
    put.SetState(b, fell.GetState(a));
    ASSERT_TRUE(put.IsSleeping(b));

    BodyDesc3D cube;
    cube.position = fell.Position(a) + Vec3{1.06f, 0, 0}; // 0.06 apart
    cube.contactOrder = 3;
    // The cube must stay awake for the whole run. If it fell asleep too, nothing would be left
    // beside the box that might wake it, and the test would show little.
    cube.canSleep = false;
    cube.shapes.push_back(Box({1, 1, 1}));
    fell.CreateBody(cube);
    put.CreateBody(cube);
    for (int i = 0; i < 30; ++i) {
        fell.Step(kDt);
        put.Step(kDt);
        ASSERT_EQ(fell.IsSleeping(a), put.IsSleeping(b)) << "step " << i + 1;
        ASSERT_EQ(fell.GetState(a), put.GetState(b)) << "step " << i + 1;
    }
    // Agreement alone is not enough, as both boxes might have been woken alike. This makes sure
    // that the cube's nearness disturbed neither.
    EXPECT_TRUE(fell.IsSleeping(a)) << "nothing touched it";
}

// A world that remakes only the moving bodies' bounds in a step goes exactly as one that remakes
// every body's, through everything that moves or stops a body while the others rest: a sleeping
// box teleported into the throw's way, a kinematic slab (awake, standing still) moved under a
// box, a box stopped in mid-air, and the thrown ball meeting each of them.
std::vector<Pose> RestingBodiesMovedRun(PhysicsWorld3D& w, bool& hitTheMovedBox) {
    AddFloor(w);
    std::vector<BodyId> bodies;
    auto box = [&](Vec3 at) {
        BodyDesc3D d;
        d.position = at;
        d.shapes.push_back(Box({1, 1, 1}));
        bodies.push_back(w.CreateBody(d));
        return bodies.back();
    };
    const BodyId sleeper = box({8, 0.5f, 8});
    BodyDesc3D slab;
    slab.kinematic = true;
    slab.position = {-8, 0.25f, 8};
    slab.shapes.push_back(Box({3, 0.5f, 3}));
    const BodyId kinematic = w.CreateBody(slab);
    bodies.push_back(kinematic);
    const BodyId rider = box({-8, 1.0f, 8});
    const BodyId tossed = box({3.6f, 0.5f, 3});
    // Three seconds for the boxes to settle and fall asleep, so that the moves below are made on
    // bodies at rest.
    for (int s = 0; s < 150; ++s)
        w.Step(kDt);
    // Moved and stopped while at rest, with no step between.
    w.SetPose(sleeper, {0, 0.5f, 6}, Quat{});
    // Takes the slab from under the rider and puts it in the ball's line at z = 12. The slab is
    // recorded as well, though it is kinematic.
    w.SetPose(kinematic, {0, 0.25f, 12}, Quat{});
    WorldRayHit3D hit;
    // The ray is cast before any step, so it finds the box only if SetPose itself renewed the
    // bounds of the sleeping body.
    hitTheMovedBox = w.RayCast({0, 3, 6}, {0, -1, 0}, hit, 10) && hit.body == sleeper;
    // Five steps at a speed of 30 carry the box 3 units, from x = 3.6 to about 0.6. Its side then
    // stands near x = 0.1, within reach of a ball of radius 0.25 coming along x = 0.
    w.SetVelocity(tossed, {-30, 2, 0}); // across the throw's way
    for (int s = 0; s < 5; ++s)
        w.Step(kDt);
    w.Sleep(tossed); // hangs where it flew to
    BodyDesc3D ball;
    ball.position = {0, 0.5f, 0};
    ball.shapes.push_back(Sphere(0.25f));
    const BodyId thrown = w.CreateBody(ball);
    // The order of this list is the order of the poses within each step: sleeper, slab, rider,
    // tossed box and ball. The test below picks out the sleeper by its place.
    bodies.push_back(thrown);
    w.SetVelocity(thrown, {0, 0, 12});
    (void)rider;
    return StepAndRecord(w, bodies, 60);
}

TEST(PhysicsWorld3D, RemakingOnlyTheMovingBodiesBoundsGivesTheSameRunBitForBit) {
    PhysicsWorld3D every, moving;
    // Only this world is told not to refresh all bounds; the other keeps its default. The setting
    // has to be made before the run, so that it holds for every step.
    moving.SetRefreshAllBounds(false);
    bool everyHit = false, movingHit = false;
    const std::vector<Pose> a = RestingBodiesMovedRun(every, everyHit);
    const std::vector<Pose> b = RestingBodiesMovedRun(moving, movingHit);
    ASSERT_EQ(a.size(), b.size());
    // Comparing pose by pose makes a failure name the first difference. With five bodies to a
    // step, pose 12 is the third step (12 / 5 = 2, counted from 0) and the third body, the rider.
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(Pose)), 0) << "pose " << i;
    EXPECT_TRUE(everyHit);
    EXPECT_TRUE(movingHit) << "the box teleported while asleep is where a ray finds it";
    // The fifth pose from the end is the first body of the last step, the box that was teleported
    // to z = 6. Having moved on by more than 0.6 shows that the ball really met it.
    EXPECT_GT(a[a.size() - 5].p.z, 6.6f) << "the ball knocks the teleported box on";
}

TEST(PhysicsWorld3D, DescribeMovesABodyToAnotherWorld) {
    PhysicsWorld3D a, b;
    BodyDesc3D d;
    d.position = {1, 2, 3};
    d.velocity = {0, 0, 4};
    d.constraints = kLockTurnX;
    d.shapes.push_back(Box({1, 2, 3}));
    BodyId in = a.CreateBody(d);
    a.Step(kDt);
    // The body must be described before it is removed, as its id is stale afterwards. The step
    // before this changes velocity and position, so the copy is compared with the description
    // taken here and not with the one the body was made from.
    BodyDesc3D moved = a.Describe(in);
    a.RemoveBody(in);
    BodyId out = b.CreateBody(moved);
    EXPECT_EQ(b.Velocity(out), moved.velocity);
    EXPECT_NEAR(b.Position(out).z, moved.position.z, 1e-6f);
    EXPECT_EQ(b.Constraints(out), kLockTurnX);
    EXPECT_EQ(b.ShapeCount(out), 1u);
    EXPECT_EQ(a.BodyCount(), 0u);
}

} // namespace
} // namespace sc::physics::test
