// The inspector in a hidden 540 x 960 window, driven as a designer drives it: pointer and key
// events pushed into the window's queue, frames run by the game's own window frame.
#include "platform/inspector/Inspector.hpp"
#include "Scripts/CameraMove.hpp"
#include "Scripts/LevelDestroed.hpp"
#include "Scripts/SelfDestruct.hpp"
#include "app/GameEngine.hpp"
#include "app/GameInspector.hpp"
#include "app/HeadlessRun.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Selection.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/GlRenderBackend.hpp"
#include "platform/render/PngFile.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/render/Window.hpp"
#include "platform/scenefile/BuildList.hpp"
#include "platform/scenefile/RunReport.hpp"
#include "prediction/Objects/PredictionObject.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sc {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Window size in pixels. It also sizes the game's Screen and the render target, and the tests
// count on it when they aim the pointer: 270 is half the width, and {kW - 60, kH * 0.5} is the
// point (480, 480).
constexpr int kW = 540, kH = 960;

// A scene of its own: a camera, a crate with a magenta wire marker shown when it is selected,
// and a plain floor.
constexpr const char* kWorkshop = R"({
  "materials": {"grey": {"color": [0.6, 0.6, 0.6, 1]}, "floor": {"color": [0.3, 0.35, 0.3, 1]}},
  "objects": [
    {"id": "camera", "name": "Camera",
     "transform": {"position": [2, 4, -7], "euler": [25, 0, 0]},
     "components": [{"type": "Camera", "primary": true, "fieldOfView": 60,
                     "backgroundColor": [0.55, 0.75, 0.95, 1]},
                    {"type": "CameraMove", "target": {"ref": "crate"}, "offset": [-0.5, 3, -8]}]},
    {"id": "floor", "name": "Floor", "transform": {"position": [0, -0.5, 0], "scale": [12, 1, 12]},
     "components": [{"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "cube", "material": {"ref": "floor"}}]},
    {"id": "crate", "name": "Crate", "transform": {"position": [2.5, 1, 1], "scale": [2, 2, 2]},
     "components": [{"type": "BoxCollider"},
                    {"type": "MeshRenderer", "mesh": "cube", "material": {"ref": "grey"}},
                    {"type": "GizmoDrawer", "color": [1, 0, 1, 1], "style": "Wired"},
                    {"type": "SelfDestruct", "selfDestructDelay": 4}]}
  ]
})";

// Process id and counter together keep two calls apart, in one process or in several run side by
// side: the first call for "workshop" in process 4242 gives sc_inspector_workshop_4242_1. The
// caller removes the folder on its last line, so a test that stops early at an ASSERT leaves its
// folder behind to look into.
fs::path FreshDir(const std::string& what) {
    static int n = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("sc_inspector_" + what + "_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    // A process id can come round again, so a folder left by an earlier process is emptied before
    // use.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

/// The window, the renderer, the engine and the inspector, as `slingcube play --edit` makes
/// them, on a scenes folder of the test's own.
class Session {
public:
    // Brings the game up to a held first view. The engine is prepared, the build list installed,
    // the render callback set and the screen sized before the scene loads, and the inspector is
    // made last, on a runner that already has its scene. Of `extra` just lastPreview is taken; the
    // other options come from GameInspectorOptions. A scene that does not load throws, which fails
    // the test before any widget is looked up.
    Session(const fs::path& scenes, const std::string& scene, InspectorOptions extra = {})
        : window_(Options()), backend_(window_), list_(BuildList::Read(scenes)) {
        PrepareGameEngine(runner_);
        list_.Install(runner_);
        // The callback keeps `this` and reads backend_ and size_ through it, so a Session has to
        // stay where it was built.
        runner_.render = [this] { RenderScenes(backend_, size_); };
        Screen::SetSize(kW, kH);
        if (!runner_.LoadSceneNow(list_.IndexOf(scene))) throw std::runtime_error("cannot load " + scene);
        InspectorOptions o = GameInspectorOptions(list_);
        if (extra.lastPreview) o.lastPreview = extra.lastPreview;
        inspector_ = std::make_unique<Inspector>(window_, backend_, runner_, o);
        // Open and held is the state each test starts from: panels are there to click, and no game
        // frame runs until a test presses Run or Step once, or calls SetPaused(false).
        inspector_->SetOpen(true);
        inspector_->SetPaused(true);
        Frames(2); // the panels find their places
    }
    // The inspector was built on the window, the backend and the runner, so it goes while all
    // three still stand.
    ~Session() { inspector_.reset(); }

    Inspector& inspector() { return *inspector_; }
    Window& window() { return window_; }
    Runner& runner() { return runner_; }
    GlRenderBackend& backend() { return backend_; }
    const BuildList& list() const { return list_; }

    // Runs whole window frames of a fixed 1/60 s, so the result does not hang on how fast the
    // machine is: 30 frames are half a second of play. Injected events sit in the window's queue
    // until a frame takes them, which is why the pointer and key helpers below run a frame after
    // each one they push.
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i)
            WindowFrame(window_, backend_, runner_, *inspector_, size_, 1.0f / 60.0f);
    }

    // Looks a widget up by its key, a kind and a name such as "button:Save" or "field:name". A
    // missing widget throws with its key in the text, so the test fails naming what was not drawn
    // instead of reading an empty optional.
    InspectorRect Rect(const std::string& key) {
        auto r = inspector_->ItemRect(key);
        if (!r) throw std::runtime_error("the inspector drew no '" + key + "'");
        return *r;
    }
    /// A widget's place that a pointer can reach: inside a panel or a menu (not scrolled away).
    Vec2 Reachable(const std::string& key) {
        // Menus and pick lists float outside the panels, so their centre is taken as it is. Any
        // other widget must have its centre inside one of the four panels, the lower edge counted
        // in and the upper one out: in a panel from y 0 to 300, a centre at 299 passes and one at
        // 300 throws. Without the check a click on a scrolled-away field would land on something
        // else and fail far from the cause.
        const Vec2 at = Rect(key).Center();
        if (key.rfind("menu:", 0) == 0 || key.rfind("pick:", 0) == 0) return at;
        for (const char* p : {"panel:Objects", "panel:Object", "panel:Run", "panel:Preview"})
            if (auto r = inspector_->ItemRect(p))
                if (at.x >= r->min.x && at.x < r->max.x && at.y >= r->min.y && at.y < r->max.y) return at;
        throw std::runtime_error("'" + key + "' is out of sight");
    }
    void MoveTo(Vec2 p) {
        // The queue takes whole pixels, so fractions are dropped: 262.4 becomes 262.
        window_.InjectMouseMotion(static_cast<int>(p.x), static_cast<int>(p.y));
        Frames();
    }
    // Hover, press and release each get a frame of their own, so that the inspector sees the
    // pointer arrive before the button goes down, and sees it down before it comes up. One click
    // therefore costs three window frames, which matters wherever game frames are counted around
    // it.
    void ClickAt(Vec2 p) {
        MoveTo(p);
        window_.InjectPointerButton(1, true, static_cast<int>(p.x), static_cast<int>(p.y));
        Frames();
        window_.InjectPointerButton(1, false, static_cast<int>(p.x), static_cast<int>(p.y));
        Frames();
    }
    void Click(const std::string& key) { ClickAt(Reachable(key)); }
    // The text goes to whichever field has the keyboard, so a Click on the field comes first.
    // Nothing is committed here; that takes Enter or a click elsewhere.
    void Type(const std::string& text) {
        window_.InjectText(text);
        Frames();
    }
    // Down and up fall in separate frames, so one call is one key stroke: two calls with Backspace
    // take off two characters.
    void Press(int key) {
        window_.InjectKey(key, true);
        Frames();
        window_.InjectKey(key, false);
        Frames();
    }
    // Compares whole lines, so the expected text must match to the last character. Where only the
    // beginning of a message is known, a test searches messages() for a prefix itself.
    bool Said(const std::string& line) const {
        const auto& m = inspector_->messages();
        return std::find(m.begin(), m.end(), line) != m.end();
    }
    // The inspector's messages, one to a line, printed beside a failed check to show what it said
    // instead.
    std::string Messages() const {
        std::string out;
        for (const auto& m : inspector_->messages())
            out += m + "\n";
        return out;
    }

private:
    // Static, because it is called in the constructor's initialiser list before any member exists.
    static WindowOptions Options() { return WindowOptions::Offscreen(kW, kH); }

    // Members are built in the order they are declared here and destroyed in reverse, whatever
    // order the initialiser list has. Moving one of these lines changes which of them outlives
    // which.
    Window window_;
    GlRenderBackend backend_; // before the runner and after the window, as it must be
    Runner runner_;
    BuildList list_;
    // Held by pointer since it can be made only in the constructor's body, after the scene is
    // loaded, and has to be dropped first.
    std::unique_ptr<Inspector> inspector_;
    // Shared by the render callback and WindowFrame, so that both work with one size.
    Vec2 size_{float(kW), float(kH)};
};

// Writes a scenes folder with one scene in its build list, named "Workshop" as the tests load it.
// Each stream is a temporary that closes at the end of its statement, so the files are complete on
// disk before the folder is returned.
fs::path WorkshopScenes() {
    const fs::path dir = FreshDir("workshop");
    std::ofstream(dir / "build.json") << R"({"scenes": [{"name": "Workshop", "file": "workshop.json"}]})";
    std::ofstream(dir / "workshop.json") << kWorkshop;
    fs::create_directories(dir / "templates");
    return dir;
}

// Walks the tree with a stack of its own and compares full paths: a root by its name, a child as
// "Root/Aim". The last object pushed is looked at first, so of two roots with the same path the
// later one is returned. Null if no path matches.
SceneObject* Find(Scene& scene, const std::string& path) {
    std::vector<SceneObject*> todo = scene.RootObjects();
    while (!todo.empty()) {
        SceneObject* g = todo.back();
        todo.pop_back();
        if (g->Path() == path) return g;
        for (auto& ch : g->children())
            todo.push_back(ch.get());
    }
    return nullptr;
}

std::string RunReportOf(Runner& runner) {
    return RunReportJson(runner, 0);
}

// Searches the top level of a saved "objects" array, not the children, and returns the first
// component of that type on an object of that name. Objects without a "components" list are passed
// over. The pointer leads into the caller's document, so that document must be kept in a variable
// for as long as the result is used.
const Json* ComponentIn(const Json& objects, const std::string& name, const std::string& type) {
    for (const Json& o : objects)
        if (o.value("name", "") == name && o.contains("components"))
            for (const Json& c : o.at("components"))
                if (c.value("type", "") == type) return &c;
    return nullptr;
}

// Follows one value the whole way: typed into its field, committed to the live component, written
// to the scene file, then read back into a new object by Reload.
TEST(Inspector, SelectsInTheHierarchyEditsAFieldSavesAndReloadsTheChange) {
    const fs::path scenes = WorkshopScenes();
    Session s(scenes, "Workshop");
    s.Click("object:Workshop:Crate");
    SceneObject* crate = Selection::Selected();
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->name(), "Crate");

    // A click on a component's title folds its section. With the three above it folded,
    // SelfDestruct moves up into the panel's visible part; otherwise Reachable would throw.
    for (const char* other : {"component:BoxCollider", "component:MeshRenderer", "component:GizmoDrawer"})
        s.Click(other);
    s.Click("field:SelfDestruct.selfDestructDelay");
    // Typed in two parts, with a frame after each, so that an inspector taking the value at every
    // key would already have set 7 by the check below.
    s.Type("7");
    s.Type(".5");
    EXPECT_FLOAT_EQ(crate->Get<SelfDestruct>()->selfDestructDelay, 4) << "a value half typed is not taken";
    s.Press(keys::kReturn);
    EXPECT_FLOAT_EQ(crate->Get<SelfDestruct>()->selfDestructDelay, 7.5f) << "Enter commits it";
    // So does a click elsewhere; the name too waits for it.
    s.Click("field:name");
    s.Type(" B");
    EXPECT_EQ(crate->name(), "Crate");
    s.Click("component:GizmoDrawer");
    EXPECT_EQ(crate->name(), "Crate B");
    // The name has to go back to "Crate", because the saved component is looked up by that name
    // further down. The two key strokes remove the space and the B.
    s.Click("field:name");
    for (int i = 0; i < 2; ++i)
        s.Press(keys::kBackspace);
    s.Press(keys::kReturn);
    EXPECT_EQ(crate->name(), "Crate");

    s.Click("button:Save");
    ASSERT_TRUE(s.Said("saved 'Workshop' to " + (scenes / "workshop.json").generic_string())) << s.Messages();
    // Read from disk and not from the running scene, so the check covers what the next load will
    // get.
    const Json saved = Json::parse(std::ifstream(scenes / "workshop.json"));
    const Json* written = ComponentIn(saved.at("objects"), "Crate", "SelfDestruct");
    ASSERT_NE(written, nullptr) << saved.dump(1);
    EXPECT_FLOAT_EQ(written->at("selfDestructDelay").get<float>(), 7.5f);
    // The rest of the crate is written as it was loaded.
    EXPECT_EQ(ComponentIn(saved.at("objects"), "Crate", "GizmoDrawer")->at("style"), "Wired");

    s.Click("button:Reload");
    ASSERT_TRUE(s.Said("reloaded 'Workshop'")) << s.Messages();
    // Reload builds the scene's objects anew. The component is read through `again` from here on,
    // and `crate` serves only as an address to compare with.
    SceneObject* again = Selection::Selected();
    ASSERT_NE(again, nullptr) << "the reloaded crate is selected again";
    EXPECT_NE(again, crate);
    EXPECT_FLOAT_EQ(again->Get<SelfDestruct>()->selfDestructDelay, 7.5f);
    fs::remove_all(scenes);
}

