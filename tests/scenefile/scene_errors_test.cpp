// Bad scene files: each kind of mistake gives one message naming the file, the line, the
// object, the component and the field, and nothing of the scene is loaded.
#include "TestComponents.hpp"

#include "platform/core/Runner.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace sc::test {
namespace {

// Feeds faulty scene text and files to the loader and compares the SceneFileError it throws with
// the expected wording and place. The table of single mistakes is loaded twice per case: through a
// Runner, where the error must end as one log line while the earlier scene stays active, and
// straight into a Scene, which must keep what it held. The other tests cover renamed words,
// nesting limits, the line of a deep fault and faults in templates. Most tests use the templates
// of the source tree through Options; those on the TemplateErrors fixture write their own files
// and set their own folder.
SceneFileOptions Options() {
    SceneFileOptions o;
    // The two literals are joined at compile time, so SC_SOURCE_DIR has to expand to a string
    // literal.
    o.templatesDir = SC_SOURCE_DIR "/tests/scenefile/data/templates";
    return o;
}

// One faulty scene text with the complaint it must raise. A case should hold a single mistake,
// because the test expects exactly one line in the log.
struct BadFile {
    // Shown by SCOPED_TRACE when an expectation fails, so it should tell the cases apart.
    const char* what;
    const char* text;
    const char* message; ///< The whole message, or a part of it when `exact` is false.
    // A case that leaves this out gets the search for a part. With true, the message must be
    // complete from the file name on, as in "bad.json:3: object 'A': ...", so the line number is
    // checked as well.
    bool exact = false;
};

// The good object every case starts from: a Probe needs its target.
const BadFile kCases[] = {
    {"syntax error", "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
     "bad.json:3: not valid JSON: syntax error while parsing object key - unexpected '}'; expected string "
     "literal",
     true},
    {"unknown component", "{\"objects\": [\n {\"name\": \"A\", \"components\": [\n  {\"type\": \"Prob\"}]}]}",
     "bad.json:3: object 'A': unknown component type 'Prob' (did you mean 'Probe'?)", true},
    {"a type under the name it once had",
     "{\"objects\": [\n {\"name\": \"A\", \"components\": [\n  {\"type\": \"RectTransform\"}]}]}",
     "bad.json:3: object 'A': unknown component type 'RectTransform' (it is now called 'UiRect')", true},
    {"unknown field",
     "{\"objects\": [{\"id\": \"a\", \"name\": \"A\", \"children\": [{\"name\": \"B\", \"components\": [\n"
     "  {\"type\": \"Probe\", \"fields\": {\"target\": {\"ref\": \"a\"},\n   \"targte\": 1}}]}]}]}",
     "bad.json:3: object 'A/B', component Probe, field 'targte': unknown field 'targte' (did you mean "
     "'target'?)",
     true},
    {"run-time field",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "fields": {"target": {"ref": "a"}, "total": 3}}]}]})",
     "component Probe, field 'total': 'total' is run-time state, not scene data"},
    {"wrong type",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"speed": "fast"}}]}]})",
     "object 'A', component Zoo, field 'speed': expected a number, found the text \"fast\""},
    {"wrong type in a list element",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"points": [[1, 2, 3], [1, 2]]}}]}]})",
     "field 'points[1]': expected [x, y, z], found a list of 2"},
    {"wrong type in a record",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"inner": {"Value": 1.5}}}]}]})",
     "field 'inner.Value': expected a whole number, found the number 1.5"},
    {"integer out of range",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"count": 3000000000}}]}]})",
     "field 'count': the number 3000000000 is out of range for a 32-bit integer"},
    {"bad enum name",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"mood": "Happy"}}]}]})",
     "field 'mood': unknown value 'Happy' (one of: Calm, Angry)"},
    {"dangling reference",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"other": {"ref": "nobody"}}}]}]})",
     "object 'A', component Zoo, field 'other': dangling reference: no object has the id 'nobody'"},
    {"missing required reference", R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})",
     "object 'A', component Probe, field 'target': required reference to a SceneObject is not set"},
    {"required reference set to null",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"target": null}}]}]})",
     "field 'target': required reference to a SceneObject is not set"},
    {"reference to a missing component",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Zoo", "fields": {"probe": {"ref": "a"}}}]}]})",
     "field 'probe': object 'A' has no Probe"},
    {"named component that does not fit",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Zoo", "fields": {"other": {"ref": "a", "component": "Zoo"}}}]}]})",
     "field 'other': component Zoo does not fit a reference to a SceneObject"},
    {"material where an object is wanted",
     R"({"materials": {"m": {"type": "TestMaterial"}}, "objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"other": {"ref": "m"}}}]}]})",
     "field 'other': no object has the id 'm' ('m' is a TestMaterial; this field wants a SceneObject)"},
    {"unknown method",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Zoo", "fields": {"onFire": [{"target": {"ref": "a", "component": "Zoo"}, "method": "Fier"}]}}]}]})",
     "field 'onFire[0].method': unknown method 'Fier' on 'A' (did you mean 'Fire'?)"},
    {"method argument of the wrong kind",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "fields": {"target": {"ref": "a"}}}, {"type": "Zoo", "fields": {"onFire": [{"target": {"ref": "a"}, "method": "Add", "arg": "two"}]}}]}]})",
     "component Zoo, field 'onFire[0].arg': expected a whole number, found the text \"two\""},
    {"argument for an operation without one",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Zoo", "fields": {"onFire": [{"target": {"ref": "a"}, "method": "Fire", "arg": 1}]}}]}]})",
     "field 'onFire[0].arg': 'Fire' takes no argument"},
    {"duplicate id", R"({"objects": [{"id": "x", "name": "A"}, {"id": "x", "name": "B"}]})",
     "object 'B': the id 'x' is used twice (first by 'A')"},
    {"unknown layer", R"({"objects": [{"name": "A", "layer": "Lava"}]})",
     "object 'A': unknown layer 'Lava' (declare it in the file's \"layers\")"},
    {"misspelt object key", R"({"objects": [{"name": "A", "childern": []}]})",
     "object 'A': unknown key 'childern' in an object (did you mean 'children'?)"},
    {"transform key", R"({"objects": [{"name": "A", "transform": {"postion": [0, 0, 0]}}]})",
     "object 'A', field 'transform.postion': unknown field 'postion' (did you mean 'position'?)"},
    {"fields both inline and under \"fields\"",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "flag": true, "fields": {"count": 1}}]}]})",
     "object 'A': 'flag' sits beside \"fields\"; give the fields either inline or under \"fields\""},
    {"inline field with a wrong type", R"({"objects": [{"name": "A", "components": [
  {"type": "Zoo", "flag": 1}]}]})",
     "bad.json:2: object 'A', component Zoo, field 'flag': expected true or false, found the number 1", true},
    {"transform added as a component",
     R"({"objects": [{"name": "A", "components": [{"type": "Transform"}]}]})",
     "every object has its Transform already"},
    {"template path leaving the folder",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"prefab": {"template": "../outside.json"}}}]}]})",
     "field 'prefab': template path '../outside.json' must be a relative path inside the templates folder"},
    {"absolute template path",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"prefab": {"template": "/etc/passwd"}}}]}]})",
     "template path '/etc/passwd' must be a relative path inside the templates folder"},
    {"missing template",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"prefab": {"template": "gone.json"}}}]}]})",
     "template file 'gone.json' not found"},
    {"unknown asset type", R"({"materials": {"m": {"type": "Stone"}}, "objects": []})",
     "bad.json:1: material 'm': unknown asset type 'Stone'", true},
    {"bad asset field", R"({"materials": {"m": {"type": "TestMaterial", "color": [1, 0]}}, "objects": []})",
     "material 'm', field 'color': expected a colour [r, g, b, a], found a list of 2"},
    {"unknown top-level key", R"({"objetcs": []})",
     "unknown key 'objetcs' in a scene file (did you mean 'objects'?)"},
    // What the JSON library alone would take in silence or throw on.
    {"a key given twice", "{\"objects\": [{\"name\": \"A\",\n \"name\": \"B\"}]}",
     "bad.json:2: the key \"name\" is given twice (under \"objects[0].name\")", true},
    {"a number past a double",
     "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Zoo\", \"speed\":\n 1e400}]}]}",
     "bad.json:2: the number 1e400 is beyond the range of a double (under "
     "\"objects[0].components[0].speed\")",
     true},
    {"a number past a float",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"v3": [0, 1e39, 0]}}]}]})",
     "object 'A', component Zoo, field 'v3[1]': the number 1e+39 is out of range for a float"},
    {"an unsigned number past 32 bits",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "count": 18446744073709551615}]}]})",
     "field 'count': the number 18446744073709551615 is out of range for a 32-bit integer"},
    {"a layer past 64 bits", R"({"layers": {"Ground": 18446744073709551615}, "objects": []})",
     "layer 'Ground' needs a number from 0 to 31"},
    // Values that a body cannot have.
    {"a dynamic body of mass 0",
     R"({"objects": [{"name": "A", "components": [{"type": "Body", "mass": 0}]}]})",
     "object 'A', component Body, field 'mass': a body that is not kinematic needs a mass above 0"},
    {"a body of negative mass",
     R"({"objects": [{"name": "A", "components": [{"type": "Body", "kinematic": false, "mass": -2}]}]})",
     "field 'mass': a body that is not kinematic needs a mass above 0"},
    {"a dynamic 2D body of mass 0",
     R"({"objects": [{"name": "A", "components": [{"type": "Body2D", "mass": 0}]}]})",
     "component Body2D, field 'mass': a dynamic body needs a mass above 0"},
    {"a collider of negative size",
     "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"type\": \"BoxCollider\", \"size\": [1, -1, "
     "1]}]}]}",
     "bad.json:2: object 'A', component BoxCollider, field 'size': a collider's size cannot be negative",
     true},
    {"a sphere of negative radius",
     R"({"objects": [{"name": "A", "components": [{"type": "SphereCollider", "radius": -0.5}]}]})",
     "component SphereCollider, field 'radius': a collider's size cannot be negative"},
    {"a circle of negative radius",
     R"({"objects": [{"name": "A", "components": [{"type": "CircleCollider2D", "radius": -1}]}]})",
     "component CircleCollider2D, field 'radius': a collider's size cannot be negative"},
    // A template path that the system would read otherwise than it is written.
    {"a template path with a NUL",
     R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "prefab": {"template": "mark.json\u0000../../x"}}]}]})",
     "field 'prefab': template path 'mark.json\\u0000../../x' holds a control character"},
};

