// Reach: which resting clones sit a run out.
#include "prediction/PredictionSystem.hpp"

#include "platform/core/Runner.hpp"
#include "prediction/PredictionState.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sc {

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
    if (original.recordings_ > 0 || original.movesInRuns_) return false;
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
            if (!copy) continue;
            Body* body = entry.Rigidbody();
            if (!body || !copy->activeInTree()) {
                // A copy that physics does not carry could be anywhere, and one its launch keeps
                // off for a while comes in later from where the run cannot tell: no clone is left
                // out.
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
    if (start) {
        state.runSpheres.clear();
        state.runReachActive = state.reachActive;
        NoteMovers();
    }
    NoteReach();
}

// --- What a run leaves for ReachChanged ---------------------------------------------------------

namespace {

bool MovedSince(const PredictionObject& original, std::uint64_t stamp, std::uint64_t motion) {
    const Body* body = original.rigidbody();
    // A 2D body keeps no motion stamp: awake, it may have moved.
    if (const Body2D* flat = original.rigidbody2D(); flat && !flat->IsSleeping()) return true;
    return original.transform().ChangeStamp() != stamp || (body ? body->MotionStamp() : 0) != motion;
}

// The sphere round the original's colliders as they stand now; false when it has none.
template <class Links>
bool SphereOf(const Links& links, Vec3& center, float& radius) {
    bool any = false;
    Vec3 lo{}, hi{};
    for (const auto& link : links)
        if (const Collider* c = link.original.Get()) {
            const Bounds b = c->bounds();
            lo =
                any ? Vec3{std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z)} : b.min;
            hi =
                any ? Vec3{std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z)} : b.max;
            any = true;
        }
    center = (lo + hi) * 0.5f;
    radius = (hi - lo).Length() * 0.5f;
    return any;
}

// Where a clone that moves by itself stands now in its run.
Vec3 ReferenceOf(const PredictionObject& clone) {
    if (const Body* body = clone.rigidbody()) return body->position();
    return clone.transform().position();
}

} // namespace

bool PredictionSystem::Objects::ReachMoving() {
    const State& state = GetState();
    if (!state.ranOnce || state.runOnClock || !state.runReachActive) return true;
    const Map& pairs = state.objects;
    for (std::uint32_t i : state.runMovers)
        if (const PredictionObject* original = i < pairs.size() ? pairs[i].key.Get() : nullptr;
            original && original->runReached_)
            return true;
    return false;
}

void PredictionSystem::Objects::NoteAnchored(PredictionObject& original) {
    const Body* body = original.rigidbody();
    original.runStamp_ = original.transform().ChangeStamp();
    original.runMotion_ = body ? body->MotionStamp() : 0;
    original.runReached_ = false;
}

// The pairs taking part that move by themselves (a body awake, a kinematic one moving, a clone a
// rule moves): where their clones go in the run is looked at with the copies' reach.
void PredictionSystem::Objects::NoteMovers() {
    State& state = GetState();
    auto& movers = state.runMovers;
    movers.clear();
    if (!state.reachActive) return;
    const Map& pairs = state.objects;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        PredictionObject* original = pairs[i].key.Get();
        PredictionObject* clone = pairs[i].value.Get();
        if (!original || !clone || original->outOfReach_) continue;
        const Body* body = original->rigidbody();
        const bool moving =
            original->movesInRuns_ ||
            (body && !body->IsSleeping() &&
             !(body->kinematic() && body->velocity() == Vec3{} && body->angularVelocity() == Vec3{}));
        Vec3 center;
        float radius;
        if (!moving || !SphereOf(original->colliderLinks_, center, radius)) continue;
        original->runOffset_ = center - ReferenceOf(*clone);
        original->runRadius_ = radius;
        movers.push_back(static_cast<std::uint32_t>(i));
    }
}

void PredictionSystem::Objects::NoteReach() {
    State& state = GetState();
    if (!state.reachActive) return;
    for (const State::ReachSource& s : state.reachSources)
        state.runSpheres.push_back({s.at, s.radius});
    const Map& pairs = state.objects;
    for (std::uint32_t i : state.runMovers) {
        if (i >= pairs.size()) continue;
        PredictionObject* original = pairs[i].key.Get();
        const PredictionObject* clone = pairs[i].value.Get();
        if (!original || !clone || original->runReached_) continue;
        if (WithinReach(state.reachSources, ReferenceOf(*clone) + original->runOffset_, original->runRadius_))
            original->runReached_ = true;
    }
}

bool PredictionSystem::Objects::ReachChanged() {
    State& state = GetState();
    const Map& pairs = state.objects;
    if (!state.ranOnce || pairs.Version() != state.runVersion) return true;
    // A rule acted at a step it read from the game's clock: every step of the game shifts it.
    if (state.runOnClock && Runner::Current().time.fixedTime != state.runFixedTime) return true;
    auto inReachNow = [&](const PredictionObject& original) {
        Vec3 center;
        float radius;
        return SphereOf(original.colliderLinks_, center, radius) &&
               WithinReach(state.runSpheres, center, radius);
    };
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const PredictionObject* original = pairs[i].key.Get();
        if (!original || original->outOfReach_) continue;
        if (!MovedSince(*original, original->runStamp_, original->runMotion_)) continue;
        if (!state.runReachActive || original->runReached_ || inReachNow(*original)) return true;
    }
    // Those sitting the run out are watched: while neither stamp moved, none of them changed.
    if (!state.runReachActive || state.reachVersion != pairs.Version()) return false;
    if (Transform::WatchedChangeStamp() == state.reachTransforms &&
        Body::WatchedChangeStamp() == state.reachBodies)
        return false;
    for (const State::SitOut& e : state.sitOut) {
        const PredictionObject* original = e.pair < pairs.size() ? pairs[e.pair].key.Get() : nullptr;
        if (original && MovedSince(*original, original->reachStamp_, original->reachMotion_) &&
            inReachNow(*original))
            return true;
    }
    return false;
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

} // namespace sc
