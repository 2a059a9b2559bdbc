// Components and behaviours: the enabled state, the hooks that run as a component comes into
// play and leaves it, and a behaviour's stepped routines and delayed calls by name.
#include "platform/core/Check.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/ObjectModelDetail.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"

#include <algorithm>

namespace sc {

using detail::GuardedHook;

// --- Component ---------------------------------------------------------------------------

TypeInfo& Component::StaticType() {
    static TypeInfo& info = []() -> TypeInfo& {
        auto& i = detail::MakeTypeInfo<Component>("Component");
        return i;
    }();
    return info;
}

Component::~Component() = default;

// The raw pointer is handed out only while `owner_` has not expired, so it cannot dangle. An owner
// marked destroyed but still held somewhere is returned all the same.
SceneObject* Component::OwnerOrNull() const {
    if (!ownerRaw_ || owner_.expired()) return nullptr;
    return ownerRaw_;
}

Runner& Component::runner() const {
    SceneObject* g = OwnerOrNull();
    Scene* s = g ? g->scene() : nullptr;
    return s ? s->runner() : Runner::Current();
}

// Prefers the runner of the component's own scene over the current one, and may return null where
// runner() goes to Runner::Current().
Runner* Component::FindRunner() const {
    SceneObject* g = OwnerOrNull();
    Scene* s = g ? g->scene() : nullptr;
    return s ? s->FindRunner() : Runner::CurrentOrNull();
}

SceneObject& Component::sceneObject() const {
    SceneObject* g = OwnerOrNull();
    if (!g) throw AbsentRefError(std::string(Type().name) + ": its scene object has been destroyed");
    return *g;
}

Transform& Component::transform() const {
    return sceneObject().transform();
}

// Gives a placeholder instead of throwing as sceneObject() does, because error messages are built
// with it after the object may have gone.
std::string Component::DisplayName() const {
    SceneObject* g = OwnerOrNull();
    return g ? g->name() : std::string("(destroyed)");
}

void Component::CheckNotDestroyed([[maybe_unused]] const char* operation) const {
    SC_CHECK(!IsDestroyed(),
             std::string(Type().name) + "." + operation +
                 " on a component that was destroyed (its scene unloaded, or it or its object went)");
}

// Goes by the flags and not by `state_`: a component whose OnCreate is still running already
// counts as live if it is enabled on an active object.
bool Component::IsLive() const {
    if (IsDestroyed() || !enabled_) return false;
    SceneObject* g = OwnerOrNull();
    return g && g->activeInTree();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // Set before any hook runs: Stop(false) checks that the component is no longer live, and that
    // check reads this flag.
    enabled_ = on;
    SceneObject* g = OwnerOrNull();
    // On an inactive object only the flag changes; ActivateComponentHooks reads it when the object
    // wakes.
    if (!g || !g->activeInTree() || IsDestroyed()) return;
    if (on) {
        if (state_ == ComponentState::Attached) Create();
        if (state_ == ComponentState::Created || state_ == ComponentState::Dormant) Start();
    } else if (state_ == ComponentState::Live) {
        Stop(false);
    }
}

// --- The steps of a component's life ----------------------------------------------------------

const char* NameOf(ComponentState state) {
    switch (state) {
    case ComponentState::Attached:
        return "Attached";
    case ComponentState::Created:
        return "Created";
    case ComponentState::Live:
        return "Live";
    case ComponentState::Dormant:
        return "Dormant";
    case ComponentState::Destroying:
        return "Destroying";
    case ComponentState::Destroyed:
        return "Destroyed";
    }
    return "?";
}

namespace {
// The moves ComponentState's diagram draws, and no other.
bool CanMove(ComponentState from, ComponentState to) {
    using S = ComponentState;
    // Live has no direct way to Destroying: it must pass through Dormant, so the disable hook
    // comes before the destroy hook. Attached may go straight to Destroyed, since a component
    // never created has nothing to undo.
    switch (to) {
    case S::Created:
        return from == S::Attached;
    case S::Live:
        return from == S::Created || from == S::Dormant;
    case S::Dormant:
        return from == S::Live;
    case S::Destroying:
        return from == S::Created || from == S::Dormant;
    case S::Destroyed:
        return from == S::Attached || from == S::Destroying;
    case S::Attached:
        return false;
    }
    return false;
}
} // namespace

void Component::Enter(ComponentState to) {
    // Checked before `state_` changes, so that the message can name the state being left. Without
    // SC_CHECKS the move is made unchecked.
    SC_CHECK(CanMove(state_, to), std::string(Type().name) + " on '" + DisplayName() + "' cannot go from " +
                                      NameOf(state_) + " to " + NameOf(to));
    state_ = to;
    if (to == ComponentState::Destroyed) MarkDestroyed();
}

// Notes in `seam_` which step is running while `f` runs; CheckSeam compares against it to tell the
// object model's calls from others.
template <class F>
void Component::RunSeam(Seam seam, F&& f) {
    // Seams nest (a body's enable hook may destroy its own object): each puts back the one it
    // ran within.
    const Seam outer = seam_;
    seam_ = seam;
    f();
    seam_ = outer;
}

void Component::CheckSeam([[maybe_unused]] Seam seam, [[maybe_unused]] const char* name) const {
    SC_CHECK(seam_ == seam,
             std::string(Type().name) + "." + name +
                 " is the object model's: it runs as the component's life moves on, never called "
                 "from game code");
}

void Component::Create() {
    // The state moves before the hook runs, so a hook that leads back into ActivateComponentHooks
    // finds Created and does not create the component twice.
    Enter(ComponentState::Created);
    RunSeam(Seam::Create, [&] { OnCreateInternal(); });
}

void Component::Start() {
    // Live before the hook: an OnEnabled that calls SetEnabled(false) is then stopped properly, in
    // a run nested within this one.
    Enter(ComponentState::Live);
    RunSeam(Seam::Enable, [&] { OnEnabledInternal(); });
}

void Component::Stop([[maybe_unused]] bool forDestroy) {
    // Only the object model stops a component, because it was switched off, its object left the
    // active hierarchy, or it is being destroyed: one stopped while it should take part would be
    // out of step with its object.
    SC_CHECK(forDestroy || !IsLive(), std::string(Type().name) + " on '" + DisplayName() +
                                          "' stopped while enabled on an active object");
    Enter(ComponentState::Dormant);
    RunSeam(Seam::Disable, [&] { OnDisabledInternal(); });
}

void ActivateComponentHooks(SceneObject& g, Component& c) {
    // The comparison relies on Destroying and Destroyed being the last enumerators.
    if (c.state_ >= ComponentState::Destroying) return;
    if (c.state_ == ComponentState::Attached) {
        g.AddRequiredComponents(c);
        // The added component's hooks may have woken `c` already, or destroyed it.
        if (c.state_ == ComponentState::Attached) c.Create();
    }
    // Read again after the creation above, whose hooks may have moved the state on. Creation does
    // not ask for `enabled_`; only the start does, so a disabled component is created and waits.
    const bool waiting = c.state_ == ComponentState::Created || c.state_ == ComponentState::Dormant;
    if (waiting && c.enabled_ && g.activeInTree()) c.Start();
}

void DeactivateComponentHooks(Component& c) {
    if (c.state_ == ComponentState::Live) c.Stop(false);
}

// A live component goes Live, Dormant, Destroying, Destroyed, with the disable and destroy hooks
// on the way; one still Attached goes to Destroyed without a hook. The state is read afresh at
// each step because a hook may itself have destroyed the component, and then the remaining steps
// are skipped.
void DestroyComponentHooks(Component& c) {
    if (c.state_ >= ComponentState::Destroying) return; // its destruction runs already (a hook asked again)
    if (c.state_ == ComponentState::Live) c.Stop(true);
    if (c.state_ == ComponentState::Created || c.state_ == ComponentState::Dormant) {
        c.Enter(ComponentState::Destroying);
        c.RunSeam(Component::Seam::Destroy, [&] { c.OnDestroyedInternal(); });
    }
    if (c.state_ == ComponentState::Attached || c.state_ == ComponentState::Destroying)
        c.Enter(ComponentState::Destroyed);
}

void SceneChangedHooks(Component& c, Scene* from, Scene* to) {
    c.RunSeam(Component::Seam::SceneChange, [&] { c.OnSceneChanged(from, to); });
}

// --- Behaviour ---------------------------------------------------------------------------

TypeInfo& Behaviour::StaticType() {
    static TypeInfo& info = []() -> TypeInfo& {
        auto& i = detail::MakeTypeInfo<Behaviour>("Behaviour");
        i.base = &Component::StaticType();
        i.isBehaviour = true;
        return i;
    }();
    return info;
}

namespace {
// A scene loaded in design mode runs none of its behaviours' game hooks.
bool GameHooksRun(const Component& c) {
    // Without a runner the hooks do run. Design mode holds back only the game's own hooks:
    // registration and the clearing of routines and calls go on.
    Runner* r = c.FindRunner();
    return !r || !r->designMode();
}
} // namespace

Behaviour::~Behaviour() {
    // Acts only for a behaviour that goes without OnDestroyedInternal, which clears `registry_`.
    if (registry_) registry_->Unregister(*this);
}

void Behaviour::OnCreateInternal() {
    CheckSeam(Seam::Create, "OnCreateInternal");
    // In the registry of the runner whose scene it is in, not of whichever runs now.
    if (Runner* r = FindRunner()) {
        r->Register(*this);
        // Remembered because FindRunner may answer differently later, once the object has left its
        // scene; the behaviour must leave the registry it joined.
        registry_ = r;
    }
    if (GameHooksRun(*this)) GuardedHook(this, "OnCreate", [&] { OnCreate(); });
}

void Behaviour::OnEnabledInternal() {
    CheckSeam(Seam::Enable, "OnEnabledInternal");
    if (GameHooksRun(*this)) GuardedHook(this, "OnEnabled", [&] { OnEnabled(); });
}

void Behaviour::OnDisabledInternal() {
    CheckSeam(Seam::Disable, "OnDisabledInternal");
    if (GameHooksRun(*this)) GuardedHook(this, "OnDisabled", [&] { OnDisabled(); });
    // After the hook, so that a routine started in OnDisabled is dropped too. Delayed calls stay:
    // only destruction or CancelCallsLater clears them here.
    StopRoutines();
}

void Behaviour::OnDestroyedInternal() {
    CheckSeam(Seam::Destroy, "OnDestroyedInternal");
    if (GameHooksRun(*this)) GuardedHook(this, "OnDestroyed", [&] { OnDestroyed(); });
    StopRoutines();
    invokes_.clear();
    if (registry_) {
        registry_->Unregister(*this);
        registry_ = nullptr;
    }
}

void Behaviour::StartRoutine(Routine routine) {
    // A finished routine is dropped without the error below, even on an inactive behaviour.
    if (routine.Done()) return;
    if (!IsLive()) {
        DevLog::Error(std::string("Routine of ") + Type().name + " on '" + DisplayName() +
                      "' could not start: the behaviour is inactive");
        return;
    }
    auto slot = std::make_shared<RoutineSlot>();
    slot->routine = std::move(routine);
    // Listed before its first step, so that a StopRoutines called from within the routine reaches
    // it. The local `slot` keeps the coroutine alive until Resume returns, even when the list has
    // been cleared.
    routines_.slots.push_back(slot);
    try {
        slot->routine.Resume();
    } catch (...) {
        slot->stopped = true;
        if (Runner* r = FindRunner()) r->ReportHookError(this, "routine", std::current_exception());
    }
    if (slot->stopped || slot->routine.Done()) {
        // Searched for by value, since the first step may have started further routines behind it
        // or emptied the list; if the slot is gone already, nothing is erased.
        auto& v = routines_.slots;
        v.erase(std::remove(v.begin(), v.end(), slot), v.end());
    }
}

void Behaviour::StopRoutines() {
    // Marked as well as removed: a routine that is running now is still held by its caller, which
    // learns from the flag that it was stopped.
    for (auto& s : routines_.slots)
        s->stopped = true;
    routines_.slots.clear();
}

void Behaviour::CallLater(std::string_view method, float seconds) {
    // Stores the due time, not the delay: at game time 10, a delay of 2.5 is kept as 12.5. Asking
    // twice for the same method makes two entries.
    invokes_.push_back({std::string(method), detail::CurrentGameTime() + static_cast<double>(seconds)});
}

void Behaviour::CancelCallsLater() {
    invokes_.clear();
}

} // namespace sc
