// Loading, saving and copying scenes made from files; scene events; the run report.
#include "TestComponents.hpp"

#include "platform/core/Runner.hpp"
#include "platform/scenefile/RunReport.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace sc::test {
namespace {

using nlohmann::json;

// Builds live objects from JSON text and compares them, the text saved from them, their spawned
// copies and the run report with what the text says. The fixture gives each test its own Runner;
// Load puts a loader for the text into the runner's build list, runs it and hands back the active
// scene, and Find then picks objects out by path. Many tests start from this one scene and index
// into it, so the order of its objects and of the onFire entries, and their numbers, are part of
// what the tests expect.
const char* kZooScene = R"({
  "layers": {"Ground": 8},
  "materials": {"zoo": {"type": "TestMaterial", "color": [0.95, 0.8, 0.2, 1], "width": 2}},
  "objects": [
    {"id": "zoo", "name": "Zoo", "tag": "Player", "layer": "Ground",
     "transform": {"position": [1, 2, 3], "euler": [0, 90, 0], "scale": [2, 2, 2]},
     "components": [
       {"type": "Zoo", "flag": true, "count": -7, "speed": 0.3, "label": "h\u00e9llo \"q\"",
        "v2": [1.5, -2], "v3": [0, 0.1, 1e-3], "q": [0, 0.7071068, 0, 0.7071068], "color": [1, 0, 0.5, 0.25],
        "mood": "Angry", "ints": [1, 2, 3], "bools": [true, false, true], "points": [[1, 2, 3], [4, 5, 6]],
        "inner": {"Value": 4, "colors": [[1, 1, 1, 1]]},
        "levels": [{"nameLevel": "one", "objectNoActive": [{"ref": "a"}, null], "lastCubValue": 3}],
        "other": {"ref": "a"}, "pivot": {"ref": "b"}, "probe": {"ref": "b", "component": "Probe"},
        "dots": [{"ref": "a"}, {"ref": "b"}], "material": {"ref": "zoo"}, "prefab": {"template": "mark.json"},
        "onFire": [{"target": {"ref": "b", "component": "Probe"}, "method": "Add", "arg": 2},
                   {"target": {"ref": "b", "component": "Probe"}, "method": "Scale", "arg": 1.5},
                   {"target": {"ref": "b"}, "method": "Say", "arg": "hi"},
                   {"target": {"ref": "b"}, "method": "Toggle", "arg": true},
                   {"target": {"ref": "b"}, "method": "Bump"},
                   {"target": {"ref": "a"}, "method": "SetActive", "arg": true}]}
     ],
     "children": [{"id": "a", "name": "A", "active": false}]},
    {"id": "b", "name": "B", "components": [{"type": "Probe", "enabled": false, "target": {"ref": "zoo"}}]}
  ]
})";

// The folder is spelt from the source root, so "mark.json" is found whatever directory the tests
// run from. The macro has to be a string literal, because it is joined to the text beside it.
SceneFileOptions Options() {
    SceneFileOptions o;
    o.templatesDir = SC_SOURCE_DIR "/tests/scenefile/data/templates";
    return o;
}

// An exact root name is tried first; otherwise the part before the first slash picks a root and
// the rest is looked up below it. "Zoo/A" splits into root "Zoo" and path "A". A root that lacks
// the path does not end the search, so a later root of the same name can still match. The result
// is null when nothing matches, and the scene keeps ownership.
SceneObject* Find(Scene& s, const std::string& path) {
    for (auto& r : s.roots()) {
        if (r->name() == path) return r.get();
        auto slash = path.find('/');
        if (slash != std::string::npos && r->name() == path.substr(0, slash))
            if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->sceneObject();
    }
    return nullptr;
}

