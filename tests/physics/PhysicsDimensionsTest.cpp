// What the body and collider components share across dimensions, run in both: the shared
// settings reach the world and a refused one changes nothing, a body's pose set without a body
// goes to its transform, a scaled object rebuilds its shapes, a re-entrant step is refused and
// said, and a held write-back holds.
#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "tests/support/TestWorlds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace sc {
namespace {

using test::kDt;

// One dimension's components and how a test gives them a position and reads their speed.
struct Three {
    using Body = sc::Body;
    // The write-back test creates its scene with this option, so the world it steps by hand is of
    // the same dimension as the components under test.
    static constexpr PrivatePhysics kOwnWorld = PrivatePhysics::Physics3D;
    using Box = BoxCollider;
    // Returns the dimension's own vector type, so the result can go straight to SetPosition and be
    // compared with position().
    static Vec3 At(float x, float y) { return {x, y, 0}; }
    static float Speed(const Body& b) { return b.velocity().Length(); }
    static float Width(const Box& c) { return c.bounds().Size().x; }
    static void Push(Body& b, float vx) { b.SetVelocity({vx, 0, 0}); }
    static void NoGravity(Body& b) { b.SetGravityOn(false); }
};
// Has to offer the same names as Three, because the typed tests reach the components through D
// alone.
struct Two {
    using Body = sc::Body2D;
    static constexpr PrivatePhysics kOwnWorld = PrivatePhysics::Physics2D;
    using Box = BoxCollider2D;
    static Vec2 At(float x, float y) { return {x, y}; }
    static float Speed(const Body& b) { return b.velocity().Length(); }
    static float Width(const Box& c) { return c.bounds().Size().x; }
    static void Push(Body& b, float vx) { b.SetVelocity({vx, 0}); }
    // The 2D body takes a factor where the 3D one takes a switch; zero has the same effect.
    static void NoGravity(Body& b) { b.SetGravityScale(0); }
};

template <class D>
class BodiesInBothDimensions : public ::testing::Test {
protected:
    Runner runner;
    // Gravity is off, so a body made here keeps the speed it is pushed with unless damping or a
    // contact changes it. Bodies made with the same x would overlap.
    SceneObject& MakeBody(const char* name, float x = 0) {
        SceneObject& g = SceneObject::Create(name);
        g.transform().SetPosition({x, 5, 0});
        g.Add<typename D::Box>();
        D::NoGravity(g.Add<typename D::Body>());
        return g;
    }
};
using Dimensions = ::testing::Types<Three, Two>;
TYPED_TEST_SUITE(BodiesInBothDimensions, Dimensions);

TYPED_TEST(BodiesInBothDimensions, DampingSetOnTheComponentSlowsItsBodyAndARefusedOneChangesNothing) {
    using D = TypeParam;
    auto& free = *this->MakeBody("Free").template Get<typename D::Body>();
    // Ten units away from the other box, so the two never touch and damping is the only difference
    // between them.
    auto& damped = *this->MakeBody("Damped", 10).template Get<typename D::Body>();
    free.SetLinearDamping(0);
    damped.SetLinearDamping(2);
    D::Push(free, 4);
    D::Push(damped, 4);
    // The 25 steps make half a second. At a damping of 2 per second the speed falls to about 4 *
    // exp(-1) = 1.5, clear of the limit of 2.
    this->runner.Run(25, kDt);
    EXPECT_NEAR(D::Speed(free), 4.0f, 1e-3f);
    EXPECT_LT(D::Speed(damped), 4.0f * 0.5f) << "half a second at 2 per second takes well over half";

    damped.SetLinearDamping(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(damped.linearDamping(), 2.0f);
    EXPECT_TRUE(this->runner.log.Contains("on 'Damped': refused a damping of nan"));
    // The mass was never set, so the 1 expected after the refusal is the default. The 3 that
    // follows shows that a refusal does not block later valid values.
    damped.SetMass(std::numeric_limits<float>::infinity());
    EXPECT_EQ(damped.mass(), 1.0f);
    damped.SetMass(3);
    EXPECT_EQ(damped.mass(), 3.0f);
}

TYPED_TEST(BodiesInBothDimensions, APoseSetOnABodyThatHasNoneGoesToItsTransform) {
    using D = TypeParam;
    SceneObject& g = this->MakeBody("Idle");
    auto& body = *g.template Get<typename D::Body>();
    // An inactive object has no body in the world, so the position set next can only go to the
    // transform.
    g.SetActive(false);
    body.SetPosition(D::At(3, 4));
    EXPECT_EQ(g.transform().position().x, 3.0f);
    EXPECT_EQ(g.transform().position().y, 4.0f);
    g.SetActive(true);
    EXPECT_EQ(body.position(), D::At(3, 4)) << "the body comes back where the transform says";
}

TYPED_TEST(BodiesInBothDimensions, AnObjectScaledAfterItsBodyWasMadeRebuildsItsShapes) {
    using D = TypeParam;
    SceneObject& g = this->MakeBody("Grows");
    // A step at the original scale first, so that the scaling meets a body that already exists.
    this->runner.Run(1, kDt);
    auto& box = *g.template Get<typename D::Box>();
    EXPECT_NEAR(D::Width(box), 1.0f, 0.1f);
    g.transform().SetLocalScale({3, 1, 1});
    this->runner.Run(1, kDt);
    EXPECT_NEAR(D::Width(box), 3.0f, 0.1f);
}

// Steps its own scene's world from inside a contact hook.
class Restepper : public Behaviour {
    SC_COMPONENT(Restepper, Behaviour)
public:
    static void Reflect(TypeBuilder<Restepper>&) {}
    // Starts true so that the test also fails if no contact hook ever ran; only a refused step
    // makes it false.
    bool stepped = true;
    void OnCollision(const Collision&) override { stepped = PhysicsOf(*sceneObject().scene()).Simulate(kDt); }
    void OnCollision2D(const Collision2D&) override {
        stepped = Physics2DOf(*sceneObject().scene()).Simulate(kDt);
    }
};

TYPED_TEST(BodiesInBothDimensions, AStepAskedForFromInsideTheWorldsOwnHooksIsRefusedAndSaid) {
    using D = TypeParam;
    SceneObject& ground = SceneObject::Create("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.transform().SetLocalScale({40, 1, 40});
    ground.Add<typename D::Box>();
    SceneObject& cube = SceneObject::Create("Cube");
    // The ground's top is at -0.5 + 0.5 = 0 and the cube's underside at 0.6 - 0.5 = 0.1, so the
    // cube has a short fall and lands within the 20 steps.
    cube.transform().SetPosition({0, 0.6f, 0});
    cube.Add<typename D::Box>();
    cube.Add<typename D::Body>();
    auto& probe = cube.Add<Restepper>();
    this->runner.Run(20, kDt);
    EXPECT_FALSE(probe.stepped);
    // The text starts at the dot, so one check fits whichever dimension's name the log puts before
    // it.
    EXPECT_TRUE(
        this->runner.log.Contains(".Simulate called from inside the same scene's contact hooks; ignored"));
}

TYPED_TEST(BodiesInBothDimensions, AHeldWriteBackLeavesTransformsWhereTheyWereUntilItEnds) {
    using D = TypeParam;
    Scene& own = Scenes::Create("Own", SceneOptions{D::kOwnWorld});
    SceneObject& g = SceneObject::Create("Falls", own);
    g.Add<typename D::Box>();
    auto& body = g.Add<typename D::Body>();
    auto& follower = SceneObject::Create("Follows", own);
    follower.transform().SetPosition({5, 0, 0});
    follower.Add<typename D::Box>();
    follower.Add<typename D::Body>().SetFollowsEveryStep(true);
    // The two handles differ in type. With if constexpr on D the other branch is discarded, and
    // the lambda's return type is deduced from the one that remains.
    auto handle = [&] {
        if constexpr (std::is_same_v<D, Three>)
            return PhysicsOf(own);
        else
            return Physics2DOf(own);
    }();
    handle.HoldWriteBack(true);
    for (int i = 0; i < 10; ++i)
        handle.Simulate(kDt);
    EXPECT_EQ(g.transform().position().y, 0.0f) << "held back";
    EXPECT_LT(follower.transform().position().y, 0.0f) << "follows every step";
    EXPECT_LT(body.position().y, 0.0f) << "the body itself fell";
    handle.HoldWriteBack(false);
    // No step lies between the release and this check, so ending the hold must itself write the
    // pose back.
    EXPECT_EQ(g.transform().position().y, body.position().y);
}

} // namespace
} // namespace sc
