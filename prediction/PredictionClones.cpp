// Originals and their clones: the clone maker and the rule which components a clone keeps, the
// registry of pairs, and anchoring (every clone brought to its original's present state).
#include "prediction/PredictionSystem.hpp"

#include "prediction/PredictionState.hpp"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace sc {

namespace {

// Sets the flag for the length of a scope, so that a failed copy cannot leave it standing
// (every later original would then take itself for a clone).
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

// --- Objects -------------------------------------------------------------------------------

const PredictionSystem::Objects::Map& PredictionSystem::Objects::Collection() {
    return GetState().objects;
}

PredictionObject& PredictionSystem::Objects::Add(PredictionObject& target, PredictionPhysicsMode mode) {
    State& state = GetState();
    // Refuse a registered original before copying anything: a refused duplicate must not leave
    // a stray clone behind or relink the pair.
    if (state.objects.Contains(target.InstanceId()))
        throw PredictionArgumentError("An item with the same key has already been added");
    SceneObject& copy = Clone::Retrieve(target.sceneObject(), mode);
    PredictionObject* clone = copy.Get<PredictionObject>();
    target.other_ = clone;
    clone->other_ = &target;
    // Registered afresh (its prediction scene went and came back): nothing of an earlier
    // registration's reach holds for the new clone.
    if (target.outOfReach_) Unwatch(target);
    target.outOfReach_ = false;
    target.reachJoined_ = false;
    target.movesInRuns_ = false; // its new clone's rules say it again
    target.reachRadius_ = -1;
    target.colliderLinks_.clear();
    target.collider2DLinks_.clear();
    target.objectLinks_.clear();
    LinkHierarchy(target.sceneObject(), copy, true, target);
    Snapshot(target);
    state.objects.Add(target.InstanceId(), Ref<PredictionObject>(&target), Ref<PredictionObject>(clone));
    AddRules(copy, false);
    return *clone;
}

bool PredictionSystem::Objects::Remove(PredictionObject& target) {
    if (target.outOfReach_) Unwatch(target);
    bool removed = GetState().objects.Remove(target.InstanceId());
    if (removed && !target.IsDestroyed())
        if (PredictionObject* clone = target.other_.Get())
            if (SceneObject* object = clone->OwnerOrNull(); object && !object->IsDestroyed()) Destroy(object);
    return removed;
}

void PredictionSystem::Objects::Clear() {
    GetState().objects.Clear();
}

void PredictionSystem::Objects::Anchor() {
    State& state = GetState();
    const Map& pairs = state.objects;
    // The clones sitting out, when the reach lists hold, are passed over by index alone.
    const bool listed = state.reachVersion == pairs.Version();
    const auto& out = state.sitOut;
    std::size_t k = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (listed && k < out.size() && out[k].pair == i) {
            ++k;
            continue;
        }
        // Registered clones are the module's; one that went anyway is skipped, not touched.
        // One left out of the run for being out of reach is anchored when it comes back.
        PredictionObject* original = pairs[i].key.Get();
        if (!original || original->outOfReach_) continue;
        if (PredictionObject* clone = pairs[i].value.Get()) AnchorPair(*original, *clone);
    }
}

// Bullet keeps the contacts of a pair that sleeps as they were when it fell asleep, and steps on
// from the contacts it holds (where they touch, how long, and the impulses that start its
// solver): a clone knocked in the last run, or never touching, would part from its original's
// path as soon as the throw meets it, however exactly its body state was copied.
void PredictionSystem::Objects::AnchorContacts() {
    State& state = GetState();
    if (!state.physics3D->IsLoaded()) return;
    auto& mirrors = state.contactMirrors;
    mirrors.clear();
    const Map& pairs = state.objects;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const PredictionObject* original = pairs[i].key.Get();
        if (!original || original->outOfReach_ || !pairs[i].value.Get()) continue;
        for (const auto& link : original->colliderLinks_)
            if (const Collider* from = link.original.Get())
                if (const Collider* to = link.copy.Get()) mirrors.push_back({from, to});
    }
    // Copies that stand for game objects in this run step on from those objects' contacts.
    mirrors.insert(mirrors.end(), state.standIns.begin(), state.standIns.end());
    state.physics3D->Physics().TakeContacts(mirrors);
}

