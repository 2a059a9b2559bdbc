// GizmoDrawer in the debug overlay, collected headless: which call mode draws when, what each
// shape and style puts into the frame, and its scene data (with a Vector3Bool record) read from
// and written back to a scene file.
#include "Scripts/GameplayComponents.hpp"
#include "Scripts/Utilites/GizmoDrawer.hpp"
#include "Scripts/Utilites/Vector3Bool.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/Selection.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/scenefile/SceneFile.hpp"
#include "tests/support/TestMain.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sc {
namespace {

using Mode = GizmoDrawer::CallModes;
using Shape = GizmoDrawer::Shapes;
using Style = GizmoDrawer::Styles;

// Each row builds its own Runner, rig and marked object, sets the selection and the overlay flag,
// then collects one frame and compares the debug shapes and lines in it. The shape and the line
// are counted separately because they are decided separately: a row may expect one without the
// other.
TEST(GizmoDrawer, DrawsInTheOverlayAlwaysOrWhileSelected) {
    struct Case {
        const char* name;
        Mode mode;
        Shape shape;
        Style style;
        // Three adjacent bools filled by position in the table below. Swapping two of them still
        // compiles, so keep this order when adding a row.
        bool drawForward, selected, overlay;
        int shapes; // 0 or 1
        bool line;
    };
    // The rows cover both call modes with the overlay on and off. With the overlay off, even a
    // drawer that asks for the forward line is expected to add nothing. The two cast values lie
    // outside the named shapes and styles, and show that such data leaves the shape out instead of
    // falling back to a cube or a solid.
    const Case cases[] = {
        {"always, solid cube", Mode::Always, Shape::Cube, Style::Solid, false, false, true, 1, false},
        {"always, wire sphere and forward line", Mode::Always, Shape::Sphere, Style::Wired, true, false, true,
         1, true},
        {"always, overlay off", Mode::Always, Shape::Cube, Style::Solid, true, false, false, 0, false},
        {"always and selected: drawn once", Mode::Always, Shape::Cube, Style::Wired, false, true, true, 1,
         false},
        {"on selected, not selected", Mode::OnSelected, Shape::Cube, Style::Solid, true, false, true, 0,
         false},
        {"on selected, selected", Mode::OnSelected, Shape::Sphere, Style::Solid, true, true, true, 1, true},
        {"on selected, selected, overlay off", Mode::OnSelected, Shape::Cube, Style::Solid, false, true,
         false, 0, false},
        {"unknown shape: the line alone", Mode::Always, static_cast<Shape>(7), Style::Solid, true, false,
         true, 0, true},
        {"unknown style: nothing", Mode::Always, Shape::Sphere, static_cast<Style>(-1), false, false, true, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner;
        auto& parent = SceneObject::Create("Rig");
        parent.transform().SetPosition({1, 0, 0});
        // The parent's scale separates local from world size. With x scales of 2 and 0.5 a
        // world-sized sphere would have radius 1, while the check below wants 0.5.
        parent.transform().SetLocalScale({2, 2, 2});
        auto& marked = SceneObject::Create("Marked", &parent.transform());
        marked.transform().SetLocalPosition({1, 0, 0});
        marked.transform().SetLocalScale({0.5f, 1, 1.5f});
        // A yaw of 90 degrees turns the forward axis from +z to +x, so a line from (3, 0, 0) has
        // to end at (4, 0, 0). The parent's scale of 2 must not stretch it to (5, 0, 0).
        marked.transform().SetLocalRotation(Quat::FromEuler(0, 90, 0));
        auto& g = marked.Add<GizmoDrawer>();
        g.callMode = c.mode;
        g.shape = c.shape;
        g.style = c.style;
        g.drawForward = c.drawForward;
        g.color = {1, 0.5f, 0, 1};
        if (c.selected) Selection::Set(marked);
        RenderSystem& rs = RenderSystem::Get();
        rs.debugOverlay = c.overlay;
        RenderFrame frame;
        rs.Collect(frame, {1080, 1920});

        // These two are ASSERTs because the blocks below index element 0. A wrong count ends the
        // whole test, so the rows after it are not run.
        ASSERT_EQ(frame.debugShapes.size(), static_cast<std::size_t>(c.shapes));
        ASSERT_EQ(frame.debugLines.size(), c.line ? 1u : 0u);
        const Vec3 at{3, 0, 0}; // (1, 0, 0) from the rig, twice as far for its scale
        if (c.shapes == 1) {
            const DebugShape& s = frame.debugShapes[0];
            EXPECT_EQ(s.kind, c.shape == Shape::Sphere ? DebugShapeKind::Sphere : DebugShapeKind::Box);
            EXPECT_EQ(s.wire, c.style == Style::Wired);
            EXPECT_EQ(s.center, at);
            // Sized by the local scale, as the marker's own size: a sphere's radius is its x.
            EXPECT_EQ(c.shape == Shape::Sphere ? s.size.x : s.size.z, c.shape == Shape::Sphere ? 0.5f : 1.5f);
            EXPECT_EQ(s.color, (Rgba{1, 0.5f, 0, 1}));
        }
        if (c.line) {
            const DebugLineItem& l = frame.debugLines[0];
            EXPECT_EQ(l.a, at);
            EXPECT_NEAR(l.b.x, 4, 1e-5f) << "one unit along the forward axis, which points along +x";
            EXPECT_NEAR(l.b.z, 0, 1e-5f);
            EXPECT_EQ(l.color, (Rgba{1, 0.5f, 0, 1}));
        }
    }
}

// One frame object is collected into again and again. The count falling from 1 back to 0 also
// shows that Collect starts the list afresh instead of adding to it.
TEST(GizmoDrawer, SelectingAnotherObjectOrSwitchingTheDrawerOffHidesIt) {
    Runner runner;
    auto& a = SceneObject::Create("A");
    auto& b = SceneObject::Create("B");
    auto& g = a.Add<GizmoDrawer>(); // OnSelected by default
    RenderSystem& rs = RenderSystem::Get();
    rs.debugOverlay = true;
    RenderFrame frame;
    // Collects before counting, so frame.debugShapes[0] in the checks below belongs to the most
    // recent call.
    auto shapes = [&] {
        rs.Collect(frame, {1080, 1920});
        return frame.debugShapes.size();
    };
    Selection::Set(a);
    EXPECT_EQ(shapes(), 1u);
    EXPECT_EQ(frame.debugShapes[0].size, Vec3::One()) << "a solid unit cube by default";
    EXPECT_FALSE(frame.debugShapes[0].wire);
    EXPECT_EQ(frame.debugShapes[0].color, (Rgba{0, 0, 1, 1}));
    Selection::Set(b);
    EXPECT_EQ(shapes(), 0u);
    // A is selected again first, so the zero that follows can only come from the disabled drawer.
    // Each later step likewise undoes the previous one before hiding the shape in another way.
    Selection::Set(a);
    g.SetEnabled(false);
    EXPECT_EQ(shapes(), 0u);
    g.SetEnabled(true);
    a.SetActive(false);
    EXPECT_EQ(shapes(), 0u);
    a.SetActive(true);
    Selection::Clear();
    EXPECT_EQ(shapes(), 0u);
}

// A holder for the three-flag record, as a behaviour's scene data would carry it.
class FreezeAxes : public Behaviour {
    SC_COMPONENT(FreezeAxes, Behaviour)
public:
    // The string is the key in the scene text, so it has to match the "freeze" entry in the JSON
    // below.
    static void Reflect(TypeBuilder<FreezeAxes>& t) { t.Field("freeze", &FreezeAxes::freeze); }
    Vector3Bool freeze;
};

TEST(GizmoDrawer, SceneDataGoesThroughAFileAndBack) {
    // The record leaves out "y", which must then keep its default of false: the loaded value is
    // expected to be (true, false, true).
    const std::string text = R"({"objects": [{"id": "m", "name": "Marker", "components": [
        {"type": "GizmoDrawer", "callMode": "Always", "drawForward": true, "color": [1, 0, 0, 1],
         "shape": "Sphere", "style": "Wired"},
        {"type": "FreezeAxes", "freeze": {"x": true, "z": true}}]}]})";
    Runner runner;
    // The lambda captures the text by value, so the build list owns its copy. The list has a
    // single entry, which is why scene 0 is loaded.
    runner.SetBuildList({{"Markers", [text](Scene& s) { LoadSceneText(text, "markers.json", s); }}});
    ASSERT_TRUE(runner.LoadSceneNow(0));
    SceneObject* m = runner.activeScene().roots().at(0).get();
    auto* g = m->Get<GizmoDrawer>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->callMode, Mode::Always);
    EXPECT_TRUE(g->drawForward);
    EXPECT_EQ(g->color, (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(g->shape, Shape::Sphere);
    EXPECT_EQ(g->style, Style::Wired);
    EXPECT_EQ(m->Get<FreezeAxes>()->freeze, (Vector3Bool{true, false, true}));

    // Written back, the file keeps what differs from the defaults, and reads back the same.
    const std::string saved = SaveSceneText(runner.activeScene());
    // The shape is looked for as a quoted name, so the enum must be written as text and not as a
    // number.
    EXPECT_NE(saved.find("\"Sphere\""), std::string::npos) << saved;
    runner.SetBuildList({{"Again", [saved](Scene& s) { LoadSceneText(saved, "saved.json", s); }}});
    ASSERT_TRUE(runner.LoadSceneNow(0));
    // The root and its components are looked up again after the second load, because m and g were
    // taken from the scene loaded before it.
    SceneObject* again = runner.activeScene().roots().at(0).get();
    EXPECT_EQ(again->Get<GizmoDrawer>()->style, Style::Wired);
    EXPECT_EQ(again->Get<FreezeAxes>()->freeze, (Vector3Bool{true, false, true}));
}

} // namespace

// Defined outside the unnamed namespace so that it has external linkage and other files can link
// to it. FreezeAxes is visible only in this file, so it has to be registered here; the scene text
// names it by type.
void RegisterProgramComponents(TypeRegistry& types) {
    RegisterGameplayComponents(types);
    types.Add<FreezeAxes>();
}

} // namespace sc
