// Per-scene 3D and 2D worlds of the physics components, and the system that steps the game
// scenes. See SceneWorlds.hpp.
//
// Sync rules: before a step, a body whose object's transform stamp moved since our last write
// is teleported to the transform (and its shapes rebuilt when a scale or a child collider's
// placement changed); after a step, every awake dynamic body writes its pose to its transform
// without bumping the stamp. Contact hooks run after the write-back, on copies of the world's
// events, holding every component they touch so that a hook may destroy anything.
#include "platform/physics/SceneWorlds.hpp"

#include "platform/core/Log.hpp"

#include <algorithm>
#include <cmath>

namespace sc::physics_detail {

using namespace sc::physics;

// Keeps the physics bodies of a scene in step with its objects, in 3D and then in 2D with nearly
// the same code. Components get a record from Create, whose address is stored as the body's user
// data, and contacts and ray hits find their way back to colliders through that address and the
// shape index. A fixed step goes from the system to each game scene's worlds, where a step runs
// sync, simulation, write-back and hooks in that order. Change stamps link the two halves: each
// write-back stores the new stamp in the record, so the next sync reacts only to moves made by
// other code.
PhysicsSystem& System() {
    return Runner::Current().System<PhysicsSystem>();
}

namespace {

// Behaviours on `g` (and on `rbObject` when it differs) that should hear about a contact.
void CollectReceivers(SceneObject* g, SceneObject* rbObject, std::vector<std::shared_ptr<Component>>& out) {
    // The list is refilled on every call and holds shared ownership, so a hook that destroys a
    // later receiver cannot free it while CallReceivers is still walking the list.
    out.clear();
    auto add = [&](SceneObject* o) {
        if (!o) return;
        for (auto& c : o->components())
            if (!c->IsDestroyed() && dynamic_cast<Behaviour*>(c.get())) out.push_back(c);
    };
    add(g);
    // For a collider on a child object, both the child and the body's object hear the contact, the
    // child first. When they are the same object it is added once, so no behaviour is called twice
    // for one side.
    if (rbObject != g) add(rbObject);
}

// Calls one hook on each collected receiver in turn. The static_cast relies on CollectReceivers
// having let through Behaviours only.
template <class Fn>
void CallReceivers(std::vector<std::shared_ptr<Component>>& receivers, const char* hook, Fn&& fn) {
    for (auto& c : receivers) {
        auto* b = static_cast<Behaviour*>(c.get());
        // Asked again just before each call, because a hook that ran earlier in this loop may have
        // destroyed or switched off this one.
        if (!b->IsLive()) continue;
        try {
            fn(*b);
        } catch (...) {
            // An exception stops here and is reported against the behaviour that threw it. The
            // remaining receivers still run, and Step goes on to clear its stepping_ flag.
            Runner::Current().ReportHookError(b, hook, std::current_exception());
        }
    }
}

// Shared ownership of a component known only by raw pointer; null stays null, which is the case
// for the rigidbody of a static collider's body.
std::shared_ptr<Object> Keep(Object* o) {
    return o ? o->shared_from_this() : nullptr;
}

} // namespace

// --- 3D ----------------------------------------------------------------------------------

namespace {
/// What a refusal line calls a body: "Body on 'Player'", "BoxCollider on 'Ground'".
template <class Record>
std::string BodyName(const Record* b, const Scene& scene, const char* world) {
    // With no record to name, the line falls back to the world and its scene; the refusal listener
    // passes null when the refusal belongs to no particular body.
    if (!b || !b->object) return std::string(world) + " of scene '" + scene.name() + "'";
    // The cast gives both branches a common type, since a body and a collider pointer have none of
    // their own. A record with no rigidbody is owned by its standalone collider.
    const Component* owner = b->rigidbody ? static_cast<const Component*>(b->rigidbody) : b->standalone;
    return std::string(owner ? owner->Type().name : "a body") + " on '" + b->object->Path() + "'";
}
} // namespace

SceneWorld3D::SceneWorld3D(Scene& s) : scene(s) {
    world.SetRefusalListener([this](BodyId id, const std::string& what) {
        // User data is looked up only for a real id. The number stored there is the address of the
        // record, put in by Describe.
        auto* b = id.IsNull() ? nullptr : reinterpret_cast<const WorldBody3D*>(uintptr_t(world.UserData(id)));
        DevLog::Error(BodyName(b, scene, "the 3D physics") + ": refused " + what);
    });
    world.SetGravity(System().gravity);
    // A scene that steps its own physics (a prediction scene) holds many bodies at rest for a
    // few that move, run after run: each step remakes only the bounds of those that take part.
    if (scene.privatePhysics() != PrivatePhysics::None) world.SetRefreshAllBounds(false);
}

SceneWorld3D::~SceneWorld3D() {
    // The scene's objects went first and took their bodies; unlink whatever is left.
    for (auto& b : bodies_) {
        // The components may outlive this world, so their pointers into it are cleared before the
        // records are freed.
        if (b->rigidbody) b->rigidbody->body_ = nullptr;
        // A collider is unlinked only if it still points at this record; one that has since been
        // taken over by another body keeps its newer link.
        for (Collider* c : b->colliders)
            if (c && c->body() == b.get()) c->SetBodySlot(nullptr, 0);
    }
}

SceneWorld3D* SceneWorld3D::For(SceneObject& g) {
    Scene* s = g.scene();
    if (!s || !s->isLoaded()) return nullptr;
    return &s->Extension<SceneWorld3D>();
}

namespace {
// Depth first, an object's own colliders before those of its children. The order is repeatable for
// an unchanged hierarchy, which Resume depends on when it compares lists and which decides the
// shape indices.
template <class C>
void WalkColliders(const SceneObject& g, std::vector<C*>& out) {
    for (auto& c : g.components())
        if (auto* col = dynamic_cast<C*>(c.get()); col && !col->IsDestroyed()) out.push_back(col);
    for (auto& child : g.children())
        WalkColliders(*child, out);
}
} // namespace

// Fills `out` with the colliders that make up the body, in shape order. A static collider's body
// has exactly that one collider; a moving body takes those of its object and all descendants that
// attach to it.
void SceneWorld3D::CollectColliders(WorldBody3D& b, std::vector<Collider*>& out) {
    out.clear();
    if (b.standalone) {
        out.push_back(b.standalone);
        return;
    }
    walk_.clear();
    // The walk also enters children that have bodies of their own, so the attachedBody test is
    // what keeps their colliders out of this body.
    WalkColliders(*b.object, walk_);
    for (Collider* c : walk_)
        if (c->WillTakePart() && c->attachedBody() == b.rigidbody) out.push_back(c);
}

// Only the world's side is switched off. The record, its shapes and the colliders' slots stay as
// they are, so Resume can compare against them.
void SceneWorld3D::Suspend(WorldBody3D& b) {
    if (b.suspended) return;
    b.suspended = true;
    world.SetEnabled(b.id, false);
}

void SceneWorld3D::Resume(WorldBody3D& b) {
    if (!b.suspended) return;
    CollectColliders(b, collect_);
    Transform& t = *b.transform;
    // The lists are compared by pointer and order. A collider destroyed during the suspension left
    // a null in the old list, which never equals a collected one, so it forces a rebuild.
    bool same = !b.dirty && collect_ == b.colliders && t.worldScale() == b.scale;
    for (uint32_t k = 0; same && k < b.shapeCount; ++k) {
        ShapeSync& s = b.Sync(k);
        // Only colliders on other objects carry a transform here; the body's own object is covered
        // by the pose set below and by the scale comparison above.
        if (s.transform && s.transform->ChangeStamp() != s.stamp) same = false;
    }
    b.suspended = false;
    b.dirty = false;
    // Shapes and pose are both brought up to date while the body is still disabled, so it does not
    // enter the world with old geometry or at its old place.
    if (!same) Rebuild(b);
    const bool moved = world.SetPose(b.id, t.position(), t.rotation());
    world.SetVelocity(b.id, {});
    world.SetAngularVelocity(b.id, {});
    world.SetEnabled(b.id, true);
    // The pose has just been handed over, so the stamp is recorded as seen; otherwise the next
    // sync would teleport the body once more.
    b.stamp = t.ChangeStamp();
    if (!moved) WriteBack(b); // a pose the world refused: the transform shows the body's
}

// Gathers everything the world needs to create the body, and on the way links the colliders to the
// record and fills in its sync data through CollectShapes.
BodyDesc3D SceneWorld3D::Describe(WorldBody3D& b) {
    BodyDesc3D d;
    Transform& t = *b.transform;
    d.position = t.position();
    d.rotation = t.rotation();
    if (Body* rb = b.rigidbody) {
        d.mass = rb->mass();
        d.kinematic = rb->kinematic();
        d.gravityOn = rb->gravityOn();
        d.linearDamping = rb->linearDamping();
        d.angularDamping = rb->angularDamping();
        d.constraints = LockBits(rb->constraints());
    } else {
        // A body without a rigidbody is a static collider's, and is described by zero mass.
        d.mass = 0;
    }
    d.contactOrder = b.rigidbody ? b.rigidbody->contactOrder() : b.standalone->contactOrder();
    // The record's own address, read back by the refusal listener, write-back, contact dispatch
    // and ray casts. It must stay valid for as long as the body exists.
    d.userData = reinterpret_cast<uintptr_t>(&b);
    CollectShapes(b, d.shapes);
    // Marks the pose read above as already taken, so that the first sync does not treat the
    // creation as a move.
    b.stamp = t.ChangeStamp();
    return d;
}

WorldBody3D* SceneWorld3D::Create(Body* rb, Collider* standalone) {
    auto owned = std::make_unique<WorldBody3D>();
    WorldBody3D& b = *owned;
    b.world = this;
    b.rigidbody = rb;
    b.standalone = standalone;
    b.object = rb ? &rb->sceneObject() : &standalone->sceneObject();
    b.transform = &b.object->transform();
    // The record lives on the heap behind a unique_ptr, so `b` and the address in the user data
    // stay good when this vector grows or is reordered.
    bodies_.push_back(std::move(owned));
    b.id = world.CreateBody(Describe(b));
    if (rb) rb->body_ = &b;
    // A pose the world could not take: the transform shows where the body was made instead.
    if (!physics::guard::Finite(b.transform->position()) || !physics::guard::Finite(b.transform->rotation()))
        WriteBack(b);
    return &b;
}

// Everything that points at the record is cleared first: the held list, the world's body, the
// rigidbody and the colliders. The erase comes last because it frees `b`, which must not be used
// afterwards.
void SceneWorld3D::Remove(WorldBody3D* b) {
    if (b->heldBack) std::erase(heldBack_, b);
    world.RemoveBody(b->id);
    if (b->rigidbody && b->rigidbody->body_ == b) b->rigidbody->body_ = nullptr;
    for (Collider* c : b->colliders)
        if (c && c->body() == b) c->SetBodySlot(nullptr, 0);
    auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](auto& p) { return p.get() == b; });
    if (it != bodies_.end()) bodies_.erase(it);
}