// Each case types a value the scene file could not hold and expects two things: a message saying
// why, and a game state equal to the one before the edit.
TEST(Inspector, UndoesAnEditThatTheSceneFileCouldNotHold) {
    // `field` serves twice, as the end of the widget's key and as the name the message uses; `why`
    // is the start of the reason the message gives.
    struct Case {
        const char* object;
        const char* field;
        const char* typed;
        const char* why;
    };
    const Case cases[] = {
        {"Floor", "BoxCollider.size", "-1", "keeps its value: a collider's size cannot be negative"},
        {"Camera", "Camera.fieldOfView", "1e39", "keeps its value: not a finite number"}, // past a float
    };
    const fs::path scenes = WorkshopScenes();
    Session s(scenes, "Workshop");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        s.Click(std::string("object:Workshop:") + c.object);
        // The whole run report is kept as text, so a change to any value it covers shows up, not
        // just one in the edited field. It is taken after the object is selected, which leaves the
        // edit as the only thing between the two reports.
        const std::string before = Json::parse(RunReportOf(s.runner())).dump();
        s.Click(std::string("field:") + c.field);
        s.Type(c.typed);
        s.Press(keys::kReturn);
        // For the first case this gives "error: BoxCollider.size on 'Floor' keeps its value: a
        // collider's size cannot be negative". Only the beginning is compared, so the message may
        // go on after it.
        const std::string prefix = std::string("error: ") + c.field + " on '" + c.object + "' " + c.why;
        const auto& m = s.inspector().messages();
        EXPECT_TRUE(std::any_of(m.begin(), m.end(), [&](auto& l) { return l.rfind(prefix, 0) == 0; }))
            << s.Messages();
        EXPECT_EQ(Json::parse(RunReportOf(s.runner())).dump(), before) << "the value is as it was";
    }
    fs::remove_all(scenes);
}

