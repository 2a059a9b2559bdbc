// Loading scene and template files (see SceneFileLoader.hpp), and the entry points that load
// and check them.
#include "platform/scenefile/SceneFileLoader.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/JsonRead.hpp"
#include "platform/scenefile/JsonLocate.hpp"
#include "platform/scenefile/SceneFileData.hpp"
#include "platform/scenefile/TemplateInstance.hpp"

#include <algorithm>

namespace sc {

namespace fs = std::filesystem;

namespace scenefile {

namespace {

/// The local placement of an object in a file, read through the field reader so that
/// misspelt keys get the same messages as component fields.
struct TransformData {
    Vec3 position{};
    Quat rotation{};
    // Has no counterpart in Transform, so it is the one field ReadTransform does not fill
    // beforehand; its value counts only when the file gives "euler".
    Vec3 euler{};
    Vec3 scale{1, 1, 1};
    void Fields(FieldVisitor& v) {
        SC_FIELD(v, position);
        SC_FIELD(v, rotation);
        SC_FIELD(v, euler);
        SC_FIELD(v, scale);
    }
};

} // namespace

// The scene is held by reference and must outlive the loader; the options are copied.
Loader::Loader(Scene& scene, const SceneFileOptions& options) : scene_(scene), options_(options) {}
// Neither commits nor rolls back: roots already added to the scene stay there, so whoever drives
// the loader has to end with Commit or Rollback.
Loader::~Loader() = default;

// Fills two tables: the scope's own, which LayerOf asks first, and layers_, which gathers the
// names of the whole load for Commit. It has to run before the file's objects are built, since
// they look their layers up at once.
void Loader::ReadLayers(FileScope& scope, const Json& root) {
    auto it = root.find("layers");
    if (it == root.end()) return;
    if (!it->is_object())
        Fault("/layers", "", "expected {\"Name\": number, ...}, found " + DescribeJson(*it));
    for (auto& [name, value] : it->items()) {
        std::string ptr = PointerChild("/layers", name);
        // The range is checked on 64 bits before anything is narrowed to int: 4294967296 would
        // otherwise come out as 0 on the usual 32-bit int and pass. A number such as 3.0 is
        // refused too, as it is not stored as an integer.
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 31)
            Fault(ptr, "", "layer '" + name + "' needs a number from 0 to 31, found " + DescribeJson(value));
        if (name.empty()) Fault(ptr, "", "a layer needs a name");
        scope.layers[name] = value.get<int>();
        // When two files of one load give the same name different numbers, the file read last
        // decides here, while each file still sees its own number through its scope.
        layers_[name] = value.get<int>();
    }
}

// First pass for assets: each is created and named so that references can find it, but its fields
// wait in scope.assets for ReadAssetFields. An entry without "type" is made as a "Material".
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
            if (auto t = spec.find("type"); t != spec.end())
                typeName = RequireString(*t, PointerChild(ptr, "type"), "an asset type name");
            const AssetTypeInfo* type = AssetRegistry::Instance().Find(typeName);
            if (!type) {
                std::vector<std::string> names;
                for (auto* a : AssetRegistry::Instance().All())
                    names.push_back(a->name);
                std::string reason = "unknown asset type '" + typeName + "'";
                if (names.empty()) reason += " (no asset types are registered in this program)";
                // Points at the "type" value if the file gives one, and otherwise at the whole
                // entry, because then the default name was the one not found.
                Fault(spec.contains("type") ? PointerChild(ptr, "type") : ptr, "", reason);
            }
            if (scope.assetIds.count(id)) Fault(ptr, "", "the id '" + id + "' is used twice");
            auto asset = type->create();
            if (type->setName) type->setName(*asset, id);
            scope.assetIds[id] = asset.get();
            scope.idList.push_back({asset.get(), id});
            scope.idOwner[asset.get()] = "material '" + id + "'";
            // Keeps the address of the JSON node, not a copy, so the parsed file must stay alive
            // and unchanged until the second pass has run.
            scope.assets.push_back({asset.get(), type, &spec, ptr, id});
            if (fromTemplate) fromTemplate_.push_back(asset.get());
            // Comes last because the lines above take the raw pointer from this handle, which is
            // null after the move. Those pointers stay valid as the vector grows, since only the
            // handles move.
            assets_.push_back(std::move(asset));
        } catch (LoadFault& f) {
            if (f.component.empty()) f.component = "material '" + id + "'";
            throw;
        }
    }
}

