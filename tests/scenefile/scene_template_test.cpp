// Scene files placing template files as parts of the scene: the changes an instance makes to
// its template, several instances of one template, faults in either file, templates that
// include themselves, and saving a scene that holds instances.
#include "TestComponents.hpp"

#include "platform/core/Runner.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace sc::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// A root with a component of every kind of field that matters here, a child pointing back at
/// it, and a grandchild: ids "rig", "arm" and "hand" inside the template.
const char* kRig = R"({
  "materials": {"paint": {"type": "TestMaterial", "color": [1, 0, 0, 1]}},
  "object": {
    "id": "rig", "name": "Rig", "transform": {"position": [1, 0, 0], "euler": [0, 90, 0]},
    "components": [{"type": "Zoo", "count": 5, "other": {"ref": "arm"}, "material": {"ref": "paint"},
                    "inner": {"Value": 2, "colors": [[1, 1, 1, 1]]}}],
    "children": [
      {"id": "arm", "name": "Arm", "transform": {"position": [0, 1, 0]},
       "components": [{"type": "Probe", "target": {"ref": "rig"}}],
       "children": [{"id": "hand", "name": "Hand", "components": [{"type": "Labelled", "fields": {"type": "open"}}]}]},
      {"name": "Tail"}
    ]
  }
})";

// The path is relative to `g` and made of object names. Null goes in and comes out, so lookups can
// be chained, as in Child(Child(root, "Arm"), "Hand"), and checked once at the end.
SceneObject* Child(SceneObject* g, const std::string& path) {
    if (!g) return nullptr;
    Transform* t = g->transform().Find(path);
    return t ? &t->sceneObject() : nullptr;
}

// Templates are real files in a folder made for each test, while levels are passed as text. A test
// writes the templates it needs, loads a level into a Scene of its own and then looks at the
// objects, the fault message or the saved text.
class TemplateInstances : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, and the test's name keeps
        // tests within one process apart, so they can't overwrite or delete each other's
        // templates.
        dir = fs::temp_directory_path() / ("sc_instances_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        // Must come before Write: an output stream creates a file but not the folders above it.
        fs::create_directories(dir / "templates" / "parts");
        options.templatesDir = dir / "templates";
        Write("parts/rig.json", kRig);
    }
    // Runs even when an ASSERT ended the test early, so a failed test leaves no folder behind.
    void TearDown() override { fs::remove_all(dir); }
    // Replaces a file of the same name. The stream is a temporary that closes at the end of the
    // statement, so the text is on disk before a load can read it.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / "templates" / name) << text;
    }
    // The path as fault messages spell it, with forward slashes; expected messages are built from
    // it because the folder differs from run to run.
    std::string Shown(const std::string& name) const {
        return (options.templatesDir / name).generic_string();
    }

    /// Loads `text` as "level.json"; the message of the fault when it does not load.
    std::string Load(Scene& s, const std::string& text) {
        try {
            // "level.json" is only the name used in messages; no such file is written to the
            // folder.
            LoadSceneText(text, "level.json", s, options);
        } catch (const SceneFileError& e) {
            // The text is copied into the returned string, since what() is valid only while the
            // exception lives. Other exception types pass through and fail the test.
            return e.what();
        }
        // Empty means loaded. Tests compare the result with "", so an unexpected fault is printed
        // in full by the failed check.
        return {};
    }
    // Looks at roots only and takes the first of that name; null when there is none. Use Child for
    // objects further down.
    SceneObject* Root(Scene& s, const std::string& name) {
        for (auto& r : s.roots())
            if (r->name() == name) return r.get();
        return nullptr;
    }

    // Fixture members are made before the test body starts and destroyed after it ends, so the
    // runner outlives the Scenes that tests declare as locals.
    Runner runner;
    fs::path dir;
    SceneFileOptions options;
};

