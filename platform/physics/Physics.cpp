// Body, Collider, PhysicsScene and Physics: what 3D has beyond what it shares with 2D (BodyBase,
// ColliderBase, PhysicsSceneOf). See Physics.hpp.
#include "platform/physics/Physics.hpp"

#include "platform/physics/SceneWorld.hpp"

#include <algorithm>
#include <cmath>

namespace sc {

using physics_detail::SceneWorld3D;
using physics_detail::WorldBody3D;

// Keeps the settings of the 3D components and carries them into the physics world. A setter stores
// its value first and forwards it only if a world body or shape exists. DescribeMotion,
// DescribeStatic and MakeShape hand the stored values over when a body or shape is described, so
// settings made early are not lost. PhysicsScene looks its world up on each call and does nothing
// without one, while the static Physics functions go through the shared System(), apart from
// OfActiveScene.
template <>
const EnumInfo& EnumInfoOf<ForceMode>() {
    // Names and numbers are literals here, unlike the constraints table below, so a change to the
    // enumerators has to be repeated by hand.
    static const EnumInfo info{{{"Force", 0}, {"Impulse", 1}, {"VelocityChange", 2}, {"Acceleration", 3}}};
    return info;
}

template <>
const EnumInfo& EnumInfoOf<BodyConstraints>() {
    using C = BodyConstraints;
    static const EnumInfo info{{{"None", int(C::None)},
                                {"LockMoveX", int(C::LockMoveX)},
                                {"LockMoveY", int(C::LockMoveY)},
                                {"LockMoveZ", int(C::LockMoveZ)},
                                {"LockTurnX", int(C::LockTurnX)},
                                {"LockTurnY", int(C::LockTurnY)},
                                {"LockTurnZ", int(C::LockTurnZ)},
                                {"LockMove", int(C::LockMove)},
                                {"LockTurn", int(C::LockTurn)},
                                {"LockAll", int(C::LockAll)}}};
    return info;
}

// --- Body ---------------------------------------------------------------------------

void Body::Reflect(TypeBuilder<Body>& t) {
    ReflectSettings(t);
    t.Field("gravityOn", &Body::gravityOn_);
    t.Field("kinematic", &Body::kinematic_);
    t.Field("constraints", &Body::constraints_);
}

// A copy's key is taken whole, and handed to its body if it has one already.
void Body::TakeContactOrderOf(const Body& other) {
    contactOrder_ = other.contactOrder_;
    if (body()) World().SetContactOrder(body()->id, contactOrder_);
}

// The field is written with or without a world body; a body made later gets it through
// DescribeMotion. SetKinematic and SetConstraints work the same way.
void Body::SetGravityOn(bool on) {
    gravityOn_ = on;
    if (body()) World().SetGravityOn(body()->id, on);
}
void Body::SetKinematic(bool on) {
    kinematic_ = on;
    if (body()) World().SetKinematic(body()->id, on);
}
// The field keeps `c` as given, while the world receives only the six axis bits that LockBits lets
// through.
void Body::SetConstraints(BodyConstraints c) {
    constraints_ = c;
    if (body()) World().SetConstraints(body()->id, LockBits(c));
}

// A force is not stored: with no world body the call has no effect, and nothing is applied once a
// body appears.
void Body::ApplyForce(Vec3 force, ForceMode mode) {
    CheckNotDestroyed("ApplyForce");
    if (body()) World().ApplyForce(body()->id, force, mode);
}
void Body::ApplyExplosion(float explosionForce, Vec3 explosionPosition, float explosionRadius,
                          float upwardsModifier, ForceMode mode) {
    if (body())
        World().ApplyExplosion(body()->id, explosionForce, explosionPosition, explosionRadius,
                               upwardsModifier, mode);
}

// The key is not among the fields Reflect lists, so it is carried over here; otherwise the copy
// would keep the number from its own InstanceId(). The cast is unchecked: `source` must be a Body.
void Body::OnCopiedFrom(const Component& source) {
    contactOrder_ = static_cast<const Body&>(source).contactOrder_;
}

// Writes only what is particular to a 3D body; the other members of `d` are left as the caller set
// them.
void Body::DescribeMotion(physics::BodyDesc3D& d) const {
    d.kinematic = kinematic_;
    d.gravityOn = gravityOn_;
    d.constraints = LockBits(constraints_);
    d.contactOrder = contactOrder_;
}

// --- Collider ----------------------------------------------------------------------------

void Collider::Reflect(TypeBuilder<Collider>& t) {
    ReflectTrigger(t);
    t.Field("material", &Collider::material_);
}

void Collider::OnCopiedFrom(const Component& source) {
    contactOrder_ = static_cast<const Collider&>(source).contactOrder_;
}

// A material change goes straight into the existing shape by its index, with no new shape built.
// HasShape() has to come first, since the body and the index are used without a further test.
void Collider::SetMaterial(const PhysicsMaterial& m) {
    material_ = m;
    if (HasShape())
        body()->world->world.SetShapeMaterial(body()->id, shapeIndex(), m.friction, m.restitution);
}

// Mass 0 is what makes the world treat the body as static.
void Collider::DescribeStatic(physics::BodyDesc3D& d) const {
    d.mass = 0;
    d.contactOrder = contactOrder_;
}

// Sizes come from the collider's own world scale, and placement is then worked out relative to
// `bodyFrame`, which may be another object's transform.
physics::ShapeDesc3D Collider::MakeShape(const Transform& bodyFrame) const {
    physics::ShapeDesc3D s;
    const Transform& ct = transform();
    Vec3 scale = ct.worldScale();
    // Signs are dropped so that a mirrored scale cannot give negative sizes: (-2, 1, 1) sizes the
    // shape as (2, 1, 1).
    Vec3 absScale{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    FillShape(s, absScale); // sets s.center in the collider's local (unscaled) frame
    Quat bodyInv = bodyFrame.rotation().Inverse();
    // Goes through world space: subtract the body's position, then undo its rotation. The body's
    // scale is not divided out, so the offset stays in world units. With an unrotated body at (10,
    // 0, 0), a centre at world (12, 1, 0) becomes (2, 1, 0).
    s.center = bodyInv * (ct.PointToWorld(s.center) - bodyFrame.position());
    // Normalizing removes the rounding drift of the product, keeping it a unit quaternion.
    s.rotation = (bodyInv * ct.rotation()).Normalized();
    s.trigger = trigger();
    s.friction = material_.friction;
    s.restitution = material_.restitution;
    // Clamped before the cast, as a negative layer would become a huge unsigned number: -1 gives
    // 0, and 40 gives 31.
    s.layer = uint32_t(std::clamp(sceneObject().layer(), 0, 31));
    return s;
}

// --- PhysicsScene and Physics --------------------------------------------------------------

bool PhysicsScene::RayCast(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance, int layerMask) const {
    auto* w = FindWorld();
    // Without a world the answer is false and `hit` stays as the caller passed it.
    return w && w->RayCast(origin, direction, hit, maxDistance, layerMask);
}

void PhysicsScene::TouchingPoints(std::vector<physics::ContactPoint3D>& out) const {
    if (auto* w = FindWorld()) w->world.TouchingPoints(out);
}

// Works in two passes: first gather the distinct worlds of the originals, then build one list of
// body pairs for each and copy its contacts.
void PhysicsScene::TakeContacts(std::span<const ColliderMirror> mirrors) const {
    auto* here = FindWorld();
    if (!here) return;
    auto bodyOf = [](const Collider* c) -> const WorldBody3D* {
        // A suspended body counts as none, so its collider is skipped in both passes.
        const WorldBody3D* b = c ? c->body() : nullptr;
        return b && !b->suspended() ? b : nullptr;
    };
    // One copy per world the originals live in (nearly always one: the level's).
    auto& sources = here->mirrorSources;
    // This list and `mirrors` live on the world and still hold the previous call's entries, so
    // both are cleared before use.
    sources.clear();
    for (const ColliderMirror& m : mirrors) {
        const WorldBody3D* original = bodyOf(m.original);
        const WorldBody3D* mirror = bodyOf(m.mirror);
        if (!original || !mirror || mirror->world != here || original->world == here) continue;
        if (std::find(sources.begin(), sources.end(), original->world) == sources.end())
            sources.push_back(original->world);
    }
    for (const SceneWorld3D* source : sources) {
        auto& pairs = here->mirrors;
        pairs.clear();
        for (const ColliderMirror& m : mirrors) {
            const WorldBody3D* original = bodyOf(m.original);
            const WorldBody3D* mirror = bodyOf(m.mirror);
            if (!original || !mirror || mirror->world != here || original->world != source) continue;
            // A body's colliders come one after another: name each body once.
            if (!pairs.empty() && pairs.back().original == original->id && pairs.back().mirror == mirror->id)
                continue;
            // The test above looks at the last pair only, so the caller should keep a body's
            // colliders together: bodies A, A, B give two pairs, but A, B, A would give three.
            pairs.push_back({original->id, mirror->id});
        }
        // The whole list is needed at once, because contacts are copied between bodies that are
        // both mirrored.
        here->world.CopyContactsFrom(source->world, pairs);
    }
}

PhysicsScene PhysicsOf(Scene& scene) {
    return PhysicsScene(scene);
}

bool Physics::autoStep() {
    return physics_detail::System().autoStep;
}
void Physics::SetAutoStep(bool on) {
    physics_detail::System().autoStep = on;
}
Vec3 Physics::gravity() {
    return physics_detail::System().gravity;
}
// Set through System() and not by writing its field, since worlds that already exist must take the
// new value too.
void Physics::SetGravity(Vec3 g) {
    physics_detail::System().SetGravity<physics::Dim3>(g);
}

// The handle is bound to the scene active at this moment and does not follow a later change of
// active scene.
PhysicsScene Physics::OfActiveScene() {
    return PhysicsScene(Scenes::Active());
}

bool Physics::RayCast(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance, int layerMask) {
    return physics_detail::System().RayCast<physics::Dim3>(origin, direction, hit, maxDistance, layerMask);
}
// For callers that need only yes or no; the hit is worked out and dropped.
bool Physics::RayCast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask) {
    RayHit hit;
    return RayCast(origin, direction, hit, maxDistance, layerMask);
}

} // namespace sc