// Starts from the reference the scene file sets, changes it to another object, saves, and then
// clears it.
TEST(Inspector, PicksAReferenceAmongTheScenesObjects) {
    const fs::path scenes = WorkshopScenes();
    Session s(scenes, "Workshop");
    s.Click("object:Workshop:Camera");
    auto* follow = Selection::Selected()->Get<CameraMove>();
    ASSERT_NE(follow, nullptr);
    // The file names the target by id, "crate"; loading must have turned that into the CameraMove
    // component's link to the live object before the field can show it.
    ASSERT_EQ(&follow->target->sceneObject(), Find(s.runner().activeScene(), "Crate"));

    s.Click("field:CameraMove.target");
    s.Frames(); // the list finds its place under the field
    s.Click("pick:Floor");
    ASSERT_TRUE(follow->target);
    EXPECT_EQ(follow->target->sceneObject().name(), "Floor");
    s.Click("button:Save");
    const Json saved = Json::parse(std::ifstream(scenes / "workshop.json"));
    // The list offers objects by name, "Floor", but the file must hold the id, "floor", or the
    // next load would not find the target.
    EXPECT_EQ(ComponentIn(saved.at("objects"), "Camera", "CameraMove")->at("target"),
              Json({{"ref", "floor"}}));

    s.Click("field:CameraMove.target");
    s.Frames();
    s.Click("pick:None");
    // Choosing None must leave the reference unset. This comes after the save, so the file keeps
    // the floor as its target.
    EXPECT_TRUE(follow->target.IsUnset());
    fs::remove_all(scenes);
}