// Relinks the colliders and describes their shapes, for a new body and for a rebuild alike. Old
// links go first, so a collider that no longer belongs to the body is not left pointing at it.
void SceneWorld3D::CollectShapes(WorldBody3D& b, std::vector<ShapeDesc3D>& shapes) {
    for (Collider* c : b.colliders)
        if (c && c->body() == &b) c->SetBodySlot(nullptr, 0);
    Transform& t = *b.transform;
    CollectColliders(b, collect_);
    b.colliders = collect_;
    shapes.clear();
    b.moreShapes.clear();
    b.shapeCount = uint32_t(b.colliders.size());
    for (uint32_t i = 0; i < b.colliders.size(); ++i) {
        Collider* c = b.colliders[i];
        // The slot number is the shape index in the world. Dispatch and RayCast index `colliders`
        // with it, so shapes and colliders must be filled in the same order.
        c->SetBodySlot(&b, i);
        shapes.push_back(c->MakeShape(t));
        Transform& ct = c->transform();
        // The transform is left null for a collider on the body's own object: moving that object
        // moves the body and needs no new shapes, while moving a child shifts its shape within the
        // body.
        ShapeSync sync{&c->sceneObject(), &ct == &t ? nullptr : &ct, ct.ChangeStamp(),
                       c->sceneObject().layer()};
        // With three colliders, the first goes to shape0 and the others to moreShapes[0] and
        // moreShapes[1], which is how Sync(0), Sync(1) and Sync(2) find them.
        if (i == 0)
            b.shape0 = sync;
        else
            b.moreShapes.push_back(sync);
    }
    // Remembered because the shapes were made at this scale; SyncBody and Resume rebuild when the
    // transform's scale no longer equals it.
    b.scale = t.worldScale();
}

