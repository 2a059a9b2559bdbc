// Template instances in scene files: an object written as
//     {"id": "player", "template": "parts/player_rig.json", "name": "Player",
//      "transform": {"position": [0, 0.65, 0]},
//      "overrides": {".": {"Player": {"_uielements": {"ref": "hud", "component": "Uielements"}}},
//                    "Aim": {"Movements": {"_force": 12}, "active": false}},
//      "components": [...], "children": [...]}
// is the template file's object, built anew for every instance, with the changes written
// beside it. The template's ids stay its own: the placing file names them
// "<instance id>/<id>", so that two instances never clash and the file can point into either.
// References inside the template resolve among its own objects; references in the overrides
// and in what the instance adds resolve in the placing file.
//
// The instance is built in the first pass (the template's objects and components, then the
// changes to names, flags and placement, and the additions); in the second pass the
// template's fields are read first, then the placing file's overrides over them. Between
// the two, the loader records what the template made (TemplateInstance), which saving
// compares the scene with.
#include "platform/scenefile/SceneFileLoader.hpp"

#include "platform/core/JsonRead.hpp"
#include "platform/scenefile/JsonLocate.hpp"
#include "platform/scenefile/TemplateInstance.hpp"

#include <algorithm>
#include <unordered_map>

namespace sc::scenefile {

namespace {

// Places template files as parts of a scene. BuildInstance gets the parsed template from
// ReadPartFile, builds its object in a scope of its own and snapshots the result with RecordParts;
// only then does it apply the placing file's changes, with ReadOverrides matching its keys against
// that snapshot. Field values wait: the instance and its field overrides are queued on the placing
// scope. ReadInstanceFields later reads the template's values and adds them to the same record, so
// it has to run before the queued overrides are applied.
constexpr std::initializer_list<const char*> kInstanceKeys = {
    "id", "template", "name", "tag", "layer", "active", "transform", "overrides", "components", "children"};
/// Keys of an override entry that change the object itself; every other key names a component.
constexpr const char* kObjectKeys[] = {"name",      "tag",        "layer",   "active",
                                       "transform", "components", "children"};

// Decides which keys are refused under ".", where the instance itself already has a place for
// them. A key outside the list, such as "id", is looked up as a component type instead.
bool IsObjectKey(const std::string& key) {
    return std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) != std::end(kObjectKeys);
}

// Notes are appended, so the innermost use comes first: a fault in a template placed by a.json,
// itself placed by level.json, reads "template used by a.json:3; template used by level.json:12".
SceneFileError WithNote(const SceneFileError& e, const std::string& note) {
    return SceneFileError(e.where(), e.reason(), e.note().empty() ? note : e.note() + "; " + note);
}

/// "template used by file:line" for a template placed at `pointer` in `file`. Made only when a
/// message needs it: finding the line scans the file's text, and doing that for every instance
/// of a level would make its load quadratic in its pieces.
std::string UsedByNote(const ParsedFile& file, const std::string& pointer) {
    std::string note = "template used by " + file.path;
    // A line of 0 means the pointer could not be located; the note then names the file alone.
    if (std::size_t line = LineOfPointer(file.text, pointer)) note += ":" + std::to_string(line);
    return note;
}

/// The parts of the instance under `root`, depth first, as the template made them.
void RecordParts(TemplateInstance& record, SceneObject& g, int parent, const std::string& path,
                 const std::unordered_map<const Object*, std::string>& localIds) {
    // Taken before the part is appended, so it is this part's own index. Parts are numbered parent
    // before child: the root is 0 with parent -1, its first child is 1, and that child's children
    // follow before the root's second child.
    int index = static_cast<int>(record.parts.size());
    record.parts.emplace_back();
    {
        // The reference is confined to this block because the recursion below appends to the same
        // list, which may move its elements. Later code goes through the index instead.
        TemplateInstance::Part& p = record.parts.back();
        p.object = g.weak_from_this();
        p.parent = parent;
        p.path = path;
        if (auto it = localIds.find(&g); it != localIds.end()) p.localId = it->second;
        p.name = g.name();
        p.tag = g.tag();
        p.layer = g.layer();
        p.active = g.activeFlag();
        p.position = g.transform().localPosition();
        p.rotation = g.transform().localRotation();
        p.scale = g.transform().localScale();
        // The Transform is left out because its values are kept in position, rotation and scale
        // above. Each piece starts with empty fields; ReadInstanceFields fills them once the
        // values have been read.
        for (auto& c : g.components())
            if (!dynamic_cast<Transform*>(c.get()))
                p.components.push_back(
                    {c->weak_from_this(), c->Type().name, c->enabled(), OrderedJson::object()});
    }
    if (parent >= 0) record.parts[static_cast<std::size_t>(parent)].children.push_back(index);
    for (auto& ch : g.children()) {
        // The root's name is never part of a path: under a root named "Rig", a child is "Aim" and
        // its child "Aim/Gun". Renaming the instance therefore leaves override keys valid.
        std::string childPath = path == "." ? ch->name() : path + "/" + ch->name();
        RecordParts(record, *ch, index, childPath, localIds);
    }
}

// Needs the complete list, hence two passes: with two siblings named "Wall", the first can only be
// marked as shared after the second has been counted.
void MarkSharedPaths(TemplateInstance& record) {
    std::unordered_map<std::string, int> count;
    for (auto& p : record.parts)
        ++count[p.path];
    for (auto& p : record.parts)
        p.pathUnique = count[p.path] == 1;
}

} // namespace

