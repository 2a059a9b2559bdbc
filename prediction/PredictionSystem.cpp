#include "prediction/PredictionSystem.hpp"

#include "platform/core/Runner.hpp"
#include "prediction/Objects/PredictionContactProbe.hpp"
#include "prediction/Objects/PredictionObject.hpp"
#include "prediction/PredictionState.hpp"

#include <algorithm>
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
      persistentComponents{std::type_index(typeid(Transform)), std::type_index(typeid(Body)),
                           std::type_index(typeid(Body2D))} {}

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
    if (object.GetBelow<Collider>(true)) return PredictionPhysicsMode::Physics3D;
    if (object.GetBelow<Collider2D>(true)) return PredictionPhysicsMode::Physics2D;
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
    state.runTime = 0;
    // The 3D world's transforms follow its bodies only where someone reads them during the
    // run; the others are written once, when the run ends (or fails).
    PhysicsScene held = state.physics3D->IsLoaded() ? state.physics3D->Physics() : PhysicsScene{};
    struct Done {
        State& s;
        PhysicsScene& held;
        ~Done() {
            s.running = false;
            held.HoldWriteBack(false);
        }
    } done{state, held};
    DropGoneRules();
    Objects::Anchor();
    BeginRules(nullptr);
    Record::Prepare();
    FollowWatched();
    held.HoldWriteBack(true);
    Objects::Reach(true, iterations);
    Objects::AnchorContacts();
    for (int i = 0; i < iterations && !state.endRequested; ++i) {
        if (i > 0 && Objects::ReachOutdated()) Objects::Reach(false, iterations - i);
        // Read afresh every step: a callback may change the fixed step between steps.
        float step = Time::fixedStep();
        StepRules();
        Scenes::Simulate(step);
        state.runTime += step;
        Record::Iterate();
        state.stepsDone = i + 1;
        if (!state.onStep.Empty()) state.onStep.Raise(i + 1);
    }
    held.HoldWriteBack(false);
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

void PredictionSystem::Follow(SceneObject* root) {
    if (!root) return;
    State& state = GetState();
    auto& pending = state.walk;
    pending.clear();
    pending.push_back(root);
    while (!pending.empty()) {
        SceneObject* g = pending.back();
        pending.pop_back();
        if (Body* body = g->Get<Body>(); body && !body->followsEveryStep()) {
            body->SetFollowsEveryStep(true);
            state.followers.push_back(Ref<Body>(body));
        }
        for (const auto& child : g->children())
            pending.push_back(child.get());
    }
}

void PredictionSystem::FollowWatched() {
    State& state = GetState();
    for (const Ref<Body>& r : state.followers)
        if (Body* body = r.Get()) body->SetFollowsEveryStep(false);
    state.followers.clear();
    for (const auto& item : state.recordPrefabs)
        Follow(item.value->Instance());
    for (const auto& item : state.recordObjects)
        if (PredictionObject* original = item.value.Get())
            if (PredictionObject* clone = original->Other()) Follow(clone->OwnerOrNull());
    for (const State::Rule& r : state.rules)
        Follow(r.root.Get());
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
    PredictionObject* clone = copy.Get<PredictionObject>();
    target.other_ = clone;
    clone->other_ = &target;
    // Registered afresh (its prediction scene went and came back): nothing of an earlier
    // registration's reach holds for the new clone.
    if (target.outOfReach_) Unwatch(target);
    target.outOfReach_ = false;
    target.reachJoined_ = false;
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
}

// --- Reach: resting clones that the run's projectiles cannot meet stay out of it ----------------
//
// A run steps every clone in its world, and a world of many resting pieces costs by their number
// even where the projectile never goes. So a clone whose original rests (static, a body asleep, or
// a kinematic one standing still), that no timeline records and that carries no game rule, takes
// part only once a spawned copy could meet it: at the start of the run and every few steps after
// (and whenever a copy speeds up), each copy reaches at most |v| t + g t^2 / 2 (twice the speed
// term, for what it knocks on) over the next steps; clones outside every such sphere are switched
// off until a later look finds them in reach, and are then anchored as the run begins them. Runs
// without spawned copies, and 2D clones, always step everything.

namespace {

constexpr int kReachSteps = 8; // steps between two looks at the copies' reach

} // namespace

