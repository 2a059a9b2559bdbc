// Code misuse in the physics layer is caught in builds that check it (SC_CHECK): an id the world
// never gave out, a component used after its scene unloaded, a contact index past the end. A
// stale id (of a body removed) stays the no-op the world's contract makes it.
#include "tests/support/TestWorlds.hpp"

#include "platform/core/Runner.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "tests/support/Checks.hpp"

#include <functional>

namespace sc {
namespace {

using test::CheckMessageOf;

struct Misuse {
    const char* what;
    std::function<void()> act;
    const char* told; // part of the check's message
};

TEST(PhysicsMisuse, EachMisuseIsCaughtAndSaysWhatItWas) {
    SC_SKIP_WITHOUT_CHECKS();
    Runner runner;
    physics::test::TestWorld3D t, other;
    const physics::BodyId box = t.CreateBox({0, 1, 0});
    other.CreateBox({0, 1, 0});
    const physics::BodyId another = other.CreateBox({5, 1, 0});

    SceneObject& cube = SceneObject::Create("Cube");
    cube.Add<BoxCollider>();
    auto& body = cube.Add<Body>();
    auto held = body.shared_from_this(); // what a task that kept the body would hold
    SceneObject& flat = SceneObject::Create("Flat");
    auto& collider2D = flat.Add<BoxCollider2D>();
    auto held2D = collider2D.shared_from_this();
    DestroyNow(&cube);
    DestroyNow(&flat);

    Collision collision;
    const Misuse cases[] = {
        {"another world's id",
         [&] {
             t.world.SetVelocity(another, {1, 0, 0});
         },
         "never gave out"},
        {"a made-up id",
         [&] {
             t.world.Position({99, 1});
         },
         "never gave out"},
        {"a destroyed body pushed",
         [&] {
             body.ApplyForce({0, 1, 0});
         },
         "Body.ApplyForce on a component that"},
        {"a destroyed body moved",
         [&] {
             body.SetPosition({0, 2, 0});
         },
         "Body.SetPosition"},
        {"a destroyed body's setting", [&] { body.SetMass(2); }, "Body.a setting"},
        {"a destroyed 2D collider", [&] { collider2D.SetTrigger(true); }, "BoxCollider2D.SetTrigger"},
        {"a contact past the end", [&] { collision.GetContact(0); }, "contact index past"},
    };
    for (const Misuse& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string told = CheckMessageOf(c.act);
        EXPECT_NE(told.find(c.told), std::string::npos) << "told: '" << told << "'";
    }

    // Not misuse: a removed body's id is stale, and a call on it does nothing.
    t.world.RemoveBody(box);
    EXPECT_EQ(CheckMessageOf([&] { t.world.SetVelocity(box, {1, 0, 0}); }), "");
    EXPECT_FALSE(t.world.IsValid(box));
}

} // namespace
} // namespace sc