class SceneFiles : public testing::Test {
protected:
    /// A scene built by the runner from `text`, loaded and running.
    Scene& Load(const char* text) {
        // The loader is kept in the build list and runs through the runner, so it captures its own
        // string and does not lean on the caller's pointer.
        std::string copy = text;
        runner.SetBuildList({{"Test", [copy](Scene& s) { LoadSceneText(copy, "test.json", s, Options()); }}});
        // EXPECT and not ASSERT, because an ASSERT can't return from a function that returns a
        // reference. A failed load prints the last log line; the check for an empty log keeps
        // back() from being called on an empty list.
        EXPECT_TRUE(runner.LoadSceneNow(0)) << (runner.log.lines.empty() ? "" : runner.log.lines.back().text);
        return runner.activeScene();
    }
    // References returned by Load lead into this runner, so they are good for the length of one
    // test at most.
    Runner runner;
};

TEST_F(SceneFiles, EveryFieldKindLoads) {
    Scene& s = Load(kZooScene);
    SceneObject* zooObj = Find(s, "Zoo");
    SceneObject* a = Find(s, "Zoo/A");
    SceneObject* b = Find(s, "B");
    // Stops here if an object is missing, since the lines below dereference all three pointers.
    ASSERT_TRUE(zooObj && a && b);
    auto* zoo = zooObj->Get<Zoo>();
    auto* probe = b->Get<Probe>();
    ASSERT_TRUE(zoo && probe);

    EXPECT_EQ(zooObj->tag(), "Player");
    EXPECT_EQ(zooObj->layer(), 8);
    EXPECT_EQ(Layers::Number("Ground"), 8);
    EXPECT_FALSE(a->activeFlag());
    EXPECT_FALSE(probe->enabled());
    EXPECT_EQ(zooObj->transform().localScale(), Vec3(2, 2, 2));
    // Compared with a tolerance, because turning degrees into a rotation and back can round.
    EXPECT_NEAR(zooObj->transform().localEuler().y, 90, 1e-3);

    EXPECT_TRUE(zoo->flag);
    EXPECT_EQ(zoo->count, -7);
    // The JSON number is a double, so exact equality holds only if it is narrowed to the same
    // float as the literal 0.3f.
    EXPECT_EQ(zoo->speed, 0.3f);
    // The JSON escape for the accented letter must arrive as two UTF-8 bytes, and the escaped
    // quotes as plain ones. In the C++ literal the hex escape ends at the "l", which is not a hex
    // digit.
    EXPECT_EQ(zoo->label, "h\xc3\xa9llo \"q\"");
    EXPECT_EQ(zoo->v2, Vec2(1.5f, -2));
    EXPECT_EQ(zoo->v3, Vec3(0, 0.1f, 0.001f));
    EXPECT_EQ(zoo->color, Rgba(1, 0, 0.5f, 0.25f));
    EXPECT_EQ(zoo->mood, Mood::Angry);
    EXPECT_EQ(zoo->ints, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(zoo->bools, (std::vector<bool>{true, false, true}));
    ASSERT_EQ(zoo->points.size(), 2u);
    EXPECT_EQ(zoo->points[1], Vec3(4, 5, 6));
    EXPECT_EQ(zoo->inner.Value, 4);
    ASSERT_EQ(zoo->levels.size(), 1u);
    EXPECT_EQ(zoo->levels[0].lastCubValue, 3);
    ASSERT_EQ(zoo->levels[0].objectNoActive.size(), 2u);
    EXPECT_EQ(zoo->levels[0].objectNoActive[0].Get(), a);
    // A null in the list keeps its place as an unset reference; dropping it would make the size 1.
    EXPECT_TRUE(zoo->levels[0].objectNoActive[1].IsUnset());

    // A reference takes what the field wants from the object it names.
    EXPECT_EQ(zoo->other.Get(), a);
    EXPECT_EQ(zoo->pivot.Get(), &b->transform());
    EXPECT_EQ(zoo->probe.Get(), probe);
    ASSERT_EQ(zoo->dots.size(), 2u);
    EXPECT_EQ(zoo->dots[0].Get(), &a->transform());
    // "Zoo" refers to "B", which comes later in the file, and "B" refers back to "Zoo". No reading
    // order satisfies both, so references can be filled in only once the objects exist.
    EXPECT_EQ(probe->target.Get(), zooObj);

    // The material is the scene's, shared; the template is kept aside, not in the scene.
    ASSERT_TRUE(zoo->material);
    EXPECT_EQ(zoo->material->name, "zoo") << "a material may share its id with an object";
    EXPECT_EQ(zoo->material->width, 2);
    bool inAssets = false;
    // Compares addresses, not names, so an equal copy of the material would not pass.
    for (auto& asset : s.assets)
        inAssets = inAssets || asset.get() == zoo->material.Get();
    EXPECT_TRUE(inAssets);
    ASSERT_TRUE(zoo->prefab);
    EXPECT_EQ(zoo->prefab->name(), "Mark");
    EXPECT_EQ(zoo->prefab->scene(), nullptr);
    // The two roots are "Zoo" and "B": "A" is a child, and the template "Mark" must not be
    // counted.
    EXPECT_EQ(s.rootCount(), 2);
}

TEST_F(SceneFiles, SaveThenLoadGivesTheSameScene) {
    Scene& s = Load(kZooScene);
    std::string first = SaveSceneText(s);

    // What the file said comes back as it was written (rotation aside: saved as a quaternion).
    json in = json::parse(kZooScene);
    json out = json::parse(first);
    // Parsed values are compared, so key order and layout don't matter, but numbers do: speed must
    // be written as 0.3, not as the longer decimal of its float value.
    EXPECT_EQ(out["objects"][0]["components"][0], in["objects"][0]["components"][0]) << first;
    // Equality also fails on extra keys, so "B" must be saved without values the file left unsaid.
    EXPECT_EQ(out["objects"][1], in["objects"][1]);
    EXPECT_EQ(out["objects"][0]["children"], in["objects"][0]["children"]);
    EXPECT_EQ(out["materials"], in["materials"]);
    EXPECT_EQ(out["layers"], in["layers"]);
    EXPECT_EQ(out["objects"][0]["components"][0]["prefab"], json({{"template", "mark.json"}}));

    Runner second;
    second.SetBuildList(
        {{"Again", [first](Scene& sc) { LoadSceneText(first, "saved.json", sc, Options()); }}});
    ASSERT_TRUE(second.LoadSceneNow(0));
    // Here the raw text must match, key order and spacing included. The comparison is with the
    // first save, not with the input, whose layout and rotation are written differently.
    EXPECT_EQ(SaveSceneText(second.activeScene()), first);
}

TEST_F(SceneFiles, FieldsNamedLikeComponentKeysGoUnderFields) {
    Scene& s = Load(
        R"({"objects": [{"name": "A", "components": [{"type": "Labelled", "fields": {"type": "fancy", "size": 2}}]}]})");
    EXPECT_EQ(s.roots()[0]->Get<Labelled>()->type, "fancy");
    json out = json::parse(SaveSceneText(s));
    // Once one field needs the wrapper, "size" goes inside it too, although its own name clashes
    // with nothing.
    EXPECT_EQ(out["objects"][0]["components"][0],
              json::parse(R"({"type": "Labelled", "fields": {"type": "fancy", "size": 2}})"));

    // Inline, "type" is the component's type; the field of that name keeps its default.
    Scene& inlined = Load(R"({"objects": [{"name": "A", "components": [{"type": "Labelled", "size": 3}]}]})");
    EXPECT_EQ(inlined.roots()[0]->Get<Labelled>()->type, "plain");
    EXPECT_EQ(inlined.roots()[0]->Get<Labelled>()->size, 3);
}

TEST_F(SceneFiles, SavingMakesIdsOnlyWhereReferencesNeedThem) {
    Scene& s = Load(
        R"({"objects": [{"name": "Lone"}, {"name": "Holder", "components": [{"type": "Probe", "fields": {"target": {"ref": "t"}}}]},
                                    {"id": "t", "name": "Target"}]})");
    // Objects made in code have no id from a file. They follow the three loaded roots, so they are
    // saved at indexes 3 and 4.
    auto& made = SceneObject::Create("Made", s);
    auto& pointer = SceneObject::Create("Pointer", s);
    pointer.Add<Probe>().target = &made;
    json out = json::parse(SaveSceneText(s));
    EXPECT_FALSE(out["objects"][0].contains("id"));
    EXPECT_EQ(out["objects"][2]["id"], "t");
    // The reference from "Pointer" forces an id here, and it is taken from the object's name.
    // "Lone" has no reference to it and gets none.
    EXPECT_EQ(out["objects"][3]["id"], "Made");
    EXPECT_EQ(out["objects"][4]["components"][0]["target"], json({{"ref", "Made"}}));
}