// Runs every case of the table through two routes. The runner's route shows that a failed load is
// logged and leaves the active scene in place; the direct route shows that the loader itself
// throws and adds nothing to the scene it was given.
TEST(SceneFileErrors, EachMistakeGivesOneMessageAndLoadsNothing) {
    for (const BadFile& c : kCases) {
        SCOPED_TRACE(c.what);
        Runner runner;
        // The lambda below captures this string by value, so the build list owns its copy of the
        // text.
        std::string text = c.text;
        // Scene 0 is built by code and always works; scene 1 parses the faulty text when the
        // runner loads it, so the exception is thrown inside the runner's own scene change and not
        // in the test.
        runner.SetBuildList({{"Good", [](Scene& s) { SceneObject::Create("kept", s); }},
                             {"Bad", [text](Scene& s) { LoadSceneText(text, "bad.json", s, Options()); }}});
        // Without a working scene to start from, the checks for "Good" below would mean nothing,
        // hence the fatal assertion.
        ASSERT_TRUE(runner.LoadSceneNow(0));
        // Noted before the bad load because one case declares the layer "Ground" with a number
        // past 64 bits. A refused file must not change the layer table.
        int before = Layers::Number("Ground");
        Scenes::Load("Bad");
        runner.Step(0.02f);

        EXPECT_EQ(runner.activeScene().name(), "Good");
        // The one root is "kept"; objects left over from the bad scene would raise the count.
        EXPECT_EQ(runner.activeScene().rootCount(), 1);
        EXPECT_EQ(Layers::Number("Ground"), before);
        // Fatal because lines[0] is read next. It also catches a loader that reports the same
        // mistake twice.
        ASSERT_EQ(runner.log.lines.size(), 1u);
        const std::string& line = runner.log.lines[0].text;
        EXPECT_TRUE(runner.log.lines[0].error);
        // The runner puts its own prefix before the loader's message, so the exact comparison has
        // to add it, while the search for a part can ignore it.
        if (c.exact)
            EXPECT_EQ(line, std::string("Scene 'Bad' could not be loaded: ") + c.message);
        else
            EXPECT_NE(line.find(c.message), std::string::npos) << line;

        // Loading the same text straight into a scene leaves that scene as it was.
        Scene direct("direct", -1);
        // With an object already there, the count of 1 below tells an untouched scene from one
        // that was emptied on failure as well as from one that was added to.
        SceneObject::Create("before", direct);
        EXPECT_THROW(LoadSceneText(text, "bad.json", direct, Options()), SceneFileError);
        EXPECT_EQ(direct.rootCount(), 1);
        // Matters where a material is valid and the mistake comes later, as with 'm' in the case
        // of a material where an object is wanted: the material must not stay behind in the scene.
        EXPECT_TRUE(direct.assets.empty());
    }
}