// A number is taken as it is. A name is looked up from the nearest source outwards: this file's
// "layers", then those of the files read so far in this load, then the layers the program already
// knows.
int Loader::LayerOf(FileScope& scope, const Json& j, const std::string& pointer) {
    if (j.is_number_integer()) {
        auto n = j.get<std::int64_t>();
        if (n < 0 || n > 31) Fault(pointer, "", "a layer number runs from 0 to 31, found " + j.dump());
        return static_cast<int>(n);
    }
    const std::string& name = RequireString(j, pointer, "a layer name or number");
    if (auto it = scope.layers.find(name); it != scope.layers.end()) return it->second;
    if (auto it = layers_.find(name); it != layers_.end()) return it->second;
    int n = Layers::Number(name);
    if (n < 0) Fault(pointer, "", "unknown layer '" + name + "' (declare it in the file's \"layers\")");
    return n;
}

// Checks that the JSON value is a usable id, then leaves the bookkeeping to the overload that
// takes a string.
void Loader::AddId(FileScope& scope, const Json& id, const std::string& pointer, Object& o,
                   const std::string& path) {
    const std::string& s = RequireString(id, pointer, "an id in quotes");
    if (s.empty()) Fault(pointer, "", "an id cannot be empty");
    AddId(scope, s, pointer, o, path);
}

// Ids are unique within one scope only, so two template files may both use "door". The table
// serves Resolve, the list is passed on by ReadFields for Commit, and the owner's path is kept for
// the message about a second use.
void Loader::AddId(FileScope& scope, const std::string& s, const std::string& pointer, Object& o,
                   const std::string& path) {
    if (auto it = scope.ids.find(s); it != scope.ids.end())
        Fault(pointer, "", "the id '" + s + "' is used twice (first by " + scope.idOwner[it->second] + ")");
    scope.ids[s] = &o;
    scope.idList.push_back({&o, s});
    scope.idOwner[&o] = "'" + path + "'";
}