void SceneWorld3D::Rebuild(WorldBody3D& b) {
    CollectShapes(b, shapes_);
    world.SetShapes(b.id, shapes_);
}

// Skipping the whole pass misses no body made or resumed since the last one, because Create and
// Resume take the pose and record the stamp themselves. The initial all-ones value of syncedEpoch_
// lets the first step through.
void SceneWorld3D::SyncBeforeStep() {
    // Nothing anywhere moved, re-parented or changed layer since the last check: every body
    // is where its transform says (the write-back does not count as a change).
    const std::uint64_t epoch = Transform::GlobalChangeStamp();
    if (epoch == syncedEpoch_) return;
    syncedEpoch_ = epoch;
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (!bodies_[i]->suspended) SyncBody(*bodies_[i], true);
}

void SceneWorld3D::SyncBody(WorldBody3D& b, bool teleport) {
    Transform& t = *b.transform;
    bool rebuild = false;
    std::uint64_t stamp = t.ChangeStamp();
    if (stamp != b.stamp) {
        // With teleport false the stamp has still been recorded above, so the move is dropped for
        // good; that is right only because the caller sets the pose itself.
        b.stamp = stamp;
        // A move to a pose the world refuses puts the transform back where the body is.
        if (teleport && !world.SetPose(b.id, t.position(), t.rotation())) WriteBack(b);
        if (t.worldScale() != b.scale) rebuild = true;
    }
    for (uint32_t k = 0; k < b.shapeCount; ++k) {
        ShapeSync& s = b.Sync(k);
        // The shape's stamp is not updated here: the rebuild at the end records fresh ones for
        // every shape.
        if (s.transform && s.transform->ChangeStamp() != s.stamp) rebuild = true;
        int layer = s.object->layer();
        if (layer != s.layer) {
            s.layer = layer;
            // A layer is changed in place on the one shape, with no rebuild.
            world.SetShapeLayer(b.id, k, uint32_t(layer));
        }
    }
    // Left until after the loop, since a rebuild replaces the shape count and the sync entries
    // that the loop is walking. Several changes also cost just one rebuild.
    if (rebuild) Rebuild(b);
}

