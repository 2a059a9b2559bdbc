// Saving a loaded scene back as scene-file text: ids kept from the file, fields written only
// where they differ from the constructor's defaults, and template instances written back as
// instances with only what differs from the template.
//
// An instance stays one while the template's objects and components are all still there, in
// their places and in their order (what was added comes after them), and every change can
// be addressed (a path and a component type that name one thing in the template). An
// instance that no longer fits is written out object by object, as any other object, and
// loads back the same.
#include "platform/scenefile/SceneFile.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/JsonRead.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/JsonFields.hpp"
#include "platform/scenefile/JsonLayout.hpp"
#include "platform/scenefile/SceneFileData.hpp"
#include "platform/scenefile/TemplateInstance.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace sc {

namespace fs = std::filesystem;
using namespace scenefile;

namespace {

/// True when a field of `type` is named like a key of the component itself, so that its
/// fields must go under "fields" rather than inline.
bool NeedsFieldsObject(const TypeInfo& type) {
    // Base types are searched too: inherited fields are written into the same component entry, so
    // a clash there counts as much as one in the type itself.
    for (const TypeInfo* t = &type; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == "type" || f.name == "enabled" || f.name == "fields") return true;
    return false;
}

// A reference token is a JSON object too, but Diff must replace it whole: merging two tokens key
// by key would mix two targets.
bool IsRecord(const OrderedJson& j) {
    return j.is_object() && !IsRefToken(j);
}

/// What of `now` differs from `before`: records key by key (loading reads a record over the
/// one it has), anything else whole.
OrderedJson Diff(const OrderedJson& now, const OrderedJson& before) {
    // With `before` {a:1, r:{x:1, y:2}} and `now` {a:1, r:{x:1, y:3}} the result is {r:{y:3}}.
    // Keys found only in `before` are not reported.
    OrderedJson out = OrderedJson::object();
    for (auto& [key, value] : now.items()) {
        auto b = before.find(key);
        if (b == before.end()) {
            out[key] = value;
        } else if (*b == value) {
            continue;
        } else if (IsRecord(value) && IsRecord(*b)) {
            OrderedJson d = Diff(value, *b);
            // Two records can be unequal and still give an empty difference, for instance when
            // only `before` has a certain key. Such a record is left out.
            if (!d.empty()) out[key] = std::move(d);
        } else {
            out[key] = value;
        }
    }
    return out;
}

/// The live components of `g` other than its Transform.
std::vector<Component*> LiveComponents(const SceneObject& g) {
    // Transform is left out because placement is written under "transform". The order of the
    // components is kept, as Compose matches them to the template by position.
    std::vector<Component*> out;
    for (auto& c : g.components())
        if (!c->IsDestroyed() && !dynamic_cast<Transform*>(c.get())) out.push_back(c.get());
    return out;
}

// Keeps the children's order, which Compose checks against the record and which becomes their
// order in the file.
std::vector<SceneObject*> LiveChildren(const SceneObject& g) {
    std::vector<SceneObject*> out;
    for (auto& ch : g.children())
        if (!ch->IsDestroyed()) out.push_back(ch.get());
    return out;
}

class Saver {
public:
    /// `original`: the file's text, whose other top-level keys and spellings the text keeps.
    Saver(Scene& scene, std::string_view original)
        : scene_(scene), data_(scene.FindExtension<SceneFileData>()), original_(original) {}

    std::string Run();

private:
    /// An instance written back as one. Changes are spelled with RefToken until written.
    struct Composed {
        SceneObject* root = nullptr;
        const TemplateInstance* record = nullptr;
        std::vector<SceneObject*> parts; ///< By the record's part index.
        struct Change {
            // The layer stays a number here; InstanceJson turns it into a name when writing.
            OrderedJson object = OrderedJson::object();     ///< name, tag, layer, active, transform
            // Each entry holds "enabled", "fields" or both, whatever the final layout of the
            // component will be.
            OrderedJson components = OrderedJson::object(); ///< by type: what differs
            std::vector<Component*> added;
            std::vector<SceneObject*> addedChildren;
        };
        std::vector<Change> changes; ///< By part index.
    };
    // Index 0 is the instance's root, which has an id of its own; higher indices are objects named
    // through the root.
    struct PartOf {
        Composed* instance;
        int index;
    };

