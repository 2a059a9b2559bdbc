// A preview held still is redrawn when something in the throw's way moves: with the cube at rest
// and the aim still, level 5's patrolling enemy walking across the path shows in a fresh preview
// in every frame in which it moved; far from the throw, its walk leaves the preview to the rate.
// The 2D demo's preview is redrawn while an earlier shot still rolls, and kept once all rests.
#include "FidelityRun.hpp"

namespace sc::test {
namespace {

class PreviewRefresh : public ClockedWorld {
protected:
    /// Level 5 with the cube set down at (x, z), left to come to rest and fall asleep, then aimed
    /// along `launch` and held still for `frames` frames at 60 a second; the frames of those
    /// that ran a fixed step, and of those that held a fresh preview.
    void AimAtLength(Vec2 at, Vec3 launch, int frames) {
        UseClock(kClocks[1]);
        ASSERT_TRUE(LoadFile("level_05.json"));
        SceneObject* player = Root("Player");
        ASSERT_NE(player, nullptr);
        const Vec3 p = player->transform().position();
        player->transform().SetPosition({at.x, p.y, at.y});
        Frames(FramesFor(3.0f));
        ASSERT_TRUE(player->Get<Body>()->IsSleeping());
        const Camera* camera = Camera::Primary();
        auto screen = [&](Vec3 ground) {
            const Vec3 px = camera->WorldToScreen(ground);
            return Vec2{px.x, px.y};
        };
        const Vec3 press{at.x, 0, at.y - 1};
        PressAt(screen(press));
        for (int i = 1; i <= 5; ++i)
            MoveTo(screen(press - launch * (static_cast<float>(i) / 5.0f)));
        Frames(10); // the aim is still from here on
        CountRuns();
        for (int i = 0; i < frames; ++i) {
            const double fixed = runner.time.fixedTime;
            Frames();
            if (runner.time.fixedTime > fixed) stepped.push_back(runner.time.frameCount);
        }
        StopCounting();
        ReleaseHere();
    }
    bool Previewed(std::uint64_t frame) const {
        return std::find(runFrames.begin(), runFrames.end(), frame) != runFrames.end();
    }

    std::vector<std::uint64_t> stepped;
};

TEST_F(PreviewRefresh, APatrollerInTheThrowsWayRefreshesTheStillPreviewWheneverItMoves) {
    AimAtLength({-1.2f, 11.6f}, {0, 0, 1.4f}, 60); // towards the enemy's path, 3 units ahead
    ASSERT_GT(stepped.size(), 40u);
    for (std::uint64_t f : stepped)
        EXPECT_TRUE(Previewed(f)) << "the enemy moved in frame " << f;
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PreviewRefresh, APatrollerFarFromTheThrowLeavesTheStillPreviewToTheRate) {
    AimAtLength({0, 0}, {-0.8f, 0, -0.9f}, 60); // back towards the near rail, 15 units away
    ASSERT_GT(stepped.size(), 40u);
    // 30 previews a second at 60 frames a second: every other frame, whatever the enemy does.
    EXPECT_LE(runFrames.size(), 31u);
    EXPECT_GE(runFrames.size(), 29u);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PreviewRefresh, InThe2DDemoAShotStillRollingRefreshesTheStillPreview) {
    UseClock(kClocks[1]);
    ASSERT_TRUE(LoadFile("demos/demo_shooter_2d.json"));
    Frames(FramesFor(2.0f)); // the obstacles settle and fall asleep
    const Camera* camera = Camera::Primary();
    auto screen = [&](Vec2 w) {
        const Vec3 px = camera->WorldToScreen({w.x, w.y, 0});
        return Vec2{px.x, px.y};
    };
    PressAt(screen({-4.2f, 0}));
    Frames(3);
    ReleaseHere();               // a first shot, up against the left wall and down onto the floor
    PressAt(screen({-4.2f, 0})); // the same aim, held still
    CountRuns();
    for (int i = 0; i < 30; ++i) {
        const double fixed = runner.time.fixedTime;
        Frames();
        if (runner.time.fixedTime > fixed) stepped.push_back(runner.time.frameCount);
    }
    StopCounting();
    ASSERT_GT(stepped.size(), 20u);
    for (std::uint64_t f : stepped)
        EXPECT_TRUE(Previewed(f)) << "the first shot moved in frame " << f;
    ReleaseHere();
    EXPECT_EQ(Errors(), 0);
}

} // namespace
} // namespace sc::test