// Visits only the bodies the world reports as moved. During a hold they are queued instead, except
// those whose rigidbody follows every step.
void SceneWorld3D::WriteBack() {
    for (BodyId id : world.MovedBodies()) {
        auto* b = reinterpret_cast<WorldBody3D*>(uintptr_t(world.UserData(id)));
        if (!b || !b->rigidbody) continue;
        if (holdWriteBack_ && !b->rigidbody->followsEveryStep()) {
            // The flag keeps a body that moves in many held steps in the queue once, and tells
            // Remove whether the queue has to be searched.
            if (!b->heldBack) {
                b->heldBack = true;
                heldBack_.push_back(b);
            }
            continue;
        }
        WriteBack(*b);
    }
}

void SceneWorld3D::HoldWriteBack(bool hold) {
    holdWriteBack_ = hold;
    if (hold) return;
    // The pointers here are valid because Remove takes a record out of this list before freeing
    // it. Each body is written once, at its latest pose, however many steps the hold covered.
    for (WorldBody3D* b : heldBack_) {
        b->heldBack = false;
        // A transform that code moved meanwhile teleports its body at the next step instead.
        if (b->transform->ChangeStamp() == b->stamp) WriteBack(*b);
    }
    heldBack_.clear();
}

void SceneWorld3D::WriteBack(WorldBody3D& b) {
    Transform& t = *b.transform;
    t.SetWorldPoseFromPhysics(world.Position(b.id), world.Rotation(b.id));
    // Records the transform's stamp as our own, so the next sync sees a difference only if other
    // code has moved the transform since.
    b.stamp = t.ChangeStamp();
}

void SceneWorld3D::Step(float dt) {
    // A nested step would refill events_, points_ and receivers_ while Dispatch is still walking
    // them further up the call stack.
    if (stepping_) {
        DevLog::Error("PhysicsScene.Simulate called from inside the same scene's contact hooks; ignored");
        return;
    }
    stepping_ = true;
    // The order matters: moves made by code must reach the bodies before they are simulated, and
    // transforms must show the new poses before hooks read them.
    SyncBeforeStep();
    world.Step(dt);
    WriteBack();
    Dispatch();
    stepping_ = false;
}