// Aims a throw with the pointer and checks the timeline twice: as data, through the lastPreview
// function the inspector is given, and as a panel that shows its summary once opened.
TEST(Inspector, ShowsTheLastPreviewsTimeline) {
    const fs::path scenes = FreshDir("preview");
    fs::copy(SC_SOURCE_DIR "/scenes", scenes, fs::copy_options::recursive);
    Session s(scenes, "Level 1");
    PreviewTimelineView view;
    // A second set of options made from the same build list, so that the test can call lastPreview
    // directly. The call returns false until there is a preview to show, and fills `view` when it
    // returns true.
    const InspectorOptions options = GameInspectorOptions(s.list());
    EXPECT_FALSE(options.lastPreview(view)) << "no preview before the first aim";

    // The game must be running to hear the press and to compute a preview. The 30 frames give the
    // level half a second to start.
    s.inspector().SetPaused(false);
    s.Frames(30);
    // Level 1's first throw, at half the screen: pressed on the field, dragged back and held.
    s.MoveTo({270, 299});
    s.window().InjectPointerButton(1, true, 270, 299);
    s.Frames();
    // Five moves of 7.6 pixels left and 11 down add up to 38 and 55, so the pointer ends at (232,
    // 354), the very point where the button is let go below. Moving in steps gives the game a drag
    // over several frames instead of one jump.
    for (int i = 1; i <= 5; ++i)
        s.MoveTo({270 - 7.6f * i, 299 + 11.0f * i});
    s.Frames(2);
    ASSERT_TRUE(options.lastPreview(view));
    EXPECT_NE(view.source.find("ProjectileShooter3D on '"), std::string::npos) << view.source;
    ASSERT_GT(view.entries.size(), 10u);
    // Entries must run forward in time; two may share the same moment.
    for (std::size_t i = 1; i < view.entries.size(); ++i)
        ASSERT_GE(view.entries[i].time, view.entries[i - 1].time) << i;
    EXPECT_TRUE(std::any_of(view.entries.begin(), view.entries.end(), [](auto& e) { return e.contact; }))
        << "the throw lands on the ground";

    // Thrown, then the panel opens from its title bar and shows the last preview.
    s.window().InjectPointerButton(1, false, 232, 354);
    s.Frames();
    s.inspector().SetPaused(true);
    // While the panel is closed its rectangle is just the title bar, so half of its height is the
    // middle of the bar. Once the panel is open the rectangle has to be more than 100 pixels high.
    const InspectorRect title = s.Rect("panel:Preview");
    EXPECT_FALSE(s.inspector().ItemRect("preview:summary"));
    s.ClickAt({title.min.x + 8, (title.min.y + title.max.y) * 0.5f});
    s.Frames(); // a panel opens in the frame after the click
    EXPECT_GT(s.Rect("panel:Preview").max.y - s.Rect("panel:Preview").min.y, 100) << "opened";
    EXPECT_TRUE(options.lastPreview(view));
    EXPECT_TRUE(s.inspector().ItemRect("preview:summary"));
    fs::remove_all(scenes);
}

