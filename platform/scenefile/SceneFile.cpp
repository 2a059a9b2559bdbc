// Loading and saving scene files (see SceneFile.hpp).
//
// Loading runs in two passes per file: the first makes every object and component (so ids
// exist before anything refers to them), the second reads the component fields and resolves
// references. Objects go into the scene as they are made but the scene is not activated, so
// no hook runs; on any error the objects made so far are destroyed and nothing else (assets,
// ids, layers) has been handed over yet.
#include "platform/scenefile/SceneFile.hpp"

#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/JsonFields.hpp"
#include "platform/scenefile/JsonLocate.hpp"
#include "platform/scenefile/SceneFileData.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

namespace sc {

namespace fs = std::filesystem;
using namespace scenefile;

namespace {
// Turns scene and template files into objects of a Scene and writes a Scene back as such text.
// Loading parses the text, has a Loader build the objects and then fill their fields, and ends in
// Commit or Rollback; templates are loaded on the way, when a reference first names one. Faults
// inside a file travel as LoadFault with a JSON pointer and leave as SceneFileError with a file
// and line. Saving has a Saver collect objects and references first, since ids must be settled
// before anything is written, and then leaves out whatever equals its default.
std::string FormatError(const SceneFileError::Where& w, const std::string& reason, const std::string& note) {
    std::string out = w.file;
    if (w.line > 0) out += ":" + std::to_string(w.line);
    out += ": ";
    std::string ctx;
    auto add = [&](const std::string& part) { ctx += (ctx.empty() ? "" : ", ") + part; };
    if (!w.object.empty()) {
        add("object '" + w.object + "'");
        if (!w.component.empty()) add("component " + w.component);
    } else if (!w.component.empty()) {
        add(w.component); // an asset: "material 'yellow'"
    }
    if (!w.field.empty()) add("field '" + w.field + "'");
    if (!ctx.empty()) out += ctx + ": ";
    out += reason;
    if (!note.empty()) out += " (" + note + ")";
    return out;
}
} // namespace

// The base class is initialised before the members, so FormatError reads the three arguments
// before they are moved from.
SceneFileError::SceneFileError(Where where, std::string reason, std::string note)
    : std::runtime_error(FormatError(where, reason, note)), where_(std::move(where)),
      reason_(std::move(reason)), note_(std::move(note)) {}

namespace {

/// Component types that scene files once named otherwise: an old name is refused like any
/// unknown one, with the new name as the hint.
constexpr std::pair<std::string_view, std::string_view> kRenamedTypes[] = {
    {"ParticleSystem", "ParticleEffect"},
    {"RectTransform", "UiRect"},
};

std::string UnknownTypeReason(const std::string& typeName) {
    std::string reason = "unknown component type '" + typeName + "'";
    // Old names are tried before Suggest, because a renamed type may look nothing like its new
    // name.
    for (auto [was, now] : kRenamedTypes)
        if (typeName == was) return reason + " (it is now called '" + std::string(now) + "')";
    std::vector<std::string> names;
    for (auto* t : TypeRegistry::Instance().All())
        names.push_back(t->name);
    std::string near = Suggest(typeName, names);
    if (!near.empty()) reason += " (did you mean '" + near + "'?)";
    return reason;
}

// The text is kept beside the parsed tree because the tree holds no positions: ToError and
// Template scan it again to find a line. Pending fields point into root, so a ParsedFile must
// outlive the reading of its FileScope.
struct ParsedFile {
    std::string path; ///< As shown in messages.
    std::string text;
    Json root;
};

std::string ReadText(const fs::path& p) {
    std::error_code ec;
    if (!fs::exists(p, ec)) throw SceneFileError({p.string()}, "file not found");
    if (!fs::is_regular_file(p, ec)) throw SceneFileError({p.string()}, "is not a regular file");
    // Binary mode keeps the bytes as they are, line ends included, so that nothing is translated
    // before parsing and saved strings are not changed on the way in.
    std::ifstream in(p, std::ios::binary);
    if (!in) throw SceneFileError({p.string()}, std::string("cannot be read: ") + std::strerror(errno));
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

ParsedFile Parse(std::string text, std::string shown) {
    ParsedFile f{std::move(shown), std::move(text), {}};
    try {
        f.root = Json::parse(f.text);
    } catch (const Json::parse_error& e) {
        std::string what = ParseErrorText(e);
        // The parser counts bytes from 1 and LineOfOffset from 0, so byte 1 becomes offset 0. A
        // byte of 0 stays at 0 rather than wrapping around.
        std::size_t line = LineOfOffset(f.text, e.byte > 0 ? e.byte - 1 : 0);
        throw SceneFileError({f.path, line}, "not valid JSON: " + what);
    }
    return f;
}

// The line is looked up only here, on failure, so a load that works never scans its text twice. An
// empty pointer gives the line where the root value starts.
SceneFileError ToError(const ParsedFile& file, const LoadFault& f) {
    SceneFileError::Where w;
    w.file = file.path;
    w.line = LineOfPointer(file.text, f.pointer);
    w.object = f.object;
    w.component = f.component;
    w.field = f.field;
    return SceneFileError(w, f.reason);
}

void CheckKeys(const Json& j, const std::string& pointer, std::initializer_list<const char*> allowed,
               const char* what) {
    std::vector<std::string> names(allowed.begin(), allowed.end());
    // Fault throws, so the first unknown key ends the check and is the one reported.
    for (auto& [key, value] : j.items()) {
        if (std::find(names.begin(), names.end(), key) != names.end()) continue;
        std::string reason = "unknown key '" + key + "' in " + what;
        std::string near = Suggest(key, names);
        if (!near.empty()) reason += " (did you mean '" + near + "'?)";
        Fault(PointerChild(pointer, key), "", reason);
    }
}

const std::string& RequireString(const Json& j, const std::string& pointer, const char* what) {
    if (!j.is_string()) Fault(pointer, "", std::string("expected ") + what + ", found " + DescribeJson(j));
    // The result refers into the parsed tree and is valid only as long as that tree.
    return j.get_ref<const std::string&>();
}

/// The local placement of an object in a file, read through the field reader so that
/// misspelt keys get the same messages as component fields.
struct TransformData {
    // These starting values must agree with what Saver::ObjectJson leaves out: a zero position, a
    // default rotation and a scale of one are not written, and have to come back as the same
    // values.
    Vec3 position{};
    Quat rotation{};
    Vec3 euler{};
    Vec3 scale{1, 1, 1};
    void Fields(FieldVisitor& v) {
        SC_FIELD(v, position);
        SC_FIELD(v, rotation);
        SC_FIELD(v, euler);
        SC_FIELD(v, scale);
    }
};

/// One file being read: its ids and what its second pass still has to read.
struct FileScope {
    const ParsedFile* file = nullptr;
    std::map<std::string, Object*, std::less<>> ids;      // objects
    std::map<std::string, Object*, std::less<>> assetIds; // materials
    std::vector<std::pair<const Object*, std::string>> idList;
    std::map<std::string, int> layers;
    // What the second pass needs to fill one component. The pointer and object path are kept so
    // that a fault found then can still name its place.
    struct PendingComponent {
        Component* component;
        const Json* node;
        std::string pointer;
        std::string objectPath;
        bool inlineFields; ///< Beside "type" and "enabled", which the reader then skips.
    };
    struct PendingAsset {
        Object* asset;
        const AssetTypeInfo* type;
        const Json* node;
        std::string pointer;
        std::string id;
    };
    std::vector<PendingComponent> components;
    std::vector<PendingAsset> assets;
    std::map<const Object*, std::string> idOwner; // for "used twice" messages
};

// Serves a single load. LoadFile or LoadTemplateFile comes first, then exactly one of Commit,
// which hands the collected results to the scene, or Rollback, which destroys them. Everything
// that would outlast a failed load waits in the members until then.
class Loader {
public:
    Loader(Scene& scene, const SceneFileOptions& options) : scene_(scene), options_(options) {}

    void LoadFile(const ParsedFile& file);
    SceneObject& LoadTemplateFile(const ParsedFile& file, const std::string& relPath);
    void Commit(const std::string& file);
    void Rollback();

private:
    void ReadLayers(FileScope& scope, const Json& root);
    void ReadMaterials(FileScope& scope, const Json& root, bool fromTemplate);
    std::shared_ptr<SceneObject> BuildObject(FileScope& scope, const Json& j, const std::string& pointer,
                                             SceneObject* parent, const std::string& parentPath,
                                             bool detached);
    void AddId(FileScope& scope, const Json& id, const std::string& pointer, Object& o,
               const std::string& path);
    void ReadFields(FileScope& scope);
    Object* Resolve(FileScope& scope, const Json& spec, const char* targetType, const std::string& pointer,
                    const std::string& field);
    SceneObject& Template(FileScope& from, const std::string& rel, const std::string& pointer,
                          const std::string& field);
    int LayerOf(FileScope& scope, const Json& j, const std::string& pointer);

    Scene& scene_;
    SceneFileOptions options_;
    std::vector<std::shared_ptr<SceneObject>> roots_; // added to the scene
    std::vector<std::shared_ptr<Object>> assets_;     // handed to the scene on commit
    std::vector<std::pair<const Object*, std::string>> ids_;
    std::vector<std::pair<const Object*, std::string>> templatePaths_;
    std::vector<const Object*> fromTemplate_;
    std::map<std::string, int> layers_;
    // Holds finished templates only; files still being read are in templateStack_. The two
    // together give each template one shared object and catch circles.
    std::map<std::string, SceneObject*> templates_; // by canonical path
    std::vector<std::string> templateStack_;
};

void Loader::ReadLayers(FileScope& scope, const Json& root) {
    auto it = root.find("layers");
    if (it == root.end()) return;
    if (!it->is_object())
        Fault("/layers", "", "expected {\"Name\": number, ...}, found " + DescribeJson(*it));
    for (auto& [name, value] : it->items()) {
        std::string ptr = PointerChild("/layers", name);
        // The sign is tested on the 64-bit value, before the narrowing to int, so a huge number
        // cannot wrap into the range 0 to 31.
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 31)
            Fault(ptr, "", "layer '" + name + "' needs a number from 0 to 31, found " + DescribeJson(value));
        if (name.empty()) Fault(ptr, "", "a layer needs a name");
        // Written twice: scope.layers answers for this file first, while layers_ gathers the
        // layers of all files for the other files' lookups and for Commit.
        scope.layers[name] = value.get<int>();
        layers_[name] = value.get<int>();
    }
}

void Loader::ReadMaterials(FileScope& scope, const Json& root, bool fromTemplate) {
    auto it = root.find("materials");
    if (it == root.end()) return;
    if (!it->is_object())
        Fault("/materials", "",
              "expected {\"id\": {\"color\": [r, g, b, a]}, ...}, found " + DescribeJson(*it));
    for (auto& [id, spec] : it->items()) {
        std::string ptr = PointerChild("/materials", id);
        try {
            if (!spec.is_object()) Fault(ptr, "", "expected an object with the asset's fields");
            std::string typeName = "Material";
            // A material without "type" is a "Material"; Saver::Run relies on this and writes the
            // type only for other assets.
            if (auto t = spec.find("type"); t != spec.end())
                typeName = RequireString(*t, PointerChild(ptr, "type"), "an asset type name");
            const AssetTypeInfo* type = AssetRegistry::Instance().Find(typeName);
            if (!type) {
                std::vector<std::string> names;
                for (auto* a : AssetRegistry::Instance().All())
                    names.push_back(a->name);
                std::string reason = "unknown asset type '" + typeName + "'";
                if (names.empty()) reason += " (no asset types are registered in this program)";
                Fault(spec.contains("type") ? PointerChild(ptr, "type") : ptr, "", reason);
            }
            if (scope.assetIds.count(id)) Fault(ptr, "", "the id '" + id + "' is used twice");
            auto asset = type->create();
            if (type->setName) type->setName(*asset, id);
            scope.assetIds[id] = asset.get();
            scope.idList.push_back({asset.get(), id});
            scope.idOwner[asset.get()] = "material '" + id + "'";
            // The fields are only noted here and read in ReadFields, because a field may refer to
            // an asset further down the file. The node pointer stays good while the ParsedFile
            // lives.
            scope.assets.push_back({asset.get(), type, &spec, ptr, id});
            if (fromTemplate) fromTemplate_.push_back(asset.get());
            // The move comes last, since the lines above still need the pointer. From here on
            // assets_ owns the asset until Commit or Rollback.
            assets_.push_back(std::move(asset));
        } catch (LoadFault& f) {
            if (f.component.empty()) f.component = "material '" + id + "'";
            throw;
        }
    }
}

int Loader::LayerOf(FileScope& scope, const Json& j, const std::string& pointer) {
    if (j.is_number_integer()) {
        auto n = j.get<std::int64_t>();
        if (n < 0 || n > 31) Fault(pointer, "", "a layer number runs from 0 to 31, found " + j.dump());
        return static_cast<int>(n);
    }
    const std::string& name = RequireString(j, pointer, "a layer name or number");
    // The file's own layers win, then those of any file read so far, so a template can use a layer
    // its scene declares. The global table comes last; new layers reach it only in Commit, which
    // is why they must be looked up here before.
    if (auto it = scope.layers.find(name); it != scope.layers.end()) return it->second;
    if (auto it = layers_.find(name); it != layers_.end()) return it->second;
    int n = Layers::Number(name);
    if (n < 0) Fault(pointer, "", "unknown layer '" + name + "' (declare it in the file's \"layers\")");
    return n;
}

void Loader::AddId(FileScope& scope, const Json& id, const std::string& pointer, Object& o,
                   const std::string& path) {
    const std::string& s = RequireString(id, pointer, "an id in quotes");
    if (s.empty()) Fault(pointer, "", "an id cannot be empty");
    if (auto it = scope.ids.find(s); it != scope.ids.end())
        Fault(pointer, "", "the id '" + s + "' is used twice (first by " + scope.idOwner[it->second] + ")");
    // The owner's path is stored for the message, so a second object with id "hero" is told "first
    // by 'Level/Hero'".
    scope.ids[s] = &o;
    scope.idList.push_back({&o, s});
    scope.idOwner[&o] = "'" + path + "'";
}

std::shared_ptr<SceneObject> Loader::BuildObject(FileScope& scope, const Json& j, const std::string& pointer,
                                                 SceneObject* parent, const std::string& parentPath,
                                                 bool detached) {
    // Stands in for the name until it is read, so that a fault before that still shows where the
    // object sits: "Level/?" for a child of Level.
    std::string path = parentPath.empty() ? std::string("?") : parentPath + "/?";
    try {
        if (!j.is_object())
            Fault(pointer, "", "expected an object {\"name\": ..., ...}, found " + DescribeJson(j));
        std::string name = "SceneObject";
        if (auto it = j.find("name"); it != j.end())
            name = RequireString(*it, PointerChild(pointer, "name"), "a name in quotes");
        path = parentPath.empty() ? name : parentPath + "/" + name;
        CheckKeys(j, pointer, {"id", "name", "tag", "layer", "active", "transform", "components", "children"},
                  "an object");

        auto go = std::make_shared<SceneObject>(name);
        go->Attach(std::make_shared<Transform>());
        // The object is attached before its contents are read, so that a fault further down leaves
        // it reachable from roots_ for Rollback. A detached object without a parent is held only
        // by the returned pointer, until LoadTemplateFile stores it.
        if (parent) {
            parent->AddChild(go);
        } else if (!detached) {
            scene_.AddRoot(go);
            roots_.push_back(go);
        }

        // Ids are registered in this first pass, before any field is read, so a reference may
        // point forwards, backwards or to its own object.
        if (auto it = j.find("id"); it != j.end()) AddId(scope, *it, PointerChild(pointer, "id"), *go, path);
        if (auto it = j.find("tag"); it != j.end())
            go->SetTag(RequireString(*it, PointerChild(pointer, "tag"), "a tag in quotes"));
        if (auto it = j.find("layer"); it != j.end())
            go->SetLayer(LayerOf(scope, *it, PointerChild(pointer, "layer")));
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean())
                Fault(PointerChild(pointer, "active"), "",
                      "expected true or false, found " + DescribeJson(*it));
            if (!it->get<bool>()) go->SetActive(false);
        }
        if (auto it = j.find("transform"); it != j.end()) {
            std::string tp = PointerChild(pointer, "transform");
            if (!it->is_object())
                Fault(tp, "", "expected {\"position\": [x, y, z], ...}, found " + DescribeJson(*it));
            TransformData t;
            // No resolver is passed, as none of the four transform fields is a reference.
            JsonFieldReader reader(*it, tp, nullptr);
            try {
                t.Fields(reader);
                reader.Finish();
            } catch (LoadFault& f) {
                // The reader knows only the inner name; the prefix makes "position" show as
                // "transform.position", so that it is not taken for a component's field.
                f.field = "transform." + f.field;
                throw;
            }
            // Presence is tested on the JSON, because a rotation given as the default value looks
            // the same as a missing one once it is in TransformData.
            if (it->contains("rotation") && it->contains("euler"))
                Fault(PointerChild(tp, "euler"), "transform.euler",
                      "give \"rotation\" or \"euler\", not both");
            Transform& tr = go->transform();
            tr.SetLocalPosition(t.position);
            tr.SetLocalRotation(it->contains("euler") ? Quat::Euler(t.euler) : t.rotation);
            tr.SetLocalScale(t.scale);
        }
        if (auto it = j.find("components"); it != j.end()) {
            std::string cp = PointerChild(pointer, "components");
            if (!it->is_array()) Fault(cp, "", "expected a list of components, found " + DescribeJson(*it));
            for (std::size_t i = 0; i < it->size(); ++i) {
                const Json& cj = (*it)[i];
                std::string ptr = PointerChild(cp, i);
                if (!cj.is_object())
                    Fault(ptr, "", "expected a component {\"type\": ..., ...}, found " + DescribeJson(cj));
                auto typeIt = cj.find("type");
                if (typeIt == cj.end()) Fault(ptr, "", "a component needs a \"type\"");
                const std::string& typeName =
                    RequireString(*typeIt, PointerChild(ptr, "type"), "a component type name");
                const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
                if (!type) Fault(PointerChild(ptr, "type"), "", UnknownTypeReason(typeName));
                // The Transform was attached above, and a second one would leave the object with
                // two.
                if (type == &Transform::StaticType())
                    Fault(PointerChild(ptr, "type"), "",
                          "every object has its Transform already; set it under \"transform\"");
                if (!type->create)
                    Fault(PointerChild(ptr, "type"), "",
                          "'" + typeName + "' is an abstract type and cannot be added");
                // Fields sit beside "type" and "enabled", or under "fields" (the form for a
                // component with a field of one of those names, and the form of run reports).
                const Json* fields = &cj;
                std::string fieldsPtr = ptr;
                bool inline_ = true;
                if (auto f = cj.find("fields"); f != cj.end()) {
                    fieldsPtr = PointerChild(ptr, "fields");
                    if (!f->is_object())
                        Fault(fieldsPtr, "", "expected {\"field\": value, ...}, found " + DescribeJson(*f));
                    // Once "fields" is there, other keys beside it would never be read, so they
                    // are refused rather than dropped silently.
                    for (auto& [key, value] : cj.items())
                        if (key != "type" && key != "enabled" && key != "fields")
                            Fault(PointerChild(ptr, key), "",
                                  "'" + key +
                                      "' sits beside \"fields\"; give the fields either inline or under "
                                      "\"fields\"");
                    fields = &*f;
                    inline_ = false;
                }
                auto c = type->create();
                if (auto en = cj.find("enabled"); en != cj.end()) {
                    if (!en->is_boolean())
                        Fault(PointerChild(ptr, "enabled"), "",
                              "expected true or false, found " + DescribeJson(*en));
                    c->SetEnabled(en->get<bool>());
                }
                // Taken before the move, which empties c. The object owns the component from the
                // next line on, and the pending entry only refers to it.
                Component& ref = *c;
                go->Attach(std::move(c));
                // Filled later by ReadFields. The pointer leads to the object that holds the
                // fields, so inline fields are located at the component and the others under its
                // "fields" key.
                scope.components.push_back({&ref, fields, fieldsPtr, path, inline_});
            }
        }
        if (auto it = j.find("children"); it != j.end()) {
            std::string chp = PointerChild(pointer, "children");
            if (!it->is_array()) Fault(chp, "", "expected a list of objects, found " + DescribeJson(*it));
            // The detached flag is passed down but has no effect on children, since they have a
            // parent and never become scene roots.
            for (std::size_t i = 0; i < it->size(); ++i)
                BuildObject(scope, (*it)[i], PointerChild(chp, i), go.get(), path, detached);
        }
        return go;
    } catch (LoadFault& f) {
        // Set only when empty: as the fault passes up through the enclosing objects, the innermost
        // path, which is the most exact one, stays.
        if (f.object.empty()) f.object = path;
        throw;
    }
}

