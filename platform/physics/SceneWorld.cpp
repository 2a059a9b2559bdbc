// SceneWorld<D>: the per-scene world of each dimension. See SceneWorld.hpp.
//
// Sync rules: before a step, a body whose object's transform stamp moved since our last write
// is teleported to the transform (and its shapes rebuilt when a scale or a child collider's
// placement changed); after a step, every dynamic body that moved writes its pose to its
// transform without bumping the stamp. Contact hooks run after the write-back, on copies of the
// world's events, holding every component they touch so that a hook may destroy anything.
#include "platform/physics/SceneWorld.hpp"

#include "platform/core/Check.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>

namespace sc::physics_detail {

using namespace sc::physics;

PhysicsSystem& System() {
    return Runner::Current().System<PhysicsSystem>();
}

PhysicsSystem& SystemOf(Runner& runner) {
    return runner.System<PhysicsSystem>();
}

namespace {

// Behaviours on `g` (and on `rbObject` when it differs) that should hear about a contact.
void CollectReceivers(SceneObject* g, SceneObject* rbObject, std::vector<std::shared_ptr<Component>>& out) {
    out.clear();
    auto add = [&](SceneObject* o) {
        if (!o) return;
        for (auto& c : o->components())
            if (!c->IsDestroyed() && dynamic_cast<Behaviour*>(c.get())) out.push_back(c);
    };
    add(g);
    if (rbObject != g) add(rbObject);
}

template <class Fn>
void CallReceivers(std::vector<std::shared_ptr<Component>>& receivers, const char* hook, Fn&& fn) {
    for (auto& c : receivers) {
        auto* b = static_cast<Behaviour*>(c.get());
        if (!b->IsLive()) continue;
        try {
            fn(*b);
        } catch (...) {
            b->runner().ReportHookError(b, hook, std::current_exception());
        }
    }
}

std::shared_ptr<Object> Keep(Object* o) {
    return o ? o->shared_from_this() : nullptr;
}

/// What a refusal line calls a body: "Body on 'Player'", "BoxCollider on 'Ground'".
template <class Record>
std::string BodyName(const Record* b, const Scene& scene, const char* dimension) {
    if (!b || !b->object) return std::string("the ") + dimension + " physics of scene '" + scene.name() + "'";
    const Component* owner = b->rigidbody ? static_cast<const Component*>(b->rigidbody) : b->standalone;
    return std::string(owner ? owner->Type().name : "a body") + " on '" + b->object->Path() + "'";
}

template <class C>
void WalkColliders(const SceneObject& g, std::vector<C*>& out) {
    for (auto& c : g.components())
        if (auto* col = dynamic_cast<C*>(c.get()); col && !col->IsDestroyed()) out.push_back(col);
    for (auto& child : g.children())
        WalkColliders(*child, out);
}

} // namespace

template <class D>
SceneWorld<D>::SceneWorld(Scene& s) : scene(s) {
    world.SetRefusalListener([this](BodyId id, const std::string& what) {
        const Record* b = id.IsNull() ? nullptr : RecordOf(id);
        DevLog::Error(BodyName(b, scene, D::kName) + ": refused " + what);
    });
    world.SetGravity(scene.runner().System<PhysicsSystem>().GravityOf<D>());
    // A scene that steps its own physics (a prediction scene) holds many bodies at rest for a
    // few that move, run after run: each step remakes only the bounds of those that take part.
    if constexpr (D::k3D)
        if (scene.privatePhysics() != PrivatePhysics::None) world.SetRefreshAllBounds(false);
}

template <class D>
SceneWorld<D>::~SceneWorld() {
    // The scene's objects went first and took their bodies; unlink whatever is left.
    for (auto& b : bodies_) {
        if (b->rigidbody) b->rigidbody->body_ = nullptr;
        for (Collider* c : b->colliders)
            if (c && c->body() == b.get()) c->SetBodySlot(nullptr, 0);
    }
}

template <class D>
SceneWorld<D>* SceneWorld<D>::For(SceneObject& g) {
    Scene* s = g.scene();
    if (!s || !s->isLoaded()) return nullptr;
    return &s->Extension<SceneWorld>();
}

template <class D>
void SceneWorld<D>::CollectColliders(Record& b, std::vector<Collider*>& out, bool resuming) {
    out.clear();
    if (b.standalone) {
        out.push_back(b.standalone);
        return;
    }
    walk_.clear();
    WalkColliders(*b.object, walk_);
    // A body resumes from its own enable hook, before the colliders beside it have had theirs:
    // one that still holds its shape slot here and is live again is about to come back, and
    // finds its shape in place. Counting it out would remake the shapes without it, and at
    // once again with it, every time the object is switched on.
    auto returning = [&](const Collider* c) {
        return resuming && c->body() == &b && c->state() == ComponentState::Dormant && c->IsLive();
    };
    for (Collider* c : walk_)
        if ((c->WillTakePart() || returning(c)) && c->attachedBody() == b.rigidbody) out.push_back(c);
}

namespace {
bool CanMove(BodyPresence from, BodyPresence to) {
    using P = BodyPresence;
    switch (to) {
    case P::InWorld:
        return from == P::None || from == P::Suspended;
    case P::Suspended:
        return from == P::InWorld;
    case P::None:
        return from == P::InWorld || from == P::Suspended;
    }
    return false;
}
} // namespace

template <class D>
void SceneWorld<D>::Enter(Record& b, BodyPresence to) {
    SC_CHECK(CanMove(b.presence, to), BodyName(&b, scene, D::kName) + ": a body cannot go from " +
                                          NameOf(b.presence) + " to " + NameOf(to));
    // Every step works on a body of this world: a record whose body went is the world's misuse.
    SC_CHECK(to == BodyPresence::InWorld && b.presence == BodyPresence::None ? b.id.IsNull()
                                                                             : world.IsValid(b.id),
             BodyName(&b, scene, D::kName) + ": the record's body is not in its world");
    b.presence = to;
}

template <class D>
void SceneWorld<D>::Suspend(Record& b) {
    if (b.suspended()) return;
    Enter(b, BodyPresence::Suspended);
    world.SetEnabled(b.id, false);
}

template <class D>
void SceneWorld<D>::Resume(Record& b) {
    if (!b.suspended()) return;
    CollectColliders(b, collect_, true);
    Transform& t = *b.transform;
    bool same = !b.dirty && collect_ == b.colliders && t.worldScale() == b.scale;
    for (uint32_t k = 0; same && k < b.shapeCount; ++k) {
        ShapeSync& s = b.Sync(k);
        if (s.transform && s.transform->ChangeStamp() != s.stamp) same = false;
    }
    Enter(b, BodyPresence::InWorld);
    b.dirty = false;
    if (!same) Rebuild(b);
    const bool moved = world.SetPose(b.id, SceneDim<D>::Position(t), SceneDim<D>::Rotation(t));
    world.SetVelocity(b.id, {});
    world.SetAngularVelocity(b.id, {});
    world.SetEnabled(b.id, true);
    b.stamp = t.ChangeStamp();
    if (!moved) WriteBack(b); // a pose the world refused: the transform shows the body's
}

template <class D>
typename D::BodyDesc SceneWorld<D>::Describe(Record& b) {
    typename D::BodyDesc d;
    Transform& t = *b.transform;
    d.position = SceneDim<D>::Position(t);
    d.rotation = SceneDim<D>::Rotation(t);
    if (Body* rb = b.rigidbody) {
        static_cast<BodySettings&>(d) = rb->settings();
        rb->DescribeMotion(d);
    } else {
        b.standalone->DescribeStatic(d);
    }
    d.userData = reinterpret_cast<uintptr_t>(&b);
    CollectShapes(b, d.shapes);
    b.stamp = t.ChangeStamp();
    return d;
}

template <class D>
typename SceneWorld<D>::Record* SceneWorld<D>::Create(Body* rb, Collider* standalone) {
    auto owned = std::make_unique<Record>();
    Record& b = *owned;
    b.presence = BodyPresence::None;
    b.world = this;
    b.rigidbody = rb;
    b.standalone = standalone;
    b.object = rb ? &rb->sceneObject() : &standalone->sceneObject();
    b.transform = &b.object->transform();
    bodies_.push_back(std::move(owned));
    const typename D::BodyDesc desc = Describe(b);
    Enter(b, BodyPresence::InWorld);
    b.id = world.CreateBody(desc);
    if (rb) rb->body_ = &b;
    // A pose the world could not take: the transform shows where the body was made instead.
    if (!guard::Finite(desc.position) || !guard::Finite(desc.rotation)) WriteBack(b);
    return &b;
}

template <class D>
void SceneWorld<D>::Remove(Record* b) {
    Enter(*b, BodyPresence::None);
    if (b->heldBack) std::erase(heldBack_, b);
    world.RemoveBody(b->id);
    if (b->rigidbody && b->rigidbody->body_ == b) b->rigidbody->body_ = nullptr;
    for (Collider* c : b->colliders)
        if (c && c->body() == b) c->SetBodySlot(nullptr, 0);
    auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](auto& p) { return p.get() == b; });
    if (it != bodies_.end()) bodies_.erase(it);
}