// Runs a component's command from its button and follows the result into the saved file, then
// checks when such a command is refused and that Reload lifts the refusal.
TEST(Inspector, RunsDefiniedFromItsButtonOnTheShatteringLevelAndSavesTheOrder) {
    // A copy of the game's scenes whose level 13 has lost its saved order.
    const fs::path scenes = FreshDir("level6");
    fs::copy(SC_SOURCE_DIR "/scenes", scenes, fs::copy_options::recursive);
    Json level = Json::parse(std::ifstream(scenes / "level_13.json"));
    for (Json& o : level.at("objects"))
        if (o.value("name", "") == "Ground Breaker")
            for (Json& c : o.at("components"))
                if (c.value("type", "") == "LevelDestroed") {
                    // With both lists gone from the file the component loads empty, so the entries
                    // counted later can only come from the command. The other objects and
                    // components of the level are left as they are.
                    c.erase("_rbs");
                    c.erase("rigidbodies");
                }
    std::ofstream(scenes / "level_13.json") << level.dump(1);

    Session s(scenes, "Level 13");
    s.Click("object:Level 13:Ground Breaker");
    ASSERT_NE(Selection::Selected(), nullptr);
    auto* breaker = Selection::Selected()->Get<LevelDestroed>();
    ASSERT_NE(breaker, nullptr);
    EXPECT_TRUE(breaker->rigidbodies.empty());

    s.Click("command:LevelDestroed.Definied");
    EXPECT_TRUE(s.Said("LevelDestroed \"Definied\" on 'Ground Breaker', 216 design frames")) << s.Messages();
    // Both lists are reported with their sizes before and after. The leading 0 confirms that the
    // loaded level had no order of its own.
    EXPECT_TRUE(s.Said("LevelDestroed._rbs: 0 -> 216 entries")) << s.Messages();
    EXPECT_TRUE(s.Said("LevelDestroed.rigidbodies: 0 -> 216 entries")) << s.Messages();
    ASSERT_EQ(breaker->rigidbodies.size(), 216u);
    // Nearest the target first, as the command orders them.
    const Vec3 target = breaker->tg->position();
    // Only the two ends of the list are compared: the first piece must be no farther from the
    // target than the last.
    EXPECT_LE(Vec3::Distance(breaker->rigidbodies.front()->transform().position(), target),
              Vec3::Distance(breaker->rigidbodies.back()->transform().position(), target));
    EXPECT_TRUE(s.inspector().paused());
    EXPECT_FALSE(s.runner().designMode()) << "the game is left as it was, in game mode";

    s.Click("button:Save");
    const Json saved = Json::parse(std::ifstream(scenes / "level_13.json"));
    const Json* written = ComponentIn(saved.at("objects"), "Ground Breaker", "LevelDestroed");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->at("rigidbodies").size(), 216u);
    // The level stays made of its parts.
    EXPECT_EQ(saved.at("objects").at(0).value("template", ""), "parts/camera.json");

    // Once the game has run in the level, its pieces are no longer as designed: refused until
    // the level is loaded again.
    s.Click("button:Run");
    // These frames make the level a played one, which is what the command below is refused for.
    // Hold alone does not bring the designed state back; Reload does.
    s.Frames(3);
    s.Click("button:Hold");
    s.Click("command:LevelDestroed.Show all items");
    EXPECT_TRUE(
        s.Said("error: \"Show all items\" runs on 'Level 13' as it is loaded, before the game runs in it: "
               "Hold, Reload, then run it"))
        << s.Messages();
    s.Click("button:Reload");
    s.Click("command:LevelDestroed.Stop Definied");
    EXPECT_TRUE(s.Said("LevelDestroed \"Stop Definied\" on 'Ground Breaker'")) << s.Messages();
    fs::remove_all(scenes);
}

// Window frames and game frames are counted apart: the window goes on drawing while the game is
// held, and only Run or Step once moves the game's clock.
TEST(Inspector, HoldsStepsAndRunsTheGame) {
    const fs::path scenes = WorkshopScenes();
    Session s(scenes, "Workshop");
    const std::uint64_t held = s.runner().time.frameCount;
    s.Frames(5);
    EXPECT_EQ(s.runner().time.frameCount, held) << "no game frame runs while the game is held";

    const double fixedBefore = s.runner().time.fixedTime;
    // The click itself takes three window frames, yet the game may advance by one frame only, and
    // by one fixed step of physics time.
    s.Click("button:Step once");
    EXPECT_EQ(s.runner().time.frameCount, held + 1);
    EXPECT_NEAR(s.runner().time.fixedTime - fixedBefore, s.runner().time.fixedStep, 1e-6);

    s.Click("button:Run");
    EXPECT_FALSE(s.inspector().paused());
    // Read after the click, because game frames may already have run while the click was being
    // finished. Counted from here, three window frames must give exactly three game frames.
    const std::uint64_t playing = s.runner().time.frameCount;
    s.Frames(3);
    EXPECT_EQ(s.runner().time.frameCount, playing + 3);
    s.Click("button:Hold");
    EXPECT_TRUE(s.inspector().paused());
    fs::remove_all(scenes);
}