    void Walk(SceneObject& g);
    void Classify(SceneObject& g);
    bool Compose(SceneObject& root, const TemplateInstance& record, Composed& out);
    OrderedJson PlacementChanges(const SceneObject& g, const TemplateInstance::Part& before);
    const std::string& IdFor(const Object& o);
    std::string NewId(std::string base, bool asset);
    OrderedJson RefJson(Object* target);
    OrderedJson Token(Object* target);
    OrderedJson Spell(const OrderedJson& j);
    OrderedJson LayerJson(int layer);
    OrderedJson ObjectJson(SceneObject& g);
    OrderedJson InstanceJson(Composed& c);
    OrderedJson ComponentJson(Component& c);
    void PutFields(OrderedJson& entry, const TypeInfo& type, OrderedJson fields);
    OrderedJson ChangedFields(const TypeInfo* type, const AssetTypeInfo* asset, Object& o);
    const OrderedJson& Defaults(const TypeInfo* type, const AssetTypeInfo* asset);

    Scene& scene_;
    SceneFileData* data_;
    std::string_view original_;
    // Live objects, parents before their children.
    std::vector<SceneObject*> objects_;
    // Holds live components as well as objects. RefJson gives a "ref" only to objects found here.
    std::set<const Object*> inScene_;
    // Targets of written references, with a component counted as its owner. An object found here
    // gets an "id" even if the file gave it none.
    std::set<const Object*> referenced_;
    // First collects the assets that written fields point at, then is rebuilt by Run in the order
    // of writing.
    std::vector<Object*> materials_;
    std::unordered_map<const Object*, std::string> ids_;
    std::set<std::string> usedObjectIds_, usedAssetIds_; // objects and assets have ids of their own
    // Keyed by the address of the type's description, so each type is constructed once per save.
    std::map<const void*, OrderedJson> defaults_;
    // Sorted by name, which also fixes the order of the "layers" table.
    std::map<std::string, int> layers_;