// Words that scene files once used for types, fields and enumeration values are refused like
// any unknown word, with the word they are now; an old word where it never belonged gets the
// usual message, not someone else's new name.
TEST(SceneFileErrors, OldWordsAreRefusedWithWhatTheyAreNowCalled) {
    // The load lambda wraps the components in one object with the id "a", which is what the
    // reference in the second case points at.
    struct Case {
        const char* what;
        const char* components; ///< The components of the one object, or a whole object.
        const char* message;    ///< A part of the message.
    };
    // Each expected part holds both the old word and its present name, so a message that only says
    // "unknown" fails. The cases go through types, type names inside references, fields in both
    // notations, fields of records and base types, and enumeration values.
    const Case cases[] = {
        {"a type", R"([{"type": "Rigidbody2D"}])",
         "component type 'Rigidbody2D' (it is now called 'Body2D')"},
        {"a type in a reference", R"([{"type": "Zoo", "other": {"ref": "a", "component": "Text"}}])",
         "field 'other': unknown component type 'Text' (it is now called 'Label')"},
        {"a field beside the type", R"([{"type": "Body", "isKinematic": true}])",
         "component Body, field 'isKinematic': unknown field 'isKinematic' (it is now called 'kinematic')"},
        {"a field under \"fields\"", R"([{"type": "BoxCollider", "fields": {"isTrigger": true}}])",
         "component BoxCollider, field 'isTrigger': unknown field 'isTrigger' (it is now called 'trigger')"},
        {"a field of a record", R"([{"type": "SphereCollider", "material": {"bounciness": 0.2}}])",
         "field 'material.bounciness': unknown field 'bounciness' (it is now called 'restitution')"},
        {"a field of a base type", R"([{"type": "CircleCollider2D", "isTrigger": true}])",
         "unknown field 'isTrigger' (it is now called 'trigger')"},
        {"one old word, two types", R"([{"type": "Body2D", "drag": 1}])",
         "component Body2D, field 'drag': unknown field 'drag' (it is now called 'linearDamping')"},
        {"an enumeration value", R"([{"type": "Body", "constraints": "FreezeRotation"}])",
         "field 'constraints': unknown value 'FreezeRotation' (it is now called 'LockTurn')"},
        {"a value that was one of several", R"([{"type": "Body", "constraints": "FreezePositionY"}])",
         "unknown value 'FreezePositionY' (it is now called 'LockMoveY')"},
    };
    // Words that are old names in some other place. 'isTrigger' on BoxCollider is answered with
    // 'trigger' above, but on Body it is simply unknown, so the lookup has to take the type into
    // account and not the word alone.
    const Case elsewhere[] = {
        {"an old field name on another type", R"([{"type": "BoxCollider", "startSize": 1}])",
         "unknown field 'startSize'"},
        {"an old field name of a collider on a body", R"([{"type": "Body", "isTrigger": true}])",
         "unknown field 'isTrigger'"},
        {"an old value of another enumeration", R"([{"type": "Body", "constraints": "Filled"}])",
         "unknown value 'Filled' (one of: "},
    };
    // Returns the error text, or "loaded" when nothing was thrown. An accepted text therefore
    // fails the caller's search, and the output shows "loaded" as the reason.
    auto load = [](const Case& c) {
        const std::string text =
            std::string(R"({"objects": [{"id": "a", "name": "A", "components": )") + c.components + "}]}";
        Scene scene("s", -1);
        try {
            LoadSceneText(text, "old.json", scene, Options());
        } catch (const SceneFileError& e) {
            // Checked here so that every refused case also proves that no object was left in the
            // scene.
            EXPECT_EQ(scene.rootCount(), 0);
            // Both returns build a std::string because the lambda's return type is deduced and the
            // two must agree.
            return std::string(e.what());
        }
        return std::string("loaded");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runner runner;
        const std::string message = load(c);
        // Searches for a part, since the full message also carries the file, the line and the
        // object.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    for (const Case& c : elsewhere) {
        SCOPED_TRACE(c.what);
        Runner runner;
        const std::string message = load(c);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // The search above would still pass if a hint followed the usual message, so the absence
        // of the hint needs its own check.
        EXPECT_EQ(message.find("now called"), std::string::npos) << message;
    }

    // A template's component overridden under its old type name.
    Runner runner;
    Scene scene("s", -1);
    try {
        // Here the old word is a key among the overrides and not the value of "type" or
        // "component" as in the cases above, and it must get the same hint. The template mark.json
        // comes from the folder set by Options.
        LoadSceneText(
            R"({"objects": [{"template": "mark.json", "overrides": {".": {"Text": {"text": "x"}}}}]})",
            "old.json", scene, Options());
        ADD_FAILURE() << "loaded";
    } catch (const SceneFileError& e) {
        // Looks only for the complaint and its hint, so the wording around them may change without
        // breaking this test.
        EXPECT_NE(std::string(e.what()).find("unknown component type 'Text' (it is now called 'Label')"),
                  std::string::npos)
            << e.what();
    }
}

