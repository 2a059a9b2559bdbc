// Copying objects through the reflection: a copy of a hierarchy gets every component's scene
// fields, with references into the copied hierarchy remapped to the copies.
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"

#include <unordered_map>
#include <variant>

namespace sc {

namespace {
using Leaf = std::variant<bool, int, float, std::string, Vec2, Vec3, Quat, Rgba, std::size_t, Object*,
                          std::vector<EventBinding>>;

/// Reads the scene fields of a component into a flat list, in visiting order.
class FieldRecorder final : public FieldVisitor {
public:
    // Position is the only link between recording and applying, since no names are kept. A list of
    // 7, 8, 9 is stored as its size 3, followed by whatever is recorded for its elements.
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
    // Keeps the raw pointer to the source's target; remapping waits for FieldApplier.
    void Reference(const char*, FieldKind k, RefBase& r) override { Put(k, r.GetObject()); }
    void Event(const char*, FieldKind k, SceneEvent& e) override { Put(k, e.bindings); }
    bool BeginList(const char*, FieldKind k, std::size_t& n) override {
        // A refused list leaves no size entry. FieldApplier refuses the same kinds without
        // consuming an entry, so both sides stay in step.
        if (k != FieldKind::Scene) return false;
        values.emplace_back(n);
        return true;
    }
    void EndList() override {}
    // A record adds no entry of its own, so both visitors must give the same answer here for the
    // fields inside to line up.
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
    // Both arguments are held by reference and must outlive the applier.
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
    // The targets are remapped in a local copy, so the recorded list stays as it was and the
    // component's bindings are replaced in one step.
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
    // Null stays null. An object the remap does not know, such as one outside the copied
    // hierarchy, is kept, so the copy refers to the same object as the original.
    Object* Map(Object* o) const {
        if (!o || !remap_) return o;
        Object* m = remap_(o);
        return m ? m : o;
    }
    // Hands out the next recorded entry. A field of another kind, or a list that has run out,
    // leaves `out` untouched and the position unchanged.
    template <class T>
    bool Take(FieldKind k, T& out) {
        if (k != FieldKind::Scene || next_ >= values_.size()) return false;
        if (auto* p = std::get_if<T>(&values_[next_])) {
            out = *p;
            ++next_;
            return true;
        }
        // An entry of the wrong type is still consumed, so that the fields after it keep their
        // places.
        ++next_;
        return false;
    }
    const std::vector<Leaf>& values_;
    const RemapFn& remap_;
    std::size_t next_ = 0;
};

// Builds the objects and components of the copy but leaves the scene fields alone, because a
// reference may point to something not cloned yet. `dst` must already have its Transform. `map`
// and `pairs` collect what the later passes need.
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
    // The Transform is not created through its type like the others, so it is entered here for
    // references to it to be remapped.
    map[&st] = &dt;
    for (auto& c : src.components()) {
        if (c->IsDestroyed() || dynamic_cast<Transform*>(c.get())) continue;
        const TypeInfo& type = c->Type();
        // A component whose type has no create function is left out, and references to it go on
        // pointing to the original.
        if (!type.create) continue;
        auto copy = type.create();
        copy->SetEnabled(c->enabled());
        map[c.get()] = copy.get();
        // The raw pointer has to be read before the move below empties `copy`.
        pairs.push_back({c.get(), copy.get()});
        dst->Attach(std::move(copy));
    }
    for (auto& child : src.children()) {
        if (child->IsDestroyed()) continue;
        auto go = std::make_shared<SceneObject>(child->name());
        // The recursive call reads dst->transform(), so the Transform must be attached first.
        go->Attach(std::make_shared<Transform>());
        if (!child->activeFlag()) go->SetActive(false);
        dst->AddChild(go);
        CloneTree(*child, go, map, pairs);
    }
}
} // namespace

// Both components must be of the same type, because the second visit consumes entries in the order
// the first one produced them.
void CopySceneFields(Component& from, Component& to, const RemapFn& remap) {
    FieldRecorder rec;
    from.Type().VisitFields(from, rec);
    FieldApplier apply(rec.values, remap);
    to.Type().VisitFields(to, apply);
}

// The original's local pose is passed on as it is. Without a parent it becomes a world pose: an
// original at local (1, 0, 0) under a parent at (5, 0, 0) spawns at world (1, 0, 0).
SceneObject& Spawn(const SceneObject& original, Transform* parent) {
    return Spawn(original, original.transform().localPosition(), original.transform().localRotation(),
                 parent);
}

SceneObject& Spawn(const SceneObject& original, Vec3 position, Quat rotation, Transform* parent) {
    // Only the root's name gets the suffix; children keep theirs.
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
    // Runs after the whole tree is cloned, so a reference to a later sibling or child already has
    // its copy in the map.
    for (auto& [from, to] : pairs)
        CopySceneFields(*from, *to, remap);
    // A separate pass, so that every copy has its fields before the first OnCopiedFrom runs.
    for (auto& [from, to] : pairs)
        to->OnCopiedFrom(*from);

    // Taken before `root` is moved into its new owner, which leaves the pointer empty.
    SceneObject& ref = *root;
    if (parent)
        parent->sceneObject().AddChild(std::move(root));
    else
        Runner::Current().activeScene().AddRoot(std::move(root));
    // The given pose is local under a parent and in world space without one.
    if (parent) {
        ref.transform().SetLocalPosition(position);
        ref.transform().SetLocalRotation(rotation);
    } else {
        ref.transform().SetPosition(position);
        ref.transform().SetRotation(rotation);
    }
    // Activation is refreshed last, when fields, parent and pose are already set for the hooks it
    // runs.
    ref.RefreshActivation();
    return ref;
}

} // namespace sc