// What the original's hierarchy held when its clone was made: the component and child counts of
// its root and of every descendant that holds colliders. A collider (or a child holding one)
// added since changes one of them.
void PredictionSystem::Objects::Snapshot(PredictionObject& original) {
    auto& shape = original.shape_;
    shape.clear();
    auto add = [&](const SceneObject& g) {
        shape.push_back(static_cast<std::uint32_t>(g.components().size()));
        shape.push_back(static_cast<std::uint32_t>(g.children().size()));
    };
    add(original.sceneObject());
    for (const auto& link : original.objectLinks_)
        if (const SceneObject* g = link.original.Get()) add(*g);
}

bool PredictionSystem::Objects::Restructured(const PredictionObject& original) {
    const auto& shape = original.shape_;
    std::size_t k = 0;
    auto same = [&](const SceneObject& g) {
        if (k + 2 > shape.size()) return false;
        const bool ok = shape[k] == g.components().size() && shape[k + 1] == g.children().size();
        k += 2;
        return ok;
    };
    if (!same(original.sceneObject())) return true;
    for (const auto& link : original.objectLinks_)
        if (const SceneObject* g = link.original.Get(); g && !same(*g)) return true;
    return false;
}

// The original changed after its clone was made: if its colliders did, it is mirrored afresh
// (a clone that lacks a collider would let the preview pass where the game does not).
PredictionObject* PredictionSystem::Objects::Remirror(PredictionObject& original) {
    State& state = GetState();
    std::size_t colliders = 0, linked = original.colliderLinks_.size() + original.collider2DLinks_.size();
    std::vector<SceneObject*> pending{&original.sceneObject()};
    while (!pending.empty()) {
        SceneObject* g = pending.back();
        pending.pop_back();
        for (const auto& c : g->components())
            if (!c->IsDestroyed() && (dynamic_cast<Collider*>(c.get()) || dynamic_cast<Collider2D*>(c.get())))
                ++colliders;
        for (const auto& child : g->children())
            if (!child->IsDestroyed()) pending.push_back(child.get());
    }
    PredictionObject* clone = original.other_.Get();
    if (colliders == linked) {
        Snapshot(original); // other components came or went: nothing for the clone
        return clone;
    }
    if (clone) DestroyNow(&clone->sceneObject());
    SceneObject& copy = Clone::Retrieve(original.sceneObject(), original.mode);
    PredictionObject* fresh = copy.Get<PredictionObject>();
    original.other_ = fresh;
    fresh->other_ = &original;
    original.colliderLinks_.clear();
    original.collider2DLinks_.clear();
    original.objectLinks_.clear();
    LinkHierarchy(original.sceneObject(), copy, true, original);
    Snapshot(original);
    original.reachRadius_ = -1;
    state.objects.SetValue(original.InstanceId(), Ref<PredictionObject>(fresh));
    AddRules(copy, false);
    return fresh;
}

void PredictionSystem::Objects::AnchorPair(PredictionObject& original, PredictionObject& pairedClone) {
    PredictionObject* fresh = Restructured(original) ? Remirror(original) : &pairedClone;
    if (!fresh) return;
    PredictionObject& clone = *fresh;
    // A game rule may have switched the clone off in the last run (a cube absorbed in the
    // preview); it takes part again as long as its original does.
    SceneObject& mirror = clone.sceneObject();
    if (const bool live = original.IsLive(); mirror.activeFlag() != live) mirror.SetActive(live);
    AnchorColliders(original);
    Transform& from = original.transform();
    Transform& to = clone.transform();
    bool byBody = false;
    // A body carries the pose, and copying it brings the clone's transform along. The
    // transforms' world poses would differ from the bodies' by rounding (a quaternion, an
    // original under a parent), and writing those would have physics teleport and wake the
    // clone at the next step, run after run. The scale goes first: the copy applies it.
    if (original.HasRigidbody())
        if (Body* body = clone.rigidbody()) {
            AnchorScale(from, to);
            byBody = AnchorRigidbody(*original.rigidbody(), *body);
        }
    if (original.HasRigidbody2D())
        if (Body2D* body = clone.rigidbody2D()) {
            AnchorScale(from, to);
            // The plane's depth is the transform's alone; the copy keeps the clone's.
            Vec3 p = to.position();
            float depth = from.position().z;
            if (p.z != depth) to.SetPosition({p.x, p.y, depth});
            byBody = AnchorRigidbody2D(*original.rigidbody2D(), *body) || byBody;
        }
    if (!byBody) AnchorTransform(from, to);
    NoteAnchored(original);
    // A clone brought into a run under way: its rules take part from the next step.
    State& state = GetState();
    if (state.running) state.steppedRulesStale = true;
}