template <class D>
void SceneWorld<D>::CollectShapes(Record& b, std::vector<typename D::ShapeDesc>& shapes) {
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
        c->SetBodySlot(&b, i);
        shapes.push_back(c->MakeShape(t));
        Transform& ct = c->transform();
        ShapeSync sync{&c->sceneObject(), &ct == &t ? nullptr : &ct, ct.ChangeStamp(),
                       c->sceneObject().layer()};
        if (i == 0)
            b.shape0 = sync;
        else
            b.moreShapes.push_back(sync);
    }
    b.scale = t.worldScale();
}

template <class D>
void SceneWorld<D>::Rebuild(Record& b) {
    CollectShapes(b, shapes_);
    world.SetShapes(b.id, shapes_);
}

template <class D>
void SceneWorld<D>::SyncBeforeStep() {
    // Nothing anywhere moved, re-parented or changed layer since the last check: every body
    // is where its transform says (the write-back does not count as a change).
    const std::uint64_t epoch = Transform::GlobalChangeStamp();
    if (epoch == syncedEpoch_) return;
    syncedEpoch_ = epoch;
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (!bodies_[i]->suspended()) SyncBody(*bodies_[i], true);
}

template <class D>
void SceneWorld<D>::SyncBody(Record& b, bool teleport) {
    Transform& t = *b.transform;
    bool rebuild = false;
    std::uint64_t stamp = t.ChangeStamp();
    if (stamp != b.stamp) {
        b.stamp = stamp;
        // A move to a pose the world refuses puts the transform back where the body is.
        if (teleport && !world.SetPose(b.id, SceneDim<D>::Position(t), SceneDim<D>::Rotation(t)))
            WriteBack(b);
        if (t.worldScale() != b.scale) rebuild = true;
    }
    for (uint32_t k = 0; k < b.shapeCount; ++k) {
        ShapeSync& s = b.Sync(k);
        if (s.transform && s.transform->ChangeStamp() != s.stamp) rebuild = true;
        int layer = s.object->layer();
        if (layer != s.layer) {
            s.layer = layer;
            world.SetShapeLayer(b.id, k, uint32_t(layer));
        }
    }
    if (rebuild) Rebuild(b);
}

