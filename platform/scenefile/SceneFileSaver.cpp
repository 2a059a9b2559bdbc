// Saving a loaded scene back as scene-file text: ids kept from the file, fields written only
// where they differ from the constructor's defaults.
#include "platform/scenefile/SceneFile.hpp"

#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/JsonFields.hpp"
#include "platform/scenefile/SceneFileData.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>

namespace sc {

namespace fs = std::filesystem;
using namespace scenefile;

namespace {

bool IsBuiltInLayer(const std::string& name) {
    return name == "Default" || name == "TransparentFX" || name == "Ignore RayCast" || name == "Water" ||
           name == "UI";
}

/// True when a field of `type` is named like a key of the component itself, so that its
/// fields must go under "fields" rather than inline.
bool NeedsFieldsObject(const TypeInfo& type) {
    for (const TypeInfo* t = &type; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == "type" || f.name == "enabled" || f.name == "fields") return true;
    return false;
}

class Saver {
public:
    explicit Saver(Scene& scene) : scene_(scene), data_(scene.FindExtension<SceneFileData>()) {}

    std::string Run();

private:
    void Walk(SceneObject& g);
    const std::string& IdFor(const Object& o);
    std::string NewId(std::string base, bool asset);
    OrderedJson RefJson(Object* target);
    OrderedJson ObjectJson(SceneObject& g);
    OrderedJson ChangedFields(const TypeInfo* type, const AssetTypeInfo* asset, Object& o);
    const OrderedJson& Defaults(const TypeInfo* type, const AssetTypeInfo* asset);