// One level uses the forms of change together. "." stands for the instance's root, and other paths
// use the names in the template: "Arm/Hand" still finds its object although the entry before it
// renames "Arm".
TEST_F(TemplateInstances, OverridesChangeTheTemplatesObjectsAndAddToThem) {
    Scene s("s", -1);
    ASSERT_EQ(Load(s, R"({"objects": [
      {"id": "goal", "name": "Goal"},
      {"id": "p", "template": "parts/rig.json", "name": "Player", "tag": "Player", "active": false,
       "transform": {"position": [0, 2, 0]},
       "overrides": {
         ".": {"Zoo": {"count": 9, "inner": {"Value": 7}}},
         "Arm": {"name": "Left Arm", "transform": {"scale": [2, 2, 2]},
                 "Probe": {"enabled": false, "target": {"ref": "goal"}}},
         "Arm/Hand": {"Labelled": {"fields": {"type": "fist"}},
                      "components": [{"type": "Probe", "target": {"ref": "p/arm"}}],
                      "children": [{"name": "Finger"}]}},
       "components": [{"type": "Labelled", "size": 4}],
       "children": [{"name": "Extra"}]},
      {"name": "Watcher", "components": [{"type": "Probe", "target": {"ref": "p/hand"}}]}
    ]})"),
              "");
    SceneObject* player = Root(s, "Player");
    // After loading, the object answers to its new name; looking for "Arm" here would give null.
    SceneObject* arm = Child(player, "Left Arm");
    SceneObject* hand = Child(arm, "Hand");
    ASSERT_TRUE(player && arm && hand);

    // The root: what the instance says, the rest as the template has it.
    EXPECT_EQ(player->tag(), "Player");
    EXPECT_FALSE(player->activeFlag());
    // The instance gives a position, which replaces the template's (1, 0, 0).
    EXPECT_EQ(player->transform().localPosition(), (Vec3{0, 2, 0}));
    // The instance says nothing about rotation, so the template's 90 degrees stay: a transform is
    // merged key by key, not replaced whole.
    EXPECT_NEAR(player->transform().localEuler().y, 90, 1e-3);
    auto* zoo = player->Get<Zoo>();
    ASSERT_TRUE(zoo);
    EXPECT_EQ(zoo->count, 9);
    EXPECT_EQ(zoo->inner.Value, 7);
    EXPECT_EQ(zoo->inner.colors.size(), 1u) << "a record is changed field by field";
    EXPECT_EQ(zoo->other.Get(), arm) << "the template's own reference, into this instance";
    ASSERT_TRUE(zoo->material);
    EXPECT_EQ(zoo->material->color, (Rgba{1, 0, 0, 1}));

    // An object inside: renamed, rescaled where it stood, its component switched off and
    // pointed at an object of the level.
    EXPECT_EQ(arm->transform().localPosition(), (Vec3{0, 1, 0}));
    EXPECT_EQ(arm->transform().localScale(), (Vec3{2, 2, 2}));
    auto* armProbe = arm->Get<Probe>();
    EXPECT_FALSE(armProbe->enabled());
    // A bare id such as "goal" belongs to the level. Objects of an instance are reached through
    // its id, as "p/arm".
    EXPECT_EQ(armProbe->target.Get(), Root(s, "Goal"));
    EXPECT_EQ(hand->Get<Labelled>()->type, "fist");

    // Added: a component and a child deep inside, and on the instance itself after the template's.
    auto probes = hand->GetAll<Probe>();
    // The template gives "Hand" no Probe, so the single one found is the one the override added.
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->target.Get(), arm);
    EXPECT_TRUE(Child(hand, "Finger"));
    // "Arm" and "Tail" come from the template and "Extra" is appended, which makes three and puts
    // "Extra" at index 2.
    ASSERT_EQ(player->children().size(), 3u);
    EXPECT_EQ(player->children()[2]->name(), "Extra");
    EXPECT_EQ(player->Get<Labelled>()->size, 4);
    // An id is the instance's id plus the template's own, whatever the depth: "p/hand", although
    // "Hand" sits below "Arm". Only override paths follow the tree.
    EXPECT_EQ(Root(s, "Watcher")->Get<Probe>()->target.Get(), hand);
}