// A press belongs to whichever side it started on. The pointer goes down once over a panel and
// once over the open field, and the game's own Input tells who got it.
TEST(Inspector, PointerOverItsPanelsDoesNotReachTheGame) {
    const fs::path scenes = WorkshopScenes();
    Session s(scenes, "Workshop");
    // Held, the game would run no frames, and an unheard press would prove nothing.
    s.inspector().SetPaused(false);
    const InspectorRect panel = s.Rect("panel:Objects");
    // Twenty pixels in from the left edge and twenty up from the bottom, well inside the panel and
    // away from its title bar.
    const Vec2 onPanel{panel.min.x + 20, panel.max.y - 20};
    const Vec2 onField{kW - 60.0f, kH * 0.5f};
    // Makes sure the field point is outside all four panels. Should the layout grow over it, the
    // test stops here with the panel's name instead of failing later on the press.
    for (const char* p : {"panel:Objects", "panel:Object", "panel:Run", "panel:Preview"}) {
        const InspectorRect r = s.Rect(p);
        ASSERT_FALSE(onField.x >= r.min.x && onField.x < r.max.x && onField.y >= r.min.y &&
                     onField.y < r.max.y)
            << p;
    }

    s.MoveTo(onPanel);
    s.window().InjectPointerButton(1, true, int(onPanel.x), int(onPanel.y));
    s.Frames();
    // The window's button 1 is the game's pointer 0.
    EXPECT_FALSE(Input::PointerHeld(0)) << "a press over a panel is the inspector's";
    s.window().InjectPointerButton(1, false, int(onPanel.x), int(onPanel.y));
    s.Frames();

    s.MoveTo(onField);
    s.window().InjectPointerButton(1, true, int(onField.x), int(onField.y));
    s.Frames();
    EXPECT_TRUE(Input::PointerHeld(0)) << "a press on the field is the game's";
    // Dragged over a panel and let go there: the game still hears the release.
    s.MoveTo(onPanel);
    // If the panel swallowed this release, the game would think the button still down and go on
    // aiming.
    s.window().InjectPointerButton(1, false, int(onPanel.x), int(onPanel.y));
    s.Frames();
    EXPECT_FALSE(Input::PointerHeld(0));
    fs::remove_all(scenes);
}

// Checks the hierarchy against the runner's own list of open scenes, then the headings in the
// object panel against the text that ListComponents prints.
TEST(Inspector, ShowsEveryOpenSceneAndTheDesignersHeadingsWhichScenesListsToo) {
    const fs::path scenes = FreshDir("level1");
    fs::copy(SC_SOURCE_DIR "/scenes", scenes, fs::copy_options::recursive);
    Session s(scenes, "Level 1");
    // The hierarchy holds every open scene, the preview's own marked as such.
    int previewScenes = 0;
    for (const auto& scene : s.runner().openScenes()) {
        // A scene with physics of its own is a preview scene and is keyed "prediction scene:"
        // instead of "scene:". At least one must be open, or the second kind of key would go
        // unchecked.
        const bool preview = scene->privatePhysics() != PrivatePhysics::None;
        previewScenes += preview;
        EXPECT_TRUE(s.inspector().ItemRect((preview ? "prediction scene:" : "scene:") + scene->name()))
            << scene->name();
    }
    EXPECT_GT(previewScenes, 0);

    SceneObject* aim = nullptr;
    // Looks for a child named Aim under each root in turn and keeps the first one found, so the
    // test does not depend on the name of its parent.
    for (SceneObject* root : s.runner().activeScene().RootObjects())
        if (!aim) aim = Find(s.runner().activeScene(), root->name() + "/Aim");
    ASSERT_NE(aim, nullptr);
    // Selected from code and not by a click, so the hierarchy need not be unfolded down to it. The
    // two frames let the object panel draw the new selection.
    Selection::Set(*aim);
    s.Frames(2);
    // Below any place on the screen, so the first heading passes and each later one must lie
    // farther down than the one before.
    float last = -1;
    for (const char* heading : {"Components", "Timers", "Coefficients", "Dots", "DotsScale"}) {
        const auto r = s.inspector().ItemRect(std::string("heading:Movements.") + heading);
        ASSERT_TRUE(r) << heading;
        EXPECT_GT(r->min.y, last) << heading << " follows the heading before it";
        last = r->min.y;
    }
    // Each heading covers the fields from its first one on.
    EXPECT_LT(s.Rect("heading:Movements.Timers").min.y, s.Rect("field:Movements.timedelete").min.y);
    // The two checks together place the Timers heading between _force, the end of one group's
    // side, and timedelete on the other.
    EXPECT_GT(s.Rect("heading:Movements.Timers").min.y, s.Rect("field:Movements._force").min.y);

    std::ostringstream listed;
    ListComponents(listed);
    const std::string text = listed.str();
    EXPECT_NE(text.find("groups: \"Components\", \"Timers\", \"Coefficients\", \"Dots\", \"DotsScale\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("groups: \"BannerResult\", \"Text\""), std::string::npos) << text;
    fs::remove_all(scenes);
}

// Goes through the menu as a designer does: the button opens it, resting on an entry opens its
// submenu, and a click on the last entry attaches the component to the selected object.
TEST(Inspector, AddsAComponentThroughItsMenuPath) {
    const fs::path scenes = WorkshopScenes();
    Session s(scenes, "Workshop");
    s.Click("object:Workshop:Crate");
    SceneObject* crate = Selection::Selected();
    ASSERT_NE(crate, nullptr);
    for (const char* other : {"component:BoxCollider", "component:MeshRenderer", "component:GizmoDrawer"})
        s.Click(other);
    s.Click("button:Attach...");
    // Only rests on the entry, with no click. The next two frames let the submenu open and find
    // its place; before that the entry below has no rectangle to aim at.
    s.MoveTo(s.Rect("menu:Prediction System").Center());
    s.Frames(2);
    s.Click("menu:Prediction System/Prediction Object");
    EXPECT_NE(crate->Get<PredictionObject>(), nullptr) << s.Messages();
    EXPECT_TRUE(s.Said("added PredictionObject to 'Crate'")) << s.Messages();
    fs::remove_all(scenes);
}