// Every write below is skipped when the value is already there: a transform write would have
// physics teleport the body at the next step, and a body write moves it in its broadphase.

void PredictionSystem::Objects::AnchorTransform(const Transform& original, Transform& copy) {
    Vec3 position = original.position();
    if (copy.position() != position) copy.SetPosition(position);
    Quat rotation = original.rotation();
    if (copy.rotation() != rotation) copy.SetRotation(rotation);
    AnchorScale(original, copy);
}

void PredictionSystem::Objects::AnchorScale(const Transform& original, Transform& copy) {
    // The value as such, even when the two have different parents.
    Vec3 scale = original.localScale();
    if (copy.localScale() != scale) copy.SetLocalScale(scale);
}

// Code that moved the original's transform since its last step has physics teleport the body at
// the next step; taking that into the body now is the same teleport, so the state copied is the
// one the original's next step starts from. The copy is of the bits as held, sleep state and
// countdown included: a rotation passed on as a quaternion would come out renormalised, one unit
// in the last place off, and a tumbling clone would drift from its original within a few steps.
// It wakes nothing, so a resting original never wakes its clone. A body that the game lets go
// (a piece of ground that starts to fall) is let go in the copy too, first: the copy is of two
// bodies that move alike.

bool PredictionSystem::Objects::AnchorRigidbody(Body& original, Body& copy) {
    original.SyncTransform();
    if (copy.kinematic() != original.kinematic()) copy.SetKinematic(original.kinematic());
    return copy.CopyStateFrom(original);
}

bool PredictionSystem::Objects::AnchorRigidbody2D(Body2D& original, Body2D& copy) {
    original.SyncTransform();
    return copy.CopyStateFrom(original);
}

namespace {

template <class C>
void AnchorCollider(const C& original, C& copy) {
    if (copy.trigger() != original.trigger()) copy.SetTrigger(original.trigger());
    if (copy.enabled() != original.enabled()) copy.SetEnabled(original.enabled());
}

template <class C>
void AnchorLinks(const std::vector<PredictionSystem::Objects::Link<C>>& links) {
    for (const auto& link : links) {
        const C* from = link.original.Get();
        C* to = link.copy.Get();
        if (from && to) AnchorCollider(*from, *to);
    }
}

// The live components of type C on `g`, in order, into `out`.
template <class C>
void CollidersOf(SceneObject& g, std::vector<C*>& out) {
    out.clear();
    for (const auto& c : g.components())
        if (auto* collider = dynamic_cast<C*>(c.get()); collider && !collider->IsDestroyed())
            out.push_back(collider);
}

template <class C>
void LinkColliders(SceneObject& original, SceneObject& copy,
                   std::vector<PredictionSystem::Objects::Link<C>>& links) {
    std::vector<C*> from, to;
    CollidersOf(original, from);
    CollidersOf(copy, to);
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i)
        links.push_back({Ref<C>(from[i]), Ref<C>(to[i])});
}

} // namespace

void PredictionSystem::Objects::AnchorColliders(PredictionObject& original) {
    // Objects first: a collider under an object that comes back takes part again, and its
    // flags are then written to a collider that is in its world.
    for (const auto& link : original.objectLinks_) {
        const SceneObject* from = link.original.Get();
        SceneObject* to = link.copy.Get();
        if (from && to && to->activeFlag() != from->activeFlag()) to->SetActive(from->activeFlag());
    }
    AnchorLinks(original.colliderLinks_);
    AnchorLinks(original.collider2DLinks_);
}

// The clone is a copy of the original's hierarchy at the time it was made, stripped of its other
// components: the live children correspond one to one in order, and so do the colliders of each
// object. A descendant is linked only when it or one below it holds a collider: its active flag
// then decides whether those take part.
void PredictionSystem::Objects::LinkHierarchy(SceneObject& original, SceneObject& copy, bool root,
                                              PredictionObject& owner) {
    if (!root && !original.GetBelow<Collider>(true) && !original.GetBelow<Collider2D>(true)) return;
    if (!root) owner.objectLinks_.push_back({Ref<SceneObject>(&original), Ref<SceneObject>(&copy)});
    LinkColliders(original, copy, owner.colliderLinks_);
    LinkColliders(original, copy, owner.collider2DLinks_);
    auto live = [](SceneObject& g, std::vector<SceneObject*>& out) {
        out.clear();
        for (const auto& child : g.children())
            if (!child->IsDestroyed()) out.push_back(child.get());
    };
    std::vector<SceneObject*> from, to;
    live(original, from);
    live(copy, to);
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i)
        LinkHierarchy(*from[i], *to[i], false, owner);
}

