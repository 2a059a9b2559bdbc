// The trajectory drawer: what it draws after a run, when it registers, showing and hiding,
// copies in prediction scenes, and the PredictionObject it cannot do without.
#include "PreviewWorld.hpp"

#include <vector>

namespace sc::test {
namespace {

using Drawer = TrajectoryPredictionDrawer;
using Recorded = PredictionSystem::Record::Objects;

// Supplies the closed form that drawn points are compared with, so the expected path does not come
// from the code under test. The scene itself is built and stepped through helpers this fixture
// inherits.
class TrajectoryDrawer : public PreviewWorld {
protected:
    /// Where a body that is at `p` with velocity `v` is after `n` fixed steps of free flight
    /// (semi-implicit Euler, no damping).
    static Vec3 FreeFlight(Vec3 p, Vec3 v, int n) {
        // Each step adds gravity to the velocity before moving, so step j falls by j * g * dt^2
        // and n steps by g * dt^2 * n(n+1)/2. For n = 2 that is 1 + 2 = 3 times g * dt^2, which
        // 0.5 * (4 + 2) gives. Plain 0.5 * g * t^2 would give 2 and miss the tolerance on long
        // paths.
        const float k = static_cast<float>(n);
        return p + v * (k * kDt) + Physics::gravity() * (0.5f * (k * k + k) * kDt * kDt);
    }
};

// The counts rise, fall, repeat and go below zero, so each run has to replace the previous path
// completely instead of adding to it.
TEST_F(TrajectoryDrawer, AfterARunOfNStepsTheLineHoldsNPointsFromTheFirstStepOn) {
    SceneObject& box = DrawnBox("Box", {0, 20, 0});
    Body& body = *box.Get<Body>();
    body.SetVelocity({1, 2, 0});
    Step(); // the drawer registers before its first frame
    LineRenderer& line = LineOf(box);

    // Negative counts simulate nothing: the points come from the timeline, not the argument.
    for (int n : {0, 1, 7, 40, -3, 40}) {
        SCOPED_TRACE(n);
        // The path starts from the body's state at the moment of the run, so both values are read
        // before Simulate.
        const Vec3 p = body.position(), v = body.velocity();
        // Leaves a wrong count behind on purpose: a run of 0 or -3 must bring the line down to no
        // points, and a run of 40 must grow it.
        line.SetPointCount(3);
        PredictionSystem::Simulate(n);
        const int expected = n > 0 ? n : 0;
        ASSERT_EQ(line.pointCount(), expected);
        ASSERT_EQ(DrawerOf(box).Timeline()->Count(), expected);
        for (int i = 0; i < expected; ++i) {
            SCOPED_TRACE(i);
            // Point 0 is the position after the first step, not the starting position, hence i +
            // 1.
            ExpectNear(line.GetPoint(i), FreeFlight(p, v, i + 1), 1e-4f);
            // Compared exactly, unlike the formula above: the line must show the recorded
            // positions themselves, with no rounding in between.
            EXPECT_EQ(line.GetPoint(i), (*DrawerOf(box).Timeline())[static_cast<std::size_t>(i)].Position());
        }
        Step(); // the original moves on; the next path starts from where it is then
    }
    EXPECT_EQ(Errors(), 0);
}

// Registration waits for the first frame. Before it the drawer has no timeline, is in no list, and
// a run passes it by.
TEST_F(TrajectoryDrawer, RegistersAtItsFirstFrameAndDrawsOnlyAfterRuns) {
    SceneObject& box = DrawnBox("Box", {0, 20, 0});
    LineRenderer& line = LineOf(box);
    // Local space and two made-up points are set first, so that both the switch to world space and
    // any unwanted redraw would be visible.
    line.SetWorldSpace(false);
    line.SetPoints({{1, 1, 1}, {2, 2, 2}});
    // Plain auto makes a copy, so later changes to the line cannot change what it is compared
    // with.
    const auto untouched = line.points();

    EXPECT_EQ(DrawerOf(box).Timeline(), nullptr);
    EXPECT_TRUE(Recorded::Collection().empty());
    PredictionSystem::Simulate(5);
    EXPECT_EQ(line.points(), untouched) << "not registered before its first frame";

    Step();
    EXPECT_TRUE(line.worldSpace()) << "recorded positions are world positions";
    // One entry pairs the drawer's timeline, as the key, with the object whose motion is recorded
    // into it.
    ASSERT_EQ(Recorded::Collection().size(), 1u);
    EXPECT_EQ(Recorded::Collection()[0].key, DrawerOf(box).Timeline());
    EXPECT_EQ(Recorded::Collection()[0].value.Get(), box.Get<PredictionObject>());
    EXPECT_EQ(DrawerOf(box).Target(), box.Get<PredictionObject>());
    EXPECT_EQ(line.points(), untouched) << "frames alone redraw nothing";

    PredictionSystem::Simulate(5);
    EXPECT_EQ(line.pointCount(), 5);
    const auto drawn = line.points();
    Step(10);
    EXPECT_EQ(line.points(), drawn) << "between runs the line keeps its last points";
}

// Visibility and content are separate: a run writes points to hidden lines too, so showing one
// later presents the latest path without another run.
TEST_F(TrajectoryDrawer, HiddenDrawersAreRewrittenButStayHidden) {
    // With no drawer at all, both do nothing.
    Drawer::ShowAll();
    Drawer::HideAll();

    SceneObject& a = DrawnBox("A", {0, 20, 0});
    SceneObject& b = DrawnBox("B", {5, 20, 0});
    Step();

    // The static call reaches both registered drawers at once; it works by switching off their
    // line renderers.
    Drawer::HideAll();
    for (SceneObject* g : {&a, &b}) {
        EXPECT_FALSE(LineOf(*g).enabled());
        EXPECT_FALSE(DrawerOf(*g).Visibile());
    }
    PredictionSystem::Simulate(4);
    for (SceneObject* g : {&a, &b}) {
        EXPECT_EQ(LineOf(*g).pointCount(), 4);
        EXPECT_FALSE(LineOf(*g).enabled()) << "a run does not show a hidden line";
    }

    // Shows one drawer alone and hides it again, so both are hidden when ShowAll is called and it
    // has to change each of them.
    DrawerOf(a).SetVisibile(true);
    EXPECT_TRUE(LineOf(a).enabled());
    EXPECT_FALSE(LineOf(b).enabled());
    DrawerOf(a).Hide();
    EXPECT_FALSE(DrawerOf(a).Visibile());

    Drawer::ShowAll();
    EXPECT_TRUE(DrawerOf(a).Visibile());
    EXPECT_TRUE(DrawerOf(b).Visibile());
    EXPECT_EQ(LineOf(b).pointCount(), 4) << "showing changes no point";
}

// Clones live in prediction scenes. A drawer registered there would record and draw a second path,
// so a copy must stay out of the lists even when it survives the copying.
TEST_F(TrajectoryDrawer, ACopiedDrawerNeverRegisters) {
    SceneObject& stripped = DrawnBox("Stripped", {0, 20, 0});
    SceneObject& strippedClone = stripped.Get<PredictionObject>()->Clone()->sceneObject();
    EXPECT_EQ(strippedClone.Get<Drawer>(), nullptr) << "copying strips the drawer";

    // Even a drawer that a persistence rule keeps on a clone stays out of every list.
    PredictionSystem::Clone::EvaluateComponentPersistence() = [](SceneObject&, Component& c) {
        // The line renderer is kept along with the drawer, so that the copy has a line whose point
        // count can be checked below.
        return dynamic_cast<Drawer*>(&c) || dynamic_cast<LineRenderer*>(&c);
    };
    SceneObject& kept = DrawnBox("Kept", {5, 20, 0});
    // The rule is static and would carry over into later tests. It can be cleared here because the
    // clone was already made while DrawnBox built the object.
    PredictionSystem::Clone::EvaluateComponentPersistence() = nullptr;
    SceneObject& keptClone = kept.Get<PredictionObject>()->Clone()->sceneObject();
    Drawer* copy = keptClone.Get<Drawer>();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsClone());
    EXPECT_EQ(copy->Target(), nullptr);

