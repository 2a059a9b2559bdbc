// `slingcube scene command FILE OBJECT-PATH COMPONENT "COMMAND"`: runs a design-time command
// on a scene file and writes the scene back.
//
// The scene is loaded in design mode (no game hooks, no physics). The command runs, then
// design frames follow in which only the routines it started advance, until none is left
// (at most --max-frames of them). What changed is printed, one line per change
// (`LevelDestroed.rigidbodies: 0 -> 214 entries`), and the scene is saved over its file as
// saving does: ids kept, fields only where they differ from the defaults, template instances
// as instances with what differs from their template. A command that logs an error, or
// whose routines never end, leaves the file as it was.
#include "app/HeadlessRun.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/RunReport.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace sc {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

/// Seconds per design frame.
constexpr float kDesignFrame = 1.0f / 60.0f;

// --- Finding the target --------------------------------------------------------------------

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = path.find('/', from);
        parts.push_back(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos) return parts;
        from = slash + 1;
    }
}

std::string ListNames(const std::vector<SceneObject*>& objects) {
    std::string out;
    for (const SceneObject* g : objects)
        out += "\n  " + g->name();
    return out.empty() ? "\n  (none)" : out;
}

std::vector<SceneObject*> ChildrenOf(const SceneObject& g) {
    std::vector<SceneObject*> out;
    for (auto& ch : g.children())
        if (!ch->IsDestroyed()) out.push_back(ch.get());
    return out;
}

/// The object at `path` ("Root/Child"); a UsageError naming what exists where it ends.
SceneObject& FindObject(Scene& scene, const std::string& path) {
    std::vector<SceneObject*> here = scene.RootObjects();
    SceneObject* found = nullptr;
    std::string walked;
    for (const std::string& part : SplitPath(path)) {
        SceneObject* next = nullptr;
        for (SceneObject* g : here)
            if (g->name() == part) {
                next = g;
                break;
            }
        if (!next)
            throw UsageError("no object '" + path + "' in the scene; " +
                             (found ? "'" + walked + "' holds:" : std::string("its root objects are:")) +
                             ListNames(here));
        found = next;
        walked += (walked.empty() ? "" : "/") + part;
        here = ChildrenOf(*next);
    }
    return *found;
}

std::string CommandList(const TypeInfo& type) {
    std::string out;
    for (const TypeInfo* t = &type; t; t = t->base)
        for (const CommandInfo& c : t->commands)
            out += (out.empty() ? "\"" : ", \"") + c.menuText + "\"";
    return out.empty() ? "no design-time commands" : "the commands " + out;
}

Component& FindComponent(SceneObject& g, const std::string& typeName) {
    std::string present;
    for (auto& c : g.components()) {
        if (c->IsDestroyed() || dynamic_cast<Transform*>(c.get())) continue;
        if (c->Type().name == typeName) return *c;
        present += "\n  " + c->Type().name + " (" + CommandList(c->Type()) + ")";
    }
    throw UsageError("'" + g.Path() + "' carries no " + typeName +
                     "; its components are:" + (present.empty() ? "\n  (none)" : present));
}

// --- Waiting for the routines --------------------------------------------------------------

bool AnyRoutines(const SceneObject& g) {
    for (auto& c : g.components())
        if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && !b->IsDestroyed() && b->HasRoutines())
            return true;
    for (auto& ch : g.children())
        if (AnyRoutines(*ch)) return true;
    return false;
}

bool AnyRoutines(const Scene& scene) {
    for (auto& r : scene.roots())
        if (AnyRoutines(*r)) return true;
    return false;
}

// --- What changed --------------------------------------------------------------------------

// The scene before and after, as a run report describes it: every object by path with its
// flags, its world placement and every reflected field of its components. That view is the
// same whether an object was written out whole or as a template instance with overrides.

/// A reported object, and the paths of its children in order.
struct Reported {
    const Json* json = nullptr;
    std::vector<std::string> children;
};

struct ReportedScene {
    std::map<std::string, Reported> objects;
    std::vector<std::string> roots;
    Json materials;

    explicit ReportedScene(const Json& report) {
        std::map<std::string, int> seen;
        for (const Json& o : report.at("objects")) {
            // Two siblings of one name are told apart by their place among the namesakes.
            std::string path = o.value("path", std::string("?"));
            if (int n = seen[path]++) path += " #" + std::to_string(n + 1);
            objects[path].json = &o;
            const std::size_t slash = path.rfind('/');
            auto& siblings = slash == std::string::npos ? roots : objects[path.substr(0, slash)].children;
            siblings.push_back(path);
        }
    }
};