// Parses a template once per loader and hands the same PartFile to every instance. The map holds
// it by unique_ptr, so the file pointers that scopes keep stay valid as more templates are added.
// A file that fails is not cached; when CountTemplate has swallowed the error, the read in
// BuildInstance meets it again and reports it.
const Loader::PartFile& Loader::ReadPartFile(const TemplatePath& where) {
    if (auto it = partFiles_.find(where.key); it != partFiles_.end()) return *it->second;
    auto part = std::make_unique<PartFile>();
    part->file = Parse(ReadText(where.full), where.shown);
    FileScope scope;
    scope.file = &part->file;
    try {
        const Json& root = part->file.root;
        if (!root.is_object()) Fault("", "", "a template file holds an object {\"object\": {...}}");
        CheckKeys(root, "", {"description", "layers", "materials", "object"}, "a template file");
        if (auto it = root.find("description"); it != root.end())
            RequireString(*it, "/description", "a text in quotes");
        auto obj = root.find("object");
        if (obj == root.end()) Fault("", "", "a template file needs an \"object\"");
        // Layers and materials are read here rather than per instance, so all instances of the
        // template share one set of assets.
        ReadLayers(scope, root);
        ReadMaterials(scope, root, true);
        ReadAssetFields(scope);
    } catch (const LoadFault& f) {
        // The fault's pointer refers to this template's text, so it has to become an error here; a
        // caller would resolve it against the placing file.
        throw ToError(part->file, f);
    }
    part->assetIds = std::move(scope.assetIds);
    part->layers = std::move(scope.layers);
    return *(partFiles_[where.key] = std::move(part));
}