template <class D>
void SceneWorld<D>::WriteBackMoved() {
    for (BodyId id : world.MovedBodies()) {
        Record* b = RecordOf(id);
        if (!b || !b->rigidbody) continue;
        if (holdWriteBack_ && !b->rigidbody->followsEveryStep()) {
            if (!b->heldBack) {
                b->heldBack = true;
                heldBack_.push_back(b);
            }
            continue;
        }
        WriteBack(*b);
    }
}

template <class D>
void SceneWorld<D>::HoldWriteBack(bool hold) {
    holdWriteBack_ = hold;
    if (hold) return;
    for (Record* b : heldBack_) {
        b->heldBack = false;
        // A transform that code moved meanwhile teleports its body at the next step instead.
        if (b->transform->ChangeStamp() == b->stamp) WriteBack(*b);
    }
    heldBack_.clear();
}

template <class D>
void SceneWorld<D>::WriteBack(Record& b) {
    Transform& t = *b.transform;
    SceneDim<D>::Write(t, world.Position(b.id), world.Rotation(b.id));
    b.stamp = t.ChangeStamp();
}

template <class D>
bool SceneWorld<D>::Step(float dt) {
    if (stepping_) {
        DevLog::Error(std::string(SceneDim<D>::kHandle) +
                      ".Simulate called from inside the same scene's contact hooks; ignored");
        return false;
    }
    stepping_ = true;
    SyncBeforeStep();
    const bool stepped = world.Step(dt);
    if (stepped) {
        WriteBackMoved();
        Dispatch();
    }
    stepping_ = false;
    return stepped;
}