Object* Loader::Resolve(FileScope& scope, const Json& spec, const char* targetType,
                        const std::string& pointer, const std::string& field) {
    if (!spec.is_object())
        Fault(pointer, field, "expected a reference {\"ref\": \"id\"} or null, found " + DescribeJson(spec));
    for (auto& [key, value] : spec.items())
        if (key != "ref" && key != "component" && key != "template")
            Fault(PointerChild(pointer, key), field,
                  "unknown key '" + key + "' in a reference (keys: ref, component, template)");
    bool byId = spec.contains("ref");
    bool byTemplate = spec.contains("template");
    // Equal means both or neither; exactly one of the two must be given.
    if (byId == byTemplate)
        Fault(pointer, field,
              "a reference needs either \"ref\" (an id in this file) or \"template\" (a file)");
    Object* target = nullptr;
    if (byId) {
        std::string ptr = PointerChild(pointer, "ref");
        const Json& idJson = spec["ref"];
        if (!idJson.is_string()) Fault(ptr, field, "expected an id in quotes, found " + DescribeJson(idJson));
        const std::string& id = idJson.get_ref<const std::string&>();
        // Objects and assets have ids of their own: a material may share its id with the
        // object that shows it.
        bool wantsAsset = targetType && AssetRegistry::Instance().Find(targetType);
        auto& table = wantsAsset ? scope.assetIds : scope.ids;
        auto& other = wantsAsset ? scope.ids : scope.assetIds;
        auto it = table.find(id);
        if (it == table.end()) {
            // The id exists, but on the other side. Saying so helps more than a spelling hint
            // would, for instance when an object's id is given to a material field.
            if (auto o = other.find(id); o != other.end())
                Fault(ptr, field,
                      std::string("no ") + (wantsAsset ? "asset" : "object") + " has the id '" + id + "' ('" +
                          id + "' is " + (wantsAsset ? "an object" : "a " + TypeNameOf(*o->second)) +
                          "; this field wants a " + (targetType ? targetType : "SceneObject") + ")");
            std::vector<std::string> ids;
            for (auto& [k, v] : table)
                ids.push_back(k);
            std::string reason = std::string("dangling reference: no ") +
                                 (wantsAsset ? "material" : "object") + " has the id '" + id + "'";
            std::string near = Suggest(id, ids);
            if (!near.empty()) reason += " (did you mean '" + near + "'?)";
            Fault(ptr, field, reason);
        }
        target = it->second;
    } else {
        std::string ptr = PointerChild(pointer, "template");
        const Json& p = spec["template"];
        if (!p.is_string()) Fault(ptr, field, "expected a template path in quotes, found " + DescribeJson(p));
        // This may load another file in the middle of the current one's second pass. That file
        // works in a FileScope of its own, so the lists being walked here do not change.
        target = &Template(scope, p.get<std::string>(), ptr, field);
    }
    if (auto c = spec.find("component"); c != spec.end()) {
        std::string ptr = PointerChild(pointer, "component");
        if (!c->is_string()) Fault(ptr, field, "expected a component type name, found " + DescribeJson(*c));
        const std::string& typeName = c->get_ref<const std::string&>();
        const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
        if (!type) Fault(ptr, field, UnknownTypeReason(typeName));
        auto* go = dynamic_cast<SceneObject*>(target);
        // Materials have no components, so "component" makes sense only beside an object
        // reference.
        if (!go) Fault(ptr, field, "'" + target->DisplayName() + "' is not an object; it has no components");
        Component* comp = go->GetComponentByType(*type);
        if (!comp) Fault(ptr, field, "object '" + go->Path() + "' has no component " + typeName);
        target = comp;
    }
    return target;
}