void SceneWorld3D::Dispatch() {
    const StepEvents3D& ev = world.Events();
    if (ev.events.empty()) return;
    events_.assign(ev.events.begin(), ev.events.end());
    points_.assign(ev.points.begin(), ev.points.end());
    for (const ContactEvent3D& e : events_) {
        // A hook of an earlier event may have removed either body.
        if (!world.IsValid(e.bodyA) || !world.IsValid(e.bodyB)) continue;
        auto* ba = reinterpret_cast<WorldBody3D*>(uintptr_t(world.UserData(e.bodyA)));
        auto* bb = reinterpret_cast<WorldBody3D*>(uintptr_t(world.UserData(e.bodyB)));
        // A hook of an earlier event may have rebuilt a body with fewer shapes. If the event names
        // shape 2 and the body now has two colliders, the index is out of range and the event is
        // dropped.
        if (e.shapeA >= ba->colliders.size() || e.shapeB >= bb->colliders.size()) continue;
        Collider* ca = ba->colliders[e.shapeA];
        Collider* cb = bb->colliders[e.shapeB];
        if (!ca || !cb) continue;
        Body* ra = ba->rigidbody;
        Body* rb = bb->rigidbody;
        // Holds both colliders and both rigidbodies until the end of this iteration, so the raw
        // pointers can still be asked IsDestroyed or OwnerOrNull after a hook destroyed them.
        auto keep = {Keep(ca), Keep(cb), Keep(ra), Keep(rb)};
        (void)keep;
        SceneObject* ga = ca->OwnerOrNull();
        SceneObject* gb = cb->OwnerOrNull();
        if (!ga || !gb) continue;
        if (e.trigger) {
            CollectReceivers(ga, ra ? ra->OwnerOrNull() : nullptr, receivers_);
            CallReceivers(receivers_, "OnTriggerEntry", [&](Behaviour& b) { b.OnTriggerEntry(*cb); });
            CollectReceivers(gb, rb ? rb->OwnerOrNull() : nullptr, receivers_);
            CallReceivers(receivers_, "OnTriggerEntry", [&](Behaviour& b) { b.OnTriggerEntry(*ca); });
            continue;
        }
        // Read once, before any hook runs, so both sides report the same impact even if the first
        // side's hooks change a velocity or remove a body.
        Vec3 va = world.Velocity(e.bodyA), vb = world.Velocity(e.bodyB);
        // Each side gets its own view of the contact, with self and other swapped. Side 0 speaks
        // to A's behaviours about B, side 1 to B's about A.
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? ca : cb;
            Collider* other = side == 0 ? cb : ca;
            Body* selfRb = side == 0 ? ra : rb;
            Body* otherRb = side == 0 ? rb : ra;
            float sign = side == 0 ? 1.0f : -1.0f; // stored normals point from B towards A
            contacts_.clear();
            for (uint32_t k = 0; k < e.pointCount; ++k) {
                // Points of all events share one array, and each event owns a run of it:
                // firstPoint 4 with pointCount 2 reads entries 4 and 5.
                const ContactPoint3D& p = points_[e.firstPoint + k];
                contacts_.push_back({p.point, p.normal * sign, p.separation, self, other});
            }
            Collision col;
            col.collider = other;
            // Checked per side, because the hooks of side 0 may have destroyed the rigidbody that
            // side 1 is about to be told of.
            col.rigidbody = otherRb && !otherRb->IsDestroyed() ? otherRb : nullptr;
            col.sceneObject = other->OwnerOrNull();
            // The other body's velocity as seen from self. With A moving at (3, 0, 0) and B at
            // rest, A is told (-3, 0, 0) and B (3, 0, 0).
            col.relativeVelocity = side == 0 ? vb - va : va - vb;
            col.contacts = contacts_;
            CollectReceivers(self->OwnerOrNull(), selfRb ? selfRb->OwnerOrNull() : nullptr, receivers_);
            CallReceivers(receivers_, "OnCollision", [&](Behaviour& b) { b.OnCollision(col); });
        }
    }
}

// `hit` is written only on success. The mask is passed on as unsigned bits, so -1 becomes a mask
// with all 32 bits set.
bool SceneWorld3D::RayCast(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance, int layerMask) const {
    WorldRayHit3D h;
    if (!world.RayCast(origin, direction, h, maxDistance, uint32_t(layerMask))) return false;
    auto* b = reinterpret_cast<WorldBody3D*>(uintptr_t(world.UserData(h.body)));
    // The shape index is checked against the record before it is used to find the collider; a hit
    // that cannot be matched to one counts as a miss.
    if (!b || h.shape >= b->colliders.size()) return false;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = h.distance;
    hit.collider = b->colliders[h.shape];
    hit.rigidbody = b->rigidbody;
    return true;
}

// --- 2D ----------------------------------------------------------------------------------

Vec2 Position2D(const Transform& t) {
    Vec3 p = t.position();
    return {p.x, p.y};
}
// Brings the angle about z from the 0 to 360 range to the half-open range ending at 180: 270
// becomes -90, 350 becomes -10, and 180 stays 180.
float Rotation2D(const Transform& t) {
    float z = t.euler().z;
    return z > 180.0f ? z - 360.0f : z;
}

SceneWorld2D::SceneWorld2D(Scene& s) : scene(s) {
    world.SetRefusalListener([this](BodyId id, const std::string& what) {
        auto* b = id.IsNull() ? nullptr : reinterpret_cast<const WorldBody2D*>(uintptr_t(world.UserData(id)));
        DevLog::Error(BodyName(b, scene, "the 2D physics") + ": refused " + what);
    });
    world.SetGravity(System().gravity2D);
}

SceneWorld2D::~SceneWorld2D() {
    for (auto& b : bodies_) {
        if (b->rigidbody) b->rigidbody->body_ = nullptr;
        for (Collider2D* c : b->colliders)
            if (c && c->body() == b.get()) c->SetBodySlot(nullptr, 0);
    }
}

SceneWorld2D* SceneWorld2D::For(SceneObject& g) {
    Scene* s = g.scene();
    if (!s || !s->isLoaded()) return nullptr;
    return &s->Extension<SceneWorld2D>();
}

