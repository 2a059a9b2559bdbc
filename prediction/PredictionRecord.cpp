// The recording registries: the watched clones and the spawned copies of templates, and the
// timelines a run fills.
#include "prediction/PredictionSystem.hpp"

#include "prediction/Objects/PredictionContactProbe.hpp"
#include "prediction/PredictionState.hpp"

namespace sc {

// --- Record --------------------------------------------------------------------------------

void PredictionSystem::Record::Prepare() {
    // The watched timelines are emptied before the launch actions run in Prefabs::Prepare, so an
    // action that looks at one finds no points of the previous run.
    Objects::Prepare();
    Prefabs::Prepare();
}

void PredictionSystem::Record::Iterate() {
    // Simulate calls this after both scenes have stepped and runTime has moved on. With a fixed
    // step of 0.02 the first stamp is therefore 0.02, and the pose before the first step is not
    // recorded.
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
    // Both registries draw from this one counter, so a serial names a single timeline across the
    // two. It is raised before use: the first timeline gets 1.
    timeline->serial_ = ++GetState().timelineSerial;
    GetState().recordObjects.Add(timeline->serial_, timeline, Ref<PredictionObject>(&target));
    // A count rather than a flag, because one object can be recorded several times, each Add
    // giving it another timeline. Remove and Clear take back one for each entry they drop.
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
    // Done while the entry still exists, since the reference is read out of it. An original that
    // was already destroyed has no count left to lower, but its entry is still removed below.
    if (PredictionObject* original = item->value.Get()) --original->recordings_;
    return map.Remove(timeline->serial_);
}

void PredictionSystem::Record::Objects::Prepare() {
    // The timeline object stays the same from run to run and only its points go. Whoever kept the
    // pointer from Add sees the new run in it, and has to copy the points to keep the old ones.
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
        // The size before Add tells Stamp where this step's points begin. Watched clones carry no
        // contact probe, so their contact is left empty.
        const std::size_t before = timeline.size();
        timeline.Add(t.position(), t.rotation());
        timeline.Stamp(before, GetState().runTime, {});
    }
}

// Nothing to put away: unlike the spawned copies, watched clones are not switched on and off
// around a run.
void PredictionSystem::Record::Objects::Finish() {}

void PredictionSystem::Record::Objects::Clear() {
    auto& map = GetState().recordObjects;
    // The counts have to come down before the map is emptied, as the entries are the way back to
    // the originals.
    for (const auto& item : map)
        if (PredictionObject* original = item.value.Get()) --original->recordings_;
    map.Clear();
}

const PredictionSystem::Record::Prefabs::Map& PredictionSystem::Record::Prefabs::Collection() {
    return GetState().recordPrefabs;
}

std::shared_ptr<PredictionTimeline> PredictionSystem::Record::Prefabs::Add(SceneObject& prefab,
                                                                           LaunchAction action) {
    // The mode follows from the template's colliders; one without any goes to the 3D scene.
    return Add(prefab, CheckPhysicsMode(prefab, PredictionPhysicsMode::Physics3D), std::move(action));
}

std::shared_ptr<PredictionTimeline>
PredictionSystem::Record::Prefabs::Add(SceneObject& prefab, PredictionPhysicsMode mode, LaunchAction action) {
    // Refused before anything is made: every run would fail on the missing callback.
    if (!action) throw PredictionArgumentError("action");
    auto timeline = std::make_shared<PredictionTimeline>();
    timeline->serial_ = ++GetState().timelineSerial;
    // One copy is made here and used again by every run. It stays inactive between runs:
    // Entry::Prepare switches it on and Entry::Finish off.
    SceneObject& instance = Clone::Retrieve(prefab, mode);
    instance.SetActive(false);
    // Notes the copy's first solid contact in every step for its timeline.
    instance.Add<PredictionContactProbe>();
    AddRules(instance, true);
    // Made after the probe was added, because the Entry constructor looks the probe up on the
    // copy.
    auto entry = std::make_shared<Entry>(prefab, instance, std::move(action));
    GetState().recordPrefabs.Add(timeline->serial_, timeline, std::move(entry));
    return timeline;
}