bool PredictionSystem::Objects::Cullable(PredictionObject& original) {
    if (original.recordings_ > 0) return false;
    if (original.HasRigidbody2D() || original.rigidbody2D() || original.colliderLinks_.empty()) return false;
    // Asked afresh every run: the game lets a piece of ground go, or wakes a body, without
    // touching its transform, and physics moves a body without marking its transform either.
    // The stamps of the transform and of the body tell when nothing of that happened since the
    // original was last found resting: it still rests, where it did, and its sphere stands.
    const Body* body = original.rigidbody();
    const std::uint64_t stamp = original.transform().ChangeStamp();
    std::uint64_t motion = body ? body->MotionStamp() : 0;
    if (original.reachRadius_ >= 0 && original.reachStamp_ == stamp && original.reachMotion_ == motion)
        return true;
    // A move of the transforms that physics has not taken yet is taken now, as the next step
    // would (a teleport, which wakes the body): the bounds then show where the piece stands.
    if (stamp != original.reachStamp_) {
        for (const auto& link : original.colliderLinks_)
            if (Collider* c = link.original.Get()) c->SyncTransform();
        motion = body ? body->MotionStamp() : 0;
    }
    // A kinematic body rests while it stands still (asleep, or no motion in its last step):
    // nothing in a run moves it, and left in, each one costs every step of it.
    if (body && !body->IsSleeping() &&
        !(body->kinematic() && body->velocity() == Vec3{} && body->angularVelocity() == Vec3{}))
        return false;
    ReachBounds(original);
    original.reachStamp_ = stamp;
    original.reachMotion_ = motion;
    return true;
}

void PredictionSystem::Objects::ReachBounds(PredictionObject& original) {
    bool any = false;
    Vec3 lo{}, hi{};
    for (const auto& link : original.colliderLinks_)
        if (const Collider* c = link.original.Get()) {
            const Bounds b = c->bounds();
            if (!any) {
                lo = b.min;
                hi = b.max;
            }
            lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z)};
            hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z)};
            any = true;
        }
    original.reachCenter_ = (lo + hi) * 0.5f;
    original.reachRadius_ = any ? (hi - lo).Length() * 0.5f : 0.0f;
}

namespace {

// `sources`: the copies' reach at the last look (State::reachSources).
template <class Sources>
bool WithinReach(const Sources& sources, Vec3 center, float radius) {
    // Squared, so that the later looks, which walk every clone sitting out, take no root.
    for (const auto& s : sources) {
        const Vec3 d = s.at - center;
        const float r = s.radius + radius;
        if (d.x * d.x + d.y * d.y + d.z * d.z <= r * r) return true;
    }
    return false;
}

} // namespace

void PredictionSystem::Objects::Reach(bool start, int stepsLeft) {
    State& state = GetState();
    auto& sources = state.reachSources;
    const float dt = Time::fixedStep();
    const float t = dt * static_cast<float>(std::min(stepsLeft, kReachSteps + 1));
    const float fall = 0.5f * Physics::gravity().Length() * t * t;
    if (start) {
        // The copies taking part, and their size, once a run.
        sources.clear();
        state.reachActive = !state.recordPrefabs.empty();
        for (const auto& item : state.recordPrefabs) {
            const Record::Prefabs::Entry& entry = *item.value;
            const SceneObject* copy = entry.Instance();
            if (!copy || !copy->activeInTree()) continue;
            Body* body = entry.Rigidbody();
            if (!body) {
                // A copy that physics does not carry could be anywhere: no clone is left out.
                state.reachActive = false;
                break;
            }
            Bounds b{};
            if (const Collider* c = copy->GetBelow<Collider>()) b = c->bounds();
            sources.push_back({body, {}, (b.max - b.min).Length() * 0.5f + 0.5f, 0, 0});
        }
    }
    for (State::ReachSource& s : sources) {
        s.speed = s.body->velocity().Length();
        s.at = s.body->position();
        s.radius = 2.0f * s.speed * t + fall + s.extent;
    }
    if (!state.reachActive) {
        ReachEveryPair(start);
    } else if (start) {
        ReachStart();
    } else if (state.reachVersion == state.objects.Version()) {
        ReachAgain();
    } else {
        ReachEveryPair(false); // the registry changed during the run
    }
    state.reachStep = 0;
}