// Attached to an object of 2D colliders, a PredictionObject takes the 2D mode as a designer's
// tool sets it (its reset rule), before it wakes: it mirrors the object in 2D at once, and the
// scene is saved with the mode. A drawer brings its PredictionObject along, set the same way.
TEST(Inspector, AttachingAComponentRunsItsResetRuleAsDesignTimeAddingDoes) {
    const fs::path scenes = WorkshopScenes();
    Json workshop = Json::parse(std::ifstream(scenes / "workshop.json"));
    // Both new objects carry 2D colliders and no PredictionObject, so a 2D mode found on them
    // later must have been set while attaching. Board also has a LineRenderer for the drawer to
    // point at.
    workshop["objects"].push_back(Json::parse(R"({"name": "Sign", "transform": {"position": [-3, 2, 0]},
        "components": [{"type": "BoxCollider2D"}]})"));
    workshop["objects"].push_back(Json::parse(R"({"name": "Board", "transform": {"position": [-3, 4, 0]},
        "components": [{"type": "BoxCollider2D"}, {"type": "LineRenderer"}]})"));
    std::ofstream(scenes / "workshop.json") << workshop.dump(1);
    Session s(scenes, "Workshop");
    // Selects the object, opens the menu and rests on each level until the next one is drawn, then
    // clicks the item. Pass a null submenu when the item sits directly in the first one. The keys
    // hold the full menu path, so entries of the same name at different depths stay apart.
    auto attach = [&](const char* object, const char* menu, const char* submenu, const char* item) {
        s.Click(std::string("object:Workshop:") + object);
        s.Click("button:Attach...");
        s.MoveTo(s.Rect(menu).Center());
        s.Frames(2);
        if (submenu) {
            s.MoveTo(s.Rect(submenu).Center());
            s.Frames(2);
        }
        s.Click(item);
    };
    attach("Sign", "menu:Prediction System", nullptr, "menu:Prediction System/Prediction Object");
    attach("Board", "menu:Prediction System", "menu:Prediction System/Utility",
           "menu:Prediction System/Utility/Trajectory Prediction Drawer");
    for (const char* name : {"Sign", "Board"}) {
        SCOPED_TRACE(name);
        // For Board this component was not picked from the menu: it came along with the drawer.
        // The same checks hold for both objects.
        const auto* mirrored = Find(s.runner().activeScene(), name)->Get<PredictionObject>();
        ASSERT_NE(mirrored, nullptr) << s.Messages();
        EXPECT_EQ(mirrored->mode, PredictionPhysicsMode::Physics2D);
        ASSERT_NE(mirrored->Clone(), nullptr) << "mirrored at once";
        // The clone lives in a scene of its own, and that scene's kind of physics shows whether
        // the mode was set before the clone was made. A mode changed afterwards would leave the
        // clone in the other kind of scene.
        EXPECT_EQ(mirrored->Clone()->sceneObject().scene()->privatePhysics(), PrivatePhysics::Physics2D)
            << "in the 2D prediction scene";
    }
    // The drawer draws into the board's own line (a reference it cannot do without): the
    // sections above it folded away, its field is in sight.
    for (const char* other :
         {"component:BoxCollider2D", "component:LineRenderer", "component:PredictionObject"})
        s.Click(other);
    s.Click("field:TrajectoryPredictionDrawer.line");
    s.Frames();
    s.Click("pick:Board");
    s.Click("button:Save");
    ASSERT_TRUE(s.Said("saved 'Workshop' to " + (scenes / "workshop.json").generic_string())) << s.Messages();
    const Json saved = Json::parse(std::ifstream(scenes / "workshop.json"));
    for (const char* name : {"Sign", "Board"}) {
        SCOPED_TRACE(name);
        const Json* written = ComponentIn(saved.at("objects"), name, "PredictionObject");
        ASSERT_NE(written, nullptr) << saved.dump(1);
        // The mode is written by its name, which ties the file to the names in
        // PredictionPhysicsMode.
        EXPECT_EQ(written->value("mode", ""), "Physics2D");
    }
    fs::remove_all(scenes);
}

