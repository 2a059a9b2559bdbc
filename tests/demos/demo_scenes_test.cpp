// The demo scenes as their files describe them, played headless through the demo build list:
// the scene-simulation predictor's field, and the trial scene walked from start to finish.
#include "DemoWorld.hpp"

#include "Scripts/TestScripts/TestClassGate.hpp"
#include "Scripts/Trajectory/Scripts/BallLauncher.hpp"
#include "Scripts/Trajectory/Scripts/PredictionManager.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/scenefile/BuildList.hpp"
#include "platform/ui/Graphic.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace sc::test {
namespace {

class DemoScene : public DemoWorld {
protected:
    void Load(const std::string& name) {
        const BuildList list = BuildList::Read(SC_SOURCE_DIR "/scenes/demos");
        list.Install(runner);
        ASSERT_TRUE(runner.LoadSceneNow(list.IndexOf(name)));
        ASSERT_EQ(Errors(), 0);
    }
    SceneObject& Get(const std::string& path) {
        const auto slash = path.find('/');
        for (SceneObject* r : Scenes::Active().RootObjects()) {
            if (r->name() != path.substr(0, slash)) continue;
            if (slash == std::string::npos) return *r;
            if (Transform* t = r->transform().Find(path.substr(slash + 1))) return t->sceneObject();
        }
        throw std::runtime_error("no object '" + path + "' in " + Scenes::Active().name());
    }
    SceneObject* Maybe(const std::string& name) {
        for (SceneObject* r : Scenes::Active().RootObjects())
            if (r->name() == name) return r;
        return nullptr;
    }
    Vec2 ScreenOf(Vec3 world) {
        const Vec3 px = Camera::Primary()->WorldToScreen(world);
        return {px.x, px.y};
    }
};

// --- The scene-simulation predictor ------------------------------------------------------

class PredictorDemo : public DemoScene {
protected:
    void SetUp() override {
        Load("Demo Scene Predictor");
        Step(30); // the ball settles on the field
        ball = Get("Ball").Get<Body>();
        line = Get("Prediction Manager").Get<LineRenderer>();
    }

    /// Presses on the ball and drags back by `pull` on the field, over five frames; the
    /// pointer stays held.
    void Aim(Vec3 pull) {
        const Vec3 at = ball->position();
        Pointer(InputEvent::Type::PointerPress, ScreenOf(at));
        Step();
        for (int i = 1; i <= 5; ++i) {
            Pointer(InputEvent::Type::PointerMove, ScreenOf(at + pull * (static_cast<float>(i) / 5.0f)));
            Step();
        }
    }