// The first look of a run: which resting clones sit it out. The pairs that sat the last run out
// and those that took part without being brought in are looked at again, in the order of the
// pairs. While the originals of those sitting out are watched and none of them changed, the look
// at them is the distance test alone; otherwise a resting original that nothing touched since is
// still known by its stamps. When the registry changed, every pair is looked at.
void PredictionSystem::Objects::ReachStart() {
    State& state = GetState();
    const Map& pairs = state.objects;
    const bool listed = state.reachVersion == pairs.Version();
    const bool quiet = listed && Transform::WatchedChangeStamp() == state.reachTransforms &&
                       Body::WatchedChangeStamp() == state.reachBodies;
    auto& out = state.sitOutNext;
    auto& candidates = state.reachCandidatesNext;
    out.clear();
    candidates.clear();
    auto bringIn = [&](PredictionObject& original, std::uint32_t i) {
        PredictionObject* clone = pairs[i].value.Get();
        if (!clone) return;
        Unwatch(original);
        original.outOfReach_ = false;
        AnchorPair(original, *clone);
        candidates.push_back(i);
    };
    auto look = [&](std::uint32_t i) {
        PredictionObject* original = pairs[i].key.Get();
        // Brought in during a run, it stays in at the next ones: switching a clone off and on
        // rebuilds its body, and the same throw previewed again would do so every run.
        if (!original || original->reachJoined_) return;
        const bool resting = Cullable(*original);
        const bool inReach =
            !resting || WithinReach(state.reachSources, original->reachCenter_, original->reachRadius_);
        if (inReach) {
            if (original->outOfReach_)
                bringIn(*original, i);
            else
                candidates.push_back(i);
            return;
        }
        // A body made afresh for the original is watched again; one that cannot be keeps it in.
        if (!Watch(*original)) {
            if (original->outOfReach_) bringIn(*original, i);
            return;
        }
        if (!original->outOfReach_) {
            PredictionObject* clone = pairs[i].value.Get();
            if (!clone) {
                Unwatch(*original);
                return;
            }
            original->outOfReach_ = true;
            SceneObject& mirror = clone->sceneObject();
            if (mirror.activeFlag()) mirror.SetActive(false);
        }
        out.push_back({original->reachCenter_, original->reachRadius_, i});
    };
    if (listed) {
        // Both lists are in the order of the pairs: merged, the pairs are looked at in it.
        const auto& was = state.sitOut;
        const auto& in = state.reachCandidates;
        std::size_t a = 0, b = 0;
        while (a < was.size() || b < in.size()) {
            if (b < in.size() && (a == was.size() || in[b] < was[a].pair)) {
                look(in[b++]);
                continue;
            }
            const State::SitOut& e = was[a++];
            if (!quiet) {
                look(e.pair);
            } else if (!WithinReach(state.reachSources, e.center, e.radius)) {
                out.push_back(e);
            } else if (PredictionObject* original = pairs[e.pair].key.Get()) {
                bringIn(*original, e.pair);
            }
        }
    } else {
        for (std::size_t i = 0; i < pairs.size(); ++i)
            look(static_cast<std::uint32_t>(i));
    }
    std::swap(state.sitOut, out);
    std::swap(state.reachCandidates, candidates);
    // An original brought in above may have been mirrored afresh (a new value for its key,
    // the indices unchanged): the lists hold for the registry as it is now.
    state.reachVersion = pairs.Version();
    state.reachTransforms = Transform::WatchedChangeStamp();
    state.reachBodies = Body::WatchedChangeStamp();
}

bool PredictionSystem::Objects::Watch(PredictionObject& original) {
    Body* body = original.rigidbody();
    if (body && !body->Watch(true)) return false;
    if (!original.reachWatched_) {
        original.transform().Watch(true);
        original.reachWatched_ = true;
    }
    return true;
}

void PredictionSystem::Objects::Unwatch(PredictionObject& original) {
    if (Body* body = original.rigidbody()) body->Watch(false);
    if (original.reachWatched_)
        if (SceneObject* g = original.OwnerOrNull()) g->transform().Watch(false);
    original.reachWatched_ = false;
}

// A later look during a run: only the clones sitting out are looked at, by their spheres. One
// brought in stays in for good.
void PredictionSystem::Objects::ReachAgain() {
    State& state = GetState();
    const Map& pairs = state.objects;
    bool joined = false;
    for (State::SitOut& e : state.sitOut) {
        if (!WithinReach(state.reachSources, e.center, e.radius)) continue;
        PredictionObject* original = pairs[e.pair].key.Get();
        PredictionObject* clone = pairs[e.pair].value.Get();
        if (!original || !clone) continue;
        Unwatch(*original);
        original->outOfReach_ = false;
        original->reachJoined_ = true;
        AnchorPair(*original, *clone);
        e.radius = -1;
        joined = true;
    }
    if (joined) std::erase_if(state.sitOut, [](const State::SitOut& e) { return e.radius < 0; });
    state.reachVersion = pairs.Version();
}

