// The 2D world layer: resting, triggers, force modes, ray casts, stepping and determinism.
#include "platform/physics/PhysicsWorld.hpp"
#include "tests/support/TestWorlds.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace sc::physics::test {
namespace {

// Checks PhysicsWorld2D directly, without scenes or components. Each test builds a small world,
// steps it, and compares poses, velocities, events or ray hits with values worked out by hand.
// Box2 and Circle describe shapes, and TestWorld2D makes bodies from them and gathers the events
// of each step, because the world holds only those of its latest one. Throw2D serves the last
// test, which runs it in two new worlds and compares the recorded numbers bit for bit.
ShapeDesc2D Box2(Vec2 size, bool trigger = false) {
    ShapeDesc2D s;
    s.type = ShapeType2D::Box;
    s.size = size;
    s.trigger = trigger;
    return s;
}

ShapeDesc2D Circle(float r, bool trigger = false) {
    ShapeDesc2D s;
    s.type = ShapeType2D::Circle;
    s.radius = r;
    s.trigger = trigger;
    return s;
}

// A world with a log of events that grows over its whole life. Only the events are copied into
// `seen`, not their contact points: firstPoint indexes the points of the step that made the event,
// so normals must be read from world.Events() before the next step. Calling world.Step directly
// leaves `seen` as it was.
struct TestWorld2D {
    PhysicsWorld2D world;
    std::vector<ContactEvent2D> seen;

    BodyId CreateGround(float topY = 0, uint32_t layer = 0) {
        BodyDesc2D d;
        d.type = BodyType2D::Static;
        d.position = {0, topY - 0.5f};
        ShapeDesc2D s = Box2({40, 1});
        s.layer = layer;
        d.shapes.push_back(s);
        return world.CreateBody(d);
    }
    BodyId CreateBox(Vec2 p, Vec2 size = {1, 1}) {
        BodyDesc2D d;
        d.position = p;
        d.shapes.push_back(Box2(size));
        return world.CreateBody(d);
    }
    // A failed ASSERT returns from this helper only; the test that called it goes on.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(world.Step(kDt));
            const StepEvents2D& e = world.Events();
            seen.insert(seen.end(), e.events.begin(), e.events.end());
        }
    }
    // Which of the two bodies is reported as A is not fixed, so both orders count. Solid contacts
    // and trigger entries are counted apart.
    int Count(BodyId a, BodyId b, bool trigger) const {
        int n = 0;
        for (const ContactEvent2D& e : seen)
            if (e.trigger == trigger && ((e.bodyA == a && e.bodyB == b) || (e.bodyA == b && e.bodyB == a)))
                ++n;
        return n;
    }
};

TEST(PhysicsWorld2D, BoxDroppedOnGroundComesToRestWithOneCollisionEntry) {
    TestWorld2D t;
    BodyId ground = t.CreateGround();
    BodyId box = t.CreateBox({0, 3});
    t.Step(150);
    EXPECT_NEAR(t.world.Position(box).y, 0.5f, 0.02f);
    EXPECT_EQ(t.Count(box, ground, false), 1);
    const ContactEvent2D& e = t.seen.front();
    ASSERT_GT(e.pointCount, 0u);
    t.Step(200);
    EXPECT_TRUE(t.world.IsSleeping(box));
}

TEST(PhysicsWorld2D, CollisionNormalPointsFromBTowardsA) {
    TestWorld2D t;
    BodyId ground = t.CreateGround();
    BodyId box = t.CreateBox({0, 1});
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(t.world.Step(kDt));
        const StepEvents2D& ev = t.world.Events();
        if (ev.events.empty()) continue;
        const ContactEvent2D& e = ev.events[0];
        ASSERT_GT(e.pointCount, 0u);
        Vec2 n = ev.points[e.firstPoint].normal;
        // The normal points from B towards A, so it is turned round when the box is B. Without
        // this the sign would depend on the order in which the pair is reported.
        Vec2 towardsBox = e.bodyA == box ? n : -n;
        EXPECT_NEAR(towardsBox.y, 1.0f, 1e-4f);
        EXPECT_TRUE(e.bodyA == ground || e.bodyB == ground);
        return;
    }
    FAIL() << "no contact";
}