bool PredictionSystem::Record::Prefabs::Remove(const std::shared_ptr<PredictionTimeline>& timeline) {
    if (!timeline) return false;
    Map& map = GetState().recordPrefabs;
    const Map::Item* item = map.Find(timeline->serial_);
    if (!item) return false;
    // The copy goes first, while the entry that leads to it is still in the map.
    Destroy(item->value->Instance());
    return map.Remove(timeline->serial_);
}

bool PredictionSystem::Record::Prefabs::IsRegistered(const std::shared_ptr<PredictionTimeline>& timeline) {
    return timeline && GetState().recordPrefabs.Contains(timeline->serial_);
}

// The walks below go by index and hold each entry: a launch callback that breaks the rule and
// edits the registry must not leave the walk on freed storage.

void PredictionSystem::Record::Prefabs::Prepare() {
    State& state = GetState();
    // The pairs hold for one run only. The launch actions below fill the list again through
    // StandsFor.
    state.standIns.clear();
    // The flag comes down in the destructor, so a launch action that throws does not leave
    // StandsFor open after the walk.
    struct Launching {
        bool& on;
        explicit Launching(bool& flag) : on(flag) { on = true; }
        ~Launching() { on = false; }
    } launching{state.launching};
    const Map& map = state.recordPrefabs;
    for (std::size_t i = 0; i < map.size(); ++i) {
        // The local pointer keeps the entry alive even if its own action removes it from the
        // registry.
        std::shared_ptr<Entry> entry = map[i].value;
        map[i].key->clear();
        entry->Prepare();
    }
}

// Has an effect only while launch actions run; at other times the call is ignored.
void PredictionSystem::Record::Prefabs::StandsFor(SceneObject& copy, const SceneObject& original) {
    State& state = GetState();
    if (!state.launching) return;
    // The colliders of each object in their order, the n-th of one with the n-th of the other.
    std::size_t n = 0;
    for (const auto& c : copy.components()) {
        const auto* to = dynamic_cast<const Collider*>(c.get());
        if (!to || to->IsDestroyed()) continue;
        std::size_t k = 0;
        for (const auto& o : original.components()) {
            const auto* from = dynamic_cast<const Collider*>(o.get());
            // The order of the tests matters: k counts live colliders only, as n does. For the
            // copy's second collider n is 1, so the original's first (k 0) is passed over and its
            // second (k 1) is paired. If the original has fewer colliders, the copy's surplus ones
            // get no pair.
            if (!from || from->IsDestroyed() || k++ != n) continue;
            state.standIns.push_back({from, to});
            break;
        }
        ++n;
    }
}

void PredictionSystem::Record::Prefabs::Iterate() {
    const float time = GetState().runTime;
    for (const auto& item : GetState().recordPrefabs) {
        PredictionTimeline& timeline = *item.key;
        const std::size_t before = timeline.size();
        timeline.Add(item.value->Position(), item.value->Rotation());
        PredictionContactProbe* probe = item.value->Probe();
        // A copy whose probe is gone is still recorded, with an empty contact.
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
    // Looked up once, on the copy's root. Either body may be missing, so Entry::Prepare tests each
    // before use.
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
    // The pose is read from the template at every run, so moving the template moves the next
    // launch.
    to.SetPosition(from.position());
    to.SetRotation(from.rotation());
    if (sc::Body* body = rigidbody_.Get()) {
        // The copy still has the speed it ended the last run with, which would otherwise carry
        // over into this launch.
        body->SetVelocity(Vec3::Zero());
        body->SetAngularVelocity(Vec3::Zero());
    }
    if (sc::Body2D* body = rigidbody2D_.Get()) {
        body->SetVelocity(Vec2{});
        body->SetAngularVelocity(0.0f);
    }
    instance_->SetActive(true);
    BeginRules(instance_.Get());
    // Comes last, so that the action finds an active copy with its rules begun, and the velocities
    // it sets are not zeroed again.
    action_(*instance_);
}

void PredictionSystem::Record::Prefabs::Entry::Finish() {
    instance_->SetActive(false);
}

} // namespace sc