    // Held by pointer so that the addresses in composedAt_ and partOf_ stay valid while this
    // vector grows.
    std::vector<std::unique_ptr<Composed>> composed_;
    std::unordered_map<const SceneObject*, Composed*> composedAt_; // by root
    std::unordered_map<const Object*, PartOf> partOf_;             // every part of a composed instance
    // Kept from one pass of Run's loop to the next; that is what makes the loop end.
    std::set<const SceneObject*> refused_;                         // instances written object by object
    std::vector<Component*> plainComponents_;                      // written whole
    // Leads from the number inside a token back to its object. Every token made by Token has its
    // target entered here.
    std::unordered_map<std::uint64_t, Object*> byToken_;
};

// Expects a live object. A destroyed child is skipped with everything below it, so references into
// that subtree are written as null.
void Saver::Walk(SceneObject& g) {
    objects_.push_back(&g);
    inScene_.insert(&g);
    for (auto& c : g.components())
        if (!c->IsDestroyed()) inScene_.insert(c.get());
    for (auto& ch : g.children())
        if (!ch->IsDestroyed()) Walk(*ch);
}

// Used while instances are being compared, when ids are not settled yet: calling RefJson there
// would hand out new ids before those from the file are reserved. Spell later swaps the token for
// the real reference.
OrderedJson Saver::Token(Object* target) {
    if (target) byToken_[target->InstanceId()] = target;
    return RefToken(target);
}

// Compares with the values recorded for the part, not with the general defaults: a template object
// on layer 5 moved to layer 0 gives "layer": 0, which ObjectJson would leave out.
OrderedJson Saver::PlacementChanges(const SceneObject& g, const TemplateInstance::Part& before) {
    OrderedJson out = OrderedJson::object();
    if (g.name() != before.name) out["name"] = g.name();
    if (g.tag() != before.tag) out["tag"] = g.tag();
    if (g.layer() != before.layer) out["layer"] = g.layer(); // spelled by name when written
    if (g.activeFlag() != before.active) out["active"] = g.activeFlag();
    const Transform& t = g.transform();
    // Position, rotation and scale are compared one by one, since loading leaves as it is whatever
    // the transform does not mention.
    OrderedJson tj = OrderedJson::object();
    if (t.localPosition() != before.position) tj["position"] = Vec3Json(t.localPosition());
    if (t.localRotation() != before.rotation) tj["rotation"] = QuatJson(t.localRotation());
    if (t.localScale() != before.scale) tj["scale"] = Vec3Json(t.localScale());
    if (!tj.empty()) out["transform"] = std::move(tj);
    return out;
}

// Returns false as soon as something cannot be expressed as an instance. `out` is then only partly
// filled and must be thrown away, as Classify does.
bool Saver::Compose(SceneObject& root, const TemplateInstance& record, Composed& out) {
    out.root = &root;
    out.record = &record;
    const std::size_t n = record.parts.size();
    out.parts.assign(n, nullptr);
    out.changes.assign(n, {});
    // All parts are looked up before any is compared, because the checks below reach parents and
    // children by index, whatever their place in the list.
    for (std::size_t i = 0; i < n; ++i) {
        auto o = record.parts[i].object.lock();
        if (!o || o->IsDestroyed()) return false;
        out.parts[i] = static_cast<SceneObject*>(o.get());
    }
    if (out.parts[0] != &root) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const TemplateInstance::Part& part = record.parts[i];
        SceneObject& g = *out.parts[i];
        Composed::Change& change = out.changes[i];
        // A part moved elsewhere fails here. A part with a negative parent index is not checked.
        if (part.parent >= 0 && g.parentObject() != out.parts[static_cast<std::size_t>(part.parent)])
            return false;
        // The template's children and components first and in order; what was added after.
        std::vector<SceneObject*> children = LiveChildren(g);
        if (children.size() < part.children.size()) return false;
        // With template children A, B the live list A, B, C passes and C counts as added; B, A or
        // A, C, B fails, because the file has no way to state that order.
        for (std::size_t k = 0; k < part.children.size(); ++k)
            if (children[k] != out.parts[static_cast<std::size_t>(part.children[k])]) return false;
        change.addedChildren.assign(children.begin() + static_cast<std::ptrdiff_t>(part.children.size()),
                                    children.end());
        std::vector<Component*> comps = LiveComponents(g);
        if (comps.size() < part.components.size()) return false;
        // A template component that was destroyed is missing from the live list, so it fails here
        // by count or by position. After this loop every recorded component is known to exist, and
        // the code below uses the locked pointers without a null test.
        for (std::size_t k = 0; k < part.components.size(); ++k)
            if (comps[k] != part.components[k].component.lock().get()) return false;
        change.added.assign(comps.begin() + static_cast<std::ptrdiff_t>(part.components.size()), comps.end());

        // The root's placement is left to InstanceJson, which writes it on the instance itself,
        // where no path is needed.
        if (i > 0) change.object = PlacementChanges(g, part);
        for (auto& piece : part.components) {
            auto* c = static_cast<Component*>(piece.component.lock().get());
            // The current fields are written with tokens in place of references, to be set against
            // the fields kept in the record.
            OrderedJson now = OrderedJson::object();
            JsonFieldWriter writer(now, false, [this](Object* t) { return Token(t); });
            c->Type().VisitFields(*c, writer);
            OrderedJson fields = Diff(now, piece.fields);
            // Unchanged components are passed over before the test for duplicates, so two
            // components of one type do no harm until one of them changes.
            if (fields.empty() && c->enabled() == piece.enabled) continue;
            // An override names the component by its type: two of one type cannot be told apart.
            if (std::count_if(part.components.begin(), part.components.end(),
                              [&](auto& p) { return p.type == piece.type; }) > 1)
                return false;
            OrderedJson entry = OrderedJson::object();
            if (c->enabled() != piece.enabled) entry["enabled"] = c->enabled();
            if (!fields.empty()) entry["fields"] = std::move(fields);
            change.components[piece.type] = std::move(entry);
        }
        // What was added to the root is written directly on the instance and needs no path.
        // Changes to the root's template components do go under "overrides", so those count for
        // the root too.
        bool changed = !change.object.empty() || !change.components.empty() ||
                       (i > 0 && (!change.added.empty() || !change.addedChildren.empty()));
        // Overrides are keyed by path; if two template objects share it, the change could not be
        // tied to one of them.
        if (changed && !part.pathUnique) return false;
    }
    return true;
}