// Two limits are tested apart: the depth of objects in a scene, and the depth of brackets in the
// JSON text. The texts are built so that each passes or breaks the limit it is meant for, and the
// last load shows that the deepest allowed chain still works.
TEST(SceneFileErrors, NestingPastTheLimitsIsRefusedNamingTheLimit) {
    // A chain of children one past the limit, and lists nested past what any file may use:
    // either would run the loader (or the game walking the result) out of stack.
    auto chain = [](std::size_t depth) {
        std::string text = "{\"objects\": [";
        // Each turn opens an object and its list of children, so chain(depth) has depth + 1 levels
        // of objects, the leaf included. In brackets it is 2 * depth + 3 deep: two for the outer
        // object and list, two for each turn and one for the leaf.
        for (std::size_t i = 0; i < depth; ++i)
            text += "{\"name\": \"N\", \"children\": [";
        text += "{\"name\": \"Leaf\"}";
        // Closes one list and one object for each turn of the first loop; the two counts must stay
        // equal or the text becomes a syntax error instead of a deep file.
        for (std::size_t i = 0; i < depth; ++i)
            text += "]}";
        return text + "]}";
    };
    // The first chain has 101 levels of objects but only 203 of brackets, so it passes the bracket
    // limit of 256 and meets the object limit. chain(200) is 403 brackets deep and is stopped by
    // the bracket limit instead. The third text has no objects at all and shows that the bracket
    // limit also holds under a key such as "description".
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {chain(kMaxObjectDepth), "children nest deeper than 100 levels, the most a scene file may use"},
        {chain(200), "lists and objects nest deeper than 256 levels"},
        {"{\"objects\": [], \"description\": " + std::string(10000, '[') + std::string(10000, ']') + "}",
         "nest deeper than 256"},
    };
    for (auto& c : cases) {
        Scene s("s", -1);
        try {
            LoadSceneText(c.text, "deep.json", s, Options());
            // Does not leave the test, so the later texts are still tried.
            ADD_FAILURE() << "loaded";
        } catch (const SceneFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Sits after the try block so that it is checked on either outcome.
        EXPECT_EQ(s.rootCount(), 0);
    }
    Scene ok("ok", -1);
    // 99 turns and the leaf make exactly 100 levels, the most that is allowed. Together with the
    // first case this pins the limit from both sides.
    LoadSceneText(chain(kMaxObjectDepth - 1), "deep.json", ok, Options());
    // Only the outermost object is a root; the other 99 hang below it as children.
    EXPECT_EQ(ok.rootCount(), 1);
}

