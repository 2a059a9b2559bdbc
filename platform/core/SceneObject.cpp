#include "platform/core/SceneObject.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <variant>

namespace sc {

// --- Layers ------------------------------------------------------------------------------

namespace {
std::map<std::string, int, std::less<>>& LayerTable() {
    static std::map<std::string, int, std::less<>> table{
        {"Default", 0}, {"TransparentFX", 1}, {"Ignore RayCast", 2}, {"Water", 4}, {"UI", 5}};
    return table;
}

std::uint64_t& StampCounter() {
    static std::uint64_t counter = 0;
    return counter;
}

template <class F>
void Guarded(Component* c, const char* hook, F&& f) {
    try {
        f();
    } catch (...) {
        if (Runner* r = Runner::CurrentOrNull()) r->ReportHookError(c, hook, std::current_exception());
    }
}
} // namespace

int Layers::Number(std::string_view name) {
    auto& t = LayerTable();
    auto it = t.find(name);
    return it == t.end() ? -1 : it->second;
}

std::string Layers::Name(int layer) {
    for (auto& [name, l] : LayerTable())
        if (l == layer) return name;
    return {};
}

void Layers::Define(std::string_view name, int layer) {
    if (layer < 0 || layer > 31) return;
    LayerTable()[std::string(name)] = layer;
}

int Layers::Mask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto n : names) {
        int l = Number(n);
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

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
    if (!g) throw AbsentRefError(std::string(Type().name) + ": its game object has been destroyed");
    return *g;
}

Transform& Component::transform() const {
    return sceneObject().transform();
}

