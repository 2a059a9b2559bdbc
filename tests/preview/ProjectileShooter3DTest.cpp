// The 3D projectile shooter in a small world built in code: a shooter in the air, a template
// ball outside every scene, a path line. Previews come from the stepped routine at `rate` per
// second while the pointer is held.
#include "PreviewWorld.hpp"

#include "prediction/Example/ProjectileShooter3D.hpp"

namespace sc::test {
namespace {

using Prefabs = PredictionSystem::Record::Prefabs;

class Shooter3D : public PreviewWorld {
protected:
    void SetUp() override {
        ball = MakeTemplate("Ball");
        ball->Attach(std::make_shared<Body>());
        ball->Attach(std::make_shared<BoxCollider>());
        path = &SceneObject::Create("Path").Add<LineRenderer>();
        shooterObject = &Build("Shooter", {1, 4, -2}, [&](SceneObject& g) {
            g.transform().SetEuler({-30, 45, 0});
            shooter = &g.Add<ProjectileShooter3D>();
            shooter->prefab = ball.get();
            shooter->prediction.line = path;
            shooter->forcePool = 6;
        });
        CountRuns();
    }

    /// Holds the pointer until a preview comes, at most `frames` frames; false when none came.
    bool HoldUntilPreview(int frames = 10) {
        // The pointer must already be down. Counting starts here, so a preview drawn in the frame
        // of Press itself does not end the wait.
        const std::size_t before = runFrames.size();
        for (int i = 0; i < frames && runFrames.size() == before; ++i)
            Step();
        return runFrames.size() > before;
    }

    /// Where the launched ball is after `n` steps: a velocity change of forcePool along the
    /// shooter's forward axis, then free flight.
    Vec3 Expected(int n) const {
        const Transform& t = shooterObject->transform();
        const float k = static_cast<float>(n);
        // Each step adds gravity to the velocity before moving, so the fall after n steps is (1 +
        // 2 + ... + n) · g · dt², which is n(n + 1)/2: 1 part after one step, 3 after two, 820
        // after 40. The usual t²/2 would be half a part short per step. The shooter's present
        // forcePool is read, so call this after changing it.
        return t.position() + t.forward() * (shooter->forcePool * k * kDt) +
               Physics::gravity() * (0.5f * (k * k + k) * kDt * kDt);
    }