    Scene& scene_;
    SceneFileData* data_;
    std::vector<SceneObject*> objects_;
    std::set<const Object*> inScene_;
    std::set<const Object*> referenced_;
    std::vector<Object*> materials_;
    std::unordered_map<const Object*, std::string> ids_;
    std::set<std::string> usedObjectIds_, usedAssetIds_; // objects and assets have ids of their own
    std::map<const void*, OrderedJson> defaults_;
    std::map<std::string, int> layers_;
};

void Saver::Walk(SceneObject& g) {
    objects_.push_back(&g);
    inScene_.insert(&g);
    for (auto& c : g.components())
        if (!c->IsDestroyed()) inScene_.insert(c.get());
    for (auto& ch : g.children())
        if (!ch->IsDestroyed()) Walk(*ch);
}

std::string Saver::NewId(std::string base, bool asset) {
    auto& used = asset ? usedAssetIds_ : usedObjectIds_;
    if (base.empty()) base = asset ? "material" : "object";
    std::string id = base;
    for (int n = 2; used.count(id); ++n)
        id = base + "#" + std::to_string(n);
    used.insert(id);
    return id;
}

const std::string& Saver::IdFor(const Object& o) {
    auto it = ids_.find(&o);
    if (it != ids_.end()) return it->second;
    if (auto* g = dynamic_cast<const SceneObject*>(&o)) return ids_[&o] = NewId(g->Path(), false);
    return ids_[&o] = NewId(o.DisplayName(), true);
}

OrderedJson Saver::RefJson(Object* target) {
    if (!target) return nullptr;
    if (auto* c = dynamic_cast<Component*>(target)) {
        SceneObject* owner = c->OwnerOrNull();
        if (!owner) return nullptr;
        OrderedJson j = RefJson(owner);
        if (j.is_null() || dynamic_cast<Transform*>(c)) return j;
        j["component"] = c->Type().name;
        return j;
    }
    if (auto* g = dynamic_cast<SceneObject*>(target)) {
        if (inScene_.count(g)) return {{"ref", IdFor(*g)}};
        if (data_)
            if (const std::string* path = data_->TemplateOf(*g)) return {{"template", *path}};
        // An object of another scene, or inside a template: a file cannot name it.
        return nullptr;
    }
    if (AssetRegistry::Instance().TypeOf(*target)) return {{"ref", IdFor(*target)}};
    return nullptr;
}

const OrderedJson& Saver::Defaults(const TypeInfo* type, const AssetTypeInfo* asset) {
    const void* key = type ? static_cast<const void*>(type) : static_cast<const void*>(asset);
    auto it = defaults_.find(key);
    if (it != defaults_.end()) return it->second;
    OrderedJson out = OrderedJson::object();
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

OrderedJson Saver::ObjectJson(SceneObject& g) {
    OrderedJson o = OrderedJson::object();
    bool wantsId = referenced_.count(&g) || (data_ && data_->IdOf(g));
    if (wantsId) o["id"] = IdFor(g);
    o["name"] = g.name();
    if (g.tag() != "Untagged") o["tag"] = g.tag();
    if (g.layer() != 0) {
        std::string name = Layers::Name(g.layer());
        if (name.empty()) {
            o["layer"] = g.layer();
        } else {
            o["layer"] = name;
            if (!IsBuiltInLayer(name)) layers_[name] = g.layer();
        }
    }
    if (!g.activeFlag()) o["active"] = false;
    Transform& t = g.transform();
    OrderedJson tj = OrderedJson::object();
    if (t.localPosition() != Vec3{}) tj["position"] = Vec3Json(t.localPosition());
    if (t.localRotation() != Quat{}) tj["rotation"] = QuatJson(t.localRotation());
    if (t.localScale() != Vec3::One()) tj["scale"] = Vec3Json(t.localScale());
    if (!tj.empty()) o["transform"] = std::move(tj);
    OrderedJson comps = OrderedJson::array();
    for (auto& c : g.components()) {
        if (c->IsDestroyed() || dynamic_cast<Transform*>(c.get())) continue;
        OrderedJson cj = OrderedJson::object();
        cj["type"] = c->Type().name;
        if (!c->enabled()) cj["enabled"] = false;
        OrderedJson fields = ChangedFields(&c->Type(), nullptr, *c);
        if (NeedsFieldsObject(c->Type())) {
            if (!fields.empty()) cj["fields"] = std::move(fields);
        } else {
            for (auto& [key, value] : fields.items())
                cj[key] = value;
        }
        comps.push_back(std::move(cj));
    }
    if (!comps.empty()) o["components"] = std::move(comps);
    OrderedJson children = OrderedJson::array();
    for (auto& ch : g.children())
        if (!ch->IsDestroyed()) children.push_back(ObjectJson(*ch));
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}

std::string Saver::Run() {
    for (auto& r : scene_.roots())
        if (!r->IsDestroyed()) Walk(*r);

    // Which objects need an id: those a reference points at. Materials: the scene's own
    // (template files declare theirs) and any other asset a field points at.
    for (SceneObject* g : objects_)
        for (auto& c : g->components()) {
            if (c->IsDestroyed()) continue;
            RefCollector refs;
            c->Type().VisitFields(*c, refs);
            for (Object* t : refs.targets) {
                if (auto* comp = dynamic_cast<Component*>(t)) t = comp->OwnerOrNull();
                if (!t) continue;
                referenced_.insert(t);
                if (AssetRegistry::Instance().TypeOf(*t) &&
                    std::find(materials_.begin(), materials_.end(), t) == materials_.end())
                    materials_.push_back(t);
            }
        }
    std::vector<Object*> ordered;
    for (auto& a : scene_.assets)
        if (AssetRegistry::Instance().TypeOf(*a) && !(data_ && data_->IsFromTemplate(*a)))
            ordered.push_back(a.get());
    for (Object* m : materials_)
        if (std::find(ordered.begin(), ordered.end(), m) == ordered.end() &&
            !(data_ && data_->IsFromTemplate(*m)))
            ordered.push_back(m);
    materials_ = ordered;

    // Ids from the file first, so that saving keeps them; new ones after, made unique.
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
        keep(*g);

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
    return root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

} // namespace

std::string SaveSceneText(Scene& scene) {
    return Saver(scene).Run();
}

void SaveSceneFile(Scene& scene, const fs::path& path) {
    std::string text = SaveSceneText(scene);
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) throw std::runtime_error("cannot write " + path.string() + ": " + ec.message());
}

} // namespace sc