    Body* ball = nullptr;
    LineRenderer* line = nullptr;
};

TEST_F(PredictorDemo, AimingPreviewsABounceOffTheFarBouncerAndTheThrowFlies) {
    EXPECT_FALSE(Physics::autoStep()) << "the manager steps the field";
    Aim({-0.2f, 0, -4}); // pull back: the throw goes up the field, a little to the right
    const int iterations = Get("Prediction Manager").Get<PredictionManager>()->maxIterations;
    ASSERT_EQ(line->pointCount(), iterations);
    const std::vector<Vec3> path = line->points();
    // Up the field to the bouncer along the far side (its face at z = 11), then thrown back.
    float far = -100;
    for (const Vec3& p : path)
        far = std::max(far, p.z);
    EXPECT_GT(far, 9.5f);
    EXPECT_LT(far, 11);
    EXPECT_LT(path.back().z, far - 1) << "the bouncer's push shows in the preview";

    Pointer(InputEvent::Type::PointerRelease, ScreenOf(ball->position() + Vec3{-0.2f, 0, -4}));
    Step();
    EXPECT_EQ(line->pointCount(), 0) << "the preview goes with the throw";
    for (std::size_t i = 0; i < path.size(); ++i) {
        Step();
        const Vec3 p = ball->position();
        ASSERT_LT(Vec3::Distance(p, path[i]), 0.01f) << "step " << i;
    }
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PredictorDemo, TheRightButtonTurnsTheViewAroundTheFieldAndAimingFollowsIt) {
    Transform& camera = Camera::Primary()->transform();
    const Vec3 before = camera.position();
    Vec2 at{540, 960};
    Pointer(InputEvent::Type::PointerMove, at);
    Step();
    Pointer(InputEvent::Type::PointerPress, at, 1);
    for (int i = 0; i < 50; ++i) {
        at.x += 18; // "Mouse X" 1.8 a frame: 18 degrees a second at sensitivity 10
        Pointer(InputEvent::Type::PointerMove, at);
        Step();
    }
    Pointer(InputEvent::Type::PointerRelease, at, 1);
    Step();
    const float turned =
        std::atan2(camera.position().x, camera.position().z) - std::atan2(before.x, before.z);
    EXPECT_NEAR(std::remainder(turned, 6.2831853f) * 57.29578f, 18, 0.05f);

    // Seen from the turned view, a pull straight back on the field still throws forwards.
    Aim({0, 0, -3});
    EXPECT_GT(line->GetPoint(line->pointCount() - 1).z, ball->position().z + 3);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PredictorDemo, StartingOverOnRGivesTheNewSceneItsOwnManager) {
    Key(KeyCode::R);
    Step(2); // reloaded at the end of the first, started in the second
    Key(KeyCode::R, false);
    Step(30);
    ball = Get("Ball").Get<Body>();
    line = Get("Prediction Manager").Get<LineRenderer>();
    EXPECT_FALSE(Physics::autoStep());
    Aim({0, 0, -3});
    EXPECT_EQ(line->pointCount(), 90);
    EXPECT_EQ(Errors(), 0);
}

// --- The trial scene ---------------------------------------------------------------------

class TrialDemo : public DemoScene {};

TEST_F(TrialDemo, IsWalkedFromTheFirstBurstsToTheFinishAndStartsOver) {
    PrefStore::SetInt("level", 3);
    Load("Demo Trials");
    Step();
    EXPECT_EQ(Count("_gates.Count = 3"), 1);
    EXPECT_TRUE(Get("Start Burst Right").Get<ParticleEffect>()->isPlaying());
    EXPECT_TRUE(Get("Start Burst Left").Get<ParticleEffect>()->isPlaying());

    auto colour = [&](const char* gate) { return Get(gate).Get<MeshRenderer>()->MaterialColor(); };
    const Rgba closed = colour("Gate 2");
    Key(KeyCode::Space);
    Step();
    Key(KeyCode::Space, false);
    EXPECT_EQ(colour("Gate 2"), (Rgba{0.25f, 0.85f, 0.35f, 0.8f})) << "the first gate whose countOpen is 2";
    EXPECT_EQ(colour("Gate 1"), closed);
    EXPECT_EQ(colour("Gate 3"), closed);

    // The hint goes 4 s after the start; the player walks on at 2 units a second.
    const Ref<SceneObject> hint(&Get("Canvas/Hint"));
    Step(195);
    EXPECT_TRUE(hint);
    Step(5);
    EXPECT_FALSE(hint);
    EXPECT_NEAR(Get("Player").transform().position().z, -7 + 2 * 4.04f, 0.05f);

    SceneObject& caption = Get("Canvas/Level Complete");
    int frames = 0;
    while (!caption.activeFlag() && frames < 300) {
        Step();
        ++frames;
    }
    ASSERT_TRUE(caption.activeFlag()) << "never crossed the finish line";
    EXPECT_TRUE(Get("Finish Burst Right").Get<ParticleEffect>()->isPlaying());
    EXPECT_TRUE(Get("Finish Burst Left").Get<ParticleEffect>()->isPlaying());
    const std::size_t loads = runner.sceneLoads().size();
    Step(99);
    EXPECT_EQ(runner.sceneLoads().size(), loads);
    Step(2);
    ASSERT_EQ(runner.sceneLoads().size(), loads + 1);
    EXPECT_EQ(runner.sceneLoads().back().buildIndex, 2) << "from the last scene to build index 2";
    EXPECT_EQ(runner.sceneLoads().back().name, "Demo Trials");
    EXPECT_EQ(PrefStore::GetInt("level"), 4);
    EXPECT_EQ(Errors(), 0);
}

} // namespace
} // namespace sc::test