SceneObject& Loader::Template(FileScope& from, const std::string& rel, const std::string& pointer,
                              const std::string& field) {
    fs::path relPath(rel);
    // "props/crate.json" passes, while "", "/crate.json" and "../crate.json" are refused. A
    // backslash separates folders on some platforms only, so it is refused on all of them and a
    // scene file means the same everywhere.
    bool confined = !rel.empty() && relPath.is_relative() && !relPath.has_root_name() &&
                    rel.find('\\') == std::string::npos;
    for (auto& part : relPath)
        if (part == "..") confined = false;
    if (!confined)
        Fault(pointer, field,
              "template path '" + rel + "' must be a relative path inside the templates folder");
    std::error_code ec;
    fs::path root = fs::weakly_canonical(options_.templatesDir, ec);
    fs::path full = fs::weakly_canonical(options_.templatesDir / relPath, ec);
    // Links may still point outside: compare the resolved paths part by part.
    auto [rootEnd, fullAt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (rootEnd != root.end())
        Fault(pointer, field, "template path '" + rel + "' leads outside the templates folder");
    if (!fs::is_regular_file(full, ec))
        Fault(pointer, field,
              "template file '" + rel + "' not found in " + options_.templatesDir.generic_string());
    // The resolved path is the key, so "crate.json" and "./crate.json" share one template object.
    std::string key = full.string();
    if (auto it = templates_.find(key); it != templates_.end()) return *it->second;
    // A finished template was returned just above, so a hit here is a file still being read: A
    // refers to B and B back to A. Without the test the two would load each other without end.
    if (std::find(templateStack_.begin(), templateStack_.end(), key) != templateStack_.end())
        Fault(pointer, field, "template '" + rel + "' refers to itself through its own references");

    std::string shown = (options_.templatesDir / relPath).generic_string();
    std::string note = "template used by " + from.file->path;
    if (std::size_t line = LineOfPointer(from.file->text, pointer)) note += ":" + std::to_string(line);
    try {
        ParsedFile parsed = Parse(ReadText(full), shown);
        templateStack_.push_back(key);
        // The path is stored relative to the folder and with '/', because Saver::RefJson writes it
        // back as the "template" value.
        SceneObject& go = LoadTemplateFile(parsed, full.lexically_relative(root).generic_string());
        templateStack_.pop_back();
        templates_[key] = &go;
        return go;
    } catch (const SceneFileError& e) {
        // File, line and reason stay those of the innermost file, and each level adds who used it,
        // nearest first: "template used by b.json:3; template used by scene.json:9". The faults of
        // the inner file arrive as SceneFileError, so the LoadFault handlers further out leave
        // them alone.
        throw SceneFileError(e.where(), e.reason(), e.note().empty() ? note : e.note() + "; " + note);
    }
}

SceneObject& Loader::LoadTemplateFile(const ParsedFile& file, const std::string& relPath) {
    FileScope scope;
    scope.file = &file;
    try {
        const Json& root = file.root;
        if (!root.is_object()) Fault("", "", "a template file holds an object {\"object\": {...}}");
        CheckKeys(root, "", {"description", "layers", "materials", "object"}, "a template file");
        auto obj = root.find("object");
        if (obj == root.end()) Fault("", "", "a template file needs an \"object\"");
        // Layers come first because BuildObject looks up layer names. The template object is built
        // last, with no parent and detached, so that it joins no scene.
        ReadLayers(scope, root);
        ReadMaterials(scope, root, true);
        auto go = BuildObject(scope, *obj, "/object", nullptr, "", true);
        // Held by the scene's assets: a template is never part of the scene itself, so its
        // components never wake; copies of it do.
        assets_.push_back(go);
        // Only the root is marked and given the path. Objects below it are traced back through
        // their parents, as TemplateLabel does for the report.
        fromTemplate_.push_back(go.get());
        templatePaths_.push_back({go.get(), relPath});
        // Runs after the template has been put into assets_, so that a fault in its fields leaves
        // Rollback something to destroy.
        ReadFields(scope);
        return *go;
    } catch (const LoadFault& f) {
        throw ToError(file, f);
    }
}

// The second pass over one file. All its ids exist by now, so an id that is not found is an error
// and never a matter of order. Materials are filled first, then components, each in the order in
// which the first pass noted them.
void Loader::ReadFields(FileScope& scope) {
    ResolveRefFn resolve = [this, &scope](const Json& spec, const char* targetType,
                                          const std::string& pointer, const std::string& field) {
        return Resolve(scope, spec, targetType, pointer, field);
    };
    for (auto& a : scope.assets) {
        try {
            JsonFieldReader reader(*a.node, a.pointer, resolve);
            // "type" sits among the asset's fields without being one. Reserving it keeps the
            // reader from taking it for a misspelt field when Finish checks the keys.
            reader.Reserve("type");
            a.type->visitFields(*a.asset, reader);
            reader.Finish();
        } catch (LoadFault& f) {
            f.component = "material '" + a.id + "'";
            throw;
        }
    }
    for (auto& p : scope.components) {
        try {
            JsonFieldReader reader(*p.node, p.pointer, resolve);
            if (p.inlineFields) {
                reader.Reserve("type");
                reader.Reserve("enabled");
            }
            ReadComponentFields(p.component->Type(), *p.component, reader);
            reader.Finish();
        } catch (LoadFault& f) {
            // The object and component names are lost to the reader, which sees only JSON, so they
            // are added from the pending entry before the fault goes on.
            f.object = p.objectPath;
            f.component = p.component->Type().name;
            throw;
        }
    }
    // Ids are passed on only after the whole file has been read. Templates loaded during the loops
    // above have already added theirs, so their ids come earlier in the list.
    for (auto& entry : scope.idList)
        ids_.push_back(entry);
}

void Loader::LoadFile(const ParsedFile& file) {
    // Checked before anything is built. Adding to a running scene could let hooks run on
    // components whose fields have not been read yet.
    if (scene_.activated())
        throw std::logic_error("LoadSceneFile: the scene '" + scene_.name() + "' is already running");
    FileScope scope;
    scope.file = &file;
    try {
        const Json& root = file.root;
        if (!root.is_object()) Fault("", "", "a scene file holds an object {\"objects\": [...]}");
        CheckKeys(root, "", {"name", "description", "layers", "materials", "objects"}, "a scene file");
        // Name and description are checked for their type and otherwise not used, so a scene keeps
        // the name it was created with.
        if (auto it = root.find("name"); it != root.end())
            RequireString(*it, "/name", "a scene name in quotes");
        if (auto it = root.find("description"); it != root.end())
            RequireString(*it, "/description", "a text in quotes");
        ReadLayers(scope, root);
        ReadMaterials(scope, root, false);
        // "objects" may be missing, which loads as a scene without objects.
        if (auto it = root.find("objects"); it != root.end()) {
            if (!it->is_array())
                Fault("/objects", "", "expected a list of objects, found " + DescribeJson(*it));
            for (std::size_t i = 0; i < it->size(); ++i)
                BuildObject(scope, (*it)[i], PointerChild("/objects", i), nullptr, "", false);
        }
        ReadFields(scope);
    } catch (const LoadFault& f) {
        throw ToError(file, f);
    }
}

// Hands over all that the load collected. It must run only after LoadFile has succeeded, because
// Layers::Define changes a table shared beyond this scene, and Rollback does not undo that.
void Loader::Commit(const std::string& file) {
    auto& data = scene_.Extension<SceneFileData>();
    data.file = file;
    for (auto& [o, id] : ids_)
        data.SetId(*o, id);
    for (auto& [o, path] : templatePaths_)
        data.SetTemplate(*o, path);
    for (auto* o : fromTemplate_)
        data.MarkFromTemplate(*o);
    for (auto& [name, n] : layers_) {
        data.layers[name] = n;
        Layers::Define(name, n);
    }
    // The scene now keeps the templates and materials alive; fields and SceneFileData refer to
    // them by plain address.
    for (auto& a : assets_)
        scene_.assets.push_back(std::move(a));
    assets_.clear();
    roots_.clear();
}

// Destroys roots in the reverse of the order in which they were added, then the templates, which
// no scene holds. Other assets go when the list is cleared. ids_ and templates_ still hold the old
// addresses afterwards, so the Loader must not be used again.
void Loader::Rollback() {
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        DestroyNow(it->get());
    roots_.clear();
    for (auto& a : assets_)
        if (auto* go = dynamic_cast<SceneObject*>(a.get())) DestroyNow(go);
    assets_.clear();
}

// --- Saving --------------------------------------------------------------------------------

bool IsBuiltInLayer(const std::string& name) {
    return name == "Default" || name == "TransparentFX" || name == "Ignore RayCast" || name == "Water" ||
           name == "UI";
}

/// True when a field of `type` is named like a key of the component itself, so that its
/// fields must go under "fields" rather than inline.
bool NeedsFieldsObject(const TypeInfo& type) {
    // Inherited fields are written beside the component's own, so the base types are searched as
    // well.
    for (const TypeInfo* t = &type; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == "type" || f.name == "enabled" || f.name == "fields") return true;
    return false;
}

// Collects before it writes. Run fills objects_, inScene_, referenced_ and materials_ first and
// settles the known ids, and only then builds JSON, which depends on all of them. data_ is null
// for a scene without file data, and then no old ids, templates or layers are taken over.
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
    // inScene_ is what lets RefJson tell an object of this scene from one in a template or in
    // another scene. Destroyed objects are skipped with all their children, so a reference to one
    // is not written as an id.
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
    // The first taker gets the plain name and later ones a number from 2 up: "Level/Enemy",
    // "Level/Enemy#2", "Level/Enemy#3".
    for (int n = 2; used.count(id); ++n)
        id = base + "#" + std::to_string(n);
    used.insert(id);
    return id;
}