// --- Clone ---------------------------------------------------------------------------------

bool PredictionSystem::Clone::Flag() {
    return GetState().cloneFlag;
}

std::unordered_set<std::type_index>& PredictionSystem::Clone::PersistentComponents() {
    return GetState().persistentComponents;
}

PredictionSystem::Clone::EvaluateComponentPersistenceDelegate&
PredictionSystem::Clone::EvaluateComponentPersistence() {
    return GetState().evaluateComponentPersistence;
}

SceneObject& PredictionSystem::Clone::Retrieve(SceneObject& source, PredictionPhysicsMode mode) {
    State& state = GetState();
    FlagScope flag(state.cloneFlag);
    Scenes::Controller<>& controller = Scenes::Get(mode);
    if (!controller.IsLoaded()) controller.Load();
    std::shared_ptr<Scene> scene = controller.SceneHandle().lock();
    // Only an unload that bypassed the engine's notification can leave a loaded controller
    // without its scene; refuse before copying anything.
    if (!scene || !scene->isLoaded()) throw std::logic_error(controller.ID() + " was unloaded unannounced");
    Transform& from = source.transform();
    SceneObject& copy = Spawn(source, from.position(), from.rotation());
    copy.SetName(source.name());
    sc::Scenes::MoveObject(copy, *scene);
    DestoryAllNonPersistentComponents(copy);
    return copy;
}

namespace {

// Whether another live component on `c`'s object requires a type of which `c` is the last one
// there: the engine refuses to destroy such a component on its own.
bool RequiredByAnother(const Component& c) {
    const SceneObject* g = c.OwnerOrNull();
    if (!g) return false;
    auto providedByAnother = [&](const TypeInfo& type) {
        for (const auto& other : g->components())
            if (other.get() != &c && !other->IsDestroyed() && other->Type().IsA(type)) return true;
        return false;
    };
    for (const auto& other : g->components()) {
        if (other.get() == &c || other->IsDestroyed()) continue;
        for (const TypeInfo* t = &other->Type(); t; t = t->base)
            for (const TypeInfo* required : t->requiredComponents)
                if (c.Type().IsA(*required) && !providedByAnother(*required)) return true;
    }
    return false;
}

} // namespace

void PredictionSystem::Clone::DestoryAllNonPersistentComponents(SceneObject& object) {
    State& state = GetState();
    // Decided on a snapshot: destroying a component edits its object's list.
    std::vector<std::shared_ptr<Component>> components;
    std::vector<std::shared_ptr<Component>> postponed;
    std::vector<SceneObject*> pending{&object};
    while (!pending.empty()) {
        SceneObject* g = pending.back();
        pending.pop_back();
        components.assign(g->components().begin(), g->components().end());
        postponed.clear();
        for (const auto& c : components) {
            if (c->IsDestroyed()) continue;
            if (dynamic_cast<Collider*>(c.get())) continue;
            if (dynamic_cast<Collider2D*>(c.get())) continue;
            if (dynamic_cast<IPredictionPersistantObject*>(c.get())) continue;
            const Component& component = *c; // typeid of a plain reference: no evaluated call inside
            if (state.persistentComponents.contains(std::type_index(typeid(component)))) continue;
            if (state.evaluateComponentPersistence && state.evaluateComponentPersistence(object, *c))
                continue;
            // A component that a later one requires goes once that one has gone, so that a
            // listing with the requirement ahead of its dependant still strips clean.
            if (RequiredByAnother(*c))
                postponed.push_back(c);
            else
                DestroyNow(c.get());
        }
        for (bool progress = true; progress && !postponed.empty();) {
            progress = false;
            for (auto it = postponed.begin(); it != postponed.end();) {
                if (RequiredByAnother(**it)) {
                    ++it;
                    continue;
                }
                DestroyNow(it->get());
                it = postponed.erase(it);
                progress = true;
            }
        }
        // What a kept component requires stays; the engine's refusal names both.
        for (const auto& c : postponed)
            DestroyNow(c.get());
        // Children in their order: pushed reversed so the first child is examined first.
        const auto& children = g->children();
        for (std::size_t i = children.size(); i-- > 0;)
            pending.push_back(children[i].get());
    }
}

} // namespace sc