// Builds the instance at `pointer` and returns its root, with field values still unread. The order
// matters: refuse cycles and oversized scenes, build the template, record it, then apply the
// placing file's changes. A fault inside the template is reported against the template's file, a
// fault in the changes against the placing file.
std::shared_ptr<SceneObject> Loader::BuildInstance(FileScope& scope, const Json& j,
                                                   const std::string& pointer, SceneObject* parent,
                                                   const std::string& parentPath, bool detached) {
    // Until the template's object is made, the instance is known by the name it gives, if any.
    std::string path;
    if (auto it = j.find("name"); it != j.end() && it->is_string())
        path = parentPath.empty() ? it->get<std::string>() : parentPath + "/" + it->get<std::string>();
    try {
        std::string tp = PointerChild(pointer, "template");
        const std::string& rel = RequireString(j["template"], tp, "a template path in quotes");
        TemplatePath where = FindTemplate(rel, tp, "");
        std::string chain;
        for (auto& open : templateStack_)
            chain += open.rel + " -> ";
        // Compares resolved keys rather than the written path, so two spellings that resolve to
        // the same key still count as a cycle. With a.json open and placing b.json, which places
        // a.json, the message shows "a.json -> b.json -> a.json".
        for (auto& open : templateStack_)
            if (open.key == where.key)
                Fault(tp, "",
                      "template '" + ShownText(rel, 80) + "' includes itself (" + chain + where.rel + ")");
        CheckBudget(where, tp);

        // A fresh scope per instance keeps the ids of its objects apart, so a template placed
        // twice does not clash with itself. Assets and layers are copied from the shared PartFile.
        auto inst = std::make_unique<FileScope>();
        inst->instance = true;
        std::shared_ptr<SceneObject> root;
        try {
            const PartFile& part = ReadPartFile(where);
            inst->file = &part.file;
            inst->assetIds = part.assetIds;
            inst->layers = part.layers;
            // Pushed before the build so that templates placed inside this one see it in the cycle
            // check, the depth count and the messages.
            templateStack_.push_back(where);
            try {
                root = BuildObject(*inst, part.file.root["object"], "/object", parent, parentPath, detached);
            } catch (const LoadFault& f) {
                throw ToError(part.file, f);
            }
            templateStack_.pop_back();
        } catch (const SceneFileError& e) {
            throw WithNote(e, UsedByNote(*scope.file, tp));
        }

        auto record = std::make_shared<TemplateInstance>();
        record->templatePath = rel;
        std::unordered_map<const Object*, std::string> localIds;
        for (auto& [id, o] : inst->ids)
            localIds[o] = id;
        // Must come before any change below. If the template's root is "Rig" and the instance is
        // named "Player", the record keeps "Rig", and that difference is what a save can detect.
        RecordParts(*record, *root, -1, ".", localIds);
        MarkSharedPaths(*record);

        // Faults from the key and name checks are reported under the template's own name, for
        // example "Level/Rig"; once the new name is set, the path is made again as "Level/Player".
        path = parentPath.empty() ? root->name() : parentPath + "/" + root->name();
        CheckKeys(j, pointer, kInstanceKeys, "a template instance");
        if (auto it = j.find("name"); it != j.end())
            root->SetName(RequireString(*it, PointerChild(pointer, "name"), "a name in quotes"));
        path = parentPath.empty() ? root->name() : parentPath + "/" + root->name();
        ReadObjectFlags(scope, j, pointer, *root, path);
        if (auto it = j.find("id"); it != j.end()) {
            // The instance's id names the template's other objects in this file; the root
            // is named by it alone.
            const std::string& id = it->get_ref<const std::string&>();
            // Nesting stacks the prefixes: an object "c" in a template placed as "b" is "b/c" in
            // the middle file, and "player/b/c" where that file is placed as "player". Without an
            // "id", none of the template's objects can be named from the placing file.
            for (auto& [inner, o] : inst->ids)
                if (o != root.get())
                    AddId(scope, id + "/" + inner, PointerChild(pointer, "id"), *o,
                          path + " (template " + where.rel + ")");
        }
        if (auto it = j.find("transform"); it != j.end())
            ReadTransform(*it, PointerChild(pointer, "transform"), root->transform(), *scope.file);
        // Override keys are looked up in the record only, so the components and children added
        // below can never be their targets.
        if (auto it = j.find("overrides"); it != j.end())
            ReadOverrides(scope, *it, PointerChild(pointer, "overrides"), *record, path, where.shown,
                          detached);
        if (auto it = j.find("components"); it != j.end()) {
            std::string cp = PointerChild(pointer, "components");
            if (!it->is_array()) Fault(cp, "", "expected a list of components, found " + DescribeJson(*it));
            for (std::size_t i = 0; i < it->size(); ++i)
                BuildComponent(scope, (*it)[i], PointerChild(cp, i), *root, path);
        }
        if (auto it = j.find("children"); it != j.end()) {
            std::string chp = PointerChild(pointer, "children");
            if (!it->is_array()) Fault(chp, "", "expected a list of objects, found " + DescribeJson(*it));
            for (std::size_t i = 0; i < it->size(); ++i)
                BuildObject(scope, (*it)[i], PointerChild(chp, i), root.get(), path, detached);
        }
        instances_.push_back({root.get(), record});
        // Hands the inner scope to the placing scope, which keeps it until the second pass. The
        // placing file and pointer go along so that a later error can still say where the template
        // was used.
        scope.instances.push_back({std::move(inst), std::move(record), scope.file, std::move(tp)});
        return root;
    } catch (LoadFault& f) {
        // Only an empty object is filled in, so a fault from a nested child keeps its more exact
        // path.
        if (f.object.empty()) f.object = path;
        throw;
    }
}