TEST_F(SceneFiles, SceneEventsCallTheBoundOperationsWithTheirArguments) {
    Scene& s = Load(kZooScene);
    auto* zoo = Find(s, "Zoo")->Get<Zoo>();
    auto* probe = Find(s, "B")->Get<Probe>();
    SceneObject* a = Find(s, "Zoo/A");

    // Through the reflected operation, as a delayed call by name or another event would.
    ASSERT_TRUE(CallByName(*zoo, "Fire", {}));
    EXPECT_EQ(probe->total, 3); // Add(2), then Bump
    EXPECT_FLOAT_EQ(probe->scale, 1.5f);
    // This binding names only the object "B", with no component, so the call has to find the Probe
    // that offers "Say". The Probe is disabled in the file, which does not stop event calls.
    EXPECT_EQ(probe->said, "hi");
    EXPECT_TRUE(probe->toggled);
    // "A" was loaded inactive, so a true flag here comes from the SetActive binding.
    EXPECT_TRUE(a->activeFlag());
    EXPECT_FALSE(runner.log.Contains("Scene event"));

    // A destroyed target is an error line; the other bindings still run.
    DestroyNow(a);
    zoo->Fire();
    // The second firing adds 2 and then 1 to the earlier total: 3 + 2 + 1 = 6.
    EXPECT_EQ(probe->total, 6);
    EXPECT_TRUE(runner.log.Contains("Scene event: the target of 'SetActive' is missing"));
}

