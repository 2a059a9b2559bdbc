// PhysicsWorld2D over Box2D 2.4. See the header for the contract.
//
// Each shape becomes one fixture (a polygon of more than 8 points becomes a fan of fixtures).
// Fixture user data points at a tag {body, shape}. A body's mass is the one it is given, not
// the area of its shapes: the shapes are made with density 1 and the mass data scaled after.
// Begin-contact callbacks of Box2D fill the step's events while the step runs.
#include "platform/physics/PhysicsWorld2D.hpp"

#include <box2d/box2d.h>

#include <cmath>
#include <cstring>

namespace sc::physics {
namespace {

// Simulates 2D rigid bodies by keeping a record for each one beside its Box2D body and translating
// between the engine's degrees and vectors and the library's radians. Public calls turn a BodyId
// into a record through Get, so a stale id ends there. The record holds the shape descriptions,
// and BuildFixtures turns these into fixtures whose tags lead callbacks and ray casts back to body
// and shape. Mass is reapplied after anything that makes Box2D recompute it. Step clears the event
// lists and then lets contact callbacks fill them; calls that restructure the world are refused
// while it is locked.
b2Vec2 ToB2(Vec2 v) {
    return {v.x, v.y};
}
Vec2 FromB2(const b2Vec2& v) {
    return {v.x, v.y};
}
// Box2D casts between two end points, so an infinite distance must become a finite length before
// the end is computed.
constexpr float kMaxRayLength = 1.0e5f;

b2BodyType ToB2(BodyType2D t) {
    switch (t) {
    case BodyType2D::Dynamic:
        return b2_dynamicBody;
    case BodyType2D::Kinematic:
        return b2_kinematicBody;
    case BodyType2D::Static:
        return b2_staticBody;
    }
    // Reached only by a value outside the enum, which is treated as dynamic.
    return b2_dynamicBody;
}

} // namespace

struct BodyRec2D;

// What a fixture's user data points at. Several fixtures of one polygon share the tag of their
// shape, so a hit on any piece reports the index the caller knows.
struct FixtureTag {
    BodyRec2D* body = nullptr;
    uint32_t shape = 0;
};

// The wrapper's side of a body. Fixture tags hold its address, so a record must stay where it was
// made as long as its fixtures exist.
struct BodyRec2D {
    uint32_t index = 0, generation = 0;
    b2Body* body = nullptr;
    std::vector<ShapeDesc2D> shapes;
    // The fixtures keep raw pointers into this vector, so it must not grow or be reassigned while
    // they are alive; BuildFixtures destroys them before it refills it.
    std::vector<FixtureTag> tags;                  // one per shape, fixed while the fixtures live
    std::vector<std::vector<b2Fixture*>> fixtures; // per shape; may be longer, the rest empty
    BodyType2D type = BodyType2D::Dynamic;
    // The requested mass, at least 1e-6. It is kept while the body is static or kinematic too, and
    // takes effect when the body turns dynamic.
    float mass = 1;
    bool fixedRotation = false;
    uint64_t userData = 0;
};

struct PhysicsWorld2D::Impl : b2ContactListener {
    b2World world{b2Vec2(0, -9.81f)};
    // The record sits behind a pointer, so growing the slot vector moves the slots but not the
    // records that tags point at. The generation outlives the record, which is how a reused slot
    // tells old ids from new ones.
    struct Slot {
        uint32_t generation = 0;
        std::unique_ptr<BodyRec2D> body;
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    size_t bodyCount = 0;
    uint64_t stepCount = 0;
    StepEvents2D events;
    RefusalListener refused;

    /// Tells the listener that `what` was refused for body `b` (null: the world), and what
    /// became of it; false, for the setter to return.
    bool Refuse(const BodyRec2D* b, const std::string& what,
                const char* outcome = "the body keeps its last good state") {
        // A refusal that concerns the whole world carries a default BodyId. Without a listener the
        // value is refused silently.
        if (refused) refused(b ? BodyId{b->index, b->generation} : BodyId{}, what + "; " + outcome);
        return false;
    }

    Impl() { world.SetContactListener(this); }
    // Members are destroyed in reverse order, so the records and their tags go before the world
    // does. Detaching first leaves the world no listener to call during that time.
    ~Impl() override { world.SetContactListener(nullptr); }

    // Generation 0 marks an id that names nothing. After a removal the slot still has the old
    // generation but an empty record, so the old id yields null at once; after reuse the
    // generations differ and it yields null again.
    BodyRec2D* Get(BodyId id) const {
        if (id.generation == 0 || id.index >= slots.size()) return nullptr;
        const Slot& s = slots[id.index];
        return s.generation == id.generation ? s.body.get() : nullptr;
    }

