// Running a design-time command on a loaded scene, and telling what it changed.
#include "platform/scenefile/DesignCommand.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/RunReport.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>

namespace sc {

namespace {

using Json = nlohmann::ordered_json;

// --- Waiting for the routines --------------------------------------------------------------

bool AnyRoutines(const SceneObject& g) {
    // Runs a design-time command on one component and describes in lines of text what it changed
    // in the scene. RunDesignCommand takes a report of the scene, runs the command, steps design
    // frames until no behaviour has routines left or the frame limit is reached, and then takes a
    // second report. ChangeReport indexes both reports by object path and compares objects,
    // components, fields and child order. A command that failed or is still running gets its log
    // but no list of changes.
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
    // Points into the report, which must outlive this entry. Stays null when the entry exists only
    // because a child's path named it as parent.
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
            // The count before the increment decides: the first "Level/Piece" finds 0 and keeps
            // its path, the second finds 1 and becomes "Level/Piece #2".
            if (int n = seen[path]++) path += " #" + std::to_string(n + 1);
            objects[path].json = &o;
            const std::size_t slash = path.rfind('/');
            // A path without a slash is a root. Otherwise operator[] creates the parent's entry if
            // it has not been listed yet, so children need not come after their parent.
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
    // Callers pass null for a field that one side lacks, so a new field reads like "null -> 3".
    if (!before.is_array() && !after.is_array()) return name + ": " + before.dump() + " -> " + after.dump();
    // A side that is not an array counts as 0 entries, so a field going from null to 214 items
    // reads "0 -> 214 entries".
    const std::size_t was = before.is_array() ? before.size() : 0;
    const std::size_t now = after.is_array() ? after.size() : 0;
    if (was != now) return name + ": " + std::to_string(was) + " -> " + Entries(now);
    return name + ": " + Entries(now) + ", changed";
}

// Does all its comparing in the constructor; Lines only formats the result. Changes to the
// command's own component come first, then reordered children, then changes grouped over objects.
class ChangeReport {
public:
    ChangeReport(const Json& before, const Json& after, const Component& target)
        : targetPath_(target.sceneObject().Path()), targetType_(target.Type().name), before_(before),
          after_(after) {
        // The count test comes before operator[], which would otherwise add an empty entry to the
        // earlier scene.
        for (auto& [path, now] : after_.objects)
            if (now.json)
                CompareObject(path, before_.objects.count(path) ? &before_.objects[path] : nullptr, now);
        for (auto& [path, was] : before_.objects)
            if (was.json && !after_.objects.count(path)) Group("object removed", path);
        CompareOrder("", before_.roots, after_.roots);
    }

    bool empty() const { return own_.empty() && lines_.empty() && grouped_.empty(); }

    std::vector<std::string> Lines() const {
        std::vector<std::string> out(own_);
        out.insert(out.end(), lines_.begin(), lines_.end());
        for (const auto& [change, paths] : grouped_) {
            std::string l = change + ": ";
            if (paths.size() == 1) {
                out.push_back(l + "'" + paths.front() + "'");
                continue;
            }
            // Names at most three objects: five paths give "5 objects ('A', 'B', 'C', ...)", and
            // exactly three give the names without the dots.
            l += std::to_string(paths.size()) + " objects ('" + paths.front() + "'";
            for (std::size_t i = 1; i < paths.size() && i < 3; ++i)
                l += ", '" + paths[i] + "'";
            out.push_back(l + (paths.size() > 3 ? ", ...)" : ")"));
        }
        return out;
    }

private:
    // The same change on many objects (214 pieces switched on) is one line.
    void Group(const std::string& change, const std::string& path) {
        // A linear search over a vector keeps the groups in the order their changes were first
        // met, which a map would not.
        auto it = std::find_if(grouped_.begin(), grouped_.end(), [&](auto& g) { return g.first == change; });
        if (it == grouped_.end()) {
            grouped_.push_back({change, {}});
            it = std::prev(grouped_.end());
        }
        it->second.push_back(path);
    }

    void CompareObject(const std::string& path, const Reported* was, const Reported& now) {
        // A new object is reported once; its components and children order are not compared, as
        // there is nothing to set them against.
        if (!was || !was->json) {
            Group("object added", path);
            return;
        }
        const Json& a = *was->json;
        const Json& b = *now.json;
        // A missing flag counts as active, so leaving it out and writing true are no difference.
        if (a.value("active", true) != b.value("active", true))
            Group(b.value("active", true) ? "switched on" : "switched off", path);
        // The three are compared separately, so one object can appear in up to three groups.
        for (const char* key : {"position", "rotation", "scale"})
            if (a.value(key, Json()) != b.value(key, Json())) Group(std::string("moved (") + key + ")", path);
        CompareComponents(path, a.value("components", Json::array()), b.value("components", Json::array()));
        CompareOrder(path, was->children, now.children);
    }

