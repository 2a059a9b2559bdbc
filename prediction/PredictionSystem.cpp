#include "prediction/PredictionSystem.hpp"

#include "platform/core/Runner.hpp"
#include "prediction/Objects/PredictionObject.hpp"
#include "prediction/PredictionState.hpp"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace sc {

template <>
const EnumInfo& EnumInfoOf<PredictionPhysicsMode>() {
    static const EnumInfo info{{{"Physics2D", 0}, {"Physics3D", 1}}};
    return info;
}

namespace {

std::uint64_t IdentityOf(const PredictionTimeline* timeline) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(timeline));
}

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

// --- State and load-time preparation -------------------------------------------------------

PredictionSystem::State::State()
    : physics2D(std::make_unique<Scenes::Physics2DController>(std::string(Scenes::ID) + " 2D")),
      physics3D(std::make_unique<Scenes::Physics3DController>(std::string(Scenes::ID) + " 3D")),
      persistentComponents{std::type_index(typeid(Transform)), std::type_index(typeid(Rigidbody)),
                           std::type_index(typeid(Rigidbody2D))} {}

PredictionSystem::State& PredictionSystem::GetState() {
    Runner& runner = Runner::Current();
    if (State* state = runner.FindSystem<State>()) return *state;
    State& state = runner.System<State>();
    OnLoad();
    return state;
}

void PredictionSystem::Initialize() {
    GetState();
}

void PredictionSystem::OnLoad() {
    State& state = GetState();
    if (state.prepared) return;
    state.prepared = true;
    Scenes::Prepare();
}

// --- Modes ---------------------------------------------------------------------------------

PredictionPhysicsMode PredictionSystem::CheckPhysicsMode(const SceneObject& object) {
    return CheckPhysicsMode(object, PredictionPhysicsMode::Physics3D);
}

PredictionPhysicsMode PredictionSystem::CheckPhysicsMode(const SceneObject& object,
                                                         PredictionPhysicsMode fallback) {
    if (object.GetComponentInChildren<Collider>(true)) return PredictionPhysicsMode::Physics3D;
    if (object.GetComponentInChildren<Collider2D>(true)) return PredictionPhysicsMode::Physics2D;
    return fallback;
}

ScenePhysicsMode PredictionSystem::ConvertPhysicsMode(PredictionPhysicsMode mode) {
    switch (mode) {
    case PredictionPhysicsMode::Physics2D:
        return ScenePhysicsMode::Physics2D;
    case PredictionPhysicsMode::Physics3D:
        return ScenePhysicsMode::Physics3D;
    }
    throw PredictionNotImplementedError();
}

// --- Run -----------------------------------------------------------------------------------

Event<int>& PredictionSystem::OnSimulate() {
    return GetState().onSimulate;
}

void PredictionSystem::Simulate(int iterations) {
    State& state = GetState();
    // A run asked for from inside a run (a listener or a rule) would re-anchor mid-flight.
    if (state.running) throw PredictionError("Simulate called during a prediction run");
    state.running = true;
    state.endRequested = false;
    state.stepsDone = 0;
    struct Done {
        State& s;
        ~Done() { s.running = false; }
    } done{state};
    DropGoneRules();
    Objects::Anchor();
    BeginRules(nullptr);
    Record::Prepare();
    for (int i = 0; i < iterations && !state.endRequested; ++i) {
        // Read afresh every step: a callback may change the fixed step between steps.
        float step = Time::fixedStep();
        StepRules();
        Scenes::Simulate(step);
        Record::Iterate();
        state.stepsDone = i + 1;
        if (!state.onStep.Empty()) state.onStep.Raise(i + 1);
    }
    Record::Finish();
    state.running = false;
    Event<int>& finished = state.onSimulate;
    if (!finished.Empty()) finished.Raise(iterations);
}

Event<int>& PredictionSystem::OnStep() {
    return GetState().onStep;
}

void PredictionSystem::EndRun() {
    State& state = GetState();
    if (state.running) state.endRequested = true;
}

int PredictionSystem::StepsDone() {
    return GetState().stepsDone;
}

// --- Game rules on clones and copies --------------------------------------------------------