    // Called by Box2D from inside the step, while the world is locked. It only reads the contact
    // and appends to the event lists. Box2D's fixture order is not part of the result: the body
    // with the lower slot index becomes bodyA, and its shape and user data go with it.
    void BeginContact(b2Contact* c) override {
        auto* ta = reinterpret_cast<FixtureTag*>(c->GetFixtureA()->GetUserData().pointer);
        auto* tb = reinterpret_cast<FixtureTag*>(c->GetFixtureB()->GetUserData().pointer);
        if (!ta || !tb || ta->body == tb->body) return;
        bool trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
        bool swap = ta->body->index > tb->body->index;
        const FixtureTag* a = swap ? tb : ta;
        const FixtureTag* b = swap ? ta : tb;
        ContactEvent2D e;
        e.bodyA = {a->body->index, a->body->generation};
        e.bodyB = {b->body->index, b->body->generation};
        e.shapeA = a->shape;
        e.shapeB = b->shape;
        e.userDataA = a->body->shapes[a->shape].userData;
        e.userDataB = b->body->shapes[b->shape].userData;
        e.trigger = trigger;
        // Points of all events share one list, and an event owns a range of it. If 5 points are
        // stored and this contact has 2, firstPoint is 5 and pointCount 2, covering entries 5 and
        // 6.
        e.firstPoint = uint32_t(events.points.size());
        // Box2D computes no manifold for sensors, so a trigger event carries no points.
        if (!trigger) {
            b2WorldManifold wm;
            c->GetWorldManifold(&wm);
            int n = c->GetManifold()->pointCount;
            // Box2D's normal points from fixture A to fixture B; ours from B to A.
            float sign = swap ? 1.0f : -1.0f;
            // With a swap, fixture A belongs to our body B, so Box2D's direction already runs from
            // B to A and the sign stays +1; without one it is reversed. Separations are negative
            // where the shapes overlap.
            for (int i = 0; i < n; ++i)
                events.points.push_back({FromB2(wm.points[i]), FromB2(wm.normal) * sign, wm.separations[i]});
            e.pointCount = uint32_t(n);
        }
        events.events.push_back(e);
    }

    // Gives a dynamic body its requested mass while keeping the centre and the mass distribution
    // of its shapes. Box2D recomputes mass from density whenever fixtures, type or fixed rotation
    // change, so this must run after each of those.
    void ApplyMass(BodyRec2D& b) {
        if (b.type != BodyType2D::Dynamic) return;
        b.body->ResetMassData();
        b2MassData md;
        b.body->GetMassData(&md);
        if (md.mass > 0) {
            // Inertia grows in proportion to mass. Two separate 1 by 1 boxes at density 1 weigh 2;
            // for a requested mass of 10 the scale is 5, and the inertia is multiplied by 5 while
            // the centre stays put.
            float scale = b.mass / md.mass;
            md.I *= scale;
        } else {
            // Without fixtures there is nothing to scale: the body acts as a point mass at its
            // origin, and zero inertia means torque does not turn it.
            md.center = b2Vec2(0, 0);
            md.I = 0;
        }
        md.mass = std::max(b.mass, 1e-6f);
        b.body->SetMassData(&md);
    }

