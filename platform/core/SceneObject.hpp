// The object model: scene objects with a transform, components and children; behaviours
// with their hooks; scene events.
//
// Ownership: a Scene owns its root objects, an object owns its components and children.
// Everything else holds Ref<T> handles. Hooks run only while a behaviour is enabled and its
// object active in the hierarchy, except OnCreate, which runs once when the object first
// becomes active whether or not the behaviour is enabled.
#pragma once

#include "platform/core/Event.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Reflect.hpp"
#include "platform/core/Routine.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace sc {

class SceneObject;
class Transform;
class Scene;
class Runner;
class Engine;
// Physics types seen by the collision hooks; defined in platform/physics.
class Collider;
class Collider2D;
struct Collision;
struct Collision2D;

/// Where a component stands in its life. The object model moves it one step at a time, and
/// every step is checked in one place (ComponentHooks.cpp):
///
///     Attached --create--> Created --enable--> Live --disable--> Dormant --enable--> Live
///     Created, Dormant --destroy--> Destroying --> Destroyed      Attached --destroy--> Destroyed
///
/// A live component that is destroyed is disabled first. Entering a state runs the seam of the
/// step: OnCreateInternal (Created), OnEnabledInternal (Live), OnDisabledInternal (Dormant),
/// OnDestroyedInternal (while Destroying). Enabled is a setting, not a state: a disabled
/// component on an active object is Created or Dormant.
enum class ComponentState : std::uint8_t {
    Attached,   ///< on an object; its creation hook has not run
    Created,    ///< its creation hook ran; it has not taken part since (disabled, or object inactive)
    Live,       ///< taking part: its enable hook ran and its disable hook has not since
    Dormant,    ///< stopped taking part (its disable hook ran) until it is enabled again
    Destroying, ///< its destruction hook is running: it still exists
    Destroyed,  ///< gone: every handle reads absent
};
const char* NameOf(ComponentState state);

// The object model's steps of a component's life (ComponentHooks.cpp). Engine internals, used by
// the object model and the runner; each checks that the step is one the component can take.
/// Creates `c` (once) and enables it when it is enabled and its object active in the hierarchy.
void ActivateComponentHooks(SceneObject& g, Component& c);
/// Disables a live component whose object went inactive or that was switched off.
void DeactivateComponentHooks(Component& c);
/// Destroys `c`: disables it when live, runs its destruction hook when it was created, and
/// marks it destroyed.
void DestroyComponentHooks(Component& c);
/// Tells `c` that its object moved from scene `from` to `to`.
void SceneChangedHooks(Component& c, Scene* from, Scene* to);

class Component : public Object {
public:
    Component() = default;
    Component(const Component&) : Object() {}
    ~Component() override;

    static TypeInfo& StaticType();
    virtual const TypeInfo& Type() const = 0;
    static constexpr const char* kTypeName = "Component";

    /// The owning object. Raises AbsentRefError when the object is gone (a task that
    /// kept this component alive after its object was destroyed and freed).
    SceneObject& sceneObject() const;
    Transform& transform() const;
    /// Owner or null; never raises.
    SceneObject* OwnerOrNull() const;
    /// The runner of the scene this component is in (the running one when it is in none).
    Runner& runner() const;
    /// As runner(), or null when there is none.
    Runner* FindRunner() const;
    std::string DisplayName() const override;

    template <class T>
    T* Get() const;

    /// Enabled flag of behaviours and of engine components that can be switched off
    /// (renderers, colliders). Transforms are always enabled.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    /// Enabled and its object active in the hierarchy, and not destroyed.
    bool IsLive() const;
    /// Where it stands in its life (see ComponentState).
    ComponentState state() const { return state_; }
    /// Stopped since it last took part, or being destroyed: a component that is leaving is not
    /// counted in again until it is enabled (while a component not yet enabled on an active
    /// object already is).
    bool leaving() const { return state_ >= ComponentState::Dormant; }

    // Engine seams, for engine components (bodies, renderers) and behaviours.
    /// Once, when the object first becomes active (or at once when added to an active one).
    virtual void OnCreateInternal() {}
    /// The component starts / stops taking part: enabled and object active.
    virtual void OnEnabledInternal() {}
    virtual void OnDisabledInternal() {}
    /// Just before the component is marked destroyed (after OnDisabledInternal).
    virtual void OnDestroyedInternal() {}
    /// The object moved from one scene to another (the subtree moves with it).
    virtual void OnSceneChanged(Scene* /*from*/, Scene* /*to*/) {}
    /// Called once after the copy of an object was built and references remapped,
    /// before it becomes active: `source` is the component it was copied from.
    virtual void OnCopiedFrom(const Component& /*source*/) {}

protected:
    /// Misuse check for the operations of engine components (SC_CHECK): `operation` asked of a
    /// component that was destroyed (its scene unloaded, or it or its object went) has nothing to
    /// act on, and code that does so holds it past its life.
    void CheckNotDestroyed(const char* operation) const;