// "active" changes an object either way: an instance switches on what its template leaves
// off (a hint most levels do without), and off what it has on.
TEST_F(TemplateInstances, AnOverrideSwitchesOnAnObjectTheTemplateLeavesOff) {
    // Nothing here has an id; overrides find objects by name, so they need none.
    Write("parts/hud.json", R"({"object": {"name": "Hud", "children": [
      {"name": "Hint", "active": false}, {"name": "Band"}]}})");
    Scene s("s", -1);
    ASSERT_EQ(Load(s, R"({"objects": [
      {"template": "parts/hud.json", "name": "Plain"},
      {"template": "parts/hud.json", "name": "Timed",
       "overrides": {"Hint": {"active": true}, "Band": {"active": false}}}
    ]})"),
              "");
    // "Plain" shares its template with "Timed", so these two checks also show that one instance's
    // overrides do not reach another.
    EXPECT_FALSE(Child(Root(s, "Plain"), "Hint")->activeFlag());
    EXPECT_TRUE(Child(Root(s, "Plain"), "Band")->activeFlag());
    EXPECT_TRUE(Child(Root(s, "Timed"), "Hint")->activeFlag());
    EXPECT_FALSE(Child(Root(s, "Timed"), "Band")->activeFlag());
    // Saved and loaded back, as it was.
    Scene again("again", -1);
    // The override that switches "Hint" on must be saved although true is the usual value. What
    // counts is the difference from the template: left out, "Hint" would load switched off again.
    ASSERT_EQ(Load(again, SaveSceneText(s)), "");
    EXPECT_TRUE(Child(Root(again, "Timed"), "Hint")->activeFlag());
    EXPECT_FALSE(Child(Root(again, "Timed"), "Band")->activeFlag());
}

TEST_F(TemplateInstances, TwoInstancesOfOneTemplateKeepTheirIdsApart) {
    Scene s("s", -1);
    ASSERT_EQ(Load(s, R"({"objects": [
      {"id": "a", "template": "parts/rig.json", "name": "A"},
      {"id": "b", "template": "parts/rig.json", "name": "B", "overrides": {"Arm": {"Probe": {"target": {"ref": "a/hand"}}}}},
      {"template": "parts/rig.json"},
      {"name": "Pointer", "components": [{"type": "Zoo", "other": {"ref": "a/arm"}, "dots": [{"ref": "b/arm"}]}]}
    ]})"),
              "");
    // The third instance gives no name and so takes the template root's, "Rig".
    SceneObject *a = Root(s, "A"), *b = Root(s, "B"), *third = Root(s, "Rig");
    ASSERT_TRUE(a && b && third);
    SceneObject *armA = Child(a, "Arm"), *armB = Child(b, "Arm");
    EXPECT_NE(armA, armB);
    EXPECT_EQ(a->Get<Zoo>()->other.Get(), armA);
    EXPECT_EQ(b->Get<Zoo>()->other.Get(), armB);
    // This instance has no id, so the level can't refer into it, but the references inside it must
    // still find its own objects.
    EXPECT_EQ(third->Get<Zoo>()->other.Get(), Child(third, "Arm"));
    EXPECT_EQ(armA->Get<Probe>()->target.Get(), a);
    // The override replaced a reference into this instance by one into the other: "a/hand" is the
    // object at "Arm/Hand" under "A".
    EXPECT_EQ(armB->Get<Probe>()->target.Get(), Child(a, "Arm/Hand"));
    auto* pointer = Root(s, "Pointer")->Get<Zoo>();
    EXPECT_EQ(pointer->other.Get(), armA);
    ASSERT_EQ(pointer->dots.size(), 1u);
    // The field holds transforms, so the object is reached through the element before it is
    // compared.
    EXPECT_EQ(&pointer->dots[0]->sceneObject(), armB);
    // The template's materials are made once and shared.
    EXPECT_EQ(a->Get<Zoo>()->material.Get(), b->Get<Zoo>()->material.Get());
}