void PredictionSystem::AddRules(SceneObject& root, bool spawned) {
    State& state = GetState();
    std::vector<SceneObject*> pending{&root};
    while (!pending.empty()) {
        SceneObject* g = pending.back();
        pending.pop_back();
        for (const auto& c : g->components()) {
            if (c->IsDestroyed() || dynamic_cast<PredictionObject*>(c.get())) continue;
            auto* behaviour = dynamic_cast<Behaviour*>(c.get());
            auto* rule = dynamic_cast<IPredictionPersistantObject*>(c.get());
            if (behaviour && rule)
                state.rules.push_back({Ref<Behaviour>(behaviour), rule, Ref<SceneObject>(&root), spawned});
        }
        for (const auto& child : g->children())
            pending.push_back(child.get());
    }
}

void PredictionSystem::DropGoneRules() {
    auto& rules = GetState().rules;
    std::erase_if(rules, [](const State::Rule& r) { return r.behaviour.Get() == nullptr; });
}

void PredictionSystem::BeginRules(const SceneObject* copy) {
    // By index: a rule's hook may make clones (a rule that spawns), which appends.
    auto& rules = GetState().rules;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const State::Rule& r = rules[i];
        Behaviour* b = r.behaviour.Get();
        if (!b || !b->IsLive()) continue;
        if (copy ? r.root.Get() != copy : r.spawned) continue;
        try {
            r.rule->OnPredictionBegin();
        } catch (...) {
            Runner::Current().ReportHookError(b, "OnPredictionBegin", std::current_exception());
        }
    }
}

void PredictionSystem::StepRules() {
    auto& rules = GetState().rules;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        Behaviour* b = rules[i].behaviour.Get();
        if (!b || !b->IsLive()) continue;
        // Reported and gone on with, as the frame loop does with a game scene's hook.
        try {
            b->OnPhysicsStep();
        } catch (...) {
            Runner::Current().ReportHookError(b, "OnPhysicsStep", std::current_exception());
        }
    }
}

// --- Scenes --------------------------------------------------------------------------------

PredictionSystem::Scenes::Physics2DController& PredictionSystem::Scenes::Physics2D() {
    return *GetState().physics2D;
}

PredictionSystem::Scenes::Physics3DController& PredictionSystem::Scenes::Physics3D() {
    return *GetState().physics3D;
}

PredictionSystem::Scenes::Controller<>& PredictionSystem::Scenes::Get(PredictionPhysicsMode mode) {
    switch (mode) {
    case PredictionPhysicsMode::Physics3D:
        return Physics3D();
    case PredictionPhysicsMode::Physics2D:
        return Physics2D();
    }
    throw PredictionNotImplementedError();
}

void PredictionSystem::Scenes::Simulate(float time) {
    State& state = GetState();
    if (state.physics2D->IsLoaded()) state.physics2D->Simulate(time);
    if (state.physics3D->IsLoaded()) state.physics3D->Simulate(time);
}

void PredictionSystem::Scenes::Prepare() {
    Physics2D().Prepare();
    Physics3D().Prepare();
}

void PredictionSystem::Scenes::Controller<void>::Load() {
    if (isLoaded_) throw PredictionError(id_ + " Already Loaded");
    Scene& scene = sc::Scenes::Create(id_, SceneOptions{LocalPhysicsMode()});
    sceneHandle_ = scene.weak_from_this();
    sceneId_ = scene.handle();
    isLoaded_ = true;
}

void PredictionSystem::Scenes::Controller<void>::Validate() {
    if (!isLoaded_) Load();
}

void PredictionSystem::Scenes::Controller<void>::Prepare() {
    // The controllers live as long as the engine's module state, which goes after every
    // scene (and so after the last unload notification).
    sc::Scenes::SubscribeUnloaded([this](Scene& scene) { UnloadCallback(scene); });
}

void PredictionSystem::Scenes::Controller<void>::UnloadCallback(Scene& scene) {
    if (sceneId_ == 0 || scene.handle() != sceneId_) return;
    isLoaded_ = false;
    PredictionSystem::Objects::Clear();
    PredictionSystem::Record::Clear();
}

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
    PredictionObject* clone = copy.GetComponent<PredictionObject>();
    target.other_ = clone;
    clone->other_ = &target;
    target.colliderLinks_.clear();
    target.collider2DLinks_.clear();
    target.objectLinks_.clear();
    LinkHierarchy(target.sceneObject(), copy, true, target);
    state.objects.Add(target.InstanceId(), Ref<PredictionObject>(&target), Ref<PredictionObject>(clone));
    AddRules(copy, false);
    return *clone;
}