TEST(PhysicsWorld2D, TriggerReportsEntryOnceLetsBodyPassAndTurnedSolidBlocks) {
    TestWorld2D t;
    t.world.SetGravity({});
    BodyDesc2D trig;
    trig.type = BodyType2D::Static;
    trig.shapes.push_back(Box2({1, 1}, true));
    BodyId gate = t.world.CreateBody(trig);
    BodyDesc2D ball;
    ball.position = {-3, 0};
    ball.velocity = {5, 0};
    ball.shapes.push_back(Circle(0.25f));
    BodyId b = t.world.CreateBody(ball);
    // 60 steps of 0.02 s at speed 5 cover 6 units, which takes the ball from x = -3 through the
    // gate to about 3, clear of it before the gate turns solid.
    t.Step(60);
    EXPECT_GT(t.world.Position(b).x, 2.9f);
    EXPECT_EQ(t.Count(b, gate, true), 1);
    t.world.SetShapeTrigger(gate, 0, false);
    t.world.SetVelocity(b, {-5, 0});
    t.Step(60);
    // The solid gate's right face is at x = 0.5, so a ball that was not stopped would be near -3
    // by now.
    EXPECT_GT(t.world.Position(b).x, 0.5f);
    EXPECT_EQ(t.Count(b, gate, false), 1);
}

TEST(PhysicsWorld2D, ForceAndImpulseGiveTheirVelocityChange) {
    for (ForceMode mode : {ForceMode::Force, ForceMode::Impulse}) {
        SCOPED_TRACE(int(mode));
        TestWorld2D t;
        t.world.SetGravity({});
        BodyDesc2D d;
        d.mass = 2;
        d.angularDamping = 0;
        d.shapes.push_back(Box2({3, 1})); // area 3: the given mass wins over the area
        BodyId b = t.world.CreateBody(d);
        EXPECT_FLOAT_EQ(t.world.Mass(b), 2.0f);
        t.world.ApplyForce(b, {4, 0}, mode);
        t.Step(1);
        // For 4 on a mass of 2, a force acting over one step gives 4 * 0.02 / 2 = 0.04, while an
        // impulse gives 2 whatever the step length.
        float expected = mode == ForceMode::Force ? 4 * kDt / 2 : 4.0f / 2;
        EXPECT_NEAR(t.world.Velocity(b).x, expected, 1e-6f);
    }
}

TEST(PhysicsWorld2D, RotationIsInDegreesAndPoseRoundTrips) {
    TestWorld2D t;
    t.world.SetGravity({});
    BodyId b = t.CreateBox({0, 0});
    t.world.SetPose(b, {2, 3}, 90);
    EXPECT_NEAR(t.world.Rotation(b), 90.0f, 1e-4f);
    EXPECT_EQ(t.world.Position(b), (Vec2{2, 3}));
    t.world.SetAngularVelocity(b, 45);
    t.Step(50);
    // 50 steps of 0.02 s at 45 degrees a second make 45 degrees, so about 135 in all. The damping
    // takes off roughly one degree, which the tolerance of 2 allows.
    EXPECT_NEAR(t.world.Rotation(b), 90.0f + 45.0f * 50 * kDt, 2.0f); // angular damping 0.05 takes a little
    EXPECT_EQ(t.world.GetBodyType(b), BodyType2D::Dynamic);
    t.world.SetBodyType(b, BodyType2D::Static);
    EXPECT_EQ(t.world.GetBodyType(b), BodyType2D::Static);
}