// Puts `g` and what lies below it either into composed_ or into plainComponents_. Run repeats this
// from the roots each time an instance is refused.
void Saver::Classify(SceneObject& g) {
    if (const TemplateInstance* record = data_ ? data_->InstanceOf(g) : nullptr;
        record && !refused_.count(&g)) {
        auto c = std::make_unique<Composed>();
        if (Compose(g, *record, *c)) {
            for (std::size_t i = 0; i < c->parts.size(); ++i)
                partOf_[c->parts[i]] = {c.get(), static_cast<int>(i)};
            composedAt_[&g] = c.get();
            // Template parts are covered by the record, so only additions are followed further. An
            // added child may be an instance itself and is then composed on its own.
            for (auto& change : c->changes) {
                plainComponents_.insert(plainComponents_.end(), change.added.begin(), change.added.end());
                for (SceneObject* ch : change.addedChildren)
                    Classify(*ch);
            }
            // Moving the pointer leaves the Composed where it is, so the addresses stored above
            // still hold.
            composed_.push_back(std::move(c));
            return;
        }
    }
    // Reached by ordinary objects and by instances that were refused or did not fit. All their
    // components are written whole, while children still get their own chance to be instances.
    for (Component* c : LiveComponents(g))
        plainComponents_.push_back(c);
    for (SceneObject* ch : LiveChildren(g))
        Classify(*ch);
}

// The first "Crate" keeps that id, the next becomes "Crate#2", then "Crate#3". The result is
// reserved at once, so no later call can return it for the same kind.
std::string Saver::NewId(std::string base, bool asset) {
    auto& used = asset ? usedAssetIds_ : usedObjectIds_;
    if (base.empty()) base = asset ? "material" : "object";
    std::string id = base;
    for (int n = 2; used.count(id); ++n)
        id = base + "#" + std::to_string(n);
    used.insert(id);
    return id;
}

// Gives the same id on every call, making it up on the first. The returned reference outlasts
// later insertions, as unordered_map does not move its elements. Ids from the file must already be
// in ids_, or a made-up one could take their place.
const std::string& Saver::IdFor(const Object& o) {
    auto it = ids_.find(&o);
    if (it != ids_.end()) return it->second;
    // For an instance "door1" and a template object "handle" the id is "door1/handle". The local
    // id is not empty for referenced parts, because Run refuses instances where it would be.
    if (auto p = partOf_.find(&o); p != partOf_.end() && p->second.index > 0) {
        // The file names a template's object through the instance: "<instance id>/<its id>".
        const auto& part = p->second.instance->record->parts[static_cast<std::size_t>(p->second.index)];
        std::string id = IdFor(*p->second.instance->root) + "/" + part.localId;
        // Reserved as well, so that NewId does not give the same text to another object.
        usedObjectIds_.insert(id);
        return ids_[&o] = id;
    }
    if (auto* g = dynamic_cast<const SceneObject*>(&o)) return ids_[&o] = NewId(g->Path(), false);
    // Callers pass only scene objects and registered assets; components have been replaced by
    // their owner in RefJson.
    return ids_[&o] = NewId(o.DisplayName(), true);
}