// The same choice as in 3D, over 2D colliders: the single standalone one, or those in the
// hierarchy that take part and attach to this rigidbody.
void SceneWorld2D::CollectColliders(WorldBody2D& b, std::vector<Collider2D*>& out) {
    out.clear();
    if (b.standalone) {
        out.push_back(b.standalone);
        return;
    }
    walk_.clear();
    WalkColliders(*b.object, walk_);
    for (Collider2D* c : walk_)
        if (c->WillTakePart() && c->attachedBody() == b.rigidbody) out.push_back(c);
}

void SceneWorld2D::Suspend(WorldBody2D& b) {
    if (b.suspended) return;
    b.suspended = true;
    world.SetEnabled(b.id, false);
}

void SceneWorld2D::Resume(WorldBody2D& b) {
    if (!b.suspended) return;
    CollectColliders(b, collect_);
    bool same = !b.dirty && collect_ == b.colliders;
    b.suspended = false;
    b.dirty = false;
    // Done while the body is still disabled, as are the pose and the zeroed velocities below, so
    // it enters the world complete and at rest.
    if (!same) Rebuild(b);
    Transform& t = b.object->transform();
    const bool moved = world.SetPose(b.id, Position2D(t), Rotation2D(t));
    world.SetVelocity(b.id, {});
    world.SetAngularVelocity(b.id, 0);
    world.SetEnabled(b.id, true);
    b.stamp = t.ChangeStamp();
    if (!moved) WriteBack(b); // a pose the world refused: the transform shows the body's
}

// Unlinks the old colliders, then fills colliders, layers and shapes_ in one order, so index i
// means the same shape in all three and in the world.
void SceneWorld2D::Rebuild(WorldBody2D& b) {
    for (Collider2D* c : b.colliders)
        if (c && c->body() == &b) c->SetBodySlot(nullptr, 0);
    CollectColliders(b, collect_);
    b.colliders = collect_;
    shapes_.clear();
    b.layers.clear();
    for (uint32_t i = 0; i < b.colliders.size(); ++i) {
        b.colliders[i]->SetBodySlot(&b, i);
        shapes_.push_back(b.colliders[i]->MakeShape(b.object->transform()));
        b.layers.push_back(b.colliders[i]->sceneObject().layer());
    }
    // Create calls this before the body exists. The id is still null then, so the shapes are only
    // left in shapes_ for the body description to pick up.
    if (!b.id.IsNull()) world.SetShapes(b.id, shapes_);
}

WorldBody2D* SceneWorld2D::Create(Body2D* rb, Collider2D* standalone) {
    auto owned = std::make_unique<WorldBody2D>();
    WorldBody2D& b = *owned;
    b.world = this;
    b.rigidbody = rb;
    b.standalone = standalone;
    b.object = rb ? &rb->sceneObject() : &standalone->sceneObject();
    bodies_.push_back(std::move(owned));
    // Must come before the description is filled in below, which copies the shapes this call
    // leaves in shapes_.
    Rebuild(b);
    Transform& t = b.object->transform();
    BodyDesc2D d;
    d.position = Position2D(t);
    d.rotation = Rotation2D(t);
    if (rb) {
        d.type = rb->bodyType();
        d.mass = rb->mass();
        d.gravityScale = rb->gravityScale();
        d.linearDamping = rb->linearDamping_;
        d.angularDamping = rb->angularDamping_;
        d.fixedRotation = rb->fixedRotation();
    } else {
        d.type = BodyType2D::Static;
    }
    d.userData = reinterpret_cast<uintptr_t>(&b);
    d.shapes = shapes_;
    b.id = world.CreateBody(d);
    // The transform's current state counts as taken, so the first sync does not teleport a body
    // that was only just made.
    b.stamp = t.ChangeStamp();
    if (rb) rb->body_ = &b;
    if (!physics::guard::Finite(d.position) || !physics::guard::Finite(d.rotation)) WriteBack(b);
    return &b;
}

// As in 3D, the owners are unlinked before the erase frees the record; `b` is dangling once this
// returns.
void SceneWorld2D::Remove(WorldBody2D* b) {
    world.RemoveBody(b->id);
    if (b->rigidbody && b->rigidbody->body_ == b) b->rigidbody->body_ = nullptr;
    for (Collider2D* c : b->colliders)
        if (c && c->body() == b) c->SetBodySlot(nullptr, 0);
    auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](auto& p) { return p.get() == b; });
    if (it != bodies_.end()) bodies_.erase(it);
}

