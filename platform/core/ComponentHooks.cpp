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

SceneObject* Component::OwnerOrNull() const {
    if (!ownerRaw_ || owner_.expired()) return nullptr;
    return ownerRaw_;
}

SceneObject& Component::sceneObject() const {
    SceneObject* g = OwnerOrNull();
    if (!g) throw AbsentRefError(std::string(Type().name) + ": its scene object has been destroyed");
    return *g;
}

Transform& Component::transform() const {
    return sceneObject().transform();
}

std::string Component::DisplayName() const {
    SceneObject* g = OwnerOrNull();
    return g ? g->name() : std::string("(destroyed)");
}

void Component::CheckNotDestroyed([[maybe_unused]] const char* operation) const {
    SC_CHECK(!IsDestroyed(),
             std::string(Type().name) + "." + operation +
                 " on a component that was destroyed (its scene unloaded, or it or its object went)");
}

bool Component::IsLive() const {
    if (IsDestroyed() || !enabled_) return false;
    SceneObject* g = OwnerOrNull();
    return g && g->activeInTree();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    SceneObject* g = OwnerOrNull();
    if (!g || !g->activeInTree() || IsDestroyed()) return;
    if (on && !participating_) {
        if (!created_) {
            created_ = true;
            OnCreateInternal();
        }
        participating_ = true;
        OnEnabledInternal();
    } else if (!on && participating_) {
        participating_ = false;
        OnDisabledInternal();
    }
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
bool GameHooksRun() {
    Runner* r = Runner::CurrentOrNull();
    return !r || !r->designMode();
}
} // namespace

Behaviour::~Behaviour() {
    if (registered_)
        if (Runner* r = Runner::CurrentOrNull()) r->Unregister(*this);
}

void Behaviour::OnCreateInternal() {
    if (Runner* r = Runner::CurrentOrNull()) {
        r->Register(*this);
        registered_ = true;
    }
    if (GameHooksRun()) GuardedHook(this, "OnCreate", [&] { OnCreate(); });
}

void Behaviour::OnEnabledInternal() {
    if (GameHooksRun()) GuardedHook(this, "OnEnabled", [&] { OnEnabled(); });
}

void Behaviour::OnDisabledInternal() {
    if (GameHooksRun()) GuardedHook(this, "OnDisabled", [&] { OnDisabled(); });
    StopRoutines();
}

void Behaviour::OnDestroyedInternal() {
    if (GameHooksRun()) GuardedHook(this, "OnDestroyed", [&] { OnDestroyed(); });
    StopRoutines();
    invokes_.clear();
    if (registered_) {
        if (Runner* r = Runner::CurrentOrNull()) r->Unregister(*this);
        registered_ = false;
    }
}

void Behaviour::StartRoutine(Routine routine) {
    if (routine.Done()) return;
    if (!IsLive()) {
        DevLog::Error(std::string("Routine of ") + Type().name + " on '" + DisplayName() +
                      "' could not start: the behaviour is inactive");
        return;
    }
    auto slot = std::make_shared<RoutineSlot>();
    slot->routine = std::move(routine);
    routines_.slots.push_back(slot);
    try {
        slot->routine.Resume();
    } catch (...) {
        slot->stopped = true;
        if (Runner* r = Runner::CurrentOrNull())
            r->ReportHookError(this, "routine", std::current_exception());
    }
    if (slot->stopped || slot->routine.Done()) {
        auto& v = routines_.slots;
        v.erase(std::remove(v.begin(), v.end(), slot), v.end());
    }
}

void Behaviour::StopRoutines() {
    for (auto& s : routines_.slots)
        s->stopped = true;
    routines_.slots.clear();
}

void Behaviour::CallLater(std::string_view method, float seconds) {
    invokes_.push_back({std::string(method), detail::CurrentGameTime() + static_cast<double>(seconds)});
}

void Behaviour::CancelCallsLater() {
    invokes_.clear();
}

void ActivateComponentHooks(SceneObject& g, Component& c) {
    if (c.IsDestroyed()) return;
    if (!c.created_) {
        g.AddRequiredComponents(c);
        // The added component's hooks may have woken `c` already, or destroyed it.
        if (c.IsDestroyed()) return;
        if (!c.created_) {
            c.created_ = true;
            c.OnCreateInternal();
        }
    }
    if (c.enabled_ && !c.participating_ && g.activeInTree() && !c.IsDestroyed()) {
        c.participating_ = true;
        c.OnEnabledInternal();
    }
}

void DeactivateComponentHooks(Component& c) {
    if (c.participating_) {
        c.participating_ = false;
        c.OnDisabledInternal();
    }
}

} // namespace sc
