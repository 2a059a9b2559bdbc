// The framing camera rig on a small field: what it frames lies inside the view with its
// margin, no closer than its least distance; with room to spare it shows the field rather
// than what lies past its ends; it glides, holds during an aim and shakes back to its place.
#include "SceneText.hpp"

#include "Scripts/CameraFraming.hpp"
#include "Scripts/Cube.hpp"
#include "Scripts/Player.hpp"
#include "platform/render/Camera.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace sc::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

/// A field from z = `from` to `to`, the cube at (x, 0.5, 0) and the goal at `goal`.
std::string FramingScene(float cubeX, Vec3 goal, float from, float to) {
    char text[2048];
    std::snprintf(text, sizeof text, R"({"objects": [
      {"name": "Camera", "components": [
        {"type": "Camera", "primary": true, "fieldOfView": 60, "viewportMax": [1, 0.88]},
        {"type": "CameraFraming", "target": {"ref": "cube"}, "goal": {"ref": "goal"}, "pitch": 55,
         "margin": 0.1, "radius": 1, "minDistance": 12, "maxDistance": 60, "settleTime": 0.3}]},
      {"name": "Field", "transform": {"position": [0, -0.5, %g], "scale": [10, 1, %g]},
       "components": [{"type": "BoxCollider"}]},
      {"id": "cube", "name": "Cube", "transform": {"position": [%g, 0.5, 0]}},
      {"id": "goal", "name": "Goal", "transform": {"position": [%g, %g, %g]}}
    ]})",
                  (from + to) / 2, to - from, cubeX, goal.x, goal.y, goal.z);
    return text;
}

class Framing : public ::testing::Test {
protected:
    void Load(float cubeX, Vec3 goal, float from = -4, float to = 34) {
        Screen::SetSize(540, 960);
        runner.SetBuildList({TextScene("Field", FramingScene(cubeX, goal, from, to))});
        ASSERT_TRUE(runner.LoadSceneNow(0));
        runner.Step(kDt);
        camera = Camera::Primary();
        ASSERT_NE(camera, nullptr);
        rig = camera->Get<CameraFraming>();
        ASSERT_NE(rig, nullptr);
    }
    ~Framing() override { Screen::SetSize(1080, 1920); }

    /// Where `world` lies in the camera's view, as shares of it from its bottom-left corner.
    Vec2 InView(Vec3 world) const {
        const Vec3 px = camera->WorldToScreen(world);
        const Vec2 lo{camera->viewportMin().x * 540, camera->viewportMin().y * 960};
        const Vec2 hi{camera->viewportMax().x * 540, camera->viewportMax().y * 960};
        return {(px.x - lo.x) / (hi.x - lo.x), (px.y - lo.y) / (hi.y - lo.y)};
    }
    Vec3 At(const char* object) const { return Find(object)->transform().position(); }

    Runner runner;
    Camera* camera = nullptr;
    CameraFraming* rig = nullptr;
};