// First pass for one object and, by recursion, its children. Components are created but their
// fields are only queued, so a reference may name an object that comes later in the file. A
// detached object goes into neither the scene nor roots_.
std::shared_ptr<SceneObject> Loader::BuildObject(FileScope& scope, const Json& j, const std::string& pointer,
                                                 SceneObject* parent, const std::string& parentPath,
                                                 bool detached) {
    if (j.is_object() && j.contains("template"))
        return BuildInstance(scope, j, pointer, parent, parentPath, detached);
    // Stands in until the name has been read, so that a fault in the name itself still tells where
    // it is: below "Room" the path reads "Room/?".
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
        // Building, waking and walking a hierarchy recurse over it: a chain of children as deep
        // as a file can make would run the game out of stack.
        std::size_t depth = 0;
        // Counts the ancestors of the object about to be made. A root has 0; if the limit were 3,
        // a great-grandchild would have 3 and be refused, which leaves at most 3 levels.
        for (const SceneObject* p = parent; p; p = p->parentObject())
            ++depth;
        if (depth >= kMaxObjectDepth)
            Fault(pointer, "",
                  "children nest deeper than " + std::to_string(kMaxObjectDepth) +
                      " levels, the most a scene file may use");

        // Counted before the object is made, so that going over the budget stops the load without
        // building one more.
        CountBuilt(pointer);
        auto go = std::make_shared<SceneObject>(name);
        // Attached before anything else is read: the "transform" key is applied to it below, and
        // BuildComponent refuses a second one from the list.
        go->Attach(std::make_shared<Transform>());
        if (parent) {
            parent->AddChild(go);
        } else if (!detached) {
            scene_.AddRoot(go);
            // Recorded before the rest of the object is read, so that Rollback can still reach it
            // if something further down faults.
            roots_.push_back(go);
        }
        ReadObjectFlags(scope, j, pointer, *go, path);
        if (auto it = j.find("transform"); it != j.end())
            ReadTransform(*it, PointerChild(pointer, "transform"), go->transform(), *scope.file);
        if (auto it = j.find("components"); it != j.end()) {
            std::string cp = PointerChild(pointer, "components");
            if (!it->is_array()) Fault(cp, "", "expected a list of components, found " + DescribeJson(*it));
            // An object's components are queued before those of its children, and the second pass
            // reads fields in that same order.
            for (std::size_t i = 0; i < it->size(); ++i)
                BuildComponent(scope, (*it)[i], PointerChild(cp, i), *go, path);
        }
        if (auto it = j.find("children"); it != j.end()) {
            std::string chp = PointerChild(pointer, "children");
            if (!it->is_array()) Fault(chp, "", "expected a list of objects, found " + DescribeJson(*it));
            for (std::size_t i = 0; i < it->size(); ++i)
                BuildObject(scope, (*it)[i], PointerChild(chp, i), go.get(), path, detached);
        }
        return go;
    } catch (LoadFault& f) {
        // A fault passes through this handler once for every enclosing object. The innermost comes
        // first and fills in the path; the outer ones find it set and leave it, so a fault in
        // "Room/Table/Leg" is not blamed on "Room".
        if (f.object.empty()) f.object = path;
        throw;
    }
}

// A key that is absent leaves the object's present value alone. Layer names must have been read by
// now, as LayerOf resolves them on the spot.
void Loader::ReadObjectFlags(FileScope& scope, const Json& j, const std::string& pointer, SceneObject& go,
                             const std::string& path) {
    if (auto it = j.find("id"); it != j.end()) AddId(scope, *it, PointerChild(pointer, "id"), go, path);
    if (auto it = j.find("tag"); it != j.end())
        go.SetTag(RequireString(*it, PointerChild(pointer, "tag"), "a tag in quotes"));
    if (auto it = j.find("layer"); it != j.end())
        go.SetLayer(LayerOf(scope, *it, PointerChild(pointer, "layer")));
    if (auto it = j.find("active"); it != j.end()) {
        if (!it->is_boolean())
            Fault(PointerChild(pointer, "active"), "", "expected true or false, found " + DescribeJson(*it));
        // Both ways: an instance may switch on an object its template leaves off.
        if (go.activeFlag() != it->get<bool>()) go.SetActive(it->get<bool>());
    }
}

// Reads into a copy of the current placement and writes the whole copy back, so nothing is set on
// the transform unless every key was accepted.
void Loader::ReadTransform(const Json& j, const std::string& pointer, Transform& tr, const ParsedFile& file) {
    if (!j.is_object())
        Fault(pointer, "", "expected {\"position\": [x, y, z], ...}, found " + DescribeJson(j));
    TransformData t;
    // Starting from the present values is what lets a file give only some keys: {"scale": [2, 2,
    // 2]} on an object at [5, 0, 0] writes the position back as [5, 0, 0].
    t.position = tr.localPosition();
    t.rotation = tr.localRotation();
    t.scale = tr.localScale();
    // There is no resolver because a placement holds no references.
    JsonFieldReader reader(j, pointer, nullptr);
    try {
        t.Fields(reader);
        reader.Finish();
    } catch (LoadFault& f) {
        // The reader knows only the inner key; the prefix turns "position" into
        // "transform.position" for the message.
        f.field = "transform." + f.field;
        throw;
    }
    if (j.contains("rotation") && j.contains("euler"))
        Fault(PointerChild(pointer, "euler"), "transform.euler", "give \"rotation\" or \"euler\", not both");
    if (j.contains("position")) {
        const std::string at = PointerChild(pointer, "position");
        CheckPosition(t.position, at, "transform.position");
        // Remembers who gave the value last, for CheckPlacements; a later call for the same
        // transform replaces the entry. It holds a pointer to the parsed file, which therefore has
        // to live until that check is done.
        positionAt_[&tr] = {&file, at};
    }
    // Only noted here: whether a scale of 0 or less is acceptable depends on the object having a
    // body or collider, and its components are not built yet.
    if (j.contains("scale")) scaleAt_[&tr] = {&file, PointerChild(pointer, "scale")};
    tr.SetLocalPosition(t.position);
    // An angle triple is converted only when given; otherwise this writes the rotation from the
    // file, or the one the transform already had.
    tr.SetLocalRotation(j.contains("euler") ? Quat::FromEuler(t.euler) : t.rotation);
    tr.SetLocalScale(t.scale);
}