// Puts the fault deep inside children, components and a list of records, then checks the message
// as a whole and each part of the place that the error carries.
TEST(SceneFileErrors, MessagesGiveTheLineOfTheFaultyValue) {
    const char* text = R"({
  "objects": [
    {"name": "Root",
     "children": [
       {"name": "Leaf",
        "components": [
          {"type": "Zoo", "fields": {
           "levels": [
             {"nameLevel": "one"},
             {"nameLevel": 2}
           ]}}
        ]}
     ]}
  ]
})";
    Scene s("s", -1);
    try {
        LoadSceneText(text, "deep.json", s, Options());
        FAIL() << "loaded";
    } catch (const SceneFileError& e) {
        // Compares the whole text. Object names are joined by a slash from the root down, and list
        // elements count from 0, so the second level is levels[1], while lines count from 1.
        EXPECT_STREQ(e.what(),
                     "deep.json:10: object 'Root/Leaf', component Zoo, field 'levels[1].nameLevel': "
                     "expected a text in quotes, found the number 2");
        // The error also gives the place in separate parts, which must agree with the text of the
        // message.
        EXPECT_EQ(e.where().line, 10u);
        EXPECT_EQ(e.where().object, "Root/Leaf");
        EXPECT_EQ(e.where().component, "Zoo");
        EXPECT_EQ(e.where().field, "levels[1].nameLevel");
    }
}