const std::string& Saver::IdFor(const Object& o) {
    // The first answer is remembered, so an object's "id" and every reference to it agree,
    // whichever is written first. The returned reference stays valid as ids_ grows, since an
    // unordered_map does not move its elements.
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
        // If the owner cannot be named, the component cannot be either, and the null is passed on.
        // A Transform is written as a plain reference to its object; others add their type, as in
        // {"ref": "Door", "component": "Hinge"}.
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
    // Exactly one of type and asset is set, and its address serves as the key, so each type is
    // created and written once per save.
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
    // Values are compared as JSON, in the form in which they would be written. If a fresh
    // component has speed 5, a speed of 5 is left out and one of 6 is kept.
    for (auto& [key, value] : all.items()) {
        auto d = defaults.find(key);
        if (d != defaults.end() && *d == value) continue;
        out[key] = value;
    }
    return out;
}

OrderedJson Saver::ObjectJson(SceneObject& g) {
    OrderedJson o = OrderedJson::object();
    // An id from the file is kept even when nothing refers to the object now; other objects get
    // one only when referenced, which keeps the text short.
    bool wantsId = referenced_.count(&g) || (data_ && data_->IdOf(g));
    if (wantsId) o["id"] = IdFor(g);
    o["name"] = g.name();
    if (g.tag() != "Untagged") o["tag"] = g.tag();
    if (g.layer() != 0) {
        std::string name = Layers::Name(g.layer());
        // A layer without a name can only be written as its number, which LayerOf reads back. A
        // named one is also noted in layers_, so that the file declares what it uses.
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
    // Only what differs from the starting values of TransformData is written. A rotation given as
    // "euler" comes back as "rotation", since the object keeps only the quaternion.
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
        // The choice depends on the type and not on the values, so a component type is written in
        // the same form whichever of its fields have changed.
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

// The order matters: references decide which objects get an id, old ids must be reserved before
// new ones are made, and writing the objects fills layers_, which is written after them.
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
                // Ids belong to objects, so a reference to a component marks its owner.
                if (auto* comp = dynamic_cast<Component*>(t)) t = comp->OwnerOrNull();
                if (!t) continue;
                referenced_.insert(t);
                if (AssetRegistry::Instance().TypeOf(*t) &&
                    std::find(materials_.begin(), materials_.end(), t) == materials_.end())
                    materials_.push_back(t);
            }
        }
    // The scene's own assets come first in their order, then the others in the order in which
    // fields mention them, so saving an unchanged scene gives the same sequence.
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
        // The first holder of an id keeps it. A second one, possible because ids are unique only
        // within a file, is left out here and gets a new id from IdFor.
        if (const std::string* id = data_->IdOf(o); id && !used.count(*id)) {
            used.insert(*id);
            ids_[&o] = *id;
        }
    };
    for (Object* m : materials_)
        keep(*m);
    // Both loops must end before the first IdFor call, or a new object could take an id that a
    // later one brought from the file, and that id would change on saving.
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
    // emplace does not replace, so the number an object uses now wins over the one from the file.
    // Layers the file declared but no object uses are kept as well.
    if (data_)
        for (auto& [name, n] : data_->layers)
            layers_.emplace(name, n);
    if (!layers_.empty()) {
        OrderedJson lj = OrderedJson::object();
        for (auto& [name, n] : layers_)
            lj[name] = n;
        // The keys follow the order of these assignments, so layers and materials stand above the
        // objects although they are finished later.
        root["layers"] = std::move(lj);
    }
    if (!materials.empty()) root["materials"] = std::move(materials);
    root["objects"] = std::move(objects);
    return root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

} // namespace