    void CompareComponents(const std::string& path, const Json& before, const Json& after) {
        // Components pair up by type and by their rank among those of the type.
        std::map<std::string, std::vector<const Json*>> was;
        // These pointers lead into `before`, a temporary made by CompareObject that lives until
        // this call returns.
        for (const Json& c : before)
            was[c.value("type", "")].push_back(&c);
        std::map<std::string, std::size_t> seen;
        for (const Json& c : after) {
            const std::string type = c.value("type", "");
            // With two components of a type before and three after, the third has rank 2 and is
            // reported as added. Removing the first of two therefore shows as changes to the first
            // and removal of the last.
            const std::size_t rank = seen[type]++;
            const auto it = was.find(type);
            if (it == was.end() || rank >= it->second.size()) {
                Group("+ " + type, path);
                continue;
            }
            const Json& a = *it->second[rank];
            const bool own = path == targetPath_ && type == targetType_ && rank == 0;
            // Changes to the command's own component are kept as they are, without an object path;
            // the rest are grouped by object.
            auto note = [&](const std::string& change) {
                if (change.empty()) return;
                if (own)
                    own_.push_back(change);
                else
                    Group(change, path);
            };
            note(FieldChange(type + ".enabled", a.value("enabled", Json()), c.value("enabled", Json())));
            const Json fa = a.value("fields", Json::object()), fb = c.value("fields", Json::object());
            // This pass finds changed and new fields; the next one adds those that only the
            // earlier report has.
            for (auto& [k, v] : fb.items())
                note(FieldChange(type + "." + k, fa.value(k, Json()), v));
            for (auto& [k, v] : fa.items())
                if (!fb.contains(k)) note(FieldChange(type + "." + k, v, Json()));
        }
        // By now `seen` holds how many of each type remain, so ranks from there on have no
        // partner. Three before and one after leaves ranks 1 and 2, reported as two removals; a
        // type that is gone starts at 0.
        for (auto& [type, list] : was)
            for (std::size_t rank = seen[type]; rank < list.size(); ++rank)
                Group("- " + type, path);
    }

    void CompareOrder(const std::string& parent, const std::vector<std::string>& before,
                      const std::vector<std::string>& after) {
        // Only children present on both sides are compared, so adding or removing one is not a
        // reorder. From A, B, C to B, A, D the lists are B, A and A, B: 2 of 2 in another place.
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

// An empty change list does not by itself mean that nothing changed: `failed` and `stillRunning`
// have to be checked first.
DesignCommandOutcome RunDesignCommand(Runner& runner, Scene& scene, Component& target,
                                      const CommandInfo& command, int maxFrames) {
    DesignCommandOutcome done;
    // Behaviours' game hooks stay quiet while the command and its routines run, as on a scene
    // loaded for design; a game that was running goes on as it was afterwards.
    const bool wasDesign = runner.designMode();
    runner.SetDesignMode(true);
    // Taken after the switch to design mode, as the later report is, so the two are made under the
    // same mode.
    const Json before = Json::parse(RunReportJson(runner, 0));
    const std::string savedBefore = SaveSceneText(scene);
    // Log lines from this index on belong to this run; earlier ones are left out of the outcome.
    const std::size_t quiet = runner.log.lines.size();
    try {
        command.run(target);
    } catch (...) {
        // The exception stops here and goes to the runner's error reporting, so the steps below
        // still run and the earlier mode is restored.
        runner.ReportHookError(&target, command.menuText.c_str(), std::current_exception());
    }
    // Checked anew before each frame and over the whole scene, so routines started by other
    // routines or on other objects are waited for too. A `maxFrames` of 0 steps no frame.
    while (AnyRoutines(scene) && done.frames < maxFrames) {
        runner.StepDesign(kDesignFrame);
        ++done.frames;
    }
    for (std::size_t i = quiet; i < runner.log.lines.size(); ++i) {
        done.log.push_back(runner.log.lines[i]);
        done.failed = done.failed || runner.log.lines[i].error;
    }
    done.stillRunning = AnyRoutines(scene);
    // Half-finished work would give a misleading comparison, so the second report is made only
    // after a clean finish.
    if (!done.stillRunning && !done.failed) {
        const Json after = Json::parse(RunReportJson(runner, 0));
        done.changes = ChangeReport(before, after, target).Lines();
        // A change can show in the report without altering the saved text, so the flag needs both
        // tests; with no reported changes the scene is not saved again.
        done.savedDataChanged = !done.changes.empty() && SaveSceneText(scene) != savedBefore;
    }
    runner.SetDesignMode(wasDesign);
    return done;
}

} // namespace sc