    // Gives the copy several frames in which it could register; an original does so in its first.
    Step(3);
    EXPECT_EQ(copy->Timeline(), nullptr);
    EXPECT_EQ(Recorded::Collection().size(), 2u) << "one timeline per original drawer";
    // Two everywhere: the drawers of "Stripped" and "Kept". A registered copy would make it three.
    EXPECT_EQ(PredictionSystem::OnSimulate().Count(), 2u);
    EXPECT_EQ(Drawer::OnShowAll().Count(), 2u);
    EXPECT_EQ(Drawer::OnHideAll().Count(), 2u);

    PredictionSystem::Simulate(6);
    EXPECT_EQ(LineOf(keptClone).pointCount(), 0) << "the copy's line is never drawn";

    // A copy that released something it never took would lower these counts or log an error.
    DestroyNow(copy);
    EXPECT_EQ(Recorded::Collection().size(), 2u);
    EXPECT_EQ(PredictionSystem::OnSimulate().Count(), 2u);
    EXPECT_EQ(Drawer::OnShowAll().Count(), 2u);
    EXPECT_EQ(Drawer::OnHideAll().Count(), 2u);
    EXPECT_EQ(Errors(), 0);
}

// Records are keyed by timeline, not by object, so two drawers can follow the same body without
// sharing an entry.
TEST_F(TrajectoryDrawer, TwoDrawersOnOneObjectGetTheirOwnTimelinesWithOnePath) {
    SceneObject& box = Build("Box", {0, 20, 0}, [](SceneObject& g) {
        g.Add<BoxCollider>();
        g.Add<Body>();
        g.Add<PredictionObject>();
        // Each drawer gets a child with its own line renderer; with a shared one, comparing the
        // two lines would prove nothing.
        for (const char* name : {"Line A", "Line B"}) {
            auto& child = SceneObject::Create(name, &g.transform());
            g.Add<Drawer>().line = &child.Add<LineRenderer>();
        }
    });
    Step();
    const std::vector<Drawer*> drawers = box.GetAll<Drawer>();
    ASSERT_EQ(drawers.size(), 2u);
    EXPECT_NE(drawers[0]->Timeline(), drawers[1]->Timeline());
    PredictionSystem::Simulate(12);
    // Exact equality holds because both timelines record the same clone in the same run.
    EXPECT_EQ(drawers[0]->line->points(), drawers[1]->line->points());
    EXPECT_EQ(drawers[0]->line->pointCount(), 12);
}

// Covers both ends of a drawer's life: destroyed before it registered, and destroyed while
// registered with another drawer still in the lists.
TEST_F(TrajectoryDrawer, DestructionHandsBackExactlyWhatItHolds) {
    SceneObject& keep = DrawnBox("Keep", {0, 20, 0});
    SceneObject& gone = DrawnBox("Gone", {5, 20, 0});
    SceneObject& early = DrawnBox("Early", {10, 20, 0});
    // Destroyed before its first frame: it holds nothing, and must release nothing.
    DestroyNow(&DrawerOf(early));
    Step();
    // Three drawers were made and "Early" went before the first frame, which leaves two.
    EXPECT_EQ(Recorded::Collection().size(), 2u);
    EXPECT_EQ(Drawer::OnShowAll().Count(), 2u);

    PredictionSystem::Simulate(3);
    const auto lastPath = LineOf(gone).points();
    DestroyNow(&DrawerOf(gone));
    ASSERT_EQ(Recorded::Collection().size(), 1u);
    EXPECT_EQ(Recorded::Collection()[0].key, DrawerOf(keep).Timeline());
    EXPECT_EQ(PredictionSystem::OnSimulate().Count(), 1u);
    EXPECT_EQ(Drawer::OnShowAll().Count(), 1u);
    EXPECT_EQ(Drawer::OnHideAll().Count(), 1u);

    // Run and hide once more after the destruction: a subscription left behind would overwrite the
    // 3 old points or switch the line off. "Keep" is still served and gets its 8 points, though
    // hidden only afterwards.
    PredictionSystem::Simulate(8);
    Drawer::HideAll();
    EXPECT_EQ(LineOf(gone).points(), lastPath);
    EXPECT_TRUE(LineOf(gone).enabled());
    EXPECT_EQ(LineOf(keep).pointCount(), 8);
    EXPECT_EQ(Errors(), 0);
}

// The drawer needs a PredictionObject on its own object for as long as it exists, so adding brings
// one in and removing is refused.
TEST_F(TrajectoryDrawer, ItsPredictionObjectIsAddedFirstAndCannotBeRemovedFromUnderIt) {
    SceneObject& g = Build("Crate", {0, 3, 0}, [](SceneObject& o) {
        o.Add<BoxCollider>();
        o.Add<Body>();
        o.Add<LineRenderer>();
    });
    // The object was built without a PredictionObject; this Add creates it, and its clone exists
    // before any frame has run.
    Drawer& drawer = g.Add<Drawer>();
    drawer.line = g.Get<LineRenderer>();
    PredictionObject* original = g.Get<PredictionObject>();
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(drawer.Target(), original);
    EXPECT_TRUE(original->IsOriginal());
    ASSERT_NE(original->Clone(), nullptr);
    EXPECT_EQ(original->Clone()->sceneObject().scene()->name(), "Prediction 3D");
    Step();
    PredictionSystem::Simulate(2);
    EXPECT_EQ(LineOf(g).pointCount(), 2);

    // The refusal is a logged error and not an exception. The object stays alive and in the
    // system's collection.
    DestroyNow(original);
    EXPECT_FALSE(original->IsDestroyed());
    EXPECT_TRUE(runner.log.Contains(
        "Cannot destroy PredictionObject on 'Crate': TrajectoryPredictionDrawer requires it"));
    EXPECT_EQ(PredictionSystem::Objects::Collection().size(), 1u);

    // The handle turns false once its target is destroyed, so the last check does not have to
    // touch the destroyed object.
    const Ref<PredictionObject> handle(original);
    // The order matters: the drawer has to go first, or the second call would be refused as above.
    DestroyNow(&drawer);
    DestroyNow(original);
    EXPECT_FALSE(handle) << "with the drawer gone it may go";
}

TEST_F(TrajectoryDrawer, SceneFilesGetOnePredictionObjectPerDrawerWhateverTheOrder) {
    // "Alone" lists no PredictionObject and must be given one. "Listed After" names its own behind
    // the drawer, so loading must neither add a second nor lose the listed Physics2D mode.
    ASSERT_TRUE(LoadText(R"({"objects": [
      {"id": "a", "name": "Alone", "transform": {"position": [0, 3, 0]}, "components": [
        {"type": "BoxCollider"}, {"type": "Body"}, {"type": "LineRenderer"},
        {"type": "TrajectoryPredictionDrawer", "line": {"ref": "a", "component": "LineRenderer"}}]},
      {"id": "b", "name": "Listed After", "transform": {"position": [4, 3, 0]}, "components": [
        {"type": "BoxCollider2D"}, {"type": "Body2D"}, {"type": "LineRenderer"},
        {"type": "TrajectoryPredictionDrawer", "line": {"ref": "b", "component": "LineRenderer"}},
        {"type": "PredictionObject", "mode": "Physics2D"}]}]})"));
    EXPECT_EQ(Errors(), 0);
    Scene& scene = Scenes::Active();
    ASSERT_EQ(scene.rootCount(), 2);
    SceneObject& alone = *scene.roots()[0];
    SceneObject& after = *scene.roots()[1];
    ASSERT_EQ(alone.GetAll<PredictionObject>().size(), 1u);
    ASSERT_EQ(after.GetAll<PredictionObject>().size(), 1u);
    EXPECT_EQ(after.Get<PredictionObject>()->Mode(), PredictionPhysicsMode::Physics2D)
        << "the listed one is kept";
    EXPECT_EQ(after.Get<PredictionObject>()->Clone()->sceneObject().scene()->name(), "Prediction 2D");