// At a phone's width (540 pixels) the panels keep every field name, command button and line
// of the Run panel inside them: a name that does not fit beside its widget goes above it,
// buttons go on to the next row, and lines wrap.
TEST(Inspector, AtPhoneWidthNoFieldNameButtonOrCommandOutputIsCutOff) {
    // Opens the game's own scenes folder and not a copy. That holds only while nothing here saves,
    // so a click on Save must not be added without copying the folder first.
    Session s(SC_SOURCE_DIR "/scenes", "Level 13");
    int checked = 0;
    // Checks every drawn item whose key begins with the prefix against the panel's content area,
    // left and right edges only, with half a pixel allowed for rounding. "name:" takes in all the
    // field names at once, while "button:Save" picks a single button.
    auto inside = [&](const std::string& panel, const std::string& prefix) {
        const InspectorRect content = s.Rect("content:" + panel);
        for (const auto& [key, rect] : s.inspector().Items()) {
            if (key.rfind(prefix, 0) != 0) continue;
            ++checked;
            EXPECT_GE(rect.min.x, content.min.x - 0.5f) << key;
            EXPECT_LE(rect.max.x, content.max.x + 0.5f)
                << key << " is cut off: it ends at " << rect.max.x << ", the panel at " << content.max.x;
        }
    };
    for (const char* object : {"object:Level 13:Ground Breaker", "object:Level 13:Player"}) {
        SCOPED_TRACE(object);
        s.Click(object);
        s.Frames();
        inside("Object", "name:");
        inside("Object", "command:");
        inside("Object", "button:Attach");
    }
    s.Click("object:Level 13:Ground Breaker");
    // Run for its output: it puts message lines into the Run panel whose width can then be
    // measured.
    s.Click("command:LevelDestroed.Show all items");
    ASSERT_FALSE(s.inspector().messages().empty());
    s.Frames();
    inside("Run", "message:");
    for (const char* button : {"button:Run", "button:Step once", "button:Save", "button:Reload"})
        inside("Run", button);
    // A prefix that matches nothing checks nothing and passes, so the total has to show that the
    // loops really met a good number of items.
    EXPECT_GT(checked, 40);

    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(s.backend().ReadPixels(rgba, w, h));
    std::string why;
    // The name is fixed, so each run overwrites the picture of the one before; it is left in place
    // to be looked at.
    const fs::path shot = fs::temp_directory_path() / "sc_inspector_phone_width.png";
    EXPECT_TRUE(WritePngFile(shot.string(), rgba.data(), w, h, why)) << why;
}

struct Counted {
    int marker = 0; ///< Magenta pixels of the selected crate's marker, outside the panels.
    int panel = 0;  ///< Pixels of the panels' dark backdrop inside the hierarchy panel.
};

// Reads back the last frame and counts two kinds of pixels, telling the game's view from the
// panels by the panels' rectangles. It runs no frame of its own, so the caller must have drawn
// what it wants counted.
Counted CountPixels(Session& s) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(s.backend().ReadPixels(rgba, w, h));
    std::vector<InspectorRect> panels;
    for (const char* p : {"panel:Objects", "panel:Object", "panel:Run", "panel:Preview"})
        if (auto r = s.inspector().ItemRect(p)) panels.push_back(*r);
    const InspectorRect hierarchy = s.Rect("panel:Objects");
    Counted c;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Four bytes to a pixel, rows one after another: at a width of 540, x 10 in row 2
            // starts at byte (2 * 540 + 10) * 4 = 4360.
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            // Panel rectangles are measured from the top. In a picture 960 high, row 0 is
            // therefore at 959, the bottom edge.
            const float top = static_cast<float>(h - 1 - y); // rows come bottom-up
            auto inside = [&](const InspectorRect& r) {
                return x >= r.min.x && x < r.max.x && top >= r.min.y && top < r.max.y;
            };
            const bool onPanel = std::any_of(panels.begin(), panels.end(), inside);
            // The marker's colour [1, 0, 1] is 255, 0, 255 in bytes; the limits leave room for
            // softened edges. The scene's sky, [0.55, 0.75, 0.95], is about 140, 191, 242 and
            // fails on red and green. Panel pixels are left out so that nothing drawn in a panel
            // can pass for the marker.
            if (!onPanel && p[0] > 190 && p[1] < 90 && p[2] > 190) ++c.marker;
            if (inside(hierarchy) && p[0] < 40 && p[1] < 40 && p[2] < 40) ++c.panel;
        }
    return c;
}

// Measures the same view three times: with nothing selected, with the crate selected, and with the
// inspector closed.
TEST(Inspector, ScreenshotShowsThePanelsAndTheSelectedObjectsDebugShapes) {
    const fs::path scenes = WorkshopScenes();
    Session s(scenes, "Workshop");
    const Counted before = CountPixels(s);
    EXPECT_EQ(before.marker, 0) << "a marker for the selected object only";
    const InspectorRect hierarchy = s.Rect("panel:Objects");
    const float area = (hierarchy.max.x - hierarchy.min.x) * (hierarchy.max.y - hierarchy.min.y);
    // Half the area and not all of it, because text and highlights cover part of the dark
    // backdrop.
    EXPECT_GT(before.panel, area * 0.5f) << "the hierarchy panel is drawn over the game";

    s.Click("object:Workshop:Crate");
    s.Frames();
    const Counted after = CountPixels(s);
    EXPECT_GT(after.marker, 100) << "the crate's wire marker is drawn";

    // Kept for a look at it.
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(s.backend().ReadPixels(rgba, w, h));
    std::string why;
    const fs::path shot = fs::temp_directory_path() / "sc_inspector_screenshot.png";
    EXPECT_TRUE(WritePngFile(shot.string(), rgba.data(), w, h, why)) << why;

    // Closed, it draws nothing over the game.
    s.inspector().SetOpen(false);
    // The closed state shows only in a newly drawn frame; without this one the count would still
    // read the old picture.
    s.Frames();
    EXPECT_EQ(CountPixels(s).marker, 0);
    fs::remove_all(scenes);
}

} // namespace
} // namespace sc