TEST_F(SceneFiles, CopiesRemapInnerReferencesAndKeepOuterOnes) {
    Scene& s = Load(R"({"objects": [
      {"id": "ext", "name": "External", "components": [{"type": "Probe", "fields": {"target": {"ref": "ext"}}}]},
      {"id": "tpl", "name": "Template", "active": false,
       "components": [{"type": "Zoo", "fields": {"other": {"ref": "child"}, "probe": {"ref": "ext", "component": "Probe"},
                       "dots": [{"ref": "child"}, {"ref": "ext"}],
                       "onFire": [{"target": {"ref": "child", "component": "Probe"}, "method": "Bump"},
                                  {"target": {"ref": "ext", "component": "Probe"}, "method": "Bump"}]}}],
       "children": [{"id": "child", "name": "Child", "components": [{"type": "Probe", "fields": {"target": {"ref": "tpl"}}}]}]}
    ]})");
    SceneObject* tpl = Find(s, "Template");
    SceneObject* ext = Find(s, "External");
    SceneObject& copy = Spawn(*tpl);
    // The source was loaded inactive; the copy is switched on before its references are looked at.
    copy.SetActive(true);
    SceneObject* copyChild = &copy.transform().GetChild(0)->sceneObject();
    auto* zoo = copy.Get<Zoo>();
    ASSERT_TRUE(zoo);

    EXPECT_EQ(zoo->other.Get(), copyChild);
    // "External" lies outside the copied tree, so the copy shares the reference with its source.
    EXPECT_EQ(zoo->probe.Get(), ext->Get<Probe>());
    EXPECT_EQ(zoo->dots[0].Get(), &copyChild->transform());
    // The list mixes both kinds: element 0 moved to the copy's child while element 1 stayed, so
    // each entry is judged by itself.
    EXPECT_EQ(zoo->dots[1].Get(), &ext->transform());
    // Remapping works upwards too: the child's reference to the tree's root must lead to the new
    // root.
    EXPECT_EQ(copyChild->Get<Probe>()->target.Get(), &copy);
    ASSERT_EQ(zoo->onFire.bindings.size(), 2u);
    EXPECT_EQ(zoo->onFire.bindings[0].target.GetObject(), copyChild->Get<Probe>());
    EXPECT_EQ(zoo->onFire.bindings[1].target.GetObject(), ext->Get<Probe>());

    // The original's references are untouched.
    EXPECT_EQ(tpl->Get<Zoo>()->other.Get(), &tpl->transform().GetChild(0)->sceneObject());
}

