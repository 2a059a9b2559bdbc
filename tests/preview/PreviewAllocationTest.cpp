// Aiming allocates nothing once warm: the preview routine, the prediction runs it asks for,
// the drawers' and the shooter's lines (their points are reused) and the frames around them.
// Counted with a replaced global operator new, which is why this test is an executable of its
// own.
#include "PreviewWorld.hpp"
#include "tests/support/AllocationCounter.hpp"

#include "prediction/Example/ProjectileShooter2D.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"

namespace sc::test {
namespace {

class PreviewAllocation : public PreviewWorld {
protected:
    /// Allocations made by `frames` frames.
    long Count(int frames) {
        // The test's own record of the runs must not count against them.
        runFrames.reserve(runFrames.size() + std::size_t(frames) + 1);
        return CountAllocations([&] { Step(frames); });
    }
};

TEST_F(PreviewAllocation, AimingIn3DAllocatesNothingOnceWarm) {
    auto ball = MakeTemplate("Ball");
    ball->Attach(std::make_shared<Body>());
    ball->Attach(std::make_shared<BoxCollider>());
    Build("Ground", {0, -0.5f, 0}, [](SceneObject& g) {
        g.Add<BoxCollider>().SetSize({40, 1, 40});
        g.Add<PredictionObject>();
    });
    DrawnBox("Crate", {2, 0.5f, 4});
    auto* path = &SceneObject::Create("Path").Add<LineRenderer>();
    ProjectileShooter3D* shooter = nullptr;
    Build("Shooter", {0, 0.5f, 0}, [&](SceneObject& g) {
        shooter = &g.Add<ProjectileShooter3D>();
        shooter->prefab = ball.get();
        shooter->prediction.line = path;
        shooter->forcePool = 8;
    });
    CountRuns();
    Press();
    Step(6); // the copy is made, lines and timelines reach their size
    const std::size_t before = runFrames.size();
    EXPECT_EQ(Count(20), 0);
    EXPECT_GE(runFrames.size() - before, 10u) << "the frames counted held previews";
    EXPECT_EQ(path->pointCount(), 40);
    Release();
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PreviewAllocation, AimingInThe2DDemoAllocatesNothingOnceWarm) {
    ASSERT_TRUE(LoadFile("demos/demo_shooter_2d.json"));
    Step(50);
    CountRuns();
    Press({700, 1300});
    Step(6);
    const std::size_t before = runFrames.size();
    EXPECT_EQ(Count(20), 0);
    EXPECT_GE(runFrames.size() - before, 10u);
    Release();
    EXPECT_EQ(Errors(), 0);
}

} // namespace
} // namespace sc::test