TEST(PhysicsWorld2D, RaycastLengthAndLayerMask) {
    TestWorld2D t;
    BodyId ground = t.CreateGround(0, 8);
    BodyDesc2D d;
    d.type = BodyType2D::Static;
    d.position = {0, 2};
    ShapeDesc2D s = Box2({1, 1});
    s.layer = kNoRayHitsLayer;
    d.shapes.push_back(s);
    BodyId ignored = t.world.CreateBody(d);
    WorldRayHit2D hit;
    // The box at y = 2 lies in the ray's way but on the layer that the default mask leaves out, so
    // the first thing to hit is the ground, 5 away: 4.9 falls short and 5.1 reaches it.
    EXPECT_FALSE(t.world.RayCast({0, 5}, {0, -1}, hit, 4.9f));
    ASSERT_TRUE(t.world.RayCast({0, 5}, {0, -1}, hit, 5.1f));
    EXPECT_EQ(hit.body, ground);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    ASSERT_TRUE(t.world.RayCast({0, 5}, {0, -1}, hit, kInfinity, kAllLayers));
    EXPECT_EQ(hit.body, ignored);
    // The mask 1 selects layer 0 alone, and neither body is on it.
    EXPECT_FALSE(t.world.RayCast({0, 5}, {0, -1}, hit, kInfinity, 1u));
}

TEST(PhysicsWorld2D, StepRefusesNonPositiveTimeAndStaleIdsAreIgnored) {
    TestWorld2D t;
    EXPECT_FALSE(t.world.Step(0));
    EXPECT_FALSE(t.world.Step(-1));
    EXPECT_TRUE(t.world.Step(kDt));
    BodyId b = t.CreateBox({0, 0});
    t.world.RemoveBody(b);
    EXPECT_FALSE(t.world.IsValid(b));
    t.world.ApplyForce(b, {1, 1});
    EXPECT_EQ(t.world.Position(b), Vec2{});
    EXPECT_EQ(t.world.BodyCount(), 0u);
}

TEST(PhysicsWorld2D, PolygonOfManyPointsCollides) {
    TestWorld2D t;
    t.CreateGround();
    BodyDesc2D d;
    d.position = {0, 3};
    ShapeDesc2D poly;
    poly.type = ShapeType2D::Polygon;
    // Twelve points are more than the eight that Box2D takes in one polygon by default, so they
    // cannot be passed on as they are. The outline rests at 0.5 on a corner or about 0.483 on a
    // side, both within the tolerance.
    for (int i = 0; i < 12; ++i) {
        float a = float(i) / 12 * 2 * kPi;
        poly.points.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
    }
    d.shapes.push_back(poly);
    BodyId b = t.world.CreateBody(d);
    t.Step(150);
    EXPECT_NEAR(t.world.Position(b).y, 0.5f, 0.05f);
}

// Throws a circle at a row of four upright boxes, 0.1 apart, and records x, y and angle of the
// five bodies after each of 40 steps: 600 numbers in a fixed order, so that two runs can be
// compared place by place.
std::vector<float> Throw2D(PhysicsWorld2D& w) {
    BodyDesc2D g;
    g.type = BodyType2D::Static;
    g.position = {0, -0.5f};
    g.shapes.push_back(Box2({40, 1}));
    w.CreateBody(g);
    std::vector<BodyId> bodies;
    for (int i = 0; i < 4; ++i) {
        BodyDesc2D d;
        d.position = {4.0f + float(i) * 0.6f, 0.5f};
        d.shapes.push_back(Box2({0.5f, 1}));
        bodies.push_back(w.CreateBody(d));
    }
    BodyDesc2D p;
    p.position = {0, 0.5f};
    p.shapes.push_back(Circle(0.5f));
    BodyId proj = w.CreateBody(p);
    bodies.push_back(proj);
    w.ApplyForce(proj, {50, 3}, ForceMode::Impulse);
    std::vector<float> out;
    for (int s = 0; s < 40; ++s) {
        w.Step(kDt);
        for (BodyId b : bodies) {
            out.push_back(w.Position(b).x);
            out.push_back(w.Position(b).y);
            out.push_back(w.Rotation(b));
        }
    }
    return out;
}

TEST(PhysicsWorld2D, FortyStepThrowInAFreshWorldRepeatsBitForBit) {
    PhysicsWorld2D a, b;
    std::vector<float> ra = Throw2D(a), rb = Throw2D(b);
    ASSERT_EQ(ra.size(), rb.size());
    // Comparing bytes is stricter than comparing floats: even 0 and -0 would count as different.
    EXPECT_EQ(std::memcmp(ra.data(), rb.data(), ra.size() * sizeof(float)), 0);
}

} // namespace
} // namespace sc::physics::test