    /// The seams, as the object model runs them.
    enum class Seam : std::uint8_t { None, Create, Enable, Disable, Destroy, SceneChange };
    /// The seam the object model is running on this component now (None outside one).
    Seam runningSeam() const { return seam_; }
    /// Misuse check for the first line of an engine component's seam: the seam was called by the
    /// object model as part of a step of the component's life, not from game code (which would
    /// take the component out of step with its state).
    void CheckSeam(Seam seam, const char* name) const;

private:
    friend class SceneObject;
    friend class Runner;
    friend void ActivateComponentHooks(SceneObject& g, Component& c);
    friend void DeactivateComponentHooks(Component& c);
    friend void DestroyComponentHooks(Component& c);
    friend void SceneChangedHooks(Component& c, Scene* from, Scene* to);
    /// The one checked move of the state (ComponentHooks.cpp).
    void Enter(ComponentState to);
    /// The steps (ComponentHooks.cpp): each enters its state and runs its seam.
    void Create();
    void Start();
    void Stop(bool forDestroy);
    template <class F>
    void RunSeam(Seam seam, F&& f);

    std::weak_ptr<SceneObject> owner_;
    SceneObject* ownerRaw_ = nullptr;
    bool enabled_ = true;
    ComponentState state_ = ComponentState::Attached;
    Seam seam_ = Seam::None;
};

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& o) : Component(o) {}
    ~Behaviour() override;

    static TypeInfo& StaticType();
    static constexpr const char* kTypeName = "Behaviour";

    // Hooks. Defaults do nothing.
    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void AfterUpdate() {}
    virtual void OnPhysicsStep() {}
    virtual void OnTriggerEntry(Collider& /*other*/) {}
    virtual void OnCollision(const Collision& /*collision*/) {}
    virtual void OnTriggerEntry2D(Collider2D& /*other*/) {}
    virtual void OnCollision2D(const Collision2D& /*collision*/) {}
    virtual void OnDestroyed() {}

    /// Starts a stepped routine; its first step runs now. It stops when this behaviour is
    /// disabled or destroyed, or on StopRoutines.
    void StartRoutine(Routine routine);
    void StopRoutines();
    bool HasRoutines() const { return !routines_.empty(); }
    /// Calls the operation registered under `method` after `seconds` of game time.
    void CallLater(std::string_view method, float seconds);
    void CancelCallsLater();

    void OnCreateInternal() override;
    void OnEnabledInternal() override;
    void OnDisabledInternal() override;
    void OnDestroyedInternal() override;

    /// Its Start hook ran. A milestone of its first frame, not a state: a behaviour disabled
    /// after its Start and enabled again is live and does not start again.
    bool started() const { return started_; }

private:
    friend class Runner;
    struct PendingCall {
        std::string method;
        double at;
    };
    RoutineList routines_;
    std::vector<PendingCall> invokes_;
    bool started_ = false;
    Runner* registry_ =
        nullptr; // the runner whose registry holds it (from its creation until its destruction)
};