// Gives each test a folder of its own with a templates folder inside. Files written directly to
// dir therefore lie outside the templates folder yet are still removed with the rest, which the
// test of links relies on.
class TemplateErrors : public testing::Test {
protected:
    // Only the folders are made here. Write creates no folders, so the templates folder has to
    // exist before a test writes into it.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("sc_templates_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "templates");
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the links that
    // point at each other do no harm here.
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    std::filesystem::path dir;
};

// A fault in a template involves two files, and the message must lead to both: the line of the
// wrong value in the template and the line of the scene that asked for it.
TEST_F(TemplateErrors, AFaultInATemplateNamesTheTemplateAndWhereItWasUsed) {
    Write("templates/t.json", "{\"object\": {\"name\": \"T\",\n \"components\": [{\"type\": \"Zoo\", "
                              "\"fields\": {\"count\": true}}]}}");
    Write("scene.json", "{\"objects\": [{\"name\": \"A\", \"components\": [\n"
                        "  {\"type\": \"Zoo\", \"fields\": {\"prefab\": {\"template\": \"t.json\"}}}]}]}");
    Scene s("s", -1);
    SceneFileOptions o;
    o.templatesDir = dir / "templates";
    try {
        LoadSceneFile(dir / "scene.json", s, o);
        FAIL() << "loaded";
    } catch (const SceneFileError& e) {
        std::string what = e.what();
        // Only the end of the template's path is given, because the folder in front of it differs
        // from run to run.
        EXPECT_NE(
            what.find(
                "templates/t.json:2: object 'T', component Zoo, field 'count': expected a whole number"),
            std::string::npos)
            << what;
        // The scene is named by the path it was loaded with, in the form with forward slashes, so
        // the expected text is built with generic_string.
        EXPECT_NE(what.find("(template used by " + (dir / "scene.json").generic_string() + ":2)"),
                  std::string::npos)
            << what;
    }
    EXPECT_EQ(s.rootCount(), 0);
}