    Step();
    // One call runs both prediction scenes, so the 3D and the 2D object each get their 3 points.
    PredictionSystem::Simulate(3);
    EXPECT_EQ(LineOf(alone).pointCount(), 3);
    EXPECT_EQ(LineOf(after).pointCount(), 3);

    // The line is the one field the drawer cannot do without.
    try {
        // The failing file is loaded into a scene of its own, apart from the active one used
        // above.
        Scene s("check", -1);
        LoadSceneText(
            R"({"objects": [{"name": "No Line", "components": [{"type": "TrajectoryPredictionDrawer"}]}]})",
            "noline.json", s);
        // Reached only when loading did not throw.
        ADD_FAILURE() << "a drawer without a line loaded";
    } catch (const SceneFileError& e) {
        // The message has to name both the missing field and the object, so that the author of a
        // scene file can find the place.
        EXPECT_NE(std::string(e.what()).find("'line'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No Line"), std::string::npos) << e.what();
    }
}

TEST_F(TrajectoryDrawer, OfferedUnderThePredictionSystemMenu) {
    const TypeRegistry& types = TypeRegistry::Instance();
    // Asserted, not just expected, because the next line dereferences the result.
    ASSERT_NE(types.Find("TrajectoryPredictionDrawer"), nullptr);
    EXPECT_EQ(types.Find("TrajectoryPredictionDrawer")->menuPath,
              "Prediction System/Utility/Trajectory Prediction Drawer");
    EXPECT_EQ(types.Find("PredictionObject")->menuPath, "Prediction System/Prediction Object");
}

} // namespace
} // namespace sc::test