void LoadSceneText(std::string_view text, const std::string& file, Scene& scene,
                   const SceneFileOptions& options) {
    // Parsed before the Loader exists, so a syntax error leaves the scene untouched and needs no
    // rollback.
    ParsedFile parsed = Parse(std::string(text), file);
    Loader loader(scene, options);
    try {
        loader.LoadFile(parsed);
    } catch (...) {
        loader.Rollback();
        throw;
    }
    loader.Commit(file);
}

void LoadSceneFile(const fs::path& path, Scene& scene, const SceneFileOptions& options) {
    LoadSceneText(ReadText(path), path.generic_string(), scene, options);
}

std::string SaveSceneText(Scene& scene) {
    return Saver(scene).Run();
}

void SaveSceneFile(Scene& scene, const fs::path& path) {
    // The whole text is made before any file is opened, so a failure while saving the scene leaves
    // the old file as it was.
    std::string text = SaveSceneText(scene);
    fs::path tmp = path;
    // "level.json" is first written as "level.json.tmp" in the same folder, so that the rename
    // replaces the old file in one step and a failed write does not cut it short.
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Write errors may show up only when the buffer is emptied, so the flush comes before the
        // test. The block then closes the file ahead of the rename, which some platforms need.
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) throw std::runtime_error("cannot write " + path.string() + ": " + ec.message());
}

void CheckSceneFile(const fs::path& path, const SceneFileOptions& options) {
    ParsedFile parsed = Parse(ReadText(path), path.generic_string());
    auto scene = std::make_shared<Scene>("check", -1);
    Loader loader(*scene, options);
    try {
        // Only a root with "object" and without "objects" is read as a template. A root with both
        // goes to LoadFile, whose key check refuses "object".
        if (parsed.root.is_object() && parsed.root.contains("object") && !parsed.root.contains("objects"))
            loader.LoadTemplateFile(parsed, path.filename().generic_string());
        else
            loader.LoadFile(parsed);
    } catch (...) {
        loader.Rollback();
        throw;
    }
    // Rolled back even after success: a check commits nothing, so no layers are defined and the
    // trial objects are destroyed.
    loader.Rollback();
    scene->Unload();
}

} // namespace sc