// Every pair by its handles, for a run without copies to follow (every clone takes part) or a
// registry that changed during a run. The kept lists are dropped: the next run looks at all.
void PredictionSystem::Objects::ReachEveryPair(bool start) {
    State& state = GetState();
    const Map& pairs = state.objects;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        PredictionObject* original = pairs[i].key.Get();
        if (!original || !original->outOfReach_) continue;
        PredictionObject* clone = pairs[i].value.Get();
        if (!clone) continue;
        if (state.reachActive &&
            !WithinReach(state.reachSources, original->reachCenter_, original->reachRadius_))
            continue;
        Unwatch(*original);
        original->outOfReach_ = false;
        original->reachJoined_ = !start;
        AnchorPair(*original, *clone);
    }
    state.reachVersion = State::kNoReachLists;
}

bool PredictionSystem::Objects::ReachOutdated() {
    State& state = GetState();
    if (!state.reachActive) return false;
    if (++state.reachStep >= kReachSteps) return true;
    // A copy that speeds up (launched in a later step, pushed) reaches further than looked for.
    for (const State::ReachSource& s : state.reachSources)
        if (s.body->velocity().Length() > s.speed + 0.5f) return true;
    return false;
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
    timeline->serial_ = ++GetState().timelineSerial;
    GetState().recordObjects.Add(timeline->serial_, timeline, Ref<PredictionObject>(&target));
    ++target.recordings_;
    // A recorded original always takes part: one sitting out is brought in by the next run.
    if (target.outOfReach_) GetState().reachVersion = State::kNoReachLists;
    return timeline;
}

bool PredictionSystem::Record::Objects::Remove(const std::shared_ptr<PredictionTimeline>& timeline) {
    if (!timeline) return false;
    auto& map = GetState().recordObjects;
    const auto* item = map.Find(timeline->serial_);
    if (!item) return false;
    if (PredictionObject* original = item->value.Get()) --original->recordings_;
    return map.Remove(timeline->serial_);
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
        PredictionTimeline& timeline = *item.key;
        const std::size_t before = timeline.size();
        timeline.Add(t.position(), t.rotation());
        timeline.Stamp(before, GetState().runTime, {});
    }
}

void PredictionSystem::Record::Objects::Finish() {}

void PredictionSystem::Record::Objects::Clear() {
    auto& map = GetState().recordObjects;
    for (const auto& item : map)
        if (PredictionObject* original = item.value.Get()) --original->recordings_;
    map.Clear();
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
    timeline->serial_ = ++GetState().timelineSerial;
    SceneObject& instance = Clone::Retrieve(prefab, mode);
    instance.SetActive(false);
    // Notes the copy's first solid contact in every step for its timeline.
    instance.Add<PredictionContactProbe>();
    AddRules(instance, true);
    auto entry = std::make_shared<Entry>(prefab, instance, std::move(action));
    GetState().recordPrefabs.Add(timeline->serial_, timeline, std::move(entry));
    return timeline;
}

bool PredictionSystem::Record::Prefabs::Remove(const std::shared_ptr<PredictionTimeline>& timeline) {
    if (!timeline) return false;
    Map& map = GetState().recordPrefabs;
    const Map::Item* item = map.Find(timeline->serial_);
    if (!item) return false;
    Destroy(item->value->Instance());
    return map.Remove(timeline->serial_);
}

bool PredictionSystem::Record::Prefabs::IsRegistered(const std::shared_ptr<PredictionTimeline>& timeline) {
    return timeline && GetState().recordPrefabs.Contains(timeline->serial_);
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
    const float time = GetState().runTime;
    for (const auto& item : GetState().recordPrefabs) {
        PredictionTimeline& timeline = *item.key;
        const std::size_t before = timeline.size();
        timeline.Add(item.value->Position(), item.value->Rotation());
        PredictionContactProbe* probe = item.value->Probe();
        timeline.Stamp(before, time, probe ? probe->Take() : PredictionContact{});
    }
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
    rigidbody_ = instance.Get<sc::Body>();
    rigidbody2D_ = instance.Get<sc::Body2D>();
    probe_ = instance.Get<PredictionContactProbe>();
}

PredictionContactProbe* PredictionSystem::Record::Prefabs::Entry::Probe() const {
    return static_cast<PredictionContactProbe*>(probe_.Get());
}

void PredictionSystem::Record::Prefabs::Entry::Prepare() {
    Transform& from = prefab_->transform();
    Transform& to = instance_->transform();
    to.SetPosition(from.position());
    to.SetRotation(from.rotation());
    if (sc::Body* body = rigidbody_.Get()) {
        body->SetVelocity(Vec3::Zero());
        body->SetAngularVelocity(Vec3::Zero());
    }
    if (sc::Body2D* body = rigidbody2D_.Get()) {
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