    // Keeps the template alive for the whole test; shooters are handed only ball.get().
    std::shared_ptr<SceneObject> ball;
    // These three point at things in the scene. A test that calls DestroyNow on one must not use
    // it, or Expected, afterwards.
    LineRenderer* path = nullptr;
    SceneObject* shooterObject = nullptr;
    ProjectileShooter3D* shooter = nullptr;
};

TEST_F(Shooter3D, APreviewHoldsIterationsPointsOfTheLaunchFromTheFirstStepOn) {
    for (int iterations : {40, 7, 0}) {
        SCOPED_TRACE(iterations);
        shooter->prediction.iterations = iterations;
        Press();
        ASSERT_TRUE(HoldUntilPreview());
        EXPECT_EQ(lastIterations, iterations);
        ASSERT_EQ(path->pointCount(), iterations);
        for (int i = 0; i < iterations; ++i) {
            SCOPED_TRACE(i);
            ExpectNear(path->GetPoint(i), Expected(i + 1), 1e-4f);
        }
        Release();
    }
    EXPECT_EQ(Errors(), 0);
}

TEST_F(Shooter3D, TheFirstPreviewComesAtTheRoutinesNextWakeUp) {
    // At 10 previews per second and 50 frames per second the routine, started in frame 1,
    // wakes in frames 6, 11, 16, 21 ...
    shooter->prediction.rate = 10;
    Step(8);
    Press(); // frame 9
    Step();
    EXPECT_TRUE(runFrames.empty());
    EXPECT_EQ(path->pointCount(), 0);
    Step(); // frame 11
    EXPECT_EQ(runFrames, (std::vector<std::uint64_t>{11}));
    EXPECT_EQ(path->pointCount(), 40);
    Step(5);
    EXPECT_EQ(runFrames, (std::vector<std::uint64_t>{11, 16}));
    Release(); // frame 17

    // A hold that ends before the next wake-up shows nothing new.
    const auto shown = path->points();
    Press(); // frame 18
    Step();
    Release(); // frame 20
    Step(10);
    EXPECT_EQ(runFrames, (std::vector<std::uint64_t>{11, 16}));
    EXPECT_EQ(path->points(), shown);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(Shooter3D, PressAndReleaseInOneFrameRegisterAndEndInThatFrame) {
    Tap();
    EXPECT_TRUE(Prefabs::Collection().empty());
    ASSERT_NE(shooter->Timeline(), nullptr) << "the press registered";
    EXPECT_EQ(RootsNamed("Prediction 3D", "Ball"), 0) << "its copy went at the end of the frame";
    Step(20);
    EXPECT_TRUE(runFrames.empty());
    EXPECT_EQ(path->pointCount(), 0);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(Shooter3D, ARateOfZeroDrawsNone) {
    shooter->prediction.rate = 0;
    Press();
    Step(60);
    EXPECT_TRUE(runFrames.empty());
    EXPECT_EQ(path->pointCount(), 0);
    shooter->prediction.rate = 30; // the routine already waits for ever
    Step(10);
    EXPECT_TRUE(runFrames.empty());
    Release();
    EXPECT_EQ(Errors(), 0);
}

TEST_F(Shooter3D, AChangedStrengthShowsInTheNextPreviewNotTheCurrentOne) {
    Press();
    ASSERT_TRUE(HoldUntilPreview());
    const auto first = path->points();
    shooter->forcePool = 11;
    Step(); // previews come every other frame at 30 per second
    EXPECT_EQ(path->points(), first);
    ASSERT_TRUE(HoldUntilPreview());
    ExpectNear(path->GetPoint(0), Expected(1), 1e-4f);
    ExpectNear(path->GetPoint(39), Expected(40), 1e-3f);
}

TEST_F(Shooter3D, ReleaseEndsTheRegistrationButOnlyResetLineWipesThePath) {
    SceneObject& box = DrawnBox("Obstacle", {10, 20, 0});
    Step();
    TrajectoryPredictionDrawer::HideAll();

    Press();
    ASSERT_EQ(Prefabs::Collection().size(), 1u);
    EXPECT_EQ(RootsNamed("Prediction 3D", "Ball"), 1) << "one copy per press, reused by every preview";
    ASSERT_TRUE(HoldUntilPreview());
    ASSERT_TRUE(HoldUntilPreview());
    EXPECT_EQ(RootsNamed("Prediction 3D", "Ball"), 1);
    EXPECT_TRUE(LineOf(box).enabled()) << "a preview shows every drawer";
    EXPECT_EQ(LineOf(box).pointCount(), 40);

    Release();
    EXPECT_TRUE(Prefabs::Collection().empty());
    EXPECT_EQ(RootsNamed("Prediction 3D", "Ball"), 0);
    EXPECT_EQ(path->pointCount(), 40) << "the release leaves the path to the launch controller";
    EXPECT_TRUE(LineOf(box).enabled());
    shooter->ResetLine();
    EXPECT_EQ(path->pointCount(), 0);
    shooter->ResetLine();
    EXPECT_EQ(path->pointCount(), 0);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(Shooter3D, AShooterThatGoesWhileAimingTakesItsRegistrationWithIt) {
    Press();
    ASSERT_EQ(Prefabs::Collection().size(), 1u);
    // Removes the component alone, with the pointer still down, so no release comes to end the
    // registration.
    DestroyNow(shooter);
    EXPECT_TRUE(Prefabs::Collection().empty());
    // Run directly, because no routine is left to ask for it; a registration left behind would be
    // launched here.
    PredictionSystem::Simulate(5); // nothing left to launch
    Step(5);
    EXPECT_EQ(RootsNamed("Prediction 3D", "Ball"), 0);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(Shooter3D, AShooterWithoutAUsableTemplateSaysWhich) {
    struct Case {
        const char* name;
        std::function<void(ProjectileShooter3D&)> spoil;
        const char* error;
    };
    DestroyNow(shooterObject);
    auto bare = MakeTemplate("Bare");
    const Case cases[] = {
        {"no template", [](ProjectileShooter3D& s) { s.prefab = nullptr; },
         "Error in ProjectileShooter3D.Update on 'Shooter': reference 'prefab' (SceneObject) is not set"},
        {"no rigid body", [&](ProjectileShooter3D& s) { s.prefab = bare.get(); },
         "ProjectileShooter3D on 'Shooter': the projectile 'Bare' has no Body"},
        {"no line", [](ProjectileShooter3D& s) { s.prediction.line = nullptr; },
         "Error in ProjectileShooter3D.routine on 'Shooter': reference 'line' (LineRenderer) is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& g = Build("Shooter", {0, 4, 0}, [&](SceneObject& o) {
            auto& s = o.Add<ProjectileShooter3D>();
            s.prefab = ball.get();
            s.prediction.line = path;
            c.spoil(s);
        });
        Press();
        Step(5);
        Release();
        EXPECT_TRUE(runner.log.Contains(c.error));
        DestroyNow(&g);
        runner.log.lines.clear();
    }
}

// With launchFrom, a preview shows a release in the next frame: the copy takes the body's
// state and mass, goes on with it for the fixed steps that frame runs before its release is
// handled (0, 1 or 2 as the accumulator stands), and is pushed then; the path starts there.
TEST_F(Shooter3D, WithASourceTheLeadIsTheNextFramesStepsAndTheCopyTakesItsMass) {
    // The shooter rides on the cube, as the levels' rig has it.
    SceneObject& cube = Build("Cube", shooterObject->transform().position(), [](SceneObject& g) {
        g.Add<BoxCollider>();
        g.Add<Body>().SetMass(2);
    });
    shooterObject->transform().SetParent(&cube.transform(), true);
    Body& source = *cube.Get<Body>();
    shooter->launchFrom = &source;
    shooter->force.mode = ForceMode::Force;
    shooter->forcePool = 100;
    struct Case {
        float frame;
        int lead;
    } cases[] = {{0.01f, 0}, {0.02f, 1}, {0.04f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        source.SetVelocity({1, 0, 0});
        Press();
        // Six frames of this length: the accumulator stands where they leave it.
        for (int i = 0; i < 6; ++i)
            runner.Step(c.frame);
        const Vec3 start = source.position();
        const Vec3 v0 = source.velocity();
        shooter->PreviewNow();
        EXPECT_EQ(shooter->LeadSteps(), c.lead);
        EXPECT_EQ(shooter->LeadSteps(), runner.FixedStepsAhead(c.frame));
        const PredictionTimeline& path = *shooter->Timeline();
        ASSERT_GT(path.Count(), c.lead + 1);
        // Through the lead the copy moves as the source does; in the step after it the push,
        // divided by the source's mass of 2 (the template's is 1), comes on top of gravity.
        auto at = [&](int i) { return i < 0 ? start : path[std::size_t(i)].Position(); };
        const Vec3 before = c.lead > 0 ? (at(c.lead - 1) - at(c.lead - 2)) * (1 / kDt) : v0;
        const Vec3 after = (at(c.lead) - at(c.lead - 1)) * (1 / kDt);
        const Vec3 push = shooterObject->transform().forward() * (100 * kDt / 2);
        ExpectNear(after - before, push + Physics::gravity() * kDt, 1e-3f);
        Release();
    }
    EXPECT_EQ(Errors(), 0);
}

} // namespace
} // namespace sc::test
