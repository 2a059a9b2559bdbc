// The bodies of the 2D world: a b2Body made from its description, its type, mass and damping,
// its pose, motion and sleep, forces, the contacts that begin in a step, and the step. The face
// (PhysicsWorld.cpp) has checked ids and values before anything here runs.
#include "platform/physics/Box2DWorld.hpp"

#include <algorithm>

namespace sc::physics {
namespace {

// A value outside the three enumerators falls past the switch and is treated as dynamic.
b2BodyType ToB2(BodyType2D t) {
    switch (t) {
    case BodyType2D::Dynamic:
        return b2_dynamicBody;
    case BodyType2D::Kinematic:
        return b2_kinematicBody;
    case BodyType2D::Static:
        return b2_staticBody;
    }
    return b2_dynamicBody;
}

// Keeps the mass above zero: b2Body::SetMassData would replace a zero or negative mass with 1 kg.
constexpr float kMinMass = 1e-6f;

} // namespace

// The world keeps only a raw pointer to this listener, so this object must stay at its address
// while attached.
WorldBackend<Dim2>::WorldBackend() {
    world.SetContactListener(this);
}
WorldBackend<Dim2>::~WorldBackend() {
    world.SetContactListener(nullptr);
}

// The type and the clamped mass are recorded first because BuildFixtures ends in ApplyMass, which
// reads both. The shapes come from b.shapes, not from the description, so they must be in place
// before this call.
void WorldBackend<Dim2>::Create(Box2DBody& b, const BodyDesc2D& desc) {
    b.type = desc.type;
    b.settings.mass = std::max(desc.mass, kMinMass);
    b.fixedRotation = desc.fixedRotation;
    b2BodyDef bd;
    bd.type = ToB2(desc.type);
    bd.position = ToB2(desc.position);
    bd.angle = desc.rotation * kDeg2Rad;
    bd.linearVelocity = ToB2(desc.velocity);
    bd.angularVelocity = desc.angularVelocity * kDeg2Rad;
    bd.linearDamping = desc.linearDamping;
    bd.angularDamping = desc.angularDamping;
    bd.gravityScale = desc.gravityScale;
    bd.fixedRotation = desc.fixedRotation;
    b.body = world.CreateBody(&bd);
    BuildFixtures(b);
}

void WorldBackend<Dim2>::Destroy(Box2DBody& b) {
    world.DestroyBody(b.body);
    b.body = nullptr;
}

// Disabling drops the body's contacts but keeps its fixtures and velocity. Pairs still touching
// after it is enabled again begin anew and are reported by BeginContact in a later step.
void WorldBackend<Dim2>::Enable(Box2DBody& b, bool on) {
    b.body->SetEnabled(on);
}

// Mass and damping are left in the description as they were. The angle is not wrapped: two full
// turns read as about 720 degrees.
void WorldBackend<Dim2>::Describe(const Box2DBody& b, BodyDesc2D& d) const {
    d.position = FromB2(b.body->GetPosition());
    d.rotation = b.body->GetAngle() * kRad2Deg;
    d.velocity = FromB2(b.body->GetLinearVelocity());
    d.angularVelocity = b.body->GetAngularVelocity() * kRad2Deg;
    d.type = b.type;
    d.gravityScale = b.body->GetGravityScale();
    d.fixedRotation = b.fixedRotation;
}

void WorldBackend<Dim2>::ApplySettings(Box2DBody& b, const BodySettings& s) {
    b.settings.linearDamping = s.linearDamping;
    b.settings.angularDamping = s.angularDamping;
    b.body->SetLinearDamping(s.linearDamping);
    b.body->SetAngularDamping(s.angularDamping);
    b.settings.mass = std::max(s.mass, kMinMass);
    ApplyMass(b);
}

// Fixtures have density 1, so the reset yields a mass equal to their area, with a matching centre
// and inertia. The inertia is then scaled to the wanted mass: an area of 4 and a mass of 2 give a
// scale of 0.5. Without any fixtures the centre is the body's origin and the inertia zero, so the
// body moves but torque does not turn it.
void WorldBackend<Dim2>::ApplyMass(Box2DBody& b) {
    if (b.type != BodyType2D::Dynamic) return;
    b.body->ResetMassData();
    b2MassData md;
    b.body->GetMassData(&md);
    if (md.mass > 0) {
        float scale = b.settings.mass / md.mass;
        md.I *= scale;
    } else {
        md.center = b2Vec2(0, 0);
        md.I = 0;
    }
    md.mass = std::max(b.settings.mass, kMinMass);
    b.body->SetMassData(&md);
}

void WorldBackend<Dim2>::SetBodyType(Box2DBody& b, BodyType2D type) {
    b.type = type;
    // SetType recomputes the mass from the fixture densities, so ApplyMass has to follow, and
    // b.type must already be new because ApplyMass tests it.
    b.body->SetType(ToB2(type));
    ApplyMass(b);
}

void WorldBackend<Dim2>::SetGravityScale(Box2DBody& b, float scale) {
    b.body->SetGravityScale(scale);
}

void WorldBackend<Dim2>::SetFixedRotation(Box2DBody& b, bool on) {
    b.fixedRotation = on;
    // This also resets the mass data and stops the spin, so the configured mass is put back
    // afterwards.
    b.body->SetFixedRotation(on);
    ApplyMass(b);
}

// --- Forces -------------------------------------------------------------------------------

void WorldBackend<Dim2>::ApplyForce(Box2DBody& b, Vec2 v, ForceMode mode) {
    if (b.type != BodyType2D::Dynamic) return;
    b2Body& body = *b.body;
    switch (mode) {
    case ForceMode::Force:
        body.ApplyForceToCenter(ToB2(v), true);
        break;
    case ForceMode::Acceleration:
        // Multiplying by the mass cancels it out: 10 on a 2 kg body becomes a force of 20.
        body.ApplyForceToCenter(ToB2(v * body.GetMass()), true);
        break;
    case ForceMode::Impulse:
        body.ApplyLinearImpulseToCenter(ToB2(v), true);
        break;
    case ForceMode::VelocityChange:
        body.SetLinearVelocity(body.GetLinearVelocity() + ToB2(v));
        // SetLinearVelocity wakes a body only for a non-zero result, so waking is made explicit.
        body.SetAwake(true);
        break;
    }
}

// --- Contacts and the step -----------------------------------------------------------------

void WorldBackend<Dim2>::BeginContact(b2Contact* c) {
    auto* ta = reinterpret_cast<FixtureTag*>(c->GetFixtureA()->GetUserData().pointer);
    auto* tb = reinterpret_cast<FixtureTag*>(c->GetFixtureB()->GetUserData().pointer);
    if (!ta || !tb || ta->body == tb->body) return;
    bool trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
    // The body with the lower index becomes A whatever order Box2D chose: indices 7 and 3 are
    // swapped, and the normal then already points from our B to our A.
    bool swap = ta->body->index > tb->body->index;
    const FixtureTag* a = swap ? tb : ta;
    const FixtureTag* b = swap ? ta : tb;
    ContactEvent e;
    e.bodyA = a->body->Id();
    e.bodyB = b->body->Id();
    e.shapeA = a->shape;
    e.shapeB = b->shape;
    e.userDataA = a->body->shapes[a->shape].userData;
    e.userDataB = b->body->shapes[b->shape].userData;
    e.trigger = trigger;
    // Points of all events share one list; after two events of two points each, the next starts at
    // 4.
    e.firstPoint = uint32_t(events.points.size());
    if (!trigger) {
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        int n = c->GetManifold()->pointCount;
        // Box2D's normal points from fixture A to fixture B; ours from B to A.
        float sign = swap ? 1.0f : -1.0f;
        for (int i = 0; i < n; ++i)
            events.points.push_back({FromB2(wm.points[i]), FromB2(wm.normal) * sign, wm.separations[i]});
        e.pointCount = uint32_t(n);
    }
    events.events.push_back(e);
}

void WorldBackend<Dim2>::Step(float dt) {
    // Cleared before stepping, since BeginContact appends while the world steps; the lists then
    // hold one step's contacts.
    events.events.clear();
    events.points.clear();
    world.Step(dt, 8, 3);
    // The bodies that took part, in the order of their ids: a body awake and moving is stamped,
    // and a dynamic one listed as moved (its pose may have changed).
    moved.clear();
    for (Slot& s : slots) {
        Box2DBody* b = s.body.get();
        if (!b || b->type == BodyType2D::Static || !b->body->IsAwake() || !b->body->IsEnabled()) continue;
        if (b->type == BodyType2D::Kinematic) {
            // A kinematic body is stamped only while it has velocity, and is never listed as
            // moved.
            if (b->body->GetLinearVelocity() != b2Vec2_zero || b->body->GetAngularVelocity() != 0) Stamp(*b);
            continue;
        }
        Stamp(*b);
        moved.push_back(b->Id());
    }
}

} // namespace sc::physics