TEST_F(SceneFiles, TemplateFilesAreCopiedWithTheirOwnReferences) {
    Scene& s = Load(kZooScene);
    SceneObject* mark = Find(s, "Zoo")->Get<Zoo>()->prefab.Get();
    ASSERT_TRUE(mark);
    SceneObject& copy = Spawn(*mark);
    // The source belongs to no scene, so the copy can't inherit one and must land in the running
    // scene.
    EXPECT_EQ(copy.scene(), &s);
    auto* zoo = copy.Get<Zoo>();
    EXPECT_EQ(zoo->other.Get(), &copy.transform().GetChild(0)->sceneObject());
    ASSERT_TRUE(zoo->material);
    // The scene's own materials hold only "zoo"; "fade" has to come along with the template file.
    EXPECT_EQ(zoo->material->name, "fade");
    EXPECT_EQ(zoo->material->color.a, 0.5f);
    // The template's own components never woke: it sits outside every scene.
    EXPECT_FALSE(mark->Get<Zoo>()->started());
    EXPECT_FALSE(mark->activeInTree());
}

TEST_F(SceneFiles, ReportListsEveryObjectWithEveryField) {
    Scene& s = Load(kZooScene);
    Find(s, "Zoo")->Get<Zoo>()->forcePool = 2.5f;
    runner.Step(1.0f / 60);
    json r = json::parse(RunReportJson(runner, 1));
    EXPECT_EQ(r["frames"], 1);
    EXPECT_EQ(r["activeScene"], json({{"name", "Test"}, {"buildIndex", 0}}));
    // The load happened before the single Step, so it is recorded at frame 0.
    EXPECT_EQ(r["sceneLoads"], json::parse(R"([{"frame": 0, "name": "Test", "buildIndex": 0}])"));
    // "Zoo", "Zoo/A" and "B": inactive objects are listed, the template is not. A parent comes
    // before its children and they come before the next root, which the indexes below rely on.
    ASSERT_EQ(r["objects"].size(), 3u);
    const json& zoo = r["objects"][0];
    EXPECT_EQ(zoo["path"], "Zoo");
    EXPECT_EQ(zoo["scene"], "Test");
    EXPECT_EQ(zoo["position"], json::parse("[1, 2, 3]"));
    EXPECT_EQ(r["objects"][1]["path"], "Zoo/A");
    EXPECT_EQ(r["objects"][1]["activeInTree"], false);
    const json& fields = zoo["components"][0]["fields"];
    EXPECT_EQ(fields["forcePool"], 2.5) << "run-time fields are reported";
    EXPECT_EQ(fields["other"], "Zoo/A");
    // The field holds a component, yet the report gives just the path of the object that carries
    // it.
    EXPECT_EQ(fields["probe"], "B");
    EXPECT_EQ(fields["material"], "zoo");
    EXPECT_EQ(fields["prefab"], "template:mark.json");
    EXPECT_EQ(fields["levels"][0]["objectNoActive"], json::parse(R"(["Zoo/A", null])"));
    EXPECT_EQ(fields["onFire"][0], json::parse(R"({"target": "B", "method": "Add", "arg": 2})"));
    EXPECT_EQ(fields["mood"], "Angry");
    EXPECT_EQ(r["objects"][2]["components"][0]["enabled"], false);
}

} // namespace
} // namespace sc::test