// Creates and attaches the component in the first pass, and queues its fields for ReadFields. Only
// "type" and "enabled" are acted on here.
Component& Loader::BuildComponent(FileScope& scope, const Json& cj, const std::string& ptr, SceneObject& go,
                                  const std::string& path) {
    if (!cj.is_object())
        Fault(ptr, "", "expected a component {\"type\": ..., ...}, found " + DescribeJson(cj));
    auto typeIt = cj.find("type");
    if (typeIt == cj.end()) Fault(ptr, "", "a component needs a \"type\"");
    const std::string& typeName = RequireString(*typeIt, PointerChild(ptr, "type"), "a component type name");
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    if (!type) Fault(PointerChild(ptr, "type"), "", UnknownTypeReason(typeName));
    // Types are compared by address, which works because the registry hands out the same TypeInfo
    // that StaticType returns.
    if (type == &Transform::StaticType())
        Fault(PointerChild(ptr, "type"), "",
              "every object has its Transform already; set it under \"transform\"");
    if (!type->create)
        Fault(PointerChild(ptr, "type"), "", "'" + typeName + "' is an abstract type and cannot be added");
    ComponentFields fields = FieldsOf(cj, ptr);
    CountBuilt(ptr, true);
    auto c = type->create();
    if (auto en = cj.find("enabled"); en != cj.end()) {
        if (!en->is_boolean())
            Fault(PointerChild(ptr, "enabled"), "", "expected true or false, found " + DescribeJson(*en));
        c->SetEnabled(en->get<bool>());
    }
    // Taken before the handle is moved into the object. The component itself stays where it is, so
    // the reference remains good for the queue and the caller.
    Component& ref = *c;
    go.Attach(std::move(c));
    scope.components.push_back({&ref, fields.node, fields.pointer, path, fields.inlineFields, {}});
    return ref;
}

// Turns a reference into a pointer the caller does not own. It runs in the second pass, when the
// first has entered all ids of the scope, so the order of objects in the file does not matter.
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
    // Equal flags mean both keys or neither, and one message covers the two cases.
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
        // The field's wanted type picks the table; without a target type the id is taken to name
        // an object. The other table is only used to explain a miss.
        auto& table = wantsAsset ? scope.assetIds : scope.ids;
        auto& other = wantsAsset ? scope.ids : scope.assetIds;
        auto it = table.find(id);
        if (it == table.end()) {
            // The id exists but names the wrong kind. A field that wants a Material and refers to
            // the object "door" is told that 'door' is an object, which helps more than calling
            // the reference dangling.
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
        // Yields the one shared object built from that template file, not a new copy for each
        // reference.
        target = &Template(scope, p.get<std::string>(), ptr, field);
    }
    if (auto c = spec.find("component"); c != spec.end()) {
        std::string ptr = PointerChild(pointer, "component");
        if (!c->is_string()) Fault(ptr, field, "expected a component type name, found " + DescribeJson(*c));
        const std::string& typeName = c->get_ref<const std::string&>();
        const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
        if (!type) Fault(ptr, field, UnknownTypeReason(typeName));
        // An asset can be the target at this point too; it fails the cast and is reported as
        // having no components.
        auto* go = dynamic_cast<SceneObject*>(target);
        if (!go) Fault(ptr, field, "'" + target->DisplayName() + "' is not an object; it has no components");
        Component* comp = go->GetByType(*type);
        if (!comp) Fault(ptr, field, "object '" + go->Path() + "' has no component " + typeName);
        target = comp;
    }
    return target;
}