TEST_F(TemplateInstances, FaultsNameTheFileTheTemplateAndWhatIsWrong) {
    Write("parts/broken.json", "{\"object\": {\"name\": \"Broken\",\n  \"components\": [{\"type\": \"Zoo\", "
                               "\"count\": \"many\"}]}}");
    const std::string rig = Shown("parts/rig.json");
    // Each row is one faulty instance and the text its fault must contain. The rows are built at
    // run time because the messages include the temporary folder's path.
    struct Case {
        const char* what;
        std::string instance; ///< One object on line 2 of the level.
        // Searched for within the message, not compared with the whole, so a row may leave out the
        // file and line and state just the part it is about.
        std::string message;
    } cases[] = {
        {"a path the template does not have",
         R"({"template": "parts/rig.json", "name": "P", "overrides": {"Arm/Hnd": {"Labelled": {"size": 2}}}})",
         "level.json:2: object 'P': no object 'Arm/Hnd' in template " + rig + " (did you mean 'Arm/Hand'?)"},
        {"an unknown field",
         R"({"template": "parts/rig.json", "name": "P", "overrides": {"Arm": {"Probe": {"targte": null}}}})",
         "level.json:2: object 'P/Arm', component Probe, field 'targte': unknown field 'targte' (did you "
         "mean "
         "'target'?) (override of " +
             rig + ")"},
        {"a value of the wrong kind",
         R"({"template": "parts/rig.json", "name": "P", "overrides": {".": {"Zoo": {"count": 1.5}}}})",
         "level.json:2: object 'P', component Zoo, field 'count': expected a whole number, found the number "
         "1.5 "
         "(override of " +
             rig + ")"},
        {"a component the object does not have",
         R"({"template": "parts/rig.json", "name": "P", "overrides": {"Tail": {"Zoo": {"count": 1}}}})",
         "level.json:2: object 'P/Tail': object 'Tail' in template " + rig + " has no component Zoo"},
        {"an id of the template without its instance's",
         R"({"template": "parts/rig.json", "id": "p", "overrides": {"Arm": {"Probe": {"target": {"ref": "arm"}}}}})",
         "field 'target': dangling reference: no object has the id 'arm' (did you mean 'p/arm'?)"},
        {"the root's own keys under overrides",
         R"({"template": "parts/rig.json", "overrides": {".": {"name": "X"}}})",
         "set \"name\" on the instance itself, beside \"template\""},
        {"a misspelt key of the instance", R"({"template": "parts/rig.json", "override": {}})",
         "level.json:2: object 'Rig': unknown key 'override' in a template instance (did you mean "
         "'overrides'?)"},
        {"a template that is not there", R"({"template": "parts/nope.json"})",
         "level.json:2: template file 'parts/nope.json' not found in " +
             options.templatesDir.generic_string()},
        {"a template outside the folder", R"({"template": "../level.json"})",
         "template path '../level.json' must be a relative path inside the templates folder"},
        {"a fault inside the template", R"({"template": "parts/broken.json"})",
         Shown("parts/broken.json") +
             ":2: object 'Broken', component Zoo, field 'count': expected a whole number, found the text "
             "\"many\" (template used by level.json:2)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each row, so the checks for emptiness below can't be upset by an earlier
        // row.
        Scene s("s", -1);
        std::string message = Load(s, "{\"objects\": [{\"name\": \"Before\"},\n" + c.instance + "]}");
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // "Before" has no fault of its own, so finding no roots shows that objects read ahead of
        // the fault are not left in the scene.
        EXPECT_EQ(s.rootCount(), 0) << "nothing loads half-way";
        // The same goes for materials: several rows fail in an instance of the rig, which brings
        // "paint" with it.
        EXPECT_TRUE(s.assets.empty());
    }
}

// A loop has to be found while templates are being read, since following it would never end. One
// case is a template holding itself, the other a pair holding each other.
TEST_F(TemplateInstances, ATemplateThatIncludesItselfIsRefused) {
    Write("parts/self.json",
          R"({"object": {"name": "Self", "children": [{"template": "parts/self.json"}]}})");
    Write("parts/ping.json",
          R"({"object": {"name": "Ping", "children": [{"template": "parts/pong.json"}]}})");
    Write("parts/pong.json",
          R"({"object": {"name": "Pong", "children": [{"template": "parts/ping.json"}]}})");
    struct Case {
        const char* tpl;
        // The files in the order they were entered, ending with the one met again: ping, pong,
        // ping.
        const char* chain;
    } cases[] = {{"parts/self.json", "(parts/self.json -> parts/self.json)"},
                 {"parts/ping.json", "(parts/ping.json -> parts/pong.json -> parts/ping.json)"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.tpl);
        Scene s("s", -1);
        // The raw string stops just after an opening quote, the template's path follows, and the
        // last piece closes the quote and the brackets. It is all one line, hence "level.json:1"
        // below.
        std::string message = Load(s, std::string(R"({"objects": [{"template": ")") + c.tpl + "\"}]}");
        EXPECT_NE(message.find(std::string("includes itself ") + c.chain), std::string::npos) << message;
        EXPECT_NE(message.find("template used by level.json:1"), std::string::npos) << message;
        EXPECT_EQ(s.rootCount(), 0);
        // Checking the template file by itself must find the same loop, with no level above it and
        // no scene to fill.
        EXPECT_THROW(CheckSceneFile(options.templatesDir / c.tpl, options), SceneFileError);
    }
}

// "A" differs from the template in several ways and "B" only in name, so the saving tests have one
// instance with overrides and one without. The tests use the positions: 0 is "Goal", 1 is "A", 2
// is "B".
const char* kComposed = R"({"objects": [
  {"id": "goal", "name": "Goal"},
  {"id": "a", "template": "parts/rig.json", "name": "A", "transform": {"position": [0, 2, 0]},
   "overrides": {".": {"Zoo": {"inner": {"Value": 7}}}, "Arm": {"Probe": {"target": {"ref": "goal"}}}},
   "children": [{"name": "Extra", "components": [{"type": "Probe", "target": {"ref": "a/hand"}}]}]},
  {"id": "b", "template": "parts/rig.json", "name": "B"}
]})";

