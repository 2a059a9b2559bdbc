// Nothing non-finite enters a physics world: every way of handing a body a NaN or an infinity
// is refused, the body goes on from its last good state, and the refusal names the body.
#include "tests/support/TestWorlds.hpp"

#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "platform/physics/PhysicsWorld.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace sc {
namespace {

// Feeds NaN and infinity to the 3D world, the 2D world and the scene components, and checks that
// each refusal is reported while bodies stay finite. The two world tests run a table of cases,
// each in new worlds: the listener is attached first, the body is set moving, one bad call is
// made, and a twin world that had no such call is stepped alongside to show that both end equal.
// One test covers bodies that are described with bad values from the start. The scene test reads
// its refusals from the Runner's log, where the component and object names come first.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using physics::BodyId;

// Listener returns a lambda that holds a pointer to this object, so a Refusals must not be copied
// or moved once its listener is set, and must still be alive at any later call on the world that
// reports.
struct Refusals {
    std::vector<std::pair<BodyId, std::string>> heard;
    physics::RefusalListener Listener() {
        return [this](BodyId id, const std::string& what) { heard.push_back({id, what}); };
    }
};

// One way of handing a body a bad value. `give` returns the world's own answer, where false means
// refused. `told` is searched for inside the message and not compared with the whole of it, so it
// may be just the start of a phrase.
template <class World>
struct GuardCase {
    const char* what;
    std::function<bool(World&, BodyId)> give;
    const char* told;
};

TEST(PhysicsGuard, A3DWorldRefusesEveryNonFiniteValueAndTheBodyGoesOnAsBefore) {
    using W = physics::PhysicsWorld3D;
    const GuardCase<W> cases[] = {
        {"position",
         [](W& w, BodyId b) {
             return w.SetPosition(b, {kNaN, 0, 0});
         },
         "a position of (nan, 0, 0)"},
        {"pose",
         [](W& w, BodyId b) {
             return w.SetPose(b, {0, kInf, 0}, Quat{});
         },
         "a position of (0, inf, 0)"},
        {"rotation",
         [](W& w, BodyId b) {
             return w.SetRotation(b, {0, kNaN, 0, 1});
         },
         "a rotation of"},
        {"rotation too long to normalise",
         [](W& w, BodyId b) {
             // Each component is finite here, but 3e38 squared is far above the largest float,
             // about 3.4e38, so the squared length overflows to infinity. A check of the
             // components one by one would let this rotation through.
             return w.SetRotation(b, {3e38f, 3e38f, 0, 1});
         },
         "a rotation of (3e+38, 3e+38, 0, 1)"},
        {"velocity",
         [](W& w, BodyId b) {
             return w.SetVelocity(b, {0, 0, -kInf});
         },
         "a velocity of (0, 0, -inf)"},
        {"angular velocity",
         [](W& w, BodyId b) {
             return w.SetAngularVelocity(b, {kNaN, 0, 0});
         },
         "an angular velocity of"},
        {"force",
         [](W& w, BodyId b) {
             return w.ApplyForce(b, {kNaN, 1, 0});
         },
         "a force of (nan, 1, 0)"},
        {"impulse",
         [](W& w, BodyId b) {
             // The mode does not change the wording: an impulse is reported as a force too.
             return w.ApplyForce(b, {0, kInf, 0}, physics::ForceMode::Impulse);
         },
         "a force of (0, inf, 0)"},
        {"explosion",
         [](W& w, BodyId b) {
             return w.ApplyExplosion(b, kInf, {0, 0, 0}, 5);
         },
         "an explosion of inf"},
        {"mass", [](W& w, BodyId b) { return w.SetMass(b, kNaN); }, "a mass of nan"},
        {"damping",
         [](W& w, BodyId b) {
             // Only the second value is bad. The message prints the last two together, so the
             // finite 0 shows up beside the infinity.
             return w.SetSettings(b, {1, kInf, 0});
         },
         "a damping of inf, 0"},
        {"shapes",
         [](W& w, BodyId b) {
             return w.SetShapes(b, {{physics::test::Box({1, kNaN, 1})}});
         },
         "shapes with a non-finite size"},
        {"material", [](W& w, BodyId b) { return w.SetShapeMaterial(b, 0, kNaN, 0); }, "a friction of nan"},
        {"state",
         [](W& w, BodyId b) {
             // Starting from the body's own state and spoiling one number makes sure that nothing
             // else in the state can be the cause of the refusal.
             physics::BodyState3D s = w.GetState(b);
             s.velocity[1] = kNaN;
             return w.SetState(b, s);
         },
         "a state with a non-finite"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        physics::test::TestWorld3D t;
        Refusals refusals;
        t.world.SetRefusalListener(refusals.Listener());
        t.CreateFloor();
        BodyId box = t.CreateBox({0, 2, 0});
        // The body must be moving when the bad call comes: with a body at rest, a refusal that
        // also cleared the velocity would go unnoticed.
        t.world.SetVelocity(box, {1, 0, 0});
        t.Step(5);
        const physics::BodyState3D before = t.world.GetState(box);

        EXPECT_FALSE(c.give(t.world, box));
        EXPECT_TRUE(t.world.GetState(box) == before) << "the body keeps its last good state";
        // This has to be an ASSERT, since the lines below index the first entry. Exactly one entry
        // also shows that the valid setup calls reported nothing.
        ASSERT_EQ(refusals.heard.size(), 1u);
        EXPECT_EQ(refusals.heard[0].first, box);
        EXPECT_NE(refusals.heard[0].second.find(c.told), std::string::npos) << refusals.heard[0].second;
        EXPECT_NE(refusals.heard[0].second.find("; the body keeps its last good state"), std::string::npos);

        // Going on from there is what the same world does without the refused call.
        physics::test::TestWorld3D twin;
        // The twin repeats the setup call for call and takes the same 5 + 60 steps. The final
        // comparison is exact, so another creation order or step count could make it fail without
        // any fault in the guard.
        twin.CreateFloor();
        BodyId same = twin.CreateBox({0, 2, 0});
        twin.world.SetVelocity(same, {1, 0, 0});
        twin.Step(5);
        t.Step(60);
        twin.Step(60);
        EXPECT_TRUE(t.world.GetState(box) == twin.world.GetState(same));
    }
}

TEST(PhysicsGuard, ABodyDescribedWithNonFiniteValuesIsMadeAtRestAtTheOrigin) {
    physics::test::TestWorld3D t;
    Refusals refusals;
    t.world.SetRefusalListener(refusals.Listener());
    physics::BodyDesc3D d;
    d.position = {kNaN, 1, 0};
    d.velocity = {0, kInf, 0};
    d.shapes.push_back(physics::test::Box({1, 1, kInf}));
    BodyId b = t.world.CreateBody(d);
    // Three bad values in one description give a single report that lists them all. It carries the
    // id that CreateBody returns, so the body has its id before the refusal is told.
    ASSERT_EQ(refusals.heard.size(), 1u);
    EXPECT_EQ(refusals.heard[0].first, b);
    EXPECT_NE(refusals.heard[0].second.find("a position of (nan, 1, 0), a velocity of (0, inf, 0), shape 0"),
              std::string::npos)
        << refusals.heard[0].second;
    t.Step(30);
    Vec3 p = t.world.Position(b);
    EXPECT_TRUE(physics::guard::Finite(p));
    EXPECT_EQ(p.x, 0.0f);

    physics::WorldRayHit3D hit;
    EXPECT_FALSE(t.world.RayCast({0, kNaN, 0}, {0, -1, 0}, hit));
    EXPECT_FALSE(t.world.RayCast({0, 5, 0}, {kInf, -1, 0}, hit));
    // Both vectors are finite, but the origin is so near the float limit that a reach of more than
    // about 4e37 along x would overflow. The answer must still be a plain false.
    EXPECT_FALSE(t.world.RayCast({3e38f, 5, 0}, {1, 0, 0}, hit));
    // There is no floor in this world, so the ray can only hit the body itself. The shape
    // described with an infinite side therefore exists with a size that a ray can meet.
    EXPECT_TRUE(t.world.RayCast({0, 5, 0}, {0, -1, 0}, hit));

    t.world.SetGravity({0, kNaN, 0});
    EXPECT_EQ(t.world.Gravity(), Vec3(0, -9.81f, 0));
    // Gravity belongs to the world and not to a body, so its refusal carries the null id.
    EXPECT_EQ(refusals.heard.back().first, BodyId{});
}

TEST(PhysicsGuard, A2DWorldRefusesEveryNonFiniteValueAndTheBodyGoesOnAsBefore) {
    using W = physics::PhysicsWorld2D;
    const GuardCase<W> cases[] = {
        {"pose",
         [](W& w, BodyId b) {
             return w.SetPose(b, {kNaN, 0}, 0);
         },
         "a position of (nan, 0)"},
        {"angle",
         [](W& w, BodyId b) {
             // The position is fine, yet the pose is refused as a whole: the state compared
             // afterwards must not show the body moved to the origin.
             return w.SetPose(b, {0, 0}, kInf);
         },
         "a rotation of inf"},
        {"velocity",
         [](W& w, BodyId b) {
             return w.SetVelocity(b, {kInf, 0});
         },
         "a velocity of (inf, 0)"},
        {"spin", [](W& w, BodyId b) { return w.SetAngularVelocity(b, kNaN); }, "an angular velocity of nan"},
        {"force",
         [](W& w, BodyId b) {
             return w.ApplyForce(b, {0, -kInf}, physics::ForceMode::Impulse);
         },
         "a force of (0, -inf)"},
        {"mass", [](W& w, BodyId b) { return w.SetMass(b, kInf); }, "a mass of inf"},
        {"gravity scale", [](W& w, BodyId b) { return w.SetGravityScale(b, kNaN); },
         "a gravity scale of nan"},
        {"state",
         [](W& w, BodyId b) {
             physics::BodyState2D s = w.GetState(b);
             s.frame[0] = kInf;
             return w.SetState(b, s);
         },
         "a state with a non-finite"},
    };
    // Builds the same scene in the tested world and in its twin, with the same calls in the same
    // order, and returns the box's id. The ground is 1 high and centred at y = -0.5, so its top is
    // at 0.
    auto make = [](physics::PhysicsWorld2D& w) {
        physics::BodyDesc2D ground;
        ground.type = physics::BodyType2D::Static;
        ground.position = {0, -0.5f};
        ground.shapes.push_back({});
        ground.shapes.back().size = {40, 1};
        w.CreateBody(ground);
        physics::BodyDesc2D box;
        box.position = {0, 2};
        box.velocity = {1, 0};
        box.shapes.push_back({});
        return w.CreateBody(box);
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        physics::PhysicsWorld2D w, twin;
        Refusals refusals;
        w.SetRefusalListener(refusals.Listener());
        BodyId box = make(w), same = make(twin);
        // The comma keeps both Step calls inside the loop. With a semicolon the twin would be
        // stepped once, after the loop, and the final comparison would fail.
        for (int i = 0; i < 5; ++i)
            w.Step(0.02f), twin.Step(0.02f);
        const physics::BodyState2D before = w.GetState(box);
        EXPECT_FALSE(c.give(w, box));
        EXPECT_TRUE(w.GetState(box) == before);
        ASSERT_EQ(refusals.heard.size(), 1u);
        EXPECT_EQ(refusals.heard[0].first, box);
        EXPECT_NE(refusals.heard[0].second.find(c.told), std::string::npos) << refusals.heard[0].second;
        for (int i = 0; i < 60; ++i)
            w.Step(0.02f), twin.Step(0.02f);
        EXPECT_TRUE(w.GetState(box) == twin.GetState(same));
        physics::WorldRayHit2D hit;
        EXPECT_FALSE(w.RayCast({kNaN, 5}, {0, -1}, hit)) << "Box2D would stop at its own assertion";
        EXPECT_TRUE(w.RayCast({0, 5}, {0, -1}, hit));
    }
}

TEST(PhysicsGuard, TheSceneLayerNamesTheBodyAndPutsAMovedTransformBack) {
    Runner runner;
    SceneObject& ground = SceneObject::Create("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.Add<BoxCollider>().SetSize({40, 1, 40});
    SceneObject& cube = SceneObject::Create("Cube");
    cube.transform().SetPosition({0, 2, 0});
    cube.Add<BoxCollider>();
    auto& rb = cube.Add<Body>();
    runner.Run(5, 0.02f);
    // Nothing runs between here and the check of the transform below, so the refused SetPosition
    // must leave this exact value in place at once.
    const Vec3 at = rb.position();

    rb.ApplyForce({kNaN, 0, 0});
    EXPECT_TRUE(runner.log.Contains(
        "Body on 'Cube': refused a force of (nan, 0, 0); the body keeps its last good state"));
    rb.SetMass(kInf);
    EXPECT_EQ(rb.mass(), 1.0f);
    rb.SetPosition({0, kNaN, 0});
    EXPECT_EQ(cube.transform().position(), at);

    // A behaviour that moves the transform itself: the move is refused at the next step and
    // the transform shows the body again.
    cube.transform().SetPosition({kInf, 0, 0});
    // The ground has a collider but no Body, so its refusal is logged under the collider's name.
    ground.transform().SetRotation({kNaN, 0, 0, 1});
    runner.Run(1, 0.02f);
    EXPECT_TRUE(runner.log.Contains("Body on 'Cube': refused a position of (inf, 0, 0)"));
    EXPECT_TRUE(runner.log.Contains("BoxCollider on 'Ground': refused a rotation of (nan"));
    EXPECT_TRUE(physics::guard::Finite(cube.transform().position()));
    EXPECT_TRUE(physics::guard::Finite(ground.transform().rotation()));
    // Two seconds are ample: a fall of at most 1.5 takes about 0.55 s. Coming to rest at 0.5 also
    // needs the ground to be back in its old rotation.
    runner.Run(100, 0.02f);
    EXPECT_NEAR(cube.transform().position().y, 0.5f, 0.02f) << "it fell and came to rest as before";

    // A body made from a transform that is not finite starts at the origin, and says so.
    SceneObject& late = SceneObject::Create("Late");
    late.transform().SetPosition({kNaN, 3, 0});
    late.Add<SphereCollider>();
    late.Add<Body>();
    runner.Run(1, 0.02f);
    EXPECT_TRUE(runner.log.Contains("on 'Late': refused a position of (nan, 3, 0)"));
    EXPECT_TRUE(physics::guard::Finite(late.transform().position()));

    SceneObject& flat = SceneObject::Create("Flat");
    flat.Add<BoxCollider2D>();
    auto& rb2 = flat.Add<Body2D>();
    runner.Run(1, 0.02f);
    rb2.SetVelocity({0, kInf});
    EXPECT_TRUE(runner.log.Contains("Body2D on 'Flat': refused a velocity of (0, inf)"));
}

} // namespace
} // namespace sc