std::string Entries(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

/// "rigidbodies: 0 -> 214 entries", or empty when the field did not change.
std::string FieldChange(const std::string& name, const Json& before, const Json& after) {
    if (before == after) return {};
    if (!before.is_array() && !after.is_array()) return name + ": " + before.dump() + " -> " + after.dump();
    const std::size_t was = before.is_array() ? before.size() : 0;
    const std::size_t now = after.is_array() ? after.size() : 0;
    if (was != now) return name + ": " + std::to_string(was) + " -> " + Entries(now);
    return name + ": " + Entries(now) + ", changed";
}

class ChangeReport {
public:
    ChangeReport(const Json& before, const Json& after, const Component& target)
        : targetPath_(target.sceneObject().Path()), targetType_(target.Type().name), before_(before),
          after_(after) {
        for (auto& [path, now] : after_.objects)
            if (now.json)
                CompareObject(path, before_.objects.count(path) ? &before_.objects[path] : nullptr, now);
        for (auto& [path, was] : before_.objects)
            if (was.json && !after_.objects.count(path)) Group("object removed", path);
        CompareOrder("", before_.roots, after_.roots);
    }

    bool empty() const { return own_.empty() && lines_.empty() && grouped_.empty(); }

    void Print(std::ostream& out) const {
        for (const std::string& l : own_)
            out << l << "\n";
        for (const std::string& l : lines_)
            out << l << "\n";
        for (const auto& [change, paths] : grouped_) {
            out << change << ": ";
            if (paths.size() == 1) {
                out << "'" << paths.front() << "'\n";
                continue;
            }
            out << paths.size() << " objects ('" << paths.front() << "'";
            for (std::size_t i = 1; i < paths.size() && i < 3; ++i)
                out << ", '" << paths[i] << "'";
            out << (paths.size() > 3 ? ", ...)\n" : ")\n");
        }
    }

private:
    // The same change on many objects (214 pieces switched on) is one line.
    void Group(const std::string& change, const std::string& path) {
        auto it = std::find_if(grouped_.begin(), grouped_.end(), [&](auto& g) { return g.first == change; });
        if (it == grouped_.end()) {
            grouped_.push_back({change, {}});
            it = std::prev(grouped_.end());
        }
        it->second.push_back(path);
    }

    void CompareObject(const std::string& path, const Reported* was, const Reported& now) {
        if (!was || !was->json) {
            Group("object added", path);
            return;
        }
        const Json& a = *was->json;
        const Json& b = *now.json;
        if (a.value("active", true) != b.value("active", true))
            Group(b.value("active", true) ? "switched on" : "switched off", path);
        for (const char* key : {"position", "rotation", "scale"})
            if (a.value(key, Json()) != b.value(key, Json())) Group(std::string("moved (") + key + ")", path);
        CompareComponents(path, a.value("components", Json::array()), b.value("components", Json::array()));
        CompareOrder(path, was->children, now.children);
    }

    void CompareComponents(const std::string& path, const Json& before, const Json& after) {
        // Components pair up by type and by their rank among those of the type.
        std::map<std::string, std::vector<const Json*>> was;
        for (const Json& c : before)
            was[c.value("type", "")].push_back(&c);
        std::map<std::string, std::size_t> seen;
        for (const Json& c : after) {
            const std::string type = c.value("type", "");
            const std::size_t rank = seen[type]++;
            const auto it = was.find(type);
            if (it == was.end() || rank >= it->second.size()) {
                Group("+ " + type, path);
                continue;
            }
            const Json& a = *it->second[rank];
            const bool own = path == targetPath_ && type == targetType_ && rank == 0;
            auto note = [&](const std::string& change) {
                if (change.empty()) return;
                if (own)
                    own_.push_back(change);
                else
                    Group(change, path);
            };
            note(FieldChange(type + ".enabled", a.value("enabled", Json()), c.value("enabled", Json())));
            const Json fa = a.value("fields", Json::object()), fb = c.value("fields", Json::object());
            for (auto& [k, v] : fb.items())
                note(FieldChange(type + "." + k, fa.value(k, Json()), v));
            for (auto& [k, v] : fa.items())
                if (!fb.contains(k)) note(FieldChange(type + "." + k, v, Json()));
        }
        for (auto& [type, list] : was)
            for (std::size_t rank = seen[type]; rank < list.size(); ++rank)
                Group("- " + type, path);
    }

    void CompareOrder(const std::string& parent, const std::vector<std::string>& before,
                      const std::vector<std::string>& after) {
        std::vector<std::string> kept, old;
        for (const std::string& p : after)
            if (std::find(before.begin(), before.end(), p) != before.end()) kept.push_back(p);
        for (const std::string& p : before)
            if (std::find(after.begin(), after.end(), p) != after.end()) old.push_back(p);
        if (kept == old) return;
        std::size_t moved = 0;
        for (std::size_t i = 0; i < kept.size(); ++i)
            moved += kept[i] != old[i];
        lines_.push_back((parent.empty() ? std::string("the root objects") : "'" + parent + "'") +
                         ": children reordered (" + std::to_string(moved) + " of " +
                         std::to_string(kept.size()) + " in another place)");
    }

    std::string targetPath_, targetType_;
    ReportedScene before_, after_;
    std::vector<std::string> own_; // the command's own component first
    std::vector<std::string> lines_;
    std::vector<std::pair<std::string, std::vector<std::string>>> grouped_;
};

} // namespace