TEST_F(TemplateInstances, SavingWritesInstancesBackWithWhatDiffersFromTheTemplate) {
    Scene s("s", -1);
    ASSERT_EQ(Load(s, kComposed), "");
    json saved = json::parse(SaveSceneText(s));
    // Exact equality means nothing the template already says may appear: "count" and "other" are
    // absent, and "inner" lists its changed Value but not its colors.
    EXPECT_EQ(saved["objects"][1], json::parse(R"(
      {"id": "a", "template": "parts/rig.json", "name": "A", "transform": {"position": [0, 2, 0]},
       "overrides": {".": {"Zoo": {"inner": {"Value": 7}}}, "Arm": {"Probe": {"target": {"ref": "goal"}}}},
       "children": [{"name": "Extra", "components": [{"type": "Probe", "target": {"ref": "a/hand"}}]}]})"))
        << saved.dump(2);
    // With nothing changed inside, there is no "overrides" key at all, not an empty one.
    EXPECT_EQ(saved["objects"][2], json::parse(R"({"id": "b", "template": "parts/rig.json", "name": "B"})"));
    EXPECT_FALSE(saved.contains("materials")) << "the template's materials stay in the template";

    // A tool changes one field of one instance, renames an object inside it and points the
    // level at another one: the file stays composed and says just that.
    SceneObject* b = Root(s, "B");
    b->Get<Zoo>()->count = 11;
    // The saved override is filed under "Tail", the template's name, and holds the new name as a
    // value. Filed under "Short Tail" it would match nothing in the template on the next load.
    Child(b, "Tail")->SetName("Short Tail");
    Root(s, "Goal")->Add<Probe>().target = Child(b, "Arm");
    std::string text = SaveSceneText(s);
    saved = json::parse(text);
    EXPECT_EQ(saved["objects"][2], json::parse(R"(
      {"id": "b", "template": "parts/rig.json", "name": "B",
       "overrides": {".": {"Zoo": {"count": 11}}, "Tail": {"name": "Short Tail"}}})"))
        << text;
    // The new reference is written with the instance's id and the template's, "b/arm", so pointing
    // into an instance need not break it up.
    EXPECT_EQ(saved["objects"][0]["components"][0]["target"], json::parse(R"({"ref": "b/arm"})"));

    // And loads back as the same scene, saving the same text.
    Scene again("again", -1);
    ASSERT_EQ(Load(again, text), "");
    EXPECT_EQ(Root(again, "B")->Get<Zoo>()->count, 11);
    // Same text after another load and save, so repeated saving does not build up changes.
    EXPECT_EQ(SaveSceneText(again), text);
}

// Overrides can change and add, but these three changes have no form there, so the instance has to
// be written as ordinary objects with nothing lost.
TEST_F(TemplateInstances, AnInstanceThatNoLongerFitsItsTemplateIsWrittenObjectByObject) {
    struct Case {
        const char* what;
        // Applied to the loaded scene and its instance "A" before saving. The second case points
        // at "Tail", which has no id in the template, so there is nothing to put after "a/" in a
        // reference.
        std::function<void(Scene&, SceneObject&)> change;
    } cases[] = {
        {"an object of the template is gone", [](Scene&, SceneObject& a) { DestroyNow(Child(&a, "Tail")); }},
        {"an object the template gave no id is pointed at",
         [this](Scene& s, SceneObject& a) { Root(s, "Goal")->Add<Probe>().target = Child(&a, "Tail"); }},
        {"the template's children are reordered",
         [](Scene&, SceneObject& a) { Child(&a, "Tail")->transform().SetSiblingIndex(0); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s("s", -1);
        ASSERT_EQ(Load(s, kComposed), "");
        SceneObject* a = Root(s, "A");
        c.change(s, *a);
        std::string text = SaveSceneText(s);
        json saved = json::parse(text);
        EXPECT_FALSE(saved["objects"][1].contains("template")) << text;
        // Only the changed instance is written out; one that still fits its template must not be
        // drawn in.
        EXPECT_EQ(saved["objects"][2]["template"], "parts/rig.json") << "the other instance stays one";
        // Objects written out no longer get "paint" from the template file, so the level has to
        // carry it for their reference to resolve.
        EXPECT_TRUE(saved["materials"].is_object()) << "the template's material goes with its objects";

        Scene again("again", -1);
        ASSERT_EQ(Load(again, text), "");
        EXPECT_EQ(SaveSceneText(again), text);
        SceneObject* copy = Root(again, "A");
        ASSERT_TRUE(copy);
        // Compared with the changed scene, not with a fixed number: "A" has three children at
        // first, and two once "Tail" is destroyed.
        EXPECT_EQ(copy->children().size(), a->children().size());
        // References within the tree must survive the change of form: the ids written out have to
        // lead to the new objects.
        EXPECT_EQ(copy->Get<Zoo>()->other.Get(), Child(copy, "Arm"));
        // "Extra" was added by the level and points at an object that came from the template; both
        // are now plain objects, and the link must still hold.
        EXPECT_EQ(Child(copy, "Extra")->Get<Probe>()->target.Get(), Child(copy, "Arm/Hand"));
    }
}

} // namespace
} // namespace sc::test