bool SceneWorld2D::Step(float dt) {
    // Refuses a step asked for by a hook of this same world, which would overwrite the event and
    // receiver lists in use. The caller learns of it only through the result.
    if (stepping_) return false;
    stepping_ = true;
    const std::uint64_t epoch = Transform::GlobalChangeStamp();
    if (epoch != syncedEpoch_) // else nothing moved since the last check
        for (auto& p : bodies_)
            if (!p->suspended) SyncBody(*p, true);
    // Stored even when the world then refuses the step, because the sync itself has been done and
    // need not be repeated.
    syncedEpoch_ = epoch;
    bool ok = world.Step(dt);
    // A refused step moved nothing and has no new events, so transforms are left alone and no hook
    // is called.
    if (ok) {
        for (auto& p : bodies_) {
            WorldBody2D& b = *p;
            if (b.suspended || !b.rigidbody || b.rigidbody->bodyType() != BodyType2D::Dynamic ||
                world.IsSleeping(b.id))
                continue;
            WriteBack(b);
        }
        Dispatch();
    }
    stepping_ = false;
    return ok;
}

void SceneWorld2D::SyncBody(WorldBody2D& b, bool teleport) {
    Transform& t = b.object->transform();
    std::uint64_t stamp = t.ChangeStamp();
    if (stamp != b.stamp) {
        b.stamp = stamp;
        // A move to a pose the world refuses puts the transform back where the body is.
        if (teleport && !world.SetPose(b.id, Position2D(t), Rotation2D(t))) WriteBack(b);
    }
    // Layers are compared for every shape whether or not the transform moved, and a change goes to
    // that shape without a rebuild.
    for (size_t k = 0; k < b.colliders.size(); ++k) {
        int layer = b.colliders[k]->sceneObject().layer();
        if (layer != b.layers[k]) {
            b.layers[k] = layer;
            world.SetShapeLayer(b.id, uint32_t(k), uint32_t(layer));
        }
    }
}

void SceneWorld2D::WriteBack(WorldBody2D& b) {
    Transform& t = b.object->transform();
    Vec2 pos = world.Position(b.id);
    // Depth comes from the transform itself, so a sprite at z 5 stays there. The rotation is
    // replaced by one purely about z, so a tilt about x or y does not survive.
    t.SetWorldPoseFromPhysics({pos.x, pos.y, t.position().z}, Quat::FromEuler(0, 0, world.Rotation(b.id)));
    b.stamp = t.ChangeStamp();
}

void SceneWorld2D::Dispatch() {
    const StepEvents2D& ev = world.Events();
    if (ev.events.empty()) return;
    events_.assign(ev.events.begin(), ev.events.end());
    points_.assign(ev.points.begin(), ev.points.end());
    for (const ContactEvent2D& e : events_) {
        // Checked for each event, since a hook of an earlier one may have removed either body and
        // with it the record that the user data points to.
        if (!world.IsValid(e.bodyA) || !world.IsValid(e.bodyB)) continue;
        auto* ba = reinterpret_cast<WorldBody2D*>(uintptr_t(world.UserData(e.bodyA)));
        auto* bb = reinterpret_cast<WorldBody2D*>(uintptr_t(world.UserData(e.bodyB)));
        if (e.shapeA >= ba->colliders.size() || e.shapeB >= bb->colliders.size()) continue;
        Collider2D* ca = ba->colliders[e.shapeA];
        Collider2D* cb = bb->colliders[e.shapeB];
        if (!ca || !cb) continue;
        Body2D* ra = ba->rigidbody;
        Body2D* rb = bb->rigidbody;
        // Keeps the four components in memory for this whole iteration, so the pointers stay
        // usable after the first side's hooks.
        auto keep = {Keep(ca), Keep(cb), Keep(ra), Keep(rb)};
        (void)keep;
        if (!ca->OwnerOrNull() || !cb->OwnerOrNull()) continue;
        if (e.trigger) {
            CollectReceivers(ca->OwnerOrNull(), ra ? ra->OwnerOrNull() : nullptr, receivers_);
            CallReceivers(receivers_, "OnTriggerEntry2D", [&](Behaviour& b) { b.OnTriggerEntry2D(*cb); });
            // The owners are asked for again here, because the hooks just called may have
            // destroyed the second object; a null owner simply adds no receivers.
            CollectReceivers(cb->OwnerOrNull(), rb ? rb->OwnerOrNull() : nullptr, receivers_);
            CallReceivers(receivers_, "OnTriggerEntry2D", [&](Behaviour& b) { b.OnTriggerEntry2D(*ca); });
            continue;
        }
        Vec2 va = world.Velocity(e.bodyA), vb = world.Velocity(e.bodyB);
        for (int side = 0; side < 2; ++side) {
            Collider2D* self = side == 0 ? ca : cb;
            Collider2D* other = side == 0 ? cb : ca;
            Body2D* selfRb = side == 0 ? ra : rb;
            Body2D* otherRb = side == 0 ? rb : ra;
            float sign = side == 0 ? 1.0f : -1.0f;
            contacts_.clear();
            for (uint32_t k = 0; k < e.pointCount; ++k) {
                const physics::ContactPoint2D& p = points_[e.firstPoint + k];
                // The normal is turned round for the second side, so both sides get it with the
                // same meaning relative to themselves: a stored (0, 1) reaches B's behaviours as
                // (0, -1).
                contacts_.push_back({p.point, p.normal * sign, p.separation, self, other});
            }
            Collision2D col;
            col.collider = other;
            col.otherCollider = self;
            col.rigidbody = otherRb && !otherRb->IsDestroyed() ? otherRb : nullptr;
            col.sceneObject = other->OwnerOrNull();
            col.relativeVelocity = side == 0 ? vb - va : va - vb;
            col.contacts = contacts_;
            CollectReceivers(self->OwnerOrNull(), selfRb ? selfRb->OwnerOrNull() : nullptr, receivers_);
            CallReceivers(receivers_, "OnCollision2D", [&](Behaviour& b) { b.OnCollision2D(col); });
        }
    }
}