bool PredictionSystem::Objects::Remove(PredictionObject& target) {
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
    const Map& pairs = GetState().objects;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        PredictionObject* original = pairs[i].key.Get();
        PredictionObject* clone = pairs[i].value.Get();
        // Registered clones are the module's; one that went anyway is skipped, not touched.
        if (!original || !clone) continue;
        // A game rule may have switched the clone off in the last run (a cube absorbed in the
        // preview); it takes part again as long as its original does.
        SceneObject& mirror = clone->sceneObject();
        if (const bool live = original->IsLive(); mirror.activeFlag() != live) mirror.SetActive(live);
        AnchorColliders(*original);
        Transform& from = original->transform();
        Transform& to = clone->transform();
        bool byBody = false;
        // A body carries the pose, and copying it brings the clone's transform along. The
        // transforms' world poses would differ from the bodies' by rounding (a quaternion, an
        // original under a parent), and writing those would have physics teleport and wake the
        // clone at the next step, run after run. The scale goes first: the copy applies it.
        if (original->HasRigidbody())
            if (Rigidbody* body = clone->rigidbody()) {
                AnchorScale(from, to);
                byBody = AnchorRigidbody(*original->rigidbody(), *body);
            }
        if (original->HasRigidbody2D())
            if (Rigidbody2D* body = clone->rigidbody2D()) {
                AnchorScale(from, to);
                // The plane's depth is the transform's alone; the copy keeps the clone's.
                Vec3 p = to.position();
                float depth = from.position().z;
                if (p.z != depth) to.SetPosition({p.x, p.y, depth});
                byBody = AnchorRigidbody2D(*original->rigidbody2D(), *body) || byBody;
            }
        if (!byBody) AnchorTransform(from, to);
    }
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
// It wakes nothing, so a resting original never wakes its clone.

bool PredictionSystem::Objects::AnchorRigidbody(Rigidbody& original, Rigidbody& copy) {
    original.SyncTransform();
    return copy.CopyStateFrom(original);
}

bool PredictionSystem::Objects::AnchorRigidbody2D(Rigidbody2D& original, Rigidbody2D& copy) {
    original.SyncTransform();
    return copy.CopyStateFrom(original);
}