template <class D>
void SceneWorld<D>::Dispatch() {
    const auto& ev = world.Events();
    if (ev.events.empty()) return;
    events_.assign(ev.events.begin(), ev.events.end());
    points_.assign(ev.points.begin(), ev.points.end());
    for (const ContactEvent& e : events_) {
        // A hook of an earlier event may have removed either body.
        if (!world.IsValid(e.bodyA) || !world.IsValid(e.bodyB)) continue;
        Record* ba = RecordOf(e.bodyA);
        Record* bb = RecordOf(e.bodyB);
        if (e.shapeA >= ba->colliders.size() || e.shapeB >= bb->colliders.size()) continue;
        Collider* ca = ba->colliders[e.shapeA];
        Collider* cb = bb->colliders[e.shapeB];
        if (!ca || !cb) continue;
        Body* ra = ba->rigidbody;
        Body* rb = bb->rigidbody;
        auto keep = {Keep(ca), Keep(cb), Keep(ra), Keep(rb)};
        (void)keep;
        SceneObject* ga = ca->OwnerOrNull();
        SceneObject* gb = cb->OwnerOrNull();
        if (!ga || !gb) continue;
        if (e.trigger) {
            CollectReceivers(ga, ra ? ra->OwnerOrNull() : nullptr, receivers_);
            CallReceivers(receivers_, SceneDim<D>::kTriggerHook,
                          [&](Behaviour& b) { SceneDim<D>::Trigger(b, *cb); });
            CollectReceivers(gb, rb ? rb->OwnerOrNull() : nullptr, receivers_);
            CallReceivers(receivers_, SceneDim<D>::kTriggerHook,
                          [&](Behaviour& b) { SceneDim<D>::Trigger(b, *ca); });
            continue;
        }
        const Vec va = world.Velocity(e.bodyA), vb = world.Velocity(e.bodyB);
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? ca : cb;
            Collider* other = side == 0 ? cb : ca;
            Body* selfRb = side == 0 ? ra : rb;
            Body* otherRb = side == 0 ? rb : ra;
            float sign = side == 0 ? 1.0f : -1.0f; // stored normals point from B towards A
            contacts_.clear();
            for (uint32_t k = 0; k < e.pointCount; ++k) {
                const auto& p = points_[e.firstPoint + k];
                contacts_.push_back({p.point, p.normal * sign, p.separation, self, other});
            }
            typename D::Collision col;
            col.collider = other;
            col.rigidbody = otherRb && !otherRb->IsDestroyed() ? otherRb : nullptr;
            col.sceneObject = other->OwnerOrNull();
            col.relativeVelocity = side == 0 ? vb - va : va - vb;
            col.contacts = contacts_;
            if constexpr (!D::k3D) col.otherCollider = self;
            CollectReceivers(self->OwnerOrNull(), selfRb ? selfRb->OwnerOrNull() : nullptr, receivers_);
            CallReceivers(receivers_, SceneDim<D>::kCollisionHook,
                          [&](Behaviour& b) { SceneDim<D>::Collide(b, col); });
        }
    }
}

template <class D>
bool SceneWorld<D>::RayCast(Vec origin, Vec direction, typename D::SceneRayHit& hit, float maxDistance,
                            int layerMask) const {
    typename D::RayHit h;
    if (!world.RayCast(origin, direction, h, maxDistance, uint32_t(layerMask))) return false;
    Record* b = RecordOf(h.body);
    if (!b || h.shape >= b->colliders.size()) return false;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = h.distance;
    hit.collider = b->colliders[h.shape];
    hit.rigidbody = b->rigidbody;
    return true;
}

template class SceneWorld<Dim3>;
template class SceneWorld<Dim2>;

// --- System ------------------------------------------------------------------------------

void PhysicsSystem::GameScenes(std::vector<std::weak_ptr<Scene>>& out) const {
    out.clear();
    Runner& r = runner();
    for (auto& s : r.openScenes())
        if (s->privatePhysics() == PrivatePhysics::None) out.push_back(s);
    out.push_back(r.persistentScene().weak_from_this());
}

void PhysicsSystem::OnFixedStep(float dt) {
    // A hook may open or close scenes: walk a copy of the list.
    GameScenes(scratch_);
    for (size_t i = 0; i < scratch_.size(); ++i) {
        std::shared_ptr<Scene> s = scratch_[i].lock();
        if (!s || !s->isLoaded()) continue;
        if (autoStep)
            if (auto* w = s->FindExtension<SceneWorld3D>()) w->Step(dt);
        if (auto* w = s->FindExtension<SceneWorld2D>()) w->Step(dt);
    }
}

template <class D>
bool PhysicsSystem::RayCast(typename D::Vec origin, typename D::Vec direction, typename D::SceneRayHit& hit,
                            float maxDistance, int layerMask) {
    GameScenes(queryScratch_);
    bool any = false;
    for (auto& w : queryScratch_) {
        auto s = w.lock();
        if (!s || !s->isLoaded()) continue;
        auto* world = s->FindExtension<SceneWorld<D>>();
        typename D::SceneRayHit h;
        if (world && world->RayCast(origin, direction, h, maxDistance, layerMask) &&
            (!any || h.distance < hit.distance)) {
            hit = h;
            any = true;
        }
    }
    return any;
}

template <class D>
void PhysicsSystem::SetGravity(typename D::Vec g) {
    GravityOf<D>() = g;
    Runner& r = runner();
    for (auto& s : r.openScenes())
        if (auto* w = s->FindExtension<SceneWorld<D>>()) w->world.SetGravity(g);
    if (auto* w = r.persistentScene().FindExtension<SceneWorld<D>>()) w->world.SetGravity(g);
}

template bool PhysicsSystem::RayCast<Dim3>(Vec3, Vec3, RayHit&, float, int);
template bool PhysicsSystem::RayCast<Dim2>(Vec2, Vec2, RayHit2D&, float, int);
template void PhysicsSystem::SetGravity<Dim3>(Vec3);
template void PhysicsSystem::SetGravity<Dim2>(Vec2);

} // namespace sc::physics_detail