// A miss returns the default hit, which the system's RayCast2D tests as false.
RayHit2D SceneWorld2D::RayCast(Vec2 origin, Vec2 direction, float distance, int layerMask) const {
    RayHit2D out;
    WorldRayHit2D h;
    if (!world.RayCast(origin, direction, h, distance, uint32_t(layerMask))) return out;
    auto* b = reinterpret_cast<WorldBody2D*>(uintptr_t(world.UserData(h.body)));
    if (!b || h.shape >= b->colliders.size()) return out;
    out.point = h.point;
    out.normal = h.normal;
    out.distance = h.distance;
    out.collider = b->colliders[h.shape];
    out.rigidbody = b->rigidbody;
    return out;
}

// --- System ------------------------------------------------------------------------------

void PhysicsSystem::GameScenes(std::vector<std::weak_ptr<Scene>>& out) const {
    out.clear();
    Runner& r = Runner::Current();
    for (auto& s : r.openScenes())
        if (s->privatePhysics() == PrivatePhysics::None) out.push_back(s);
    // The persistent scene is added separately from the open ones, so objects kept there are
    // stepped and found by ray casts too.
    out.push_back(r.persistentScene().weak_from_this());
}

void PhysicsSystem::OnFixedStep(float dt) {
    // A hook may open or close scenes: walk a copy of the list.
    GameScenes(scratch_);
    for (size_t i = 0; i < scratch_.size(); ++i) {
        // The lock keeps the scene alive for the whole of its step, even if a hook closes it. A
        // scene closed by an earlier scene's hooks fails the lock or the loaded test and is passed
        // over.
        std::shared_ptr<Scene> s = scratch_[i].lock();
        if (!s || !s->isLoaded()) continue;
        if (autoStep)
            if (auto* w = s->FindExtension<SceneWorld3D>()) w->Step(dt);
        if (auto* w = s->FindExtension<SceneWorld2D>()) w->Step(dt);
    }
}

bool PhysicsSystem::RayCast(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance, int layerMask) {
    // Uses a list of its own: a contact hook may cast a ray while OnFixedStep is still walking
    // scratch_, and refilling that one would upset the walk.
    GameScenes(queryScratch_);
    bool any = false;
    for (auto& w : queryScratch_) {
        auto s = w.lock();
        if (!s || !s->isLoaded()) continue;
        auto* world = s->FindExtension<SceneWorld3D>();
        RayHit h;
        // Every world is searched over the full distance and the nearest hit kept. The comparison
        // is strict, so with hits at 5, 3 and 3 the second one stays.
        if (world && world->RayCast(origin, direction, h, maxDistance, layerMask) &&
            (!any || h.distance < hit.distance)) {
            hit = h;
            any = true;
        }
    }
    return any;
}

RayHit2D PhysicsSystem::RayCast2D(Vec2 origin, Vec2 direction, float distance, int layerMask) {
    GameScenes(queryScratch_);
    RayHit2D best;
    for (auto& w : queryScratch_) {
        auto s = w.lock();
        if (!s || !s->isLoaded()) continue;
        auto* world = s->FindExtension<SceneWorld2D>();
        if (!world) continue;
        RayHit2D h = world->RayCast(origin, direction, distance, layerMask);
        // An empty `best` gives way to the first real hit; after that only a strictly nearer one
        // replaces it, so equal distances go to the scene listed first.
        if (h && (!best || h.distance < best.distance)) best = h;
    }
    return best;
}

} // namespace sc::physics_detail