    // Remakes all fixtures from b.shapes. The world must be unlocked, since Box2D cannot create or
    // destroy fixtures during a step. Old fixtures go first because they point at the tags, and
    // the mass comes last because adding fixtures with density makes Box2D recompute it.
    void BuildFixtures(BodyRec2D& b) {
        // The lists are emptied, not replaced: a spawned copy is re-activated every prediction
        // run, and rebuilding its fixtures must not free and remake their storage.
        for (auto& list : b.fixtures) {
            for (b2Fixture* f : list)
                b.body->DestroyFixture(f);
            list.clear();
        }
        // Grown only: lists past the shape count stay empty, and a body that goes to no shapes
        // and back (deactivated and activated) keeps them.
        if (b.fixtures.size() < b.shapes.size()) b.fixtures.resize(b.shapes.size());
        // Sized in full before the loop takes addresses of its elements; growing it inside the
        // loop would leave earlier fixtures with dangling tag pointers.
        b.tags.assign(b.shapes.size(), {});
        for (uint32_t i = 0; i < b.shapes.size(); ++i) {
            const ShapeDesc2D& s = b.shapes[i];
            b.tags[i] = {&b, i};
            b2FixtureDef fd;
            fd.density = 1.0f;
            fd.friction = s.friction;
            fd.restitution = s.restitution;
            fd.isSensor = s.trigger;
            fd.userData.pointer = reinterpret_cast<uintptr_t>(&b.tags[i]);
            // CreateFixture clones the shape, so passing a local polygon or circle is enough.
            // fd.shape points at that local only until the next add.
            auto add = [&](const b2Shape& shape) {
                fd.shape = &shape;
                b.fixtures[i].push_back(b.body->CreateFixture(&fd));
            };
            switch (s.type) {
            case ShapeType2D::Box: {
                b2PolygonShape p;
                // SetAsBox takes half extents. A size of 4 by 0 becomes 2 by 0.001, so a flat box
                // still has an area; the sign of a size is ignored.
                p.SetAsBox(std::max(std::fabs(s.size.x) * 0.5f, 1e-3f),
                           std::max(std::fabs(s.size.y) * 0.5f, 1e-3f), ToB2(s.center), s.angle * kDeg2Rad);
                add(p);
                break;
            }
            case ShapeType2D::Circle: {
                b2CircleShape c;
                c.m_p = ToB2(s.center);
                c.m_radius = std::max(std::fabs(s.radius), 1e-3f);
                add(c);
                break;
            }
            case ShapeType2D::Polygon: {
                size_t n = s.points.size();
                // The shape keeps its index and tag but has no fixture, so it touches nothing and
                // its bounds are empty.
                if (n < 3) break;
                b2Vec2 v[b2_maxPolygonVertices];
                // Fans of at most 8 points from the first point.
                for (size_t start = 1; start + 1 < n; start += b2_maxPolygonVertices - 2) {
                    int count = 0;
                    v[count++] = ToB2(s.points[0] + s.center);
                    for (size_t k = start; k < n && count < b2_maxPolygonVertices; ++k)
                        v[count++] = ToB2(s.points[k] + s.center);
                    // Box2D asserts on degenerate hulls: skip pieces without area.
                    float area = 0;
                    // The sum of cross products is twice the signed area. Its absolute value is
                    // tested, so either winding order passes.
                    for (int k = 0; k < count; ++k)
                        area += b2Cross(v[k], v[(k + 1) % count]);
                    if (count < 3 || std::fabs(area) < 1e-6f) continue;
                    b2PolygonShape p;
                    p.Set(v, count);
                    add(p);
                }
                break;
            }
            }
        }
        ApplyMass(b);
    }
};

PhysicsWorld2D::PhysicsWorld2D() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;

void PhysicsWorld2D::SetRefusalListener(RefusalListener listener) {
    impl_->refused = std::move(listener);
}

void PhysicsWorld2D::SetGravity(Vec2 g) {
    if (!guard::Finite(g)) {
        impl_->Refuse(nullptr, guard::Shown("a gravity", g), "the world keeps its gravity");
        return;
    }
    impl_->world.SetGravity(ToB2(g));
}
Vec2 PhysicsWorld2D::Gravity() const {
    return FromB2(impl_->world.GetGravity());
}

namespace {
/// `desc` with every non-finite part put back to rest at the origin (a shape to zero size),
/// and what was put back, for the listener.
BodyDesc2D FiniteDesc(const BodyDesc2D& desc, std::string& refused) {
    BodyDesc2D d = desc;
    auto note = [&](std::string what) { refused += (refused.empty() ? "" : ", ") + what; };
    if (!guard::Finite(d.position)) note(guard::Shown("a position", d.position)), d.position = {};
    if (!guard::Finite(d.rotation)) note(guard::Shown("a rotation", d.rotation)), d.rotation = 0;
    if (!guard::Finite(d.velocity)) note(guard::Shown("a velocity", d.velocity)), d.velocity = {};
    if (!guard::Finite(d.angularVelocity))
        note(guard::Shown("an angular velocity", d.angularVelocity)), d.angularVelocity = 0;
    if (!guard::Finite(d.mass)) note(guard::Shown("a mass", d.mass)), d.mass = 1;
    if (!guard::Finite(d.gravityScale))
        note(guard::Shown("a gravity scale", d.gravityScale)), d.gravityScale = 1;
    if (!guard::Finite(d.linearDamping) || !guard::Finite(d.angularDamping))
        note("a damping of " + guard::Number(d.linearDamping) + ", " + guard::Number(d.angularDamping)),
            d.linearDamping = 0, d.angularDamping = 0.05f;
    for (size_t i = 0; i < d.shapes.size(); ++i) {
        // The bad shape is emptied rather than removed, so the shapes after it keep their indices.
        // With its points cleared a polygon gets no fixture, while a box or circle gets the
        // minimum size.
        ShapeDesc2D& sh = d.shapes[i];
        if (guard::Finite(sh)) continue;
        note("shape " + std::to_string(i) + " with a non-finite size or placement");
        sh.center = {};
        sh.angle = 0;
        sh.size = {};
        sh.radius = sh.friction = sh.restitution = 0;
        sh.points.clear();
    }
    return d;
}
} // namespace

// Checks the whole description first and copies it only when something must be replaced. It then
// takes a slot, fills the record, and makes the Box2D body before its fixtures.
BodyId PhysicsWorld2D::CreateBody(const BodyDesc2D& given) {
    Impl& w = *impl_;
    std::string refused;
    const bool finite = guard::Finite(given.position) && guard::Finite(given.rotation) &&
                        guard::Finite(given.velocity) && guard::Finite(given.angularVelocity) &&
                        guard::Finite(given.mass) && guard::Finite(given.gravityScale) &&
                        guard::Finite(given.linearDamping) && guard::Finite(given.angularDamping) &&
                        guard::FiniteShapes(given.shapes);
    BodyDesc2D sanitised;
    if (!finite) sanitised = FiniteDesc(given, refused);
    const BodyDesc2D& desc = finite ? given : sanitised;
    uint32_t index;
    if (!w.freeSlots.empty()) {
        // The slot freed last is reused first, so the same sequence of creations and removals
        // gives the same ids in every world.
        index = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        index = uint32_t(w.slots.size());
        w.slots.emplace_back();
    }
    Impl::Slot& slot = w.slots[index];
    // A slot's first body gets generation 1. On wrap-around 0xFFFFFFFF is followed by 1, skipping
    // the 0 that Get treats as no body.
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    slot.body = std::make_unique<BodyRec2D>();
    BodyRec2D& b = *slot.body;
    b.index = index;
    b.generation = slot.generation;
    b.type = desc.type;
    b.mass = std::max(desc.mass, 1e-6f);
    b.fixedRotation = desc.fixedRotation;
    b.userData = desc.userData;
    b.shapes = desc.shapes;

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
    b.body = w.world.CreateBody(&bd);
    w.BuildFixtures(b);
    ++w.bodyCount;
    // Told only now because the listener receives the body's id, which has to resolve by then.
    if (!finite)
        w.Refuse(&b, refused, "the new body is made with those at rest, at the origin or of no size");
    return {index, slot.generation};
}

void PhysicsWorld2D::RemoveBody(BodyId id) {
    Impl& w = *impl_;
    BodyRec2D* b = w.Get(id);
    if (!b || w.world.IsLocked()) return;
    // The Box2D body and its fixtures go before the record that holds their tags. The slot's
    // generation is left alone; the next CreateBody raises it.
    w.world.DestroyBody(b->body);
    w.slots[id.index].body.reset();
    w.freeSlots.push_back(id.index);
    --w.bodyCount;
}

void PhysicsWorld2D::SetEnabled(BodyId id, bool enabled) {
    BodyRec2D* b = impl_->Get(id);
    // Box2D removes or adds the fixtures' broadphase proxies here, which it cannot do during a
    // step. The fixtures themselves survive, so the tags stay valid.
    if (!b || impl_->world.IsLocked() || b->body->IsEnabled() == enabled) return;
    b->body->SetEnabled(enabled);
}

bool PhysicsWorld2D::IsEnabled(BodyId id) const {
    BodyRec2D* b = impl_->Get(id);
    return b && b->body->IsEnabled();
}

bool PhysicsWorld2D::IsValid(BodyId id) const {
    return impl_->Get(id) != nullptr;
}
size_t PhysicsWorld2D::BodyCount() const {
    return impl_->bodyCount;
}
uint64_t PhysicsWorld2D::UserData(BodyId id) const {
    BodyRec2D* b = impl_->Get(id);
    return b ? b->userData : 0;
}
void PhysicsWorld2D::SetUserData(BodyId id, uint64_t userData) {
    if (BodyRec2D* b = impl_->Get(id)) b->userData = userData;
}

// Pose, velocities, damping and gravity scale are read from Box2D, which changes or holds them;
// type, mass and shapes come from the record. The mass is therefore the requested one, even for a
// static body whose Box2D mass is 0. A stale id gives a default description.
BodyDesc2D PhysicsWorld2D::Describe(BodyId id) const {
    BodyDesc2D d;
    BodyRec2D* b = impl_->Get(id);
    if (!b) return d;
    d.position = FromB2(b->body->GetPosition());
    d.rotation = b->body->GetAngle() * kRad2Deg;
    d.velocity = FromB2(b->body->GetLinearVelocity());
    d.angularVelocity = b->body->GetAngularVelocity() * kRad2Deg;
    d.type = b->type;
    d.mass = b->mass;
    d.gravityScale = b->body->GetGravityScale();
    d.linearDamping = b->body->GetLinearDamping();
    d.angularDamping = b->body->GetAngularDamping();
    d.fixedRotation = b->fixedRotation;
    d.userData = b->userData;
    d.shapes = b->shapes;
    return d;
}

bool PhysicsWorld2D::SetShapes(BodyId id, std::span<const ShapeDesc2D> shapes) {
    BodyRec2D* b = impl_->Get(id);
    if (!b || impl_->world.IsLocked()) return false;
    // Checked before anything is touched, so a refused list leaves the old shapes and fixtures in
    // place.
    if (!guard::FiniteShapes(shapes)) return impl_->Refuse(b, "shapes with a non-finite size or placement");
    b->shapes.assign(shapes.begin(), shapes.end());
    impl_->BuildFixtures(*b);
    return true;
}

uint32_t PhysicsWorld2D::ShapeCount(BodyId id) const {
    BodyRec2D* b = impl_->Get(id);
    return b ? uint32_t(b->shapes.size()) : 0;
}

void PhysicsWorld2D::SetShapeTrigger(BodyId id, uint32_t shape, bool trigger) {
    BodyRec2D* b = impl_->Get(id);
    if (!b || shape >= b->shapes.size()) return;
    // The record must change along with the live fixtures: IsShapeTrigger and Describe read it,
    // and the next BuildFixtures takes the flag from it.
    b->shapes[shape].trigger = trigger;
    for (b2Fixture* f : b->fixtures[shape])
        f->SetSensor(trigger);
}
bool PhysicsWorld2D::IsShapeTrigger(BodyId id, uint32_t shape) const {
    BodyRec2D* b = impl_->Get(id);
    return b && shape < b->shapes.size() && b->shapes[shape].trigger;
}
void PhysicsWorld2D::SetShapeLayer(BodyId id, uint32_t shape, uint32_t layer) {
    BodyRec2D* b = impl_->Get(id);
    // No fixture needs updating, because the ray callback reads the layer from the record when it
    // meets the shape.
    if (b && shape < b->shapes.size()) b->shapes[shape].layer = layer;
}

Bounds2 PhysicsWorld2D::ShapeBounds(BodyId id, uint32_t shape) const {
    BodyRec2D* b = impl_->Get(id);
    if (!b || shape >= b->shapes.size() || b->fixtures[shape].empty()) return {};
    b2AABB box;
    bool first = true;
    for (b2Fixture* f : b->fixtures[shape]) {
        b2AABB a;
        // Circles and polygons have a single child, index 0. The boxes of a polygon's pieces are
        // merged, and the first is copied because a new b2AABB has no set value.
        f->GetShape()->ComputeAABB(&a, b->body->GetTransform(), 0);
        if (first)
            box = a;
        else
            box.Combine(a);
        first = false;
    }
    return {FromB2(box.lowerBound), FromB2(box.upperBound)};
}

void PhysicsWorld2D::SetBodyType(BodyId id, BodyType2D type) {
    BodyRec2D* b = impl_->Get(id);
    if (!b || b->type == type || impl_->world.IsLocked()) return;
    b->type = type;
    b->body->SetType(ToB2(type));
    // SetType makes Box2D recompute the mass from density, so the requested mass has to be put
    // back. For a body that becomes static or kinematic this does nothing.
    impl_->ApplyMass(*b);
}
BodyType2D PhysicsWorld2D::GetBodyType(BodyId id) const {
    BodyRec2D* b = impl_->Get(id);
    return b ? b->type : BodyType2D::Static;
}
bool PhysicsWorld2D::SetMass(BodyId id, float mass) {
    BodyRec2D* b = impl_->Get(id);
    if (!b) return false;
    if (!guard::Finite(mass)) return impl_->Refuse(b, guard::Shown("a mass", mass));
    b->mass = std::max(mass, 1e-6f);
    impl_->ApplyMass(*b);
    return true;
}
float PhysicsWorld2D::Mass(BodyId id) const {
    BodyRec2D* b = impl_->Get(id);
    return b ? b->mass : 0.0f;
}
bool PhysicsWorld2D::SetGravityScale(BodyId id, float scale) {
    BodyRec2D* b = impl_->Get(id);
    if (!b) return false;
    if (!guard::Finite(scale)) return impl_->Refuse(b, guard::Shown("a gravity scale", scale));
    b->body->SetGravityScale(scale);
    return true;
}
void PhysicsWorld2D::SetFixedRotation(BodyId id, bool on) {
    BodyRec2D* b = impl_->Get(id);
    if (!b) return;
    b->fixedRotation = on;
    b->body->SetFixedRotation(on);
    // Changing the flag makes Box2D recompute the mass from density, which would replace the
    // requested one.
    impl_->ApplyMass(*b);
}

Vec2 PhysicsWorld2D::Position(BodyId id) const {
    BodyRec2D* b = impl_->Get(id);
    return b ? FromB2(b->body->GetPosition()) : Vec2{};
}
float PhysicsWorld2D::Rotation(BodyId id) const {
    BodyRec2D* b = impl_->Get(id);
    return b ? b->body->GetAngle() * kRad2Deg : 0.0f;
}
bool PhysicsWorld2D::SetPose(BodyId id, Vec2 position, float degrees) {
    BodyRec2D* b = impl_->Get(id);
    if (!b || impl_->world.IsLocked()) return false;
    if (!guard::Finite(position)) return impl_->Refuse(b, guard::Shown("a position", position));
    if (!guard::Finite(degrees)) return impl_->Refuse(b, guard::Shown("a rotation", degrees));
    b->body->SetTransform(ToB2(position), degrees * kDeg2Rad);
    // SetTransform moves a sleeping body without waking it, and asleep it would hang in its new
    // place. Its velocity is kept.
    b->body->SetAwake(true);
    return true;
}
Vec2 PhysicsWorld2D::Velocity(BodyId id) const {
    BodyRec2D* b = impl_->Get(id);
    return b ? FromB2(b->body->GetLinearVelocity()) : Vec2{};
}
float PhysicsWorld2D::AngularVelocity(BodyId id) const {
    BodyRec2D* b = impl_->Get(id);
    return b ? b->body->GetAngularVelocity() * kRad2Deg : 0.0f;
}
bool PhysicsWorld2D::SetVelocity(BodyId id, Vec2 v) {
    BodyRec2D* b = impl_->Get(id);
    if (!b) return false;
    if (!guard::Finite(v)) return impl_->Refuse(b, guard::Shown("a velocity", v));
    // On a static body the call is accepted, returns true and changes nothing. Box2D wakes the
    // body only for a non-zero velocity, so setting zero leaves a sleeper asleep.
    if (b->type != BodyType2D::Static) b->body->SetLinearVelocity(ToB2(v));
    return true;
}
bool PhysicsWorld2D::SetAngularVelocity(BodyId id, float degreesPerSecond) {
    BodyRec2D* b = impl_->Get(id);
    if (!b) return false;
    if (!guard::Finite(degreesPerSecond))
        return impl_->Refuse(b, guard::Shown("an angular velocity", degreesPerSecond));
    if (b->type != BodyType2D::Static) b->body->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
    return true;
}
Vec2 PhysicsWorld2D::WorldCenterOfMass(BodyId id) const {
    BodyRec2D* b = impl_->Get(id);
    return b ? FromB2(b->body->GetWorldCenter()) : Vec2{};
}
bool PhysicsWorld2D::IsSleeping(BodyId id) const {
    BodyRec2D* b = impl_->Get(id);
    // A static body does not count as sleeping, whatever flag Box2D holds for it.
    return b && b->type != BodyType2D::Static && !b->body->IsAwake();
}
void PhysicsWorld2D::Sleep(BodyId id) {
    BodyRec2D* b = impl_->Get(id);
    if (b && b->type != BodyType2D::Static) b->body->SetAwake(false);
}
void PhysicsWorld2D::WakeUp(BodyId id) {
    if (BodyRec2D* b = impl_->Get(id)) b->body->SetAwake(true);
}

namespace {
// Box2D keeps the sweep, the force sums and the sleep timer to itself and offers only setters
// that derive or reset them (SetTransform takes an angle, SetAwake zeroes the timer). An exact
// copy needs them as held; an explicit instantiation may name private members, which gives
// member pointers to them here and nowhere else.
template <class Tag, typename Tag::type Member>
struct Expose {
    friend typename Tag::type MemberOf(Tag) { return Member; }
};
struct BodyFrame {
    using type = b2Transform b2Body::*;
    friend type MemberOf(BodyFrame);
};
struct BodySweep {
    using type = b2Sweep b2Body::*;
    friend type MemberOf(BodySweep);
};
struct BodyVelocity {
    using type = b2Vec2 b2Body::*;
    friend type MemberOf(BodyVelocity);
};
struct BodyForce {
    using type = b2Vec2 b2Body::*;
    friend type MemberOf(BodyForce);
};
struct BodySpin {
    using type = float b2Body::*;
    friend type MemberOf(BodySpin);
};
struct BodyTorque {
    using type = float b2Body::*;
    friend type MemberOf(BodyTorque);
};
struct BodySleepTime {
    using type = float b2Body::*;
    friend type MemberOf(BodySleepTime);
};
// These instantiations produce the MemberOf definitions. They name Box2D's members directly, so a
// library version that renames or retypes one fails to compile here.
template struct Expose<BodyFrame, &b2Body::m_xf>;
template struct Expose<BodySweep, &b2Body::m_sweep>;
template struct Expose<BodyVelocity, &b2Body::m_linearVelocity>;
template struct Expose<BodyForce, &b2Body::m_force>;
template struct Expose<BodySpin, &b2Body::m_angularVelocity>;
template struct Expose<BodyTorque, &b2Body::m_torque>;
template struct Expose<BodySleepTime, &b2Body::m_sleepTime>;
} // namespace

// Copies the body's raw fields in Box2D's own units, so angles are radians here, not degrees. The
// angle is stored beside its sine and cosine because it may exceed a full turn, which those two
// cannot show. SetState reads the arrays in the same order.
BodyState2D PhysicsWorld2D::GetState(BodyId id) const {
    BodyState2D s;
    BodyRec2D* b = impl_->Get(id);
    if (!b) return s;
    const b2Body& body = *b->body;
    const b2Transform& xf = body.*MemberOf(BodyFrame{});
    const b2Sweep& sw = body.*MemberOf(BodySweep{});
    s.frame[0] = xf.p.x;
    s.frame[1] = xf.p.y;
    s.frame[2] = xf.q.s;
    s.frame[3] = xf.q.c;
    s.sweep[0] = sw.c0.x;
    s.sweep[1] = sw.c0.y;
    s.sweep[2] = sw.c.x;
    s.sweep[3] = sw.c.y;
    s.sweep[4] = sw.a0;
    s.sweep[5] = sw.a;
    s.sweep[6] = sw.alpha0;
    const b2Vec2& v = body.*MemberOf(BodyVelocity{});
    const b2Vec2& f = body.*MemberOf(BodyForce{});
    s.velocity[0] = v.x;
    s.velocity[1] = v.y;
    s.velocity[2] = body.*MemberOf(BodySpin{});
    s.force[0] = f.x;
    s.force[1] = f.y;
    s.force[2] = body.*MemberOf(BodyTorque{});
    s.sleepTimer = body.*MemberOf(BodySleepTime{});
    s.awake = body.IsAwake() ? 1u : 0u;
    return s;
}

namespace {
bool FiniteState(const BodyState2D& s) {
    for (float f : s.frame)
        if (!guard::Finite(f)) return false;
    for (float f : s.sweep)
        if (!guard::Finite(f)) return false;
    for (float f : s.velocity)
        if (!guard::Finite(f)) return false;
    for (float f : s.force)
        if (!guard::Finite(f)) return false;
    return guard::Finite(s.sleepTimer);
}
} // namespace

// Expects the arrays as GetState fills them, with the sine and cosine belonging to the angle in
// sweep[5]. Everything is checked before the first write, so a refused state changes nothing.
bool PhysicsWorld2D::SetState(BodyId id, const BodyState2D& s) {
    BodyRec2D* b = impl_->Get(id);
    if (!b || impl_->world.IsLocked()) return false;
    if (!FiniteState(s)) return impl_->Refuse(b, "a state with a non-finite pose, velocity or force");
    b2Body& body = *b->body;
    BodyState2D now = GetState(id);
    // Compared bit for bit, so even 0 and -0 count as different. A body already in place skips
    // SetTransform and its broadphase update.
    if (std::memcmp(now.frame, s.frame, sizeof s.frame) != 0 ||
        std::memcmp(now.sweep, s.sweep, sizeof s.sweep) != 0) {
        // SetTransform moves the fixtures in the broadphase; the values it derives are then
        // replaced by the held ones (the same bits, as Box2D derives them alike).
        body.SetTransform({s.frame[0], s.frame[1]}, s.sweep[5]);
        b2Transform& xf = body.*MemberOf(BodyFrame{});
        xf.p.Set(s.frame[0], s.frame[1]);
        xf.q.s = s.frame[2];
        xf.q.c = s.frame[3];
        b2Sweep& sw = body.*MemberOf(BodySweep{});
        sw.c0.Set(s.sweep[0], s.sweep[1]);
        sw.c.Set(s.sweep[2], s.sweep[3]);
        sw.a0 = s.sweep[4];
        sw.a = s.sweep[5];
        sw.alpha0 = s.sweep[6];
    }
    // The flag first: SetAwake resets the timer and, going to sleep, the motion.
    if (body.IsAwake() != (s.awake != 0)) body.SetAwake(s.awake != 0);
    // A static body has no motion, forces or sleep timer to restore; its pose is already set.
    if (b->type == BodyType2D::Static) return true;
    body.*MemberOf(BodyVelocity{}) = {s.velocity[0], s.velocity[1]};
    body.*MemberOf(BodySpin{}) = s.velocity[2];
    body.*MemberOf(BodyForce{}) = {s.force[0], s.force[1]};
    body.*MemberOf(BodyTorque{}) = s.force[2];
    body.*MemberOf(BodySleepTime{}) = s.sleepTimer;
    return true;
}

bool PhysicsWorld2D::ApplyForce(BodyId id, Vec2 v, ForceMode mode) {
    BodyRec2D* b = impl_->Get(id);
    if (!b) return false;
    if (!guard::Finite(v)) return impl_->Refuse(b, guard::Shown("a force", v));
    // Forces on static and kinematic bodies are accepted and ignored; false is kept for a stale id
    // or a refused value.
    if (b->type != BodyType2D::Dynamic) return true;
    b2Body& body = *b->body;
    switch (mode) {
    case ForceMode::Force:
        body.ApplyForceToCenter(ToB2(v), true);
        break;
    case ForceMode::Acceleration:
        // Box2D divides a force by the mass, so multiplying by it first cancels out. For mass 4
        // and an acceleration of 2 the force is 8, and the body gains 2 m/s per second.
        body.ApplyForceToCenter(ToB2(v * body.GetMass()), true);
        break;
    case ForceMode::Impulse:
        body.ApplyLinearImpulseToCenter(ToB2(v), true);
        break;
    case ForceMode::VelocityChange:
        body.SetLinearVelocity(body.GetLinearVelocity() + ToB2(v));
        // Needed for a zero change, since SetLinearVelocity wakes the body only when the new
        // velocity is not zero.
        body.SetAwake(true);
        break;
    }
    return true;
}

bool PhysicsWorld2D::Step(float dt) {
    Impl& w = *impl_;
    // Written as !(dt > 0) so that NaN is refused along with zero and negative steps. The lock
    // test catches a call from a contact callback. A refused step returns before the lists are
    // cleared, so the last events stay readable.
    if (!(dt > 0) || !std::isfinite(dt) || w.world.IsLocked()) return false;
    w.events.events.clear();
    w.events.points.clear();
    // 8 velocity and 3 position iterations. The counts affect the solver's result, so worlds that
    // must match bit for bit need the same ones.
    w.world.Step(dt, 8, 3);
    ++w.stepCount;
    return true;
}

const StepEvents2D& PhysicsWorld2D::Events() const {
    return impl_->events;
}
uint64_t PhysicsWorld2D::StepCount() const {
    return impl_->stepCount;
}

namespace {
// Collects the closest accepted hit of one cast. Box2D reports fixtures in no particular order and
// uses each return value to decide how to go on.
struct RayCallback2D : b2RayCastCallback {
    uint32_t mask = 0;
    const FixtureTag* tag = nullptr;
    b2Vec2 point{0, 0}, normal{0, 0};
    float fraction = 1;

    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float frac) override {
        auto* t = reinterpret_cast<const FixtureTag*>(f->GetUserData().pointer);
        if (!t) return -1;
        uint32_t layer = t->body->shapes[t->shape].layer;
        // With mask 5, layers 0 and 2 are hit: 5 >> 2 is 1, whose low bit is set. Layers from 32
        // up are rejected first, since shifting a 32-bit value that far is undefined.
        if (layer >= 32 || !((mask >> layer) & 1u)) return -1; // ignore and go on
        tag = t;
        point = p;
        normal = n;
        fraction = frac;
        // After clipping, Box2D reports only what lies nearer, so a later report can simply
        // overwrite the earlier one.
        return frac; // clip the ray: the closest hit wins
    }
};
} // namespace

bool PhysicsWorld2D::RayCast(Vec2 origin, Vec2 direction, WorldRayHit2D& hit, float maxDistance,
                             uint32_t layerMask) const {
    Vec2 dir = direction.Normalized();
    // A direction without length has nowhere to go, and the negated comparison also rejects a NaN
    // distance. On every false return `hit` is left as it was.
    if (dir == Vec2{} || !(maxDistance > 0)) return false;
    float length = std::min(maxDistance, kMaxRayLength);
    // A ray with an end that is not finite meets nothing (and never reaches the library).
    if (!guard::Finite(origin) || !guard::Finite(dir) || !guard::Finite(origin + dir * length)) return false;
    RayCallback2D cb;
    cb.mask = layerMask;
    impl_->world.RayCast(&cb, ToB2(origin), ToB2(origin + dir * length));
    if (!cb.tag) return false;
    hit.point = FromB2(cb.point);
    hit.normal = FromB2(cb.normal);
    // The fraction runs along the clamped ray, not along maxDistance. For a length of 50 and a
    // fraction of 0.25 the distance is 12.5.
    hit.distance = cb.fraction * length;
    hit.body = {cb.tag->body->index, cb.tag->body->generation};
    hit.shape = cb.tag->shape;
    hit.userData = cb.tag->body->shapes[cb.tag->shape].userData;
    return true;
}

} // namespace sc::physics