/// Position, rotation and scale relative to the parent, plus hierarchy navigation (the
/// hierarchy itself lives in the SceneObjects). World values are computed on demand.
class Transform final : public Component {
public:
    static TypeInfo& StaticType();
    const TypeInfo& Type() const override { return StaticType(); }
    static constexpr const char* kTypeName = "Transform";
    static void Reflect(TypeBuilder<Transform>&) {}

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEuler() const { return localRotation_.ToEuler(); }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    void SetLocalEuler(Vec3 e) { SetLocalRotation(Quat::FromEuler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 euler() const { return rotation().ToEuler(); }
    /// Product of the scales up the hierarchy (no skew).
    Vec3 worldScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetEuler(Vec3 e) { SetRotation(Quat::FromEuler(e)); }
    void SetPose(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    /// Turns so that forward is `dir` (world up as up reference).
    void SetForward(Vec3 dir) { SetRotation(Quat::LookRotation(dir)); }
    void LookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::Up());

    /// Rotates by Euler degrees, in local space (default) or world space.
    void Rotate(Vec3 eulerDegrees, bool worldSpace = false);
    void RotateAbout(Vec3 point, Vec3 axis, float degrees);
    void Translate(Vec3 delta, bool worldSpace = false);

    Vec3 PointToWorld(Vec3 local) const;
    Vec3 PointToLocal(Vec3 world) const;
    Vec3 DirToWorld(Vec3 local) const { return rotation() * local; }
    Vec3 DirToLocal(Vec3 world) const { return rotation().Inverse() * world; }

    Transform* parent() const;
    /// Re-parents; with `keepWorldPose` the world placement is kept.
    void SetParent(Transform* parent, bool keepWorldPose = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    /// Direct child by name, or a path "a/b".
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    /// Moves this object to `index` among its siblings (the roots of its scene for a root):
    /// 0 puts it first, an index past the last (or INT_MAX) puts it last, a negative one first.
    void SetSiblingIndex(int index);

    /// Grows whenever this transform or any parent changes; physics compares it with the
    /// value it saw when it last wrote the pose back, to tell a teleport from its own write.
    std::uint64_t ChangeStamp() const;
    /// Grows whenever any transform anywhere changes, or any object's layer: a world whose
    /// bodies all sat still can skip its per-body checks while this stays the same.
    static std::uint64_t GlobalChangeStamp();
    /// Bumps the global stamp (for changes physics must see that are not transform writes).
    static void TouchGlobal();
    /// Sets the world pose without bumping the stamp (physics write-back).
    void SetWorldPoseFromPhysics(Vec3 p, Quat q);

    /// Watching a transform (counted: each Watch(true) needs its Watch(false)) makes every
    /// change to it or to a parent (a move, a re-parenting) bump WatchedChangeStamp(), so that
    /// code keeping something about a few transforms among many tells at a glance that none of
    /// them changed. A copy of a transform is not watched.
    void Watch(bool on);
    /// Grows whenever a watched transform, or a parent of one, changes.
    static std::uint64_t WatchedChangeStamp();

private:
    void Touch();
    void AddWatchers(std::int64_t n);
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    std::uint64_t stamp_ = 0;
    // Watched transforms at or below this one; a copy starts with none.
    struct WatchCount {
        std::int64_t n = 0;
        WatchCount() = default;
        WatchCount(const WatchCount&) {}
        WatchCount& operator=(const WatchCount&) { return *this; }
    } watchers_;
};

class SceneObject final : public Object {
public:
    explicit SceneObject(std::string name = "SceneObject");
    ~SceneObject() override;
    static constexpr const char* kTypeName = "SceneObject";

    /// Creates an object in the active scene (or under `parent`'s scene and hierarchy).
    static SceneObject& Create(std::string name, Transform* parent = nullptr);
    /// Creates a root object in `scene`.
    static SceneObject& Create(std::string name, Scene& scene);

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool HasTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l);
    std::string DisplayName() const override { return name_; }
    /// "Root/Child/Leaf".
    std::string Path() const;

    bool activeFlag() const { return activeFlag_; }
    bool activeInTree() const;
    void SetActive(bool on);

    Transform& transform() const { return *transform_; }
    Scene* scene() const { return scene_; }
    SceneObject* parentObject() const { return parent_; }
    const std::vector<std::shared_ptr<SceneObject>>& children() const { return children_; }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* Get() const {
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto* t = As<T>(c.get())) return t;
        return nullptr;
    }
    /// `c` as a T, or null: the answer of a dynamic_cast. A final type is asked by its exact
    /// type, which costs a comparison where the cast searches the class hierarchy (lookups of a
    /// body run for every object of every preview).
    template <class T, class C>
    static T* As(C* c) {
        if constexpr (std::is_final_v<T>)
            return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
        else
            return dynamic_cast<T*>(c);
    }
    template <class T>
    std::vector<T*> GetAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// This object first, then its descendants depth first; inactive ones only on request.
    template <class T>
    T* GetBelow(bool alsoInactive = false) const {
        if (!alsoInactive && !activeInTree()) return nullptr;
        if (auto* t = Get<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetBelow<T>(alsoInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetAllBelow(bool alsoInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, alsoInactive);
        return out;
    }
    template <class T>
    T* GetAbove() const {
        for (const SceneObject* g = this; g; g = g->parent_)
            if (auto* t = g->Get<T>()) return t;
        return nullptr;
    }
    Component* GetByType(const TypeInfo& type) const;

    /// Adds a component; on an active object its OnCreate and OnEnabled run at once. Components
    /// its type requires (TypeInfo::requiredComponents) are added ahead of it when it wakes.
    template <class T, class... A>
    T& Add(A&&... args) {
        auto c = std::make_shared<T>(std::forward<A>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    Component& Add(const TypeInfo& type);
    /// Adds a component as a designer adds one in a design tool: the components its type needs
    /// are added ahead of it the same way, and each one's design-time reset rule
    /// (TypeInfo::designReset) runs once it sits on this object and before it wakes, so that
    /// its hooks and a saved scene see what the rule chose.
    Component& AddAsDesigner(const TypeInfo& type);
    /// Attaches an already-made component (scene loading builds them first).
    void Attach(std::shared_ptr<Component> c);

    /// Keeps this root object (and its subtree) alive across scene loads.
    void KeepAcrossLoads();

    // Engine internals.
    void AddChild(std::shared_ptr<SceneObject> child, int index = -1);
    std::shared_ptr<SceneObject> DetachChild(SceneObject& child);
    int IndexOfChild(const SceneObject& child) const;
    void MoveChild(SceneObject& child, int index);
    /// Runs activation hooks on the subtree if it is active in the hierarchy.
    void RefreshActivation();
    void SetSceneRecursive(Scene* s);

private:
    friend class Scene;
    friend class Runner;
    friend class Transform;
    friend void DestroyNow(Object* o);
    friend void ActivateComponentHooks(SceneObject& g, Component& c);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool alsoInactive) const {
        if (!alsoInactive && !activeInTree()) return;
        for (auto* t : GetAll<T>())
            out.push_back(t);
        for (auto& ch : children_)
            ch->CollectInChildren<T>(out, alsoInactive);
    }
    void ApplyActivation(bool nowActive);
    void DestroyTree();
    /// `wake`: run its creation and enable hooks at once when the object is active.
    void AttachAt(std::shared_ptr<Component> c, std::size_t index, bool wake = true);
    /// Adds, right ahead of `c`, a default component of each type that c's type requires and
    /// this object lacks.
    void AddRequiredComponents(Component& c);
    /// A live component other than `c` that requires a type of which `c` is the last one
    /// here, or null.
    Component* DependentOn(const Component& c) const;

    std::string name_;
    std::string tag_; // no tag: the empty tag
    int layer_ = 0;
    bool activeFlag_ = true;
    bool hierarchyActive_ = false; // last state the hooks saw
    Scene* scene_ = nullptr;
    SceneObject* parent_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::shared_ptr<Component>> components_;
    std::vector<std::shared_ptr<SceneObject>> children_;
};

template <class T>
T* Component::Get() const {
    SceneObject* g = OwnerOrNull();
    return g ? g->Get<T>() : nullptr;
}

template <class T>
T* ResolveRef(Object* o) {
    if (auto* t = dynamic_cast<T*>(o)) return t;
    if constexpr (std::is_base_of_v<Component, T>) {
        if (auto* g = dynamic_cast<SceneObject*>(o)) return g->Get<T>();
        if (auto* c = dynamic_cast<Component*>(o))
            if (auto* g = c->OwnerOrNull()) return g->Get<T>();
    } else if constexpr (std::is_same_v<T, SceneObject>) {
        if (auto* c = dynamic_cast<Component*>(o)) return c->OwnerOrNull();
    }
    return nullptr;
}

/// One binding of a scene event: call `method` on `target` with `arg`.
struct EventBinding {
    Ref<Object> target;
    std::string method;
    MethodArg arg;
};

/// A list of reactions set in the scene (bindings) and added by code (listeners). Raising it
/// runs the bindings in order, then the listeners in subscription order. A binding whose
/// target is gone, or whose method does not exist, and a listener that fails are error
/// lines; the rest still run.
class SceneEvent {
public:
    std::vector<EventBinding> bindings;

    /// Listens until RemoveListener(token) or RemoveAllListeners. Listeners are code's, not
    /// scene data: copies of the object do not take them along.
    EventToken AddListener(Callback<> fn) { return listeners_.Subscribe(std::move(fn)); }
    void RemoveListener(EventToken token) { listeners_.Unsubscribe(token); }
    void RemoveAllListeners() { listeners_.Clear(); }
    void Raise();

private:
    Event<> listeners_;
};

/// Calls the operation `method` on `target` (a component, or a scene object: then its
/// components are searched in order, and "SetActive" is built in). False when not found.
bool CallByName(Object& target, std::string_view method, const MethodArg& arg);

/// Deferred destruction: at the end of the frame, or after `delaySeconds` of game time.
void Destroy(Object* o, float delaySeconds = 0.0f);
/// Immediate destruction: hooks run and handles read absent before this returns.
void DestroyNow(Object* o);

/// Copies an object with its whole hierarchy and components. References that point inside
/// the copied hierarchy are remapped to the copies; others are kept. The copy goes under
/// `parent` (or is a root of the active scene) and becomes active at once if it is active.
SceneObject& Spawn(const SceneObject& original, Transform* parent = nullptr);
SceneObject& Spawn(const SceneObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);

/// Copies the scene fields of `from` into `to` (same type), remapping references through
/// `remap` when given.
using RemapFn = std::function<Object*(Object*)>;
void CopySceneFields(Component& from, Component& to, const RemapFn& remap);

} // namespace sc