namespace {

template <class C>
void AnchorCollider(const C& original, C& copy) {
    if (copy.isTrigger() != original.isTrigger()) copy.SetIsTrigger(original.isTrigger());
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
    if (!root && !original.GetComponentInChildren<Collider>(true) &&
        !original.GetComponentInChildren<Collider2D>(true))
        return;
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
            if (state.persistentComponents.contains(std::type_index(typeid(*c)))) continue;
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

// --- Record --------------------------------------------------------------------------------

void PredictionSystem::Record::Prepare() {
    Objects::Prepare();
    Prefabs::Prepare();
}

void PredictionSystem::Record::Iterate() {
    Objects::Iterate();
    Prefabs::Iterate();
}

void PredictionSystem::Record::Finish() {
    Objects::Finish();
    Prefabs::Finish();
}

void PredictionSystem::Record::Clear() {
    Objects::Clear();
    Prefabs::Clear();
}

const PredictionSystem::Record::Objects::Map& PredictionSystem::Record::Objects::Collection() {
    return GetState().recordObjects;
}

std::shared_ptr<PredictionTimeline> PredictionSystem::Record::Objects::Add(PredictionObject& target) {
    if (target.IsClone())
        throw PredictionArgumentError("Cannot Record A Clone, Please Pass in the Original Object");
    auto timeline = std::make_shared<PredictionTimeline>();
    GetState().recordObjects.Add(IdentityOf(timeline.get()), timeline, Ref<PredictionObject>(&target));
    return timeline;
}

bool PredictionSystem::Record::Objects::Remove(const std::shared_ptr<PredictionTimeline>& timeline) {
    return timeline && GetState().recordObjects.Remove(IdentityOf(timeline.get()));
}

void PredictionSystem::Record::Objects::Prepare() {
    for (const auto& item : GetState().recordObjects)
        item.key->clear();
}

void PredictionSystem::Record::Objects::Iterate() {
    for (const auto& item : GetState().recordObjects) {
        PredictionObject* original = item.value.Get();
        // An original destroyed while still recorded, or one whose clone went with an unloaded
        // scene, has nothing to record.
        PredictionObject* clone = original ? original->Other() : nullptr;
        if (!clone) continue;
        const Transform& t = clone->transform();
        item.key->Add(t.position(), t.rotation());
    }
}

void PredictionSystem::Record::Objects::Finish() {}

void PredictionSystem::Record::Objects::Clear() {
    GetState().recordObjects.Clear();
}

const PredictionSystem::Record::Prefabs::Map& PredictionSystem::Record::Prefabs::Collection() {
    return GetState().recordPrefabs;
}

std::shared_ptr<PredictionTimeline> PredictionSystem::Record::Prefabs::Add(SceneObject& prefab,
                                                                           LaunchAction action) {
    return Add(prefab, CheckPhysicsMode(prefab, PredictionPhysicsMode::Physics3D), std::move(action));
}

std::shared_ptr<PredictionTimeline>
PredictionSystem::Record::Prefabs::Add(SceneObject& prefab, PredictionPhysicsMode mode, LaunchAction action) {
    // Refused before anything is made: every run would fail on the missing callback.
    if (!action) throw PredictionArgumentError("action");
    auto timeline = std::make_shared<PredictionTimeline>();
    SceneObject& instance = Clone::Retrieve(prefab, mode);
    instance.SetActive(false);
    AddRules(instance, true);
    auto entry = std::make_shared<Entry>(prefab, instance, std::move(action));
    GetState().recordPrefabs.Add(IdentityOf(timeline.get()), timeline, std::move(entry));
    return timeline;
}

bool PredictionSystem::Record::Prefabs::Remove(const std::shared_ptr<PredictionTimeline>& timeline) {
    if (!timeline) return false;
    Map& map = GetState().recordPrefabs;
    const Map::Item* item = map.Find(IdentityOf(timeline.get()));
    if (!item) return false;
    Destroy(item->value->Instance());
    return map.Remove(IdentityOf(timeline.get()));
}

bool PredictionSystem::Record::Prefabs::IsRegistered(const std::shared_ptr<PredictionTimeline>& timeline) {
    return timeline && GetState().recordPrefabs.Contains(IdentityOf(timeline.get()));
}

// The walks below go by index and hold each entry: a launch callback that breaks the rule and
// edits the registry must not leave the walk on freed storage.

void PredictionSystem::Record::Prefabs::Prepare() {
    const Map& map = GetState().recordPrefabs;
    for (std::size_t i = 0; i < map.size(); ++i) {
        std::shared_ptr<Entry> entry = map[i].value;
        map[i].key->clear();
        entry->Prepare();
    }
}

void PredictionSystem::Record::Prefabs::Iterate() {
    for (const auto& item : GetState().recordPrefabs)
        item.key->Add(item.value->Position(), item.value->Rotation());
}

void PredictionSystem::Record::Prefabs::Finish() {
    const Map& map = GetState().recordPrefabs;
    for (std::size_t i = 0; i < map.size(); ++i) {
        std::shared_ptr<Entry> entry = map[i].value;
        entry->Finish();
    }
}

void PredictionSystem::Record::Prefabs::Clear() {
    Map& map = GetState().recordPrefabs;
    for (const auto& item : map)
        Destroy(item.value->Instance());
    map.Clear();
}

PredictionSystem::Record::Prefabs::Entry::Entry(SceneObject& prefab, SceneObject& instance,
                                                LaunchAction action)
    : action_(std::move(action)) {
    prefab_ = &prefab;
    instance_ = &instance;
    rigidbody_ = instance.GetComponent<sc::Rigidbody>();
    rigidbody2D_ = instance.GetComponent<sc::Rigidbody2D>();
}

void PredictionSystem::Record::Prefabs::Entry::Prepare() {
    Transform& from = prefab_->transform();
    Transform& to = instance_->transform();
    to.SetPosition(from.position());
    to.SetRotation(from.rotation());
    if (sc::Rigidbody* body = rigidbody_.Get()) {
        body->SetVelocity(Vec3::Zero());
        body->SetAngularVelocity(Vec3::Zero());
    }
    if (sc::Rigidbody2D* body = rigidbody2D_.Get()) {
        body->SetVelocity(Vec2{});
        body->SetAngularVelocity(0.0f);
    }
    instance_->SetActive(true);
    BeginRules(instance_.Get());
    action_(*instance_);
}

void PredictionSystem::Record::Prefabs::Entry::Finish() {
    instance_->SetActive(false);
}

} // namespace sc
