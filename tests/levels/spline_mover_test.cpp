// The path mover: constant speed along the segments, corners taken within a step, the end of an
// open path, the wrap of a loop, standing still when switched off or paused, and the same path
// at any frame rate (it moves on the physics clock).
#include "SceneText.hpp"

#include "platform/core/SplineMover.hpp"

namespace sc::test {
namespace {

constexpr float kDt = 0.25f; // one frame, and one fixed step

class SplineMoverTest : public ::testing::Test {
protected:
    /// A mover from a scene file: an L of 2 + 2 units at `speed` units per second.
    SplineMover& Load(bool loop, float speed = 1.0f) {
        const std::string text = R"({"objects": [{"name": "Mover", "transform": {"position": [9, 9, 9]},
          "components": [{"type": "SplineMover", "points": [[0, 0, 0], [2, 0, 0], [2, 0, 2]],
                          "speed": )" +
                                 std::to_string(speed) + R"(, "loop": )" + (loop ? "true" : "false") +
                                 "}]}]}";
        runner.time.fixedStep = kDt;
        runner.SetBuildList({TextScene("Path", text)});
        EXPECT_TRUE(runner.LoadSceneNow(0));
        return Get<SplineMover>("Mover");
    }
    Vec3 At() { return Find("Mover")->transform().position(); }

    Runner runner;
};

TEST_F(SplineMoverTest, CarriesItsObjectAlongThePathAtItsSpeed) {
    struct Case {
        bool loop;
        int frames; // of 0.25 s at 1 unit per second; the first starts on the first point
        Vec3 at;
        bool finished;
    } cases[] = {
        {false, 1, {0.25f, 0, 0}, false},
        {false, 8, {2, 0, 0}, false},
        {false, 10, {2, 0, 0.5f}, false},
        {false, 16, {2, 0, 2}, true},
        {false, 40, {2, 0, 2}, true},
        // The loop closes from the last point straight back to the first (2.83 units).
        {true, 16, {2, 0, 2}, false},
        {true, 20, {1.2929f, 0, 1.2929f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.loop ? "loop, " : "open, ") << c.frames << " frames");
        SplineMover& m = Load(c.loop);
        runner.Run(c.frames, kDt);
        ExpectNear(At(), c.at, 1e-4f);
        EXPECT_EQ(m.finished(), c.finished);
    }
}

TEST_F(SplineMoverTest, AStepThatPassesACornerGoesOnAlongTheNextSegment) {
    Load(true, 10.0f); // 2.5 units a frame
    runner.Step(kDt);
    ExpectNear(At(), {2, 0, 0.5f}, 1e-4f);
    runner.Step(kDt); // past the last point, and 1 unit on towards the first
    ExpectNear(At(), {1.2929f, 0, 1.2929f}, 1e-4f);
}

TEST_F(SplineMoverTest, StandsStillWhenSwitchedOffOrWhenGameTimeStops) {
    SplineMover& m = Load(true);
    runner.Run(5, kDt);
    const Vec3 at = At();
    m.SetEnabled(false);
    runner.Run(4, kDt);
    ExpectNear(At(), at, 0);
    m.SetEnabled(true);
    Time::SetTimeScale(0);
    runner.Run(4, kDt);
    ExpectNear(At(), at, 0);
    Time::SetTimeScale(1);
    runner.Step(kDt);
    ExpectNear(At(), at + Vec3{0.25f, 0, 0}, 1e-5f); // on from where it stood
}

TEST_F(SplineMoverTest, APathOfOnePlaceEndsEveryFrame) {
    SplineMover& m = Load(true);
    m.points = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    runner.Run(3, kDt); // must not spin for ever on a round of length 0
    ExpectNear(At(), {1, 1, 1}, 0);
}

// It moves speed × fixed step before every fixed step: after the same steps it stands at the
// same place, bit for bit, whether the frames came 30, 60 or 120 a second.
TEST_F(SplineMoverTest, GoesTheSameWayAtEveryFrameRate) {
    std::vector<Vec3> at;
    for (const float frame : {1.0f / 30, 1.0f / 60, 1.0f / 120}) {
        SCOPED_TRACE(frame);
        Load(true, 3.0f);
        runner.time.fixedStep = 0.02f;
        const double start = runner.time.fixedTime;
        while (runner.time.fixedTime - start < 1.0 - 1e-6)
            runner.Step(frame);
        at.push_back(At());
    }
    EXPECT_EQ(at[0], at[1]);
    EXPECT_EQ(at[1], at[2]);
}

} // namespace
} // namespace sc::test