std::string Component::DisplayName() const {
    SceneObject* g = OwnerOrNull();
    return g ? g->name() : std::string("(destroyed)");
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

Behaviour::~Behaviour() {
    if (registered_)
        if (Runner* r = Runner::CurrentOrNull()) r->Unregister(*this);
}

void Behaviour::OnCreateInternal() {
    if (Runner* r = Runner::CurrentOrNull()) {
        r->Register(*this);
        registered_ = true;
    }
    Guarded(this, "OnCreate", [&] { OnCreate(); });
}

void Behaviour::OnEnabledInternal() {
    Guarded(this, "OnEnabled", [&] { OnEnabled(); });
}

void Behaviour::OnDisabledInternal() {
    Guarded(this, "OnDisabled", [&] { OnDisabled(); });
    StopRoutines();
}

void Behaviour::OnDestroyedInternal() {
    Guarded(this, "OnDestroyed", [&] { OnDestroyed(); });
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

// --- Transform ---------------------------------------------------------------------------

TypeInfo& Transform::StaticType() {
    static TypeInfo& info = []() -> TypeInfo& {
        auto& i = detail::MakeTypeInfo<Transform>("Transform");
        i.base = &Component::StaticType();
        return i;
    }();
    return info;
}

namespace {
[[maybe_unused]] const bool transformRegistered = [] {
    TypeRegistry::Instance().Add(&Transform::StaticType());
    return true;
}();

Transform* ParentTransform(const Transform& t) {
    SceneObject* g = t.OwnerOrNull();
    if (!g || !g->parentObject()) return nullptr;
    return &g->parentObject()->transform();
}

Vec3 SafeInverseScale(Vec3 s) {
    return {s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0};
}
} // namespace

void Transform::Touch() {
    stamp_ = ++StampCounter();
}
std::uint64_t Transform::GlobalChangeStamp() {
    return StampCounter();
}
void Transform::TouchGlobal() {
    ++StampCounter();
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(Quat q) {
    localRotation_ = q.Normalized();
    Touch();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touch();
}

Vec3 Transform::position() const {
    Vec3 p = localPosition_;
    for (Transform* t = ParentTransform(*this); t; t = ParentTransform(*t))
        p = t->localRotation_ * Vec3::Scale(t->localScale_, p) + t->localPosition_;
    return p;
}

Quat Transform::rotation() const {
    Quat q = localRotation_;
    for (Transform* t = ParentTransform(*this); t; t = ParentTransform(*t))
        q = t->localRotation_ * q;
    return q;
}

Vec3 Transform::worldScale() const {
    Vec3 s = localScale_;
    for (Transform* t = ParentTransform(*this); t; t = ParentTransform(*t))
        s = Vec3::Scale(t->localScale_, s);
    return s;
}

void Transform::SetPosition(Vec3 p) {
    Transform* parent = ParentTransform(*this);
    localPosition_ = parent ? parent->InverseTransformPoint(p) : p;
    Touch();
}

void Transform::SetRotation(Quat q) {
    Transform* parent = ParentTransform(*this);
    localRotation_ = (parent ? parent->rotation().Inverse() * q : q).Normalized();
    Touch();
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
    Vec3 d = worldPoint - position();
    if (d.SqrLength() == 0) return;
    SetRotation(Quat::LookRotation(d, worldUp));
}

void Transform::Rotate(Vec3 e, bool worldSpace) {
    if (worldSpace)
        SetRotation(Quat::Euler(e) * rotation());
    else
        SetLocalRotation(localRotation_ * Quat::Euler(e));
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat q = Quat::AngleAxis(degrees, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
    SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    return rotation() * Vec3::Scale(worldScale(), local) + position();
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return Vec3::Scale(SafeInverseScale(worldScale()), rotation().Inverse() * (world - position()));
}

Transform* Transform::parent() const {
    return ParentTransform(*this);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    SceneObject& self = sceneObject();
    if (newParent == parent()) return;
    // Refuse cycles: a transform cannot go under itself or its own descendant.
    for (Transform* t = newParent; t; t = t->parent())
        if (t == this) {
            DevLog::Error("SetParent: '" + self.name() + "' cannot become a child of its own descendant");
            return;
        }
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = worldScale();

    std::shared_ptr<SceneObject> owned;
    if (SceneObject* p = self.parentObject())
        owned = p->DetachChild(self);
    else if (self.scene())
        owned = self.scene()->DetachRoot(self);
    if (!owned) owned = std::static_pointer_cast<SceneObject>(self.shared_from_this());

    if (newParent) {
        newParent->sceneObject().AddChild(owned);
    } else {
        Scene* s = self.scene() ? self.scene() : &Runner::Current().activeScene();
        s->AddRoot(owned);
    }
    if (worldPositionStays) {
        localPosition_ = newParent ? newParent->InverseTransformPoint(wp) : wp;
        localRotation_ = (newParent ? newParent->rotation().Inverse() * wr : wr).Normalized();
        localScale_ = newParent ? Vec3::Scale(ws, SafeInverseScale(newParent->worldScale())) : ws;
    }
    Touch();
    self.RefreshActivation();
}

int Transform::childCount() const {
    SceneObject* g = OwnerOrNull();
    return g ? static_cast<int>(g->children().size()) : 0;
}

Transform* Transform::GetChild(int index) const {
    SceneObject* g = OwnerOrNull();
    if (!g || index < 0 || index >= static_cast<int>(g->children().size())) return nullptr;
    return &g->children()[static_cast<std::size_t>(index)]->transform();
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (int i = 0; i < cur->childCount(); ++i)
            if (cur->GetChild(i)->sceneObject().name() == part) {
                next = cur->GetChild(i);
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

int Transform::GetSiblingIndex() const {
    SceneObject& g = sceneObject();
    if (g.parentObject()) return g.parentObject()->IndexOfChild(g);
    return g.scene() ? g.scene()->IndexOfRoot(g) : 0;
}

void Transform::SetSiblingIndex(int index) {
    SceneObject& g = sceneObject();
    if (g.parentObject())
        g.parentObject()->MoveChild(g, index);
    else if (g.scene())
        g.scene()->MoveRoot(g, index);
}

void Transform::SetAsLastSibling() {
    SceneObject& g = sceneObject();
    int n = g.parentObject() ? static_cast<int>(g.parentObject()->children().size())
                             : (g.scene() ? g.scene()->rootCount() : 1);
    SetSiblingIndex(n - 1);
}

std::uint64_t Transform::ChangeStamp() const {
    std::uint64_t s = stamp_;
    for (Transform* t = ParentTransform(*this); t; t = ParentTransform(*t))
        s = std::max(s, t->stamp_);
    return s;
}

void Transform::SetWorldPoseFromPhysics(Vec3 p, Quat q) {
    Transform* parent = ParentTransform(*this);
    if (parent) {
        localPosition_ = parent->InverseTransformPoint(p);
        localRotation_ = (parent->rotation().Inverse() * q).Normalized();
    } else {
        localPosition_ = p;
        localRotation_ = q;
    }
}

// --- SceneObject --------------------------------------------------------------------------

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}
SceneObject::~SceneObject() = default;

namespace {
std::shared_ptr<SceneObject> MakeObject(std::string name) {
    auto go = std::make_shared<SceneObject>(std::move(name));
    go->Attach(std::make_shared<Transform>());
    return go;
}
} // namespace

SceneObject& SceneObject::Create(std::string name, Transform* parent) {
    auto go = MakeObject(std::move(name));
    SceneObject& ref = *go;
    if (parent)
        parent->sceneObject().AddChild(std::move(go));
    else
        Runner::Current().activeScene().AddRoot(std::move(go));
    ref.RefreshActivation();
    return ref;
}

SceneObject& SceneObject::Create(std::string name, Scene& scene) {
    auto go = MakeObject(std::move(name));
    SceneObject& ref = *go;
    scene.AddRoot(std::move(go));
    ref.RefreshActivation();
    return ref;
}

std::string SceneObject::Path() const {
    return parent_ ? parent_->Path() + "/" + name_ : name_;
}

void SceneObject::SetLayer(int l) {
    if (layer_ == l) return;
    layer_ = l;
    Transform::TouchGlobal();
}

bool SceneObject::activeInTree() const {
    return hierarchyActive_ && !IsDestroyed();
}

void SceneObject::SetActive(bool on) {
    if (IsDestroyed()) return;
    activeFlag_ = on;
    RefreshActivation();
}

Component* SceneObject::GetComponentByType(const TypeInfo& type) const {
    for (auto& c : components_)
        if (!c->IsDestroyed() && c->Type().IsA(type)) return c.get();
    return nullptr;
}

Component& SceneObject::AddComponent(const TypeInfo& type) {
    if (!type.create) throw std::logic_error("AddComponent: " + type.name + " cannot be created");
    auto c = type.create();
    Component& ref = *c;
    Attach(std::move(c));
    return ref;
}

void SceneObject::Attach(std::shared_ptr<Component> c) {
    AttachAt(std::move(c), components_.size());
}

void SceneObject::AttachAt(std::shared_ptr<Component> c, std::size_t index) {
    c->owner_ = std::static_pointer_cast<SceneObject>(shared_from_this());
    c->ownerRaw_ = this;
    if (auto* t = dynamic_cast<Transform*>(c.get()); t && !transform_) transform_ = t;
    index = std::min(index, components_.size());
    components_.insert(components_.begin() + static_cast<std::ptrdiff_t>(index), c);
    if (hierarchyActive_) ActivateComponentHooks(*this, *c);
}

// Requirements are met when the component wakes, not when it is attached: scene files and
// copies attach an object's components one by one before it activates, in any order, and a
// required component listed after its dependant must not be doubled.
void SceneObject::AddRequiredComponents(Component& c) {
    for (const TypeInfo* t = &c.Type(); t; t = t->base)
        for (const TypeInfo* required : t->requiredComponents) {
            if (GetComponentByType(*required)) continue;
            if (!required->create) {
                DevLog::Error(c.Type().name + " on '" + Path() + "' requires " + required->name +
                              ", which is abstract and cannot be added");
                continue;
            }
            auto it =
                std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == &c; });
            AttachAt(required->create(), static_cast<std::size_t>(it - components_.begin()));
        }
}

Component* SceneObject::DependentOn(const Component& c) const {
    auto providedByAnother = [&](const TypeInfo& type) {
        for (auto& other : components_)
            if (other.get() != &c && !other->IsDestroyed() && other->Type().IsA(type)) return true;
        return false;
    };
    for (auto& other : components_) {
        if (other.get() == &c || other->IsDestroyed()) continue;
        for (const TypeInfo* t = &other->Type(); t; t = t->base)
            for (const TypeInfo* required : t->requiredComponents)
                if (c.Type().IsA(*required) && !providedByAnother(*required)) return other.get();
    }
    return nullptr;
}

void SceneObject::KeepAcrossLoads() {
    if (parent_) {
        DevLog::Error("KeepAcrossLoads only works for root objects: '" + name_ + "'");
        return;
    }
    Scene& keep = Runner::Current().persistentScene();
    if (scene_ == &keep) return;
    Scenes::MoveObject(*this, keep);
}

void SceneObject::AddChild(std::shared_ptr<SceneObject> child, int index) {
    child->parent_ = this;
    SceneObject& ref = *child;
    if (index < 0 || index >= static_cast<int>(children_.size()))
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + index, std::move(child));
    ref.SetSceneRecursive(scene_);
}

std::shared_ptr<SceneObject> SceneObject::DetachChild(SceneObject& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == &child; });
    if (it == children_.end()) return nullptr;
    auto owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

int SceneObject::IndexOfChild(const SceneObject& child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == &child) return static_cast<int>(i);
    return -1;
}