// Needs inScene_ from Walk and the ids from Run. A target that cannot be named gives null.
OrderedJson Saver::RefJson(Object* target) {
    if (!target) return nullptr;
    if (auto* c = dynamic_cast<Component*>(target)) {
        SceneObject* owner = c->OwnerOrNull();
        if (!owner) return nullptr;
        // A component is written as its owner's reference plus its type name. A Transform needs no
        // type name: the object's reference alone stands for it, and if the owner cannot be named,
        // neither can the component.
        OrderedJson j = RefJson(owner);
        if (j.is_null() || dynamic_cast<Transform*>(c)) return j;
        j["component"] = c->Type().name;
        return j;
    }
    if (auto* g = dynamic_cast<SceneObject*>(target)) {
        if (inScene_.count(g)) return {{"ref", IdFor(*g)}};
        // An object outside the scene may still be a loaded template, which is named by its file
        // path instead of an id.
        if (data_)
            if (const std::string* path = data_->TemplateOf(*g)) return {{"template", *path}};
        // An object of another scene, or inside a template: a file cannot name it.
        return nullptr;
    }
    if (AssetRegistry::Instance().TypeOf(*target)) return {{"ref", IdFor(*target)}};
    return nullptr;
}

// Copies the JSON with every token replaced by its reference. Runs only once ids are settled,
// since RefJson may ask IdFor for one. The lookup throws for a number that Token never entered.
OrderedJson Saver::Spell(const OrderedJson& j) {
    if (IsRefToken(j)) return RefJson(byToken_.at(j["#"].get<std::uint64_t>()));
    if (j.is_object()) {
        OrderedJson out = OrderedJson::object();
        for (auto& [key, value] : j.items())
            out[key] = Spell(value);
        return out;
    }
    if (j.is_array()) {
        OrderedJson out = OrderedJson::array();
        for (auto& value : j)
            out.push_back(Spell(value));
        return out;
    }
    return j;
}

const OrderedJson& Saver::Defaults(const TypeInfo* type, const AssetTypeInfo* asset) {
    // Exactly one of `type` and `asset` is given; its address is the key.
    const void* key = type ? static_cast<const void*>(type) : static_cast<const void*>(asset);
    auto it = defaults_.find(key);
    if (it != defaults_.end()) return it->second;
    OrderedJson out = OrderedJson::object();
    // References are reduced to "set" or null. ChangedFields compares them with null or a JSON
    // object, so an empty reference matches an empty default, while a set one never equals "set"
    // and is written. A reference cleared from a non-null default is written as null.
    JsonFieldWriter writer(out, false,
                           [](Object* o) { return o ? OrderedJson("set") : OrderedJson(nullptr); });
    if (type) {
        auto fresh = type->create();
        type->VisitFields(*fresh, writer);
    } else {
        auto fresh = asset->create();
        asset->visitFields(*fresh, writer);
    }
    return defaults_[key] = std::move(out);
}

// Compares top-level fields only: a record with one changed member is written whole, unlike in
// Diff.
OrderedJson Saver::ChangedFields(const TypeInfo* type, const AssetTypeInfo* asset, Object& o) {
    OrderedJson all = OrderedJson::object();
    JsonFieldWriter writer(all, false, [this](Object* t) { return RefJson(t); });
    if (type)
        type->VisitFields(static_cast<Component&>(o), writer);
    else
        asset->visitFields(o, writer);
    const OrderedJson& defaults = Defaults(type, asset);
    OrderedJson out = OrderedJson::object();
    for (auto& [key, value] : all.items()) {
        auto d = defaults.find(key);
        if (d != defaults.end() && *d == value) continue;
        out[key] = value;
    }
    return out;
}