int RunSceneCommand(const SceneCommandOptions& o, std::ostream& out, std::ostream& err) {
    const char* verb = "slingcube scene command: ";
    std::error_code ec;
    if (!fs::is_regular_file(o.file, ec)) {
        err << verb << o.file << ": no such scene file\n";
        return 2;
    }
    if (o.maxFrames < 0) {
        err << verb << "--max-frames must be 0 or more\n";
        return 2;
    }
    Runner runner;
    runner.SetDesignMode(true);
    SceneFileOptions options;
    const fs::path file = o.file;
    // Templates resolve where the game finds them: the scenes folder's, or else the one
    // beside the file (scenes/templates, scenes/demos/templates).
    options.templatesDir =
        (o.scenesDir.empty() ? file.parent_path() : fs::path(FindScenesDir(o.scenesDir))) / "templates";
    runner.SetBuildList({{file.stem().string(), [&](Scene& s) { LoadSceneFile(file, s, options); }}});
    if (!runner.LoadSceneNow(0)) {
        for (auto& l : runner.log.lines)
            if (l.error) err << verb << l.text << "\n";
        return 1;
    }
    Scene& scene = runner.activeScene();

    Component* target = nullptr;
    const CommandInfo* command = nullptr;
    try {
        target = &FindComponent(FindObject(scene, o.objectPath), o.component);
        command = target->Type().FindCommand(o.command);
        if (!command)
            throw UsageError(o.component + " on '" + o.objectPath + "' has no command \"" + o.command +
                             "\"; it has " + CommandList(target->Type()));
    } catch (const UsageError& e) {
        err << verb << e.what() << "\n";
        return 2;
    }

    const Json before = Json::parse(RunReportJson(runner, 0));
    const std::string savedBefore = SaveSceneText(scene);
    const std::size_t quiet = runner.log.lines.size();
    try {
        command->run(*target);
    } catch (...) {
        runner.ReportHookError(target, o.command.c_str(), std::current_exception());
    }
    int frames = 0;
    while (AnyRoutines(scene) && frames < o.maxFrames) {
        runner.StepDesign(kDesignFrame);
        ++frames;
    }
    bool failed = false;
    for (std::size_t i = quiet; i < runner.log.lines.size(); ++i) {
        const LogLine& l = runner.log.lines[i];
        (l.error ? err : out) << (l.error ? verb : "") << l.text << "\n";
        failed = failed || l.error;
    }
    if (AnyRoutines(scene)) {
        err << verb << "\"" << o.command << "\" was still running after " << frames
            << " design frames (--max-frames); " << o.file << " is left as it was\n";
        return 1;
    }
    if (failed) {
        err << verb << "\"" << o.command << "\" failed; " << o.file << " is left as it was\n";
        return 1;
    }

    const Json after = Json::parse(RunReportJson(runner, 0));
    const ChangeReport changes(before, after, *target);
    out << o.component << " \"" << o.command << "\" on '" << o.objectPath << "'";
    if (frames > 0) out << ", " << frames << (frames == 1 ? " design frame" : " design frames");
    out << "\n";
    if (changes.empty()) {
        out << "nothing changed; " << o.file << " is left as it was\n";
        return 0;
    }
    changes.Print(out);
    if (SaveSceneText(scene) == savedBefore) {
        out << "none of it is saved with the scene; " << o.file << " is left as it was\n";
        return 0;
    }
    try {
        SaveSceneFile(scene, file);
    } catch (const std::exception& e) {
        err << verb << e.what() << "\n";
        return 1;
    }
    out << "wrote " << o.file << "\n";
    return 0;
}

} // namespace sc
