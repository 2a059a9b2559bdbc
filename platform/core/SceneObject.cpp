// A scene object's own state: name, tag, layer, active flag, and the components on it,
// including the ones a component requires.
#include "platform/core/SceneObject.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"

#include <algorithm>

namespace sc {

// Builds objects, attaches components and works out which components need each other. Creation
// makes the object with its Transform, gives it a parent or scene, and only then refreshes
// activation, so hooks find the object in place. Attaching goes through one insertion routine,
// which sets the owner and wakes the component when the object is already active.
SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}
SceneObject::~SceneObject() = default;

namespace {
// Attach uses shared_from_this, so the object must already be held by a shared_ptr. The object is
// still inactive here, so attaching the Transform runs no hooks.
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
    // An unchanged layer returns early and leaves the global change stamp alone, so physics can go
    // on skipping its per-body checks.
    if (layer_ == l) return;
    layer_ = l;
    Transform::TouchGlobal();
}

bool SceneObject::activeInTree() const {
    // Reads the cached state that the hooks last saw instead of walking up the parents.
    return hierarchyActive_ && !IsDestroyed();
}

void SceneObject::SetActive(bool on) {
    if (IsDestroyed()) return;
    activeFlag_ = on;
    RefreshActivation();
}

Component* SceneObject::GetByType(const TypeInfo& type) const {
    for (auto& c : components_)
        if (!c->IsDestroyed() && c->Type().IsA(type)) return c.get();
    return nullptr;
}

Component& SceneObject::Add(const TypeInfo& type) {
    if (!type.create) throw std::logic_error("Add: " + type.name + " cannot be created");
    auto c = type.create();
    Component& ref = *c;
    Attach(std::move(c));
    return ref;
}

// Requirements are added by recursion, so each gets its own requirements and reset rule first. On
// an object holding only a Transform, a type requiring B puts B at index 1 and itself at 2.
Component& SceneObject::AddAsDesigner(const TypeInfo& type) {
    if (!type.create) throw std::logic_error("Add: " + type.name + " cannot be created");
    for (const TypeInfo* t = &type; t; t = t->base)
        for (const TypeInfo* required : t->requiredComponents)
            if (!GetByType(*required) && required->create) AddAsDesigner(*required);
    auto c = type.create();
    Component& ref = *c;
    AttachAt(std::move(c), components_.size(), false);
    // Searches from the most derived type upwards and runs only the first reset rule found, so a
    // derived rule replaces its base's.
    for (const TypeInfo* t = &ref.Type(); t; t = t->base)
        if (t->designReset) {
            t->designReset(ref);
            break;
        }
    if (hierarchyActive_) ActivateComponentHooks(*this, ref);
    return ref;
}

void SceneObject::Attach(std::shared_ptr<Component> c) {
    AttachAt(std::move(c), components_.size());
}

void SceneObject::AttachAt(std::shared_ptr<Component> c, std::size_t index, bool wake) {
    c->owner_ = std::static_pointer_cast<SceneObject>(shared_from_this());
    c->ownerRaw_ = this;
    NameReferenceFields(*c);
    // The first Transform attached becomes the object's transform; a later one does not replace
    // it.
    if (auto* t = dynamic_cast<Transform*>(c.get()); t && !transform_) transform_ = t;
    index = std::min(index, components_.size());
    // Inserts a copy of the pointer, so `c` is still valid for the wake below.
    components_.insert(components_.begin() + static_cast<std::ptrdiff_t>(index), c);
    if (wake && hierarchyActive_) ActivateComponentHooks(*this, *c);
}

// Requirements are met when the component wakes, not when it is attached: scene files and
// copies attach an object's components one by one before it activates, in any order, and a
// required component listed after its dependant must not be doubled.
void SceneObject::AddRequiredComponents(Component& c) {
    for (const TypeInfo* t = &c.Type(); t; t = t->base)
        for (const TypeInfo* required : t->requiredComponents) {
            if (GetByType(*required)) continue;
            if (!required->create) {
                DevLog::Error(c.Type().name + " on '" + Path() + "' requires " + required->name +
                              ", which is abstract and cannot be added");
                continue;
            }
            // The position is looked up for each requirement because every insertion shifts `c`.
            // With [Transform, c] requiring A then B, A goes in at 1, c moves to 2, and B goes in
            // at 2: [Transform, A, B, c].
            auto it =
                std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == &c; });
            AttachAt(required->create(), static_cast<std::size_t>(it - components_.begin()));
        }
}

// With two components of a required type, neither is the last, so asking about either gives null;
// with one left, the first dependant in list order is returned.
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
    // An object in no scene falls back to the running runner.
    Scene& keep = (scene_ ? scene_->runner() : Runner::Current()).persistentScene();
    if (scene_ == &keep) return;
    Scenes::MoveObject(*this, keep);
}

} // namespace sc