OrderedJson Saver::LayerJson(int layer) {
    std::string name = Layers::Name(layer);
    if (name.empty()) return layer;
    if (!LayerTable::IsBuiltIn(name)) layers_[name] = layer;
    return name;
}

// Fields go beside "type" and "enabled" unless a name would clash with those keys; then all of
// them move under "fields", not just the clashing one.
void Saver::PutFields(OrderedJson& entry, const TypeInfo& type, OrderedJson fields) {
    if (NeedsFieldsObject(type)) {
        if (!fields.empty()) entry["fields"] = std::move(fields);
    } else {
        for (auto& [key, value] : fields.items())
            entry[key] = value;
    }
}

OrderedJson Saver::ComponentJson(Component& c) {
    OrderedJson cj = OrderedJson::object();
    cj["type"] = c.Type().name;
    // A missing "enabled" stands for true, so only false is written.
    if (!c.enabled()) cj["enabled"] = false;
    PutFields(cj, c.Type(), ChangedFields(&c.Type(), nullptr, c));
    return cj;
}

OrderedJson Saver::ObjectJson(SceneObject& g) {
    if (auto it = composedAt_.find(&g); it != composedAt_.end()) return InstanceJson(*it->second);
    OrderedJson o = OrderedJson::object();
    bool wantsId = referenced_.count(&g) || (data_ && data_->IdOf(g));
    if (wantsId) o["id"] = IdFor(g);
    o["name"] = g.name();
    if (!g.tag().empty()) o["tag"] = g.tag();
    if (g.layer() != 0) o["layer"] = LayerJson(g.layer());
    if (!g.activeFlag()) o["active"] = false;
    Transform& t = g.transform();
    OrderedJson tj = OrderedJson::object();
    if (t.localPosition() != Vec3{}) tj["position"] = Vec3Json(t.localPosition());
    if (t.localRotation() != Quat{}) tj["rotation"] = QuatJson(t.localRotation());
    if (t.localScale() != Vec3::One()) tj["scale"] = Vec3Json(t.localScale());
    if (!tj.empty()) o["transform"] = std::move(tj);
    OrderedJson comps = OrderedJson::array();
    for (Component* c : LiveComponents(g))
        comps.push_back(ComponentJson(*c));
    if (!comps.empty()) o["components"] = std::move(comps);
    OrderedJson children = OrderedJson::array();
    for (SceneObject* ch : LiveChildren(g))
        children.push_back(ObjectJson(*ch));
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}

// Writes the template path and what Compose found changed. Objects that came from the template are
// not listed; they appear only as "overrides" entries when something about them differs.
OrderedJson Saver::InstanceJson(Composed& c) {
    SceneObject& root = *c.root;
    OrderedJson o = OrderedJson::object();
    if (referenced_.count(&root) || (data_ && data_->IdOf(root))) o["id"] = IdFor(root);
    o["template"] = c.record->templatePath;
    // The root's own changes sit on the instance; the template's objects' under "overrides".
    auto putPlacement = [this](OrderedJson& into, OrderedJson changes) {
        // Layer numbers are given their names only here, so layers of instances that were refused
        // on the way leave no trace in layers_.
        for (auto& [key, value] : changes.items())
            into[key] = key == "layer" ? LayerJson(value.get<int>()) : value;
    };
    putPlacement(o, PlacementChanges(root, c.record->parts[0]));
    OrderedJson overrides = OrderedJson::object();
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
        const TemplateInstance::Part& part = c.record->parts[i];
        Composed::Change& change = c.changes[i];
        OrderedJson entry = OrderedJson::object();
        if (i > 0) putPlacement(entry, change.object);
        // Following the record gives the components in the template's order. A changed type occurs
        // only once in it, as Compose has turned down the others.
        for (std::size_t k = 0; k < part.components.size(); ++k) {
            const std::string& type = part.components[k].type;
            auto it = change.components.find(type);
            if (it == change.components.end()) continue;
            OrderedJson ce = OrderedJson::object();
            if (it->contains("enabled")) ce["enabled"] = (*it)["enabled"];
            // The live component supplies the type, which decides between inline fields and a
            // "fields" object. It still exists, as Compose checked it earlier in the same save.
            if (it->contains("fields"))
                PutFields(ce, static_cast<Component*>(part.components[k].component.lock().get())->Type(),
                          Spell((*it)["fields"]));
            entry[type] = std::move(ce);
        }
        OrderedJson added = OrderedJson::array();
        for (Component* comp : change.added)
            added.push_back(ComponentJson(*comp));
        OrderedJson children = OrderedJson::array();
        for (SceneObject* ch : change.addedChildren)
            children.push_back(ObjectJson(*ch));
        // Additions to the root go on the instance itself. Its changed template components stay in
        // `entry` and end up under the root's path in "overrides".
        OrderedJson& into = i == 0 ? o : entry;
        if (!added.empty()) into["components"] = std::move(added);
        if (!children.empty()) into["children"] = std::move(children);
        if (!entry.empty()) overrides[part.path] = std::move(entry);
    }
    if (!overrides.empty()) o["overrides"] = std::move(overrides);
    return o;
}