// Applies names, flags, placement, enabled states and additions at once, but only queues field
// values. `record` must already describe the whole template, since paths and components are
// matched against it and not against the live objects.
void Loader::ReadOverrides(FileScope& scope, const Json& j, const std::string& pointer,
                           TemplateInstance& record, const std::string& instancePath,
                           const std::string& shown, bool detached) {
    if (!j.is_object())
        Fault(pointer, "",
              "expected {\"path/in/template\": {\"Component\": {\"field\": value}}, ...}, found " +
                  DescribeJson(j));
    const std::string note = "override of " + shown;
    // Runs parallel to record.parts, so a position found here is also the index of the part. The
    // paths hold the template's names: after an override renames "Aim" to "Arm", the key is still
    // "Aim".
    std::vector<std::string> paths;
    for (auto& p : record.parts)
        paths.push_back(p.path);
    for (auto& [key, entry] : j.items()) {
        std::string ptr = PointerChild(pointer, key);
        std::size_t n = static_cast<std::size_t>(std::count(paths.begin(), paths.end(), key));
        if (n == 0) {
            std::string reason = "no object '" + key + "' in template " + shown;
            std::string near = Suggest(key, paths);
            if (!near.empty())
                reason += " (did you mean '" + near + "'?)";
            else
                reason +=
                    " (paths are names from the template's object down, \"a/b\"; \".\" is the object itself)";
            Fault(ptr, "", reason);
        }
        if (n > 1)
            Fault(ptr, "",
                  "'" + key + "' names " + std::to_string(n) + " objects in template " + shown +
                      "; an override cannot tell them apart");
        auto at = std::find(paths.begin(), paths.end(), key) - paths.begin();
        TemplateInstance::Part& part = record.parts[static_cast<std::size_t>(at)];
        auto target = std::static_pointer_cast<SceneObject>(part.object.lock());
        std::string objectPath = key == "." ? instancePath : instancePath + "/" + key;
        if (!entry.is_object())
            Fault(ptr, "",
                  "expected {\"Component\": {\"field\": value}, \"active\": ..., ...}, found " +
                      DescribeJson(entry));
        try {
            for (auto& [k, v] : entry.items()) {
                std::string kp = PointerChild(ptr, k);
                if (IsObjectKey(k) && key == ".")
                    Fault(kp, "", "set \"" + k + "\" on the instance itself, beside \"template\"");
                if (k == "name") {
                    target->SetName(RequireString(v, kp, "a name in quotes"));
                } else if (k == "transform") {
                    ReadTransform(v, kp, target->transform(), *scope.file);
                } else if (k == "tag" || k == "layer" || k == "active") {
                    // ReadObjectFlags takes an object holding the flags, so the single key is
                    // wrapped in one. It gets `ptr`, the entry that really holds the key, to keep
                    // pointers in messages true to the file.
                    Json flags = Json::object();
                    flags[k] = v;
                    ReadObjectFlags(scope, flags, ptr, *target, objectPath);
                } else if (k == "components") {
                    if (!v.is_array())
                        Fault(kp, "", "expected a list of components, found " + DescribeJson(v));
                    for (std::size_t i = 0; i < v.size(); ++i)
                        BuildComponent(scope, v[i], PointerChild(kp, i), *target, objectPath);
                } else if (k == "children") {
                    if (!v.is_array()) Fault(kp, "", "expected a list of objects, found " + DescribeJson(v));
                    for (std::size_t i = 0; i < v.size(); ++i)
                        BuildObject(scope, v[i], PointerChild(kp, i), target.get(), objectPath, detached);
                } else {
                    // A component the template put there, by its type.
                    std::size_t found = 0;
                    Component* comp = nullptr;
                    // Counts recorded pieces, so a component of the same type added through
                    // "components" does not make the key ambiguous. Two BoxColliders made by the
                    // template do, and are refused.
                    for (auto& piece : part.components)
                        if (piece.type == k) {
                            ++found;
                            comp = static_cast<Component*>(piece.component.lock().get());
                        }
                    if (found == 0) {
                        // Separates a misspelt or unregistered type from a known type this object
                        // merely lacks, as the two need different advice.
                        if (!TypeRegistry::Instance().Find(k)) Fault(kp, "", UnknownTypeReason(k));
                        Fault(kp, "",
                              "object '" + key + "' in template " + shown + " has no component " + k +
                                  " (add one with \"components\": [...])");
                    }
                    if (found > 1)
                        Fault(kp, "",
                              "object '" + key + "' in template " + shown + " has " + std::to_string(found) +
                                  " components " + k + "; an override cannot tell them apart");
                    if (!v.is_object())
                        Fault(kp, "",
                              "expected the fields to change {\"field\": value, ...}, found " +
                                  DescribeJson(v));
                    if (v.contains("type"))
                        Fault(PointerChild(kp, "type"), "",
                              "the key names the component already; a field named \"type\" goes under "
                              "\"fields\"");
                    ComponentFields fields = FieldsOf(v, kp);
                    if (auto en = v.find("enabled"); en != v.end()) {
                        if (!en->is_boolean())
                            Fault(PointerChild(kp, "enabled"), "",
                                  "expected true or false, found " + DescribeJson(*en));
                        // Takes effect now, unlike the fields; the record was made earlier and
                        // still holds the template's own enabled state.
                        comp->SetEnabled(en->get<bool>());
                    }
                    // Queued because the template's own fields are not read yet and would
                    // overwrite a value set now, and because a reference may name an object built
                    // later.
                    scope.overrides.push_back(
                        {comp, fields.node, fields.pointer, objectPath, fields.inlineFields, note});
                }
            }
        } catch (LoadFault& f) {
            if (f.object.empty()) f.object = objectPath;
            if (f.note.empty()) f.note = note;
            throw;
        }
    }
}

// Second pass for one instance: reads the template's fields, then snapshots them. If the template
// sets _force to 5 and the placing file to 12, the record must hold 5, so this has to finish
// before the placing scope's overrides run.
void Loader::ReadInstanceFields(FileScope::PendingInstance& pending) {
    try {
        try {
            ReadFields(*pending.scope);
        } catch (const LoadFault& f) {
            throw ToError(*pending.scope->file, f);
        }
    } catch (const SceneFileError& e) {
        // By now the error names the template's file; the note adds the place in the file that
        // used it.
        throw WithNote(e, UsedByNote(*pending.usedIn, pending.pointer));
    }
    // What the template set, before the placing file's overrides go over it.
    for (auto& part : pending.record->parts)
        for (auto& piece : part.components)
            if (auto c = std::static_pointer_cast<Component>(piece.component.lock())) {
                JsonFieldWriter writer(piece.fields, false, RefToken);
                c->Type().VisitFields(*c, writer);
            }
}

} // namespace sc::scenefile