void SceneObject::MoveChild(SceneObject& child, int index) {
    auto owned = DetachChild(child);
    if (!owned) return;
    owned->parent_ = this;
    index = std::clamp(index, 0, static_cast<int>(children_.size()));
    children_.insert(children_.begin() + index, std::move(owned));
}

void SceneObject::SetSceneRecursive(Scene* s) {
    if (scene_ != s) {
        Scene* old = scene_;
        scene_ = s;
        for (std::size_t i = 0; i < components_.size(); ++i) {
            auto c = components_[i];
            if (!c->IsDestroyed()) Guarded(c.get(), "OnSceneChanged", [&] { c->OnSceneChanged(old, s); });
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->SetSceneRecursive(s);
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

void SceneObject::RefreshActivation() {
    bool parentActive = parent_ ? parent_->hierarchyActive_ : (scene_ && scene_->activated());
    ApplyActivation(activeFlag_ && parentActive && !IsDestroyed());
}

void SceneObject::ApplyActivation(bool nowActive) {
    if (nowActive != hierarchyActive_) {
        hierarchyActive_ = nowActive;
        // By index, holding each component: a hook may add components or deactivate us.
        for (std::size_t i = 0; i < components_.size() && hierarchyActive_ == nowActive; ++i) {
            auto c = components_[i];
            if (nowActive)
                ActivateComponentHooks(*this, *c);
            else
                DeactivateComponentHooks(*c);
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        auto child = children_[i];
        child->RefreshActivation();
    }
}

void SceneObject::DestroyTree() {
    auto self = std::static_pointer_cast<SceneObject>(shared_from_this());
    // Disable first, so every OnDisabled runs before any OnDestroyed of the subtree.
    if (hierarchyActive_) ApplyActivation(false);
    while (!children_.empty()) {
        auto child = children_.back();
        child->DestroyTree();
        if (!children_.empty() && children_.back() == child) children_.pop_back();
    }
    for (std::size_t i = 0; i < components_.size(); ++i) {
        auto c = components_[i];
        if (c->IsDestroyed()) continue;
        DeactivateComponentHooks(*c);
        if (c->created_) c->OnDestroyedInternal();
        c->MarkDestroyed();
    }
    MarkDestroyed();
    if (parent_)
        parent_->DetachChild(*this);
    else if (scene_)
        scene_->DetachRoot(*this);
}

// --- Destruction, copies, scene events ---------------------------------------------------

void DestroyNow(Object* o) {
    if (!o || o->IsDestroyed()) return;
    if (auto* g = dynamic_cast<SceneObject*>(o)) {
        g->DestroyTree();
        return;
    }
    if (auto* c = dynamic_cast<Component*>(o)) {
        if (dynamic_cast<Transform*>(c)) {
            DevLog::Error("Destroying a Transform is not allowed; destroy its game object instead");
            return;
        }
        if (SceneObject* g = c->OwnerOrNull())
            if (Component* dependant = g->DependentOn(*c)) {
                DevLog::Error("Cannot destroy " + c->Type().name + " on '" + g->Path() +
                              "': " + dependant->Type().name + " requires it");
                return;
            }
        auto keep = c->shared_from_this();
        DeactivateComponentHooks(*c);
        if (c->created_) c->OnDestroyedInternal();
        c->MarkDestroyed();
        if (SceneObject* g = c->OwnerOrNull()) {
            auto& list = g->components_;
            list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }),
                       list.end());
        }
        return;
    }
    o->MarkDestroyed();
}

void Destroy(Object* o, float delaySeconds) {
    if (!o || o->IsDestroyed()) return;
    if (Runner* r = Runner::CurrentOrNull())
        r->DestroyLater(*o, delaySeconds);
    else
        DestroyNow(o);
}

namespace {
using Leaf = std::variant<bool, int, float, std::string, Vec2, Vec3, Quat, Rgba, std::size_t, Object*,
                          std::vector<EventBinding>>;

/// Reads the scene fields of a component into a flat list, in visiting order.
class FieldRecorder final : public FieldVisitor {
public:
    std::vector<Leaf> values;
    void Value(const char*, FieldKind k, bool& v) override { Put(k, v); }
    void Value(const char*, FieldKind k, int& v) override { Put(k, v); }
    void Value(const char*, FieldKind k, float& v) override { Put(k, v); }
    void Value(const char*, FieldKind k, std::string& v) override { Put(k, v); }
    void Value(const char*, FieldKind k, Vec2& v) override { Put(k, v); }
    void Value(const char*, FieldKind k, Vec3& v) override { Put(k, v); }
    void Value(const char*, FieldKind k, Quat& v) override { Put(k, v); }
    void Value(const char*, FieldKind k, Rgba& v) override { Put(k, v); }
    void Enum(const char*, FieldKind k, int& v, const EnumInfo&) override { Put(k, v); }
    void Reference(const char*, FieldKind k, RefBase& r) override { Put(k, r.GetObject()); }
    void Event(const char*, FieldKind k, SceneEvent& e) override { Put(k, e.bindings); }
    bool BeginList(const char*, FieldKind k, std::size_t& n) override {
        if (k != FieldKind::Scene) return false;
        values.emplace_back(n);
        return true;
    }
    void EndList() override {}
    bool BeginRecord(const char*, FieldKind k) override { return k == FieldKind::Scene; }
    void EndRecord() override {}
    bool Reads() const override { return false; }

private:
    template <class T>
    void Put(FieldKind k, const T& v) {
        if (k == FieldKind::Scene) values.emplace_back(v);
    }
};

/// Writes a recorded list back into a component of the same type.
class FieldApplier final : public FieldVisitor {
public:
    FieldApplier(const std::vector<Leaf>& v, const RemapFn& remap) : values_(v), remap_(remap) {}
    void Value(const char*, FieldKind k, bool& v) override { Take(k, v); }
    void Value(const char*, FieldKind k, int& v) override { Take(k, v); }
    void Value(const char*, FieldKind k, float& v) override { Take(k, v); }
    void Value(const char*, FieldKind k, std::string& v) override { Take(k, v); }
    void Value(const char*, FieldKind k, Vec2& v) override { Take(k, v); }
    void Value(const char*, FieldKind k, Vec3& v) override { Take(k, v); }
    void Value(const char*, FieldKind k, Quat& v) override { Take(k, v); }
    void Value(const char*, FieldKind k, Rgba& v) override { Take(k, v); }
    void Enum(const char*, FieldKind k, int& v, const EnumInfo&) override { Take(k, v); }
    void Reference(const char*, FieldKind k, RefBase& r) override {
        Object* o = nullptr;
        if (!Take(k, o)) return;
        r.Assign(Map(o));
    }
    void Event(const char*, FieldKind k, SceneEvent& e) override {
        std::vector<EventBinding> b;
        if (!Take(k, b)) return;
        for (auto& binding : b)
            binding.target.Assign(Map(binding.target.GetObject()));
        e.bindings = std::move(b);
    }
    bool BeginList(const char*, FieldKind k, std::size_t& n) override { return Take(k, n); }
    void EndList() override {}
    bool BeginRecord(const char*, FieldKind k) override { return k == FieldKind::Scene; }
    void EndRecord() override {}
    bool Reads() const override { return true; }

private:
    Object* Map(Object* o) const {
        if (!o || !remap_) return o;
        Object* m = remap_(o);
        return m ? m : o;
    }
    template <class T>
    bool Take(FieldKind k, T& out) {
        if (k != FieldKind::Scene || next_ >= values_.size()) return false;
        if (auto* p = std::get_if<T>(&values_[next_])) {
            out = *p;
            ++next_;
            return true;
        }
        ++next_;
        return false;
    }
    const std::vector<Leaf>& values_;
    const RemapFn& remap_;
    std::size_t next_ = 0;
};

void CloneTree(const SceneObject& src, const std::shared_ptr<SceneObject>& dst,
               std::unordered_map<Object*, Object*>& map,
               std::vector<std::pair<Component*, Component*>>& pairs) {
    map[const_cast<SceneObject*>(&src)] = dst.get();
    dst->SetTag(src.tag());
    dst->SetLayer(src.layer());
    Transform& st = src.transform();
    Transform& dt = dst->transform();
    dt.SetLocalPosition(st.localPosition());
    dt.SetLocalRotation(st.localRotation());
    dt.SetLocalScale(st.localScale());
    map[&st] = &dt;
    for (auto& c : src.components()) {
        if (c->IsDestroyed() || dynamic_cast<Transform*>(c.get())) continue;
        const TypeInfo& type = c->Type();
        if (!type.create) continue;
        auto copy = type.create();
        copy->SetEnabled(c->enabled());
        map[c.get()] = copy.get();
        pairs.push_back({c.get(), copy.get()});
        dst->Attach(std::move(copy));
    }
    for (auto& child : src.children()) {
        if (child->IsDestroyed()) continue;
        auto go = std::make_shared<SceneObject>(child->name());
        go->Attach(std::make_shared<Transform>());
        if (!child->activeFlag()) go->SetActive(false);
        dst->AddChild(go);
        CloneTree(*child, go, map, pairs);
    }
}
} // namespace

void CopySceneFields(Component& from, Component& to, const RemapFn& remap) {
    FieldRecorder rec;
    from.Type().VisitFields(from, rec);
    FieldApplier apply(rec.values, remap);
    to.Type().VisitFields(to, apply);
}

SceneObject& Spawn(const SceneObject& original, Transform* parent) {
    return Spawn(original, original.transform().localPosition(), original.transform().localRotation(),
                 parent);
}

SceneObject& Spawn(const SceneObject& original, Vec3 position, Quat rotation, Transform* parent) {
    auto root = std::make_shared<SceneObject>(original.name() + "(Clone)");
    root->Attach(std::make_shared<Transform>());
    if (!original.activeFlag()) root->SetActive(false);
    std::unordered_map<Object*, Object*> map;
    std::vector<std::pair<Component*, Component*>> pairs;
    CloneTree(original, root, map, pairs);

    RemapFn remap = [&map](Object* o) -> Object* {
        auto it = map.find(o);
        return it == map.end() ? nullptr : it->second;
    };
    for (auto& [from, to] : pairs)
        CopySceneFields(*from, *to, remap);
    for (auto& [from, to] : pairs)
        to->OnCopiedFrom(*from);

    SceneObject& ref = *root;
    if (parent)
        parent->sceneObject().AddChild(std::move(root));
    else
        Runner::Current().activeScene().AddRoot(std::move(root));
    if (parent) {
        ref.transform().SetLocalPosition(position);
        ref.transform().SetLocalRotation(rotation);
    } else {
        ref.transform().SetPosition(position);
        ref.transform().SetRotation(rotation);
    }
    ref.RefreshActivation();
    return ref;
}

bool CallByName(Object& target, std::string_view method, const MethodArg& arg) {
    if (auto* c = dynamic_cast<Component*>(&target)) {
        if (const MethodInfo* m = c->Type().FindMethod(method)) {
            m->call(*c, arg);
            return true;
        }
        return false;
    }
    if (auto* g = dynamic_cast<SceneObject*>(&target)) {
        if (method == "SetActive") {
            bool on = true;
            if (auto b = std::get_if<bool>(&arg)) on = *b;
            if (auto i = std::get_if<int>(&arg)) on = *i != 0;
            g->SetActive(on);
            return true;
        }
        for (std::size_t i = 0; i < g->components().size(); ++i) {
            auto c = g->components()[i];
            if (c->IsDestroyed()) continue;
            if (const MethodInfo* m = c->Type().FindMethod(method)) {
                m->call(*c, arg);
                return true;
            }
        }
    }
    return false;
}

void SceneEvent::Raise() {
    // Copies: a reaction may change the event it was raised from.
    auto bindingsNow = bindings;
    for (auto& b : bindingsNow) {
        Object* target = b.target.GetObject();
        if (!target) {
            DevLog::Error("Scene event: the target of '" + b.method + "' is missing");
            continue;
        }
        try {
            if (!CallByName(*target, b.method, b.arg))
                DevLog::Error("Scene event: '" + target->DisplayName() + "' has no operation '" + b.method +
                              "'");
        } catch (const std::exception& e) {
            DevLog::Error("Scene event: " + b.method + " on '" + target->DisplayName() +
                          "' failed: " + e.what());
        }
    }
    auto listenersNow = listeners_;
    for (auto& fn : listenersNow) {
        try {
            fn();
        } catch (const std::exception& e) {
            DevLog::Error(std::string("Scene event listener failed: ") + e.what());
        }
    }
}

} // namespace sc