std::string Saver::Run() {
    for (auto& r : scene_.roots())
        if (!r->IsDestroyed()) Walk(*r);

    // Which instances stay instances, and what is written of each: an instance whose object
    // is pointed at from outside, but that its template gave no id, cannot be named
    // through the instance and is written object by object instead.
    std::vector<Object*> targets;
    for (bool settled = false; !settled;) {
        composed_.clear();
        composedAt_.clear();
        partOf_.clear();
        plainComponents_.clear();
        for (auto& r : scene_.roots())
            if (!r->IsDestroyed()) Classify(*r);
        targets.clear();
        for (Component* c : plainComponents_) {
            RefCollector refs;
            c->Type().VisitFields(*c, refs);
            targets.insert(targets.end(), refs.targets.begin(), refs.targets.end());
        }
        auto collectTokens = [&](const OrderedJson& j, auto& self) -> void {
            if (IsRefToken(j)) {
                targets.push_back(byToken_.at(j["#"].get<std::uint64_t>()));
            } else if (j.is_structured()) {
                for (auto& v : j)
                    self(v, self);
            }
        };
        for (auto& c : composed_)
            for (auto& change : c->changes)
                collectTokens(change.components, collectTokens);
        settled = true;
        for (Object* t : targets) {
            if (auto* comp = dynamic_cast<Component*>(t)) t = comp->OwnerOrNull();
            auto p = t ? partOf_.find(t) : partOf_.end();
            if (p != partOf_.end() && p->second.index > 0 &&
                p->second.instance->record->parts[static_cast<std::size_t>(p->second.index)]
                    .localId.empty()) {
                refused_.insert(p->second.instance->root);
                settled = false;
                break;
            }
        }
    }

    // Which objects need an id: those a reference points at (for an object inside an
    // instance, the instance). Materials: the scene's own (template files declare theirs) and
    // any other asset a written field points at.
    for (Object* t : targets) {
        if (auto* comp = dynamic_cast<Component*>(t)) t = comp->OwnerOrNull();
        if (!t) continue;
        referenced_.insert(t);
        if (auto p = partOf_.find(t); p != partOf_.end() && p->second.index > 0)
            referenced_.insert(p->second.instance->root);
        if (AssetRegistry::Instance().TypeOf(*t) &&
            std::find(materials_.begin(), materials_.end(), t) == materials_.end())
            materials_.push_back(t);
    }
    std::vector<Object*> ordered;
    for (auto& a : scene_.assets)
        if (AssetRegistry::Instance().TypeOf(*a) && !(data_ && data_->IsFromTemplate(*a)))
            ordered.push_back(a.get());
    for (Object* m : materials_)
        if (std::find(ordered.begin(), ordered.end(), m) == ordered.end()) ordered.push_back(m);
    materials_ = ordered;

    // Ids from the file first, so that saving keeps them; new ones after, made unique. The
    // objects of an instance are named through it.
    auto keep = [&](const Object& o) {
        if (!data_) return;
        auto& used = dynamic_cast<const SceneObject*>(&o) ? usedObjectIds_ : usedAssetIds_;
        if (const std::string* id = data_->IdOf(o); id && !used.count(*id)) {
            used.insert(*id);
            ids_[&o] = *id;
        }
    };
    for (Object* m : materials_)
        keep(*m);
    for (SceneObject* g : objects_)
        if (auto p = partOf_.find(g); p == partOf_.end() || p->second.index == 0) keep(*g);

    OrderedJson root = OrderedJson::object();
    OrderedJson objects = OrderedJson::array();
    for (auto& r : scene_.roots())
        if (!r->IsDestroyed()) objects.push_back(ObjectJson(*r));
    OrderedJson materials = OrderedJson::object();
    for (Object* m : materials_) {
        const AssetTypeInfo* type = AssetRegistry::Instance().TypeOf(*m);
        OrderedJson mj = OrderedJson::object();
        if (type->name != "Material") mj["type"] = type->name;
        OrderedJson fields = ChangedFields(nullptr, type, *m);
        for (auto& [key, value] : fields.items())
            mj[key] = value;
        materials[IdFor(*m)] = std::move(mj);
    }
    if (data_)
        for (auto& [name, n] : data_->layers)
            layers_.emplace(name, n);
    if (!layers_.empty()) {
        OrderedJson lj = OrderedJson::object();
        for (auto& [name, n] : layers_)
            lj[name] = n;
        root["layers"] = std::move(lj);
    }
    if (!materials.empty()) root["materials"] = std::move(materials);
    root["objects"] = std::move(objects);
    return LayOutSceneFile(std::move(root), original_);
}

} // namespace

