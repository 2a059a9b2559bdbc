// Base of behaviours that want exactly one live instance per type, reachable from anywhere:
// `class LevelManager : public Singleton<LevelManager>`.
//
// The instance registers itself in its creation hook; a second one of the same type removes
// its own object (at the end of the frame). `instance()` finds the instance in the open scenes,
// or makes an object named after the type to carry a new one. Each T has its own class-wide
// state: the registered instance and the `verbose` switch for the "SingleAccessPoint"
// diagnostic lines. The registered instance is a handle (it reads as absent once destroyed)
// kept by the running engine, like all engine state, so two engines never share one. Main
// thread only.
#pragma once

#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"

#include <string>
#include <typeindex>
#include <typeinfo>

namespace sc {

namespace singleton_detail {
/// The registered instance of singleton type `type` in the running engine.
Ref<Behaviour>& RegisteredSlot(std::type_index type);
/// The first enabled behaviour for which `is` holds, on an object that is active by its own
/// flag and its parents' in an open scene (then among the objects kept across loads); scenes
/// in opening order, objects depth first. Unlike the engine's lookup of started behaviours, it
/// also finds one whose object is still waking up and whose creation hook has not run yet.
Behaviour* FindInOpenScenes(bool (*is)(const Behaviour&));
/// The namespace-qualified name of a type ("sc::LevelManager").
std::string FullTypeName(const std::type_info& type);
} // namespace singleton_detail

template <class T>
class Singleton : public Behaviour {
public:
    using ReflectBase = Behaviour;
    static TypeInfo& StaticType();

    /// Turns the "SingleAccessPoint" diagnostic lines on for this type.
    static inline bool verbose = false;
    /// The instance's object survives scene loads.
    bool keepAlive = false;

    /// The single instance: the registered one, else the first found in the open scenes, else
    /// a new one on a new object named after T. Never absent.
    static T& instance();
    /// A registered instance exists and has not been destroyed. Never searches or creates.
    static bool isInstanceAlive() { return _instance().Get() != nullptr; }

    /// Registers this instance, or removes this object when another instance is registered.
    /// Derived behaviours that extend it call it first.
    void OnCreate() override;

private:
    static bool IsT(const Behaviour& b) { return dynamic_cast<const T*>(&b) != nullptr; }
    static Ref<Behaviour>& _instance() { return singleton_detail::RegisteredSlot(typeid(T)); }
    static T* Registered() { return static_cast<T*>(_instance().Get()); }
};

template <class T>
TypeInfo& Singleton<T>::StaticType() {
    static TypeInfo& info = []() -> TypeInfo& {
        static TypeInfo i;
        // Appended, not joined with +: GCC 12 warns falsely (-Warray-bounds) about the
        // moved temporary of "a" + b + "c" where this is inlined.
        i.name = "Singleton<";
        i.name += T::kTypeName;
        i.name += '>';
        i.base = &Behaviour::StaticType();
        i.isBehaviour = true;
        TypeBuilder<Singleton<T>> builder(i);
        builder.Field("keepAlive", &Singleton<T>::keepAlive);
        return i;
    }();
    return info;
}

template <class T>
T& Singleton<T>::instance() {
    if (!Registered()) _instance() = singleton_detail::FindInOpenScenes(&IsT);
    if (!Registered()) {
        // Adding the behaviour runs its creation hook at once, which registers it too.
        SceneObject& holder = SceneObject::Create(singleton_detail::FullTypeName(typeid(T)));
        _instance() = &holder.Add<T>();
    }
    return *Registered();
}

template <class T>
void Singleton<T>::OnCreate() {
    T* registered = Registered();
    if (registered && static_cast<Singleton<T>*>(registered) != this) {
        if (verbose)
            DevLog::Line("SingleAccessPoint, Destroy duplicate instance " + sceneObject().name() + " of " +
                         instance().sceneObject().name());
        Destroy(&sceneObject());
        return;
    }
    _instance() = Get<T>();
    if (keepAlive) sceneObject().KeepAcrossLoads();
    if (!Registered()) {
        if (verbose) {
            std::string message = "SingleAccessPoint<"; // appended, as in StaticType
            message += T::kTypeName;
            message += "> instance is null when the behaviour is created";
            DevLog::Error(message);
        }
    } else if (verbose) {
        DevLog::Line("SingleAccessPoint instance found " + Registered()->Type().name);
    }
}

} // namespace sc
