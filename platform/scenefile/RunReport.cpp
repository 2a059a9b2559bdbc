// The run report (see RunReport.hpp).
#include "platform/scenefile/RunReport.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/scenefile/JsonFields.hpp"
#include "platform/scenefile/SceneFileData.hpp"

namespace sc {

using namespace scenefile;

namespace {

// Writes the state of a run as one JSON text. RunReportJson gathers the run's own records first,
// then goes through the open scenes and the persistent scene and has Describe add each live
// object, parents before their children, to one flat list. Reference fields go through
// ReportLabel, which names a target by its path, by its template file or by its display name. The
// order of scenes, objects and keys comes from the order in which they are visited here.
std::vector<Scene*> ScenesOf(Runner& runner) {
    std::vector<Scene*> out;
    for (auto& s : runner.openScenes())
        out.push_back(s.get());
    out.push_back(&runner.persistentScene());
    return out;
}

std::string TemplateLabel(Runner& runner, const SceneObject& g) {
    const SceneObject* root = &g;
    while (root->parentObject())
        root = root->parentObject();
    // Only a template's root is registered with a file, so the search uses the top of the parent
    // chain. Scenes are asked in turn, since each keeps its templates in its own SceneFileData.
    for (Scene* s : ScenesOf(runner))
        if (auto* data = s->FindExtension<SceneFileData>())
            if (const std::string* path = data->TemplateOf(*root)) {
                std::string label = "template:" + *path;
                // The root's name gives way to the file: for root "Gun" from gun.json and an
                // object at "Gun/Barrel", "/Barrel" is left and the label is
                // "template:gun.json/Barrel".
                if (root != &g) label += g.Path().substr(root->name().size());
                return label;
            }
    return "(detached) " + g.Path();
}

void Describe(Runner& runner, Scene& scene, SceneObject& g, OrderedJson& out) {
    OrderedJson o = OrderedJson::object();
    Transform& t = g.transform();
    o["scene"] = scene.name();
    o["path"] = g.Path();
    o["active"] = g.activeFlag();
    o["activeInTree"] = g.activeInTree();
    o["position"] = Vec3Json(t.position());
    o["rotation"] = QuatJson(t.rotation());
    o["scale"] = Vec3Json(t.worldScale());
    OrderedJson comps = OrderedJson::array();
    for (auto& c : g.components()) {
        // The Transform is left out because the object's own entry already holds position,
        // rotation and scale.
        if (c->IsDestroyed() || dynamic_cast<Transform*>(c.get())) continue;
        OrderedJson cj = OrderedJson::object();
        cj["type"] = c->Type().name;
        cj["enabled"] = c->enabled();
        OrderedJson fields = OrderedJson::object();
        JsonFieldWriter writer(fields, true, [&runner](Object* target) -> OrderedJson {
            // ReportLabel gives "" for no target; the test here makes an empty reference read as
            // null instead.
            if (!target) return nullptr;
            return ReportLabel(runner, target);
        });
        c->Type().VisitFields(*c, writer);
        cj["fields"] = std::move(fields);
        comps.push_back(std::move(cj));
    }
    o["components"] = std::move(comps);
    out.push_back(std::move(o));
    // Children follow their parent in the same list rather than nesting inside it; their path
    // shows the tree.
    for (auto& ch : g.children())
        if (!ch->IsDestroyed()) Describe(runner, scene, *ch, out);
}

} // namespace

std::string ReportLabel(Runner& runner, const Object* target) {
    if (!target) return "";
    if (auto* c = dynamic_cast<const Component*>(target)) {
        SceneObject* owner = c->OwnerOrNull();
        // A component is named by its owner alone, so references to two components of one object
        // read the same.
        return owner ? ReportLabel(runner, owner) : "";
    }
    // An object outside every scene is either part of a template or detached, and TemplateLabel
    // tells these apart.
    if (auto* g = dynamic_cast<const SceneObject*>(target))
        return g->scene() ? g->Path() : TemplateLabel(runner, *g);
    return target->DisplayName();
}

std::string RunReportJson(Runner& runner, std::uint64_t frames) {
    OrderedJson r = OrderedJson::object();
    r["frames"] = frames;
    Scene& active = runner.activeScene();
    r["activeScene"] = {{"name", active.name()}, {"buildIndex", active.buildIndex()}};
    OrderedJson loads = OrderedJson::array();
    for (auto& l : runner.sceneLoads())
        loads.push_back({{"frame", l.frame}, {"name", l.name}, {"buildIndex", l.buildIndex}});
    r["sceneLoads"] = std::move(loads);
    OrderedJson log = OrderedJson::array();
    for (auto& l : runner.log.lines)
        log.push_back({{"frame", l.frame}, {"text", l.text}, {"error", l.error}});
    r["log"] = std::move(log);
    OrderedJson prefs = OrderedJson::object();
    for (auto& [key, value] : runner.prefs.values())
        prefs[key] = value;
    r["prefs"] = std::move(prefs);
    OrderedJson objects = OrderedJson::array();
    for (Scene* s : ScenesOf(runner))
        for (auto& root : s->roots())
            if (!root->IsDestroyed()) Describe(runner, *s, *root, objects);
    r["objects"] = std::move(objects);
    // Invalid UTF-8 in a log line (bytes from a file) is replaced rather than thrown on.
    return r.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

} // namespace sc