// Maps a path as written in a file to a real file inside the templates folder, or faults. The text
// is checked first and the resolved path afterwards, because a harmless-looking name may be a link
// that leads elsewhere.
Loader::TemplatePath Loader::FindTemplate(const std::string& rel, const std::string& pointer,
                                          const std::string& field) {
    const std::string shownRel = ShownText(rel, 80);
    // A NUL would end the path early for the system ("a.json\u0000../x" opens a.json), and no
    // control character belongs in a file name.
    if (std::any_of(rel.begin(), rel.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        Fault(pointer, field, "template path '" + shownRel + "' holds a control character");
    // Each file of a chain of templates is read while the ones before it wait on the stack.
    if (templateStack_.size() >= kMaxTemplateDepth)
        Fault(pointer, field,
              "template '" + shownRel + "' would make templates refer to templates more than " +
                  std::to_string(kMaxTemplateDepth) + " files deep, the most scene files may use");
    // Asked only after the depth check, since depth depends on the files now open and not on the
    // name. Paths that faulted are never stored, so each entry has passed all the checks below.
    if (auto it = found_.find(rel); it != found_.end()) return it->second;
    fs::path relPath(rel);
    // On Windows "C:a.json" counts as relative yet names a drive, hence the test for a root name.
    // A backslash separates folders there but is an ordinary character elsewhere, so refusing it
    // gives paths one meaning on every system.
    bool confined = !rel.empty() && relPath.is_relative() && !relPath.has_root_name() &&
                    rel.find('\\') == std::string::npos;
    // Refused wherever it appears, even in "a/../b.json", which would stay inside the folder.
    for (auto& part : relPath)
        if (part == "..") confined = false;
    if (!confined)
        Fault(pointer, field,
              "template path '" + shownRel + "' must be a relative path inside the templates folder");
    std::error_code ec;
    fs::path root = fs::weakly_canonical(options_.templatesDir, ec);
    if (ec)
        Fault(pointer, field,
              "the templates folder " + ShownText(options_.templatesDir.generic_string(), 200) +
                  " cannot be followed: " + ec.message());
    fs::path full = fs::weakly_canonical(options_.templatesDir / relPath, ec);
    // A loop of links or a name too long is the system's reason, not a way out of the folder.
    if (ec) Fault(pointer, field, "template path '" + shownRel + "' cannot be followed: " + ec.message());
    // Links may still point outside: compare the resolved paths part by part.
    auto [rootEnd, fullAt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    // The folder's parts must all be matched before the file's path goes on. With the folder
    // /data/parts, the file /data/parts2/a.json differs at the last part and is refused, though a
    // comparison of plain text would find the prefix.
    if (rootEnd != root.end())
        Fault(pointer, field, "template path '" + shownRel + "' leads outside the templates folder");
    if (std::string kind = NotAFileReason(full); !kind.empty())
        Fault(pointer, field, "template file '" + shownRel + "' " + kind);
    if (!fs::is_regular_file(full, ec))
        Fault(pointer, field,
              "template file '" + shownRel + "' " +
                  (fs::is_symlink(options_.templatesDir / relPath, ec)
                       ? MissingReason(options_.templatesDir / relPath)
                       : "not found in " + options_.templatesDir.generic_string()));
    // The cache is keyed by the name as written, while the key inside is the resolved path. Two
    // names that lead to one file by a link get two entries here but share a single loaded
    // template.
    return found_[rel] = {full.string(), full.lexically_relative(root).generic_string(),
                          (options_.templatesDir / relPath).generic_string(), full};
}

// Returns the template's object, loading its file on first use. A load may start in the middle of
// another file's second pass, so calls nest, with templateStack_ listing the files still open.
SceneObject& Loader::Template(FileScope& from, const std::string& rel, const std::string& pointer,
                              const std::string& field) {
    TemplatePath where = FindTemplate(rel, pointer, field);
    if (auto it = templates_.find(where.key); it != templates_.end()) return *it->second;
    // A template enters templates_ only when it is complete, so one found here is still being
    // read: a.json refers to b.json, which refers back to a.json.
    for (auto& open : templateStack_)
        if (open.key == where.key)
            Fault(pointer, field,
                  "template '" + ShownText(rel, 80) + "' refers to itself through its own references");

    std::string note = "template used by " + from.file->path;
    if (std::size_t line = LineOfPointer(from.file->text, pointer)) note += ":" + std::to_string(line);
    try {
        // Kept behind a pointer so that the parsed file does not move when the list grows; queued
        // fields and the noted placements point into it.
        templateFiles_.push_back(std::make_unique<ParsedFile>(Parse(ReadText(where.full), where.shown)));
        const ParsedFile& parsed = *templateFiles_.back();
        templateStack_.push_back(where);
        SceneObject& go = LoadTemplateFile(parsed, where.rel);
        templateStack_.pop_back();
        templates_[where.key] = &go;
        return go;
    } catch (const SceneFileError& e) {
        // Each level adds its own note behind the inner ones, so the message reads outwards from
        // the file at fault: "template used by parts/a.json:4; template used by scene.json:9".
        throw SceneFileError(e.where(), e.reason(), e.note().empty() ? note : e.note() + "; " + note);
    }
}

// Runs both passes for one template file in a scope of its own, so its references see its own ids
// and not those of the file that asked for it.
SceneObject& Loader::LoadTemplateFile(const ParsedFile& file, const std::string& relPath) {
    FileScope scope;
    scope.file = &file;
    try {
        const Json& root = file.root;
        if (!root.is_object()) Fault("", "", "a template file holds an object {\"object\": {...}}");
        // Catches the likely mix-up with a clear message. A file with both keys goes on to
        // CheckKeys, which does not list "objects" among the keys it allows.
        if (root.contains("objects") && !root.contains("object"))
            Fault("/objects", "",
                  "this is a scene file (it holds \"objects\"), not a template: a template file holds "
                  "{\"object\": {...}}");
        CheckKeys(root, "", {"description", "layers", "materials", "object"}, "a template file");
        if (auto it = root.find("description"); it != root.end())
            RequireString(*it, "/description", "a text in quotes");
        auto obj = root.find("object");
        if (obj == root.end()) Fault("", "", "a template file needs an \"object\"");
        ReadLayers(scope, root);
        ReadMaterials(scope, root, true);
        // Measured from the JSON before building starts, so that a file far over the budget is
        // turned down without making its objects.
        CheckFileBudget(*obj, "/object", false);
        auto go = BuildObject(scope, *obj, "/object", nullptr, "", true);
        // Held by the scene's assets: a template is never part of the scene itself, so its
        // components never wake; copies of it do.
        assets_.push_back(go);
        fromTemplate_.push_back(go.get());
        templatePaths_.push_back({go.get(), relPath});
        // Runs once the object is held in assets_, so a fault in a field still leaves it where
        // Rollback will find and destroy it.
        ReadFields(scope);
        return *go;
    } catch (const LoadFault& f) {
        // A pointer such as "/object/name" means something only together with its file, so the
        // fault becomes an error here, before it reaches the file that referred to this one.
        throw ToError(file, f);
    }
}

void Loader::ReadAssetFields(FileScope& scope) {
    ResolveRefFn resolve = [this, &scope](const Json& spec, const char* targetType,
                                          const std::string& pointer, const std::string& field) {
        return Resolve(scope, spec, targetType, pointer, field);
    };
    for (auto& a : scope.assets) {
        try {
            JsonFieldReader reader(*a.node, a.pointer, resolve);
            // "type" was used up when the asset was created; reserving it keeps the reader from
            // treating it as one of the asset's fields.
            reader.Reserve("type");
            a.type->visitFields(*a.asset, reader);
            reader.Finish();
        } catch (LoadFault& f) {
            f.component = "material '" + a.id + "'";
            throw;
        }
    }
    scope.assets.clear();
}

// Second pass for a scope, whose order matters: placed templates, then materials, then this file's
// components, and its overrides last so that they have the final word.
void Loader::ReadFields(FileScope& scope) {
    // Templates placed by this file first: this file's overrides go over what they set.
    for (auto& inst : scope.instances)
        ReadInstanceFields(inst);
    ReadAssetFields(scope);
    ResolveRefFn resolve = [this, &scope](const Json& spec, const char* targetType,
                                          const std::string& pointer, const std::string& field) {
        return Resolve(scope, spec, targetType, pointer, field);
    };
    auto read = [&](FileScope::PendingComponent& p, bool overlay) {
        try {
            JsonFieldReader reader(*p.node, p.pointer, resolve);
            // Inline fields share their JSON object with "type" and "enabled", which
            // BuildComponent has already handled; without this the reader would take them for
            // fields.
            if (p.inlineFields) {
                reader.Reserve("type");
                reader.Reserve("enabled");
            }
            reader.SetOverlay(overlay);
            ReadComponentFields(p.component->Type(), *p.component, reader);
            reader.Finish();
        } catch (LoadFault& f) {
            f.object = p.objectPath;
            f.component = p.component->Type().name;
            f.note = p.note;
            throw;
        }
    };
    for (auto& p : scope.components)
        read(p, false);
    for (auto& p : scope.overrides)
        read(p, true);
    // An instance keeps its ids to itself, as the file that places it names them under the
    // instance's own id. Other scopes hand theirs on to Commit.
    if (!scope.instance)
        for (auto& entry : scope.idList)
            ids_.push_back(entry);
}

// Runs both passes for a scene file. Objects enter the scene as they are built, so after an
// exception the caller must call Rollback.
void Loader::LoadFile(const ParsedFile& file) {
    // A mistake of the calling program and not of the file, hence a logic_error with no file or
    // line. It is tested before anything is added to the scene.
    if (scene_.activated())
        throw std::logic_error("LoadSceneFile: the scene '" + scene_.name() + "' is already running");
    FileScope scope;
    scope.file = &file;
    try {
        const Json& root = file.root;
        if (!root.is_object()) Fault("", "", "a scene file holds an object {\"objects\": [...]}");
        if (root.contains("object") && !root.contains("objects"))
            Fault("/object", "",
                  "this is a template file (it holds an \"object\"), not a scene: a scene file holds "
                  "{\"objects\": [...]}, and a template is placed by one");
        CheckKeys(root, "", {"name", "description", "layers", "materials", "objects"}, "a scene file");
        if (auto it = root.find("name"); it != root.end())
            RequireString(*it, "/name", "a scene name in quotes");
        if (auto it = root.find("description"); it != root.end())
            RequireString(*it, "/description", "a text in quotes");
        ReadLayers(scope, root);
        ReadMaterials(scope, root, false);
        // The list may be missing: such a file loads as a scene without objects.
        if (auto it = root.find("objects"); it != root.end()) {
            if (!it->is_array())
                Fault("/objects", "", "expected a list of objects, found " + DescribeJson(*it));
            CheckFileBudget(*it, "/objects", true);
            for (std::size_t i = 0; i < it->size(); ++i)
                BuildObject(scope, (*it)[i], PointerChild("/objects", i), nullptr, "", false);
        }
        // Only after the whole list is built, so that the first object can refer to the last.
        ReadFields(scope);
    } catch (const LoadFault& f) {
        throw ToError(file, f);
    }
}

// Hands over what the load kept to itself: ids, template records, layers and assets. It belongs
// after LoadFile and CheckPlacements have both succeeded, as nothing here is undone on failure.
void Loader::Commit(const std::string& file) {
    auto& data = scene_.Extension<SceneFileData>();
    data.file = file;
    data.templatesDir = options_.templatesDir;
    for (auto& [o, id] : ids_)
        data.SetId(*o, id);
    for (auto& [o, path] : templatePaths_)
        data.SetTemplate(*o, path);
    for (auto* o : fromTemplate_)
        data.MarkFromTemplate(*o);
    for (auto& [root, record] : instances_)
        data.SetInstance(*root, record);
    for (auto& [name, n] : layers_) {
        data.layers[name] = n;
        // The shared layer table is changed only at this point, so a load that fails leaves the
        // program's layer names as they were.
        Layers::Define(name, n);
    }
    for (auto& a : assets_)
        scene_.assets.push_back(std::move(a));
    // The handles were moved from and are empty now. Clearing them along with roots_ also means
    // that a later Rollback would find nothing to destroy.
    assets_.clear();
    roots_.clear();
    instances_.clear();
}

// Destroys the roots in the reverse order of their making, then the template objects. Other tables
// still hold raw pointers to what is gone, so the loader is not to be used again afterwards.
void Loader::Rollback() {
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        DestroyNow(it->get());
    roots_.clear();
    // Templates sit among the materials here but are objects, and have to be destroyed explicitly;
    // materials are simply released by the clear below.
    for (auto& a : assets_)
        if (auto* go = dynamic_cast<SceneObject*>(a.get())) DestroyNow(go);
    assets_.clear();
}

} // namespace scenefile

using namespace scenefile;

void LoadSceneText(std::string_view text, const std::string& file, Scene& scene,
                   const SceneFileOptions& options) {
    // Parsed outside the try block because there is nothing to roll back yet, and declared before
    // the loader so that it outlives the pointers the loader keeps into it.
    ParsedFile parsed = Parse(std::string(text), file);
    Loader loader(scene, options);
    try {
        loader.LoadFile(parsed);
        loader.CheckPlacements();
    } catch (...) {
        // Catches everything, not just file errors, so that a failure of any kind takes the
        // objects made so far out again before it is passed on.
        loader.Rollback();
        throw;
    }
    loader.Commit(file);
    scene.Extension<SceneFileData>().text = parsed.text;
}

void LoadSceneFile(const fs::path& path, Scene& scene, const SceneFileOptions& options) {
    LoadSceneText(ReadText(path), path.generic_string(), scene, options);
}

void CheckSceneFile(const fs::path& path, const SceneFileOptions& options, SceneFileKind kind) {
    CheckSceneText(ReadText(path), path.generic_string(), options, kind);
}

// Checks a file by really loading it into a throwaway scene. Commit is never called, so no layer
// gets defined, and the files of the templates it refers to are checked along with it.
void CheckSceneText(std::string_view text, const std::string& file, const SceneFileOptions& options,
                    SceneFileKind kind) {
    ParsedFile parsed = Parse(std::string(text), file);
    auto scene = std::make_shared<Scene>("check", -1);
    Loader loader(*scene, options);
    // Used only when the caller leaves the kind open. A file with both keys counts as a scene, and
    // LoadFile then rejects "object" as a key it does not know.
    const bool looksLikeTemplate =
        parsed.root.is_object() && parsed.root.contains("object") && !parsed.root.contains("objects");
    try {
        if (kind == SceneFileKind::Template || (kind == SceneFileKind::Either && looksLikeTemplate))
            loader.LoadTemplateFile(parsed, fs::path(file).filename().generic_string());
        else
            loader.LoadFile(parsed);
        loader.CheckPlacements();
    } catch (...) {
        loader.Rollback();
        throw;
    }
    // Needed after success too: the objects were built only for the check, and the template
    // objects are held by the loader, not by the scene.
    loader.Rollback();
    scene->Unload();
}

} // namespace sc
