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

#include "platform/core/Files.hpp"
#include "platform/core/JsonRead.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/DesignCommand.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace sc {

namespace fs = std::filesystem;

namespace {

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

} // namespace

int RunSceneCommand(const SceneCommandOptions& o, std::ostream& out, std::ostream& err) {
    const char* verb = "slingcube scene command: ";
    // The file is read once here, so that what is wrong with the path is told before anything
    // runs (the scene's load reads it again).
    std::string text;
    if (FileRead r = ReadFileText(o.file, text); !r) {
        err << verb << ShownText(o.file, 200) << ": " << r.why << "\n";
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
    // beside the file (scenes/templates, scenes/demos/templates); for a link, beside the file
    // it leads to, which is the one written.
    fs::path real = file;
    std::string why;
    if (!FollowLinks(file, real, why)) real = file;
    options.templatesDir =
        (o.scenesDir.empty() ? real.parent_path() : fs::path(FindScenesDir(o.scenesDir))) / "templates";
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

    const DesignCommandOutcome done = RunDesignCommand(runner, scene, *target, *command, o.maxFrames);
    for (const LogLine& l : done.log)
        (l.error ? err : out) << (l.error ? verb : "") << l.text << "\n";
    if (done.stillRunning) {
        err << verb << "\"" << o.command << "\" was still running after " << done.frames
            << " design frames (--max-frames); " << o.file << " is left as it was\n";
        return 1;
    }
    if (done.failed) {
        err << verb << "\"" << o.command << "\" failed; " << o.file << " is left as it was\n";
        return 1;
    }
    out << o.component << " \"" << o.command << "\" on '" << o.objectPath << "'";
    if (done.frames > 0)
        out << ", " << done.frames << (done.frames == 1 ? " design frame" : " design frames");
    out << "\n";
    if (done.changes.empty()) {
        out << "nothing changed; " << o.file << " is left as it was\n";
        return 0;
    }
    for (const std::string& l : done.changes)
        out << l << "\n";
    if (!done.savedDataChanged) {
        out << "none of it is saved with the scene; " << o.file << " is left as it was\n";
        return 0;
    }
    try {
        SaveSceneFile(scene, file);
    } catch (const std::exception& e) {
        err << verb << e.what() << "; " << o.file << " is left as it was\n";
        return 1;
    }
    out << "wrote " << o.file << "\n";
    return 0;
}

} // namespace sc