TEST_F(Framing, KeepsTheCubeAndTheGoalInsideItsMarginAsCloseAsTheyAllow) {
    struct Case {
        const char* what;
        float cubeX;
        Vec3 goal;
        bool tight; // far enough apart to set the distance themselves
    } cases[] = {
        {"close together", 0, {0, 0.75f, 4}, false},
        {"far up the field", 0, {0, 0.75f, 30}, true},
        {"far to one side", -3, {4, 0.75f, 6}, true},
        {"the goal behind the cube", 0, {2, 0.75f, -3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.cubeX, c.goal);
        float nearest = 1;
        for (const char* object : {"Cube", "Goal"}) {
            const Vec2 v = InView(At(object));
            EXPECT_GE(v.x, 0.1f - 1e-3f) << object;
            EXPECT_LE(v.x, 0.9f + 1e-3f) << object;
            EXPECT_GE(v.y, 0.1f - 1e-3f) << object;
            EXPECT_LE(v.y, 0.9f + 1e-3f) << object;
            nearest = std::min({nearest, v.x - 0.1f, 0.9f - v.x, v.y - 0.1f, 0.9f - v.y});
        }
        const Vec3 middle = (At("Cube") + At("Goal")) * 0.5f;
        const float distance =
            Vec3::Dot(middle - camera->transform().position(), camera->transform().forward());
        EXPECT_GE(distance, 12 - 1e-3f) << "no closer than its least distance";
        if (c.tight) {
            EXPECT_LT(nearest, 0.1f) << "as close as they allow: one of them near the margin";
        }
        ExpectNear(camera->transform().euler(), {55, 0, 0}, 1e-3f);
    }
}

// With room to spare up the view, the view keeps to the field rather than what lies past its
// ends; without colliders to tell the field by, the farthest point sits at the top margin.
TEST_F(Framing, WithRoomToSpareShowsTheFieldNotWhatLiesPastItsEnd) {
    // The cube and the goal at the near end of a long field, close enough to leave the view
    // room up it: the view stays on the field behind them rather than past its near end.
    auto bottomReach = [&] {
        const Ray bottom = camera->ScreenRay(Vec2{270, 1});
        EXPECT_LT(bottom.direction.y, 0.0f);
        return (bottom.origin + bottom.direction * (-bottom.origin.y / bottom.direction.y)).z;
    };
    Load(0, {0, 0.75f, 4}, -2.5f, 40);
    EXPECT_GE(bottomReach(), -2.5f - 0.05f) << "the bottom of the view starts on the field";
    for (const char* object : {"Cube", "Goal"}) {
        const Vec2 v = InView(At(object));
        EXPECT_TRUE(v.y >= 0.1f - 1e-3f && v.y <= 0.9f + 1e-3f) << object << " still inside";
    }

    runner.SetBuildList({TextScene("Bare", R"({"objects": [
      {"name": "Camera", "components": [
        {"type": "Camera", "primary": true, "fieldOfView": 60, "viewportMax": [1, 0.88]},
        {"type": "CameraFraming", "target": {"ref": "cube"}, "goal": {"ref": "goal"}, "margin": 0.1,
         "radius": 1, "minDistance": 12}]},
      {"id": "cube", "name": "Cube", "transform": {"position": [0, 0.5, 0]}},
      {"id": "goal", "name": "Goal", "transform": {"position": [0, 0.75, 4]}}]})")});
    ASSERT_TRUE(runner.LoadSceneNow(0));
    runner.Step(kDt);
    camera = Camera::Primary();
    EXPECT_LT(bottomReach(), -2.5f - 0.5f) << "without a field, the view reaches behind the start";
    const float keep = 0.8f * std::tan(30.0f * 3.14159265f / 180.0f);
    // The goal's top edge (its radius above it, across the view) at the top of what is kept.
    const Vec3 d = At("Goal") - camera->transform().position();
    const float up = Vec3::Dot(d, camera->transform().up()),
                along = Vec3::Dot(d, camera->transform().forward());
    EXPECT_NEAR(up + 1, keep * along, 1e-3f);
}

TEST_F(Framing, GlidesHoldsDuringAnAimAndShakesBackToItsPlace) {
    Load(0, {0, 0.75f, 8});
    const Vec3 start = camera->transform().position();
    EXPECT_LT(Vec3::Distance(start, rig->FramedPosition()), 1e-4f) << "the level opens on its framed view";

    Find("Goal")->transform().SetPosition({0, 0.75f, 20});
    runner.Step(kDt);
    const Vec3 wanted = rig->FramedPosition();
    const float first = Vec3::Distance(camera->transform().position(), wanted);
    EXPECT_GT(first, 0.5f) << "it glides, not jumps";
    runner.Run(60, kDt);
    EXPECT_LT(Vec3::Distance(camera->transform().position(), wanted), first * 0.05f) << "and arrives";

    // An aim: the view holds still however the framed points move.
    runner.input.Push({InputEvent::Type::PointerPress, {270, 300}, 0, 0});
    runner.Step(kDt);
    const Vec3 held = camera->transform().position();
    Find("Goal")->transform().SetPosition({0, 0.75f, 30});
    runner.Run(30, kDt);
    EXPECT_EQ(camera->transform().position(), held);
    runner.input.Push({InputEvent::Type::PointerRelease, {270, 300}, 0, 0});
    runner.Run(400, kDt);
    const Vec3 rest = camera->transform().position();

    rig->Shake(0.3f, 0.25f);
    float most = 0;
    for (int f = 0; f < 15; ++f) {
        runner.Step(kDt);
        most = std::max(most, Vec3::Distance(camera->transform().position(), rest));
    }
    EXPECT_GT(most, 0.05f) << "a jolt";
    EXPECT_LE(most, 0.3f * 1.42f);
    runner.Run(10, kDt);
    EXPECT_LT(Vec3::Distance(camera->transform().position(), rest), 1e-3f) << "back where it stood";

    // A press during a shake (the cube rests just after an absorption): the jolt stands still
    // through the aim, since the press point and the drag are read through the camera; the
    // shake goes on after the release.
    rig->Shake(0.3f, 0.25f);
    runner.Run(3, kDt);
    runner.input.Push({InputEvent::Type::PointerPress, {270, 300}, 0, 0});
    runner.Step(kDt);
    const Vec3 aimed = camera->transform().position();
    EXPECT_GT(Vec3::Distance(aimed, rest), 1e-3f) << "pressed mid-jolt";
    runner.Run(20, kDt);
    EXPECT_EQ(camera->transform().position(), aimed);
    runner.input.Push({InputEvent::Type::PointerRelease, {270, 300}, 0, 0});
    runner.Run(30, kDt);
    EXPECT_LT(Vec3::Distance(camera->transform().position(), rest), 1e-3f) << "the shake ran out after";
    EXPECT_EQ(runner.log.lines.size(), 0u);
}

} // namespace
} // namespace sc::test