// Collects the ways a template name can look harmless and still not be usable: it leaves the
// folder through a link, comes back to itself, cannot be followed by the system, names a faulty
// file or starts too long a chain.
TEST_F(TemplateErrors, LinksOutOfTheTemplatesFolderAndCyclesAreRefused) {
    // The content is a valid template, so only its place outside the templates folder can be the
    // reason for the refusal.
    Write("secret.json", R"({"object": {"name": "Secret"}})");
    // The name "link.json" is a plain relative path with nothing to object to; only following the
    // link shows that it leads out of the folder.
    std::filesystem::create_symlink(dir / "secret.json", dir / "templates" / "link.json");
    // The template names itself as the prefab of its own component, the shortest possible cycle.
    Write(
        "templates/loop.json",
        R"({"object": {"name": "L", "components": [{"type": "Zoo", "fields": {"prefab": {"template": "loop.json"}}}]}})");
    SceneFileOptions o;
    o.templatesDir = dir / "templates";
    // A loop of links and a name past the system's limit: the system's reason, not "outside".
    std::filesystem::create_symlink(dir / "templates" / "b.json", dir / "templates" / "a.json");
    // Together with the link above, a.json leads to b.json and back. A link may be made before its
    // target exists, so the order of the two does not matter.
    std::filesystem::create_symlink(dir / "templates" / "a.json", dir / "templates" / "b.json");
    // 305 characters, more than the 255 bytes that common Linux file systems allow for one name,
    // so the error comes from the system and not from a missing file.
    const std::string longName = std::string(300, 'n') + ".json";
    // A template file whose description is not a text.
    Write("templates/described.json", R"({"description": 3, "object": {"name": "D"}})");
    // A chain of templates one file longer than the limit.
    for (std::size_t i = 0; i <= kMaxTemplateDepth; ++i)
        Write("templates/chain" + std::to_string(i) + ".json",
              R"({"object": {"name": "C", "components": [{"type": "Zoo", "prefab": {"template": "chain)" +
                  std::to_string(i + 1) + R"(.json"}}]}})");
    // With a limit of 16, the loop writes chain0 to chain16, each naming the next, and this is
    // chain17, which names none. Because the last reference has a real target, the refusal can
    // come only from the depth and not from a missing template.
    Write("templates/chain" + std::to_string(kMaxTemplateDepth + 1) + ".json",
          R"({"object": {"name": "End"}})");
    struct Case {
        std::string tpl;
        std::string message;
    } cases[] = {{"link.json", "template path 'link.json' leads outside the templates folder"},
                 {"loop.json", "template 'loop.json' refers to itself"},
                 {"a.json", "template path 'a.json' cannot be followed: Too many levels of symbolic links"},
                 {longName, "cannot be followed: File name too long"},
                 {"described.json", "described.json:1: expected a text in quotes, found the number 3"},
                 {"chain0.json", "would make templates refer to templates more than 16 files deep"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.tpl);
        Scene s("s", -1);
        // The template name is put into the JSON without escaping, so a new case with a quote or a
        // backslash in its name would need it escaped first.
        std::string text =
            std::string(
                R"({"objects": [{"name": "A", "components": [{"type": "Zoo", "fields": {"prefab": {"template": ")") +
            c.tpl + "\"}}}]}]}";
        // Tests the allowed length with the same scene text and the same files, by cutting the
        // chain short on disk for one load.
        if (c.tpl == "chain0.json") {
            // A chain of exactly the limit's length loads.
            const std::string last = "templates/chain" + std::to_string(kMaxTemplateDepth - 1) + ".json";
            // chain15 now ends the chain, which leaves chain0 to chain15: 16 files, exactly the
            // limit.
            Write(last, R"({"object": {"name": "End"}})");
            // A separate scene, so that the objects of this successful load do not end up in the
            // one used for the refusal.
            Scene within("within", -1);
            EXPECT_NO_THROW(LoadSceneText(text, "scene.json", within, o));
            // Puts back the reference from chain15 to chain16. Without it the chain would stay
            // short, and the load below would succeed instead of being refused.
            Write(last,
                  R"({"object": {"name": "C", "components": [{"type": "Zoo", "prefab": {"template": "chain)" +
                      std::to_string(kMaxTemplateDepth) + R"(.json"}}]}})");
        }
        try {
            LoadSceneText(text, "scene.json", s, o);
            // FAIL returns from the test at once, so an accepted template also ends the remaining
            // cases, unlike ADD_FAILURE in the tests above.
            FAIL() << "loaded";
        } catch (const SceneFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The check reads a file as the loader would but is given no scene to fill, so the runner's active
// scene serves as the witness that nothing was built there.
TEST(SceneFileCheck, ChecksScenesAndTemplatesWithoutKeepingAnything) {
    Runner runner;
    SceneFileOptions o = Options();
    // mark.json holds a template and not a scene; the same function takes both kinds.
    EXPECT_NO_THROW(CheckSceneFile(o.templatesDir / "mark.json", o));
    // A file that does not exist is reported as a SceneFileError like any other fault, so a caller
    // needs to catch only that type for it.
    EXPECT_THROW(CheckSceneFile(SC_SOURCE_DIR "/tests/scenefile/data/missing.json", o), SceneFileError);
    EXPECT_EQ(runner.activeScene().rootCount(), 0);
}

} // namespace
} // namespace sc::test