std::string SaveSceneText(Scene& scene) {
    const SceneFileData* data = scene.FindExtension<SceneFileData>();
    return Saver(scene, data ? std::string_view(data->text) : std::string_view()).Run();
}

void SaveSceneFile(Scene& scene, const fs::path& path) {
    // The file as it is now gives the keys and spellings to keep (a designer may have added a
    // description since the scene was loaded); the text the scene was loaded from stands in
    // when there is no readable file there.
    std::string current;
    ReadOptions options;
    options.maxBytes = kMaxSceneFileBytes;
    const bool readable = static_cast<bool>(ReadFileText(path, current, options));
    const SceneFileData* data = scene.FindExtension<SceneFileData>();
    const std::string text = Saver(scene, readable ? std::string_view(current)
                                          : data   ? std::string_view(data->text)
                                                   : "")
                                 .Run();
    // An edit can leave the scene in a state that no file may hold (a collider scaled to 0):
    // such a save is refused, and the file keeps a scene that loads. What is checked is the
    // scene as saving writes it; the file's own other keys are the file's business.
    if (data && !data->templatesDir.empty()) {
        SceneFileOptions check;
        check.templatesDir = data->templatesDir;
        try {
            CheckSceneText(Saver(scene, "").Run(), path.generic_string(), check, SceneFileKind::Scene);
        } catch (const SceneFileError& e) {
            throw std::runtime_error("did not write " + ShownText(path.generic_string(), 200) +
                                     ", as the scene would not load from it: " + e.what());
        }
    }
    std::string why;
    if (!WriteFileAtomically(path, text, why))
        throw std::runtime_error("could not write " + ShownText(path.generic_string(), 200) + ": " + why);
    // Later saves start from what is in the file now.
    scene.Extension<SceneFileData>().text = text;
}

} // namespace sc
