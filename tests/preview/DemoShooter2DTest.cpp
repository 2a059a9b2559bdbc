// The 2D shooter demo as its scene file describes it: the shooter turns to the pointer,
// previews its shot with the obstacles' predicted paths, fires along the preview and the
// scene starts over on R.
#include "PreviewWorld.hpp"

#include "platform/render/Camera.hpp"
#include "prediction/Example/ProjectileShooter2D.hpp"
#include "prediction/Example/ReloadSceneOnKey.hpp"

#include <vector>

namespace sc::test {
namespace {

class DemoShooter2D : public PreviewWorld {
protected:
    void SetUp() override {
        const bool loaded = LoadFile("demos/demo_shooter_2d.json");
        for (auto& l : runner.log.lines)
            if (l.error) ADD_FAILURE() << l.text;
        ASSERT_TRUE(loaded);
        ASSERT_EQ(Errors(), 0);
        Step(); // first frame: starts, drawers register
        shooterObject = Root("Shooter");
        ASSERT_NE(shooterObject, nullptr);
        shooter = shooterObject->Get<ProjectileShooter2D>();
        ASSERT_NE(shooter, nullptr);
        aimLine = shooter->Prediction().Line();
        ASSERT_NE(aimLine, nullptr);
        for (const char* name : {"Crate A", "Crate B", "Boulder"}) {
            SceneObject* g = Root(name);
            ASSERT_NE(g, nullptr) << name;
            obstacles.push_back(g);
        }
        camera = Camera::Primary();
        ASSERT_NE(camera, nullptr);
        CountRuns();
        // The obstacles settle on the floor and the shelf and fall asleep.
        Step(100);
        runFrames.clear();
    }

    Vec2 ScreenOf(Vec2 world) const {
        const Vec3 px = camera->WorldToScreen({world.x, world.y, 0});
        return {px.x, px.y};
    }
    Vec3 ShooterPosition() const { return shooterObject->transform().position(); }
    Transform& Container() const { return *shooter->InstanceContainer(); }

    /// Holds the pointer still until `count` more previews came.
    void HoldForPreviews(int count) {
        const std::size_t target = runFrames.size() + static_cast<std::size_t>(count);
        for (int i = 0; i < 60 && runFrames.size() < target; ++i)
            Step();
        ASSERT_EQ(runFrames.size(), target);
    }

    SceneObject* shooterObject = nullptr;
    ProjectileShooter2D* shooter = nullptr;
    LineRenderer* aimLine = nullptr;
    std::vector<SceneObject*> obstacles;
    Camera* camera = nullptr;
};

TEST_F(DemoShooter2D, ComesUpWithEveryPieceInPlace) {
    EXPECT_EQ(Errors(), 0);
    for (SceneObject* g : obstacles) {
        SCOPED_TRACE(g->name());
        auto* drawer = g->Get<TrajectoryPredictionDrawer>();
        ASSERT_NE(drawer, nullptr);
        ASSERT_NE(drawer->Timeline(), nullptr);
        EXPECT_EQ(drawer->Target()->Mode(), PredictionPhysicsMode::Physics2D);
        EXPECT_EQ(drawer->Target()->Clone()->sceneObject().scene()->name(), "Prediction 2D");
        EXPECT_TRUE(drawer->Target()->HasRigidbody2D());
    }
    // The floor, two walls and the shelf, and the three obstacles.
    EXPECT_EQ(PredictionSystem::Objects::Collection().size(), 7u);
    EXPECT_EQ(shooter->Force().Vector(), (Vec2{14, 0}));
    EXPECT_EQ(shooter->Force().Mode(), ForceMode2D::Impulse);
    ASSERT_NE(shooter->Prefab(), nullptr);
    EXPECT_NE(shooter->Prefab()->Get<Body2D>(), nullptr);
    EXPECT_EQ(Container().sceneObject().name(), "Projectiles Container");
    SceneObject* reload = Root("Reload");
    ASSERT_NE(reload, nullptr);
    EXPECT_EQ(reload->Get<ReloadSceneOnKey>()->key, KeyCode::R);
}

TEST_F(DemoShooter2D, TheShooterTurnsItsXAxisToThePointer) {
    const Vec3 here = ShooterPosition();
    for (Vec2 target : {Vec2{2, 3}, Vec2{-4, 6}, Vec2{1, -6.5f}, Vec2{-4.2f, -5.5f}}) {
        SCOPED_TRACE(testing::Message() << target.x << ", " << target.y);
        Move(ScreenOf(target));
        const Vec2 towards = Vec2{target.x - here.x, target.y - here.y}.Normalized();
        const Vec3 right = shooterObject->transform().right();
        EXPECT_NEAR(right.x, towards.x, 1e-3f);
        EXPECT_NEAR(right.y, towards.y, 1e-3f);
        EXPECT_NEAR(right.z, 0, 1e-5f);
    }
}

TEST_F(DemoShooter2D, TheShotFollowsThePreviewPositionForPosition) {
    // Up and to the left: the shot meets the left wall and bounces off it within the preview.
    Press(ScreenOf({-4.2f, 0}));
    HoldForPreviews(3);
    const std::vector<Vec3> preview = aimLine->points();
    ASSERT_EQ(preview.size(), 40u);
    bool bounced = false;
    for (std::size_t i = 1; i + 1 < preview.size(); ++i)
        bounced = bounced || (preview[i].x < preview[i - 1].x && preview[i + 1].x > preview[i].x);
    EXPECT_TRUE(bounced) << "the previewed path meets the wall";
    std::vector<Vec3> resting;
    for (SceneObject* g : obstacles)
        resting.push_back(g->transform().position());

    Release();
    ASSERT_EQ(Container().childCount(), 1);
    Transform& shot = *Container().GetChild(0);
    for (std::size_t k = 0; k < preview.size(); ++k) {
        Step(); // one fixed step per frame
        SCOPED_TRACE(k);
        ExpectNear(shot.position(), preview[k], 1e-4f);
    }
    for (std::size_t i = 0; i < obstacles.size(); ++i)
        ExpectNear(obstacles[i]->transform().position(), resting[i], 1e-5f);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(DemoShooter2D, TheReleaseClearsTheLineFiresAndHidesTheDrawers) {
    Press(ScreenOf({2, 4}));
    HoldForPreviews(1);
    EXPECT_EQ(aimLine->pointCount(), 40);
    for (SceneObject* g : obstacles) {
        SCOPED_TRACE(g->name());
        EXPECT_TRUE(LineOf(*g).enabled());
        // An obstacle's path goes from now: the steps before the release, then the shot's 40.
        ASSERT_EQ(LineOf(*g).pointCount(), 40 + shooter->LeadSteps());
        // At rest, an obstacle's predicted path stays where it is.
        ExpectNear(LineOf(*g).GetPoint(39), g->transform().position(), 1e-3f);
    }

    Release();
    EXPECT_EQ(aimLine->pointCount(), 0);
    for (SceneObject* g : obstacles)
        EXPECT_FALSE(LineOf(*g).enabled()) << g->name();
    ASSERT_EQ(Container().childCount(), 1);
    EXPECT_EQ(Container().GetChild(0)->sceneObject().name(), "Shot(Clone)");
    EXPECT_TRUE(PredictionSystem::Record::Prefabs::Collection().empty());

    // Pressed and released in one frame: no preview, but the shooter still fires.
    const std::size_t previews = runFrames.size();
    Tap(ScreenOf({3, -2}));
    Step(10);
    EXPECT_EQ(runFrames.size(), previews);
    EXPECT_EQ(Container().childCount(), 2);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(DemoShooter2D, AnObstacleInTheWayShowsWhereTheShotWouldSendIt) {
    SceneObject& hit = *obstacles[2];    // the boulder on the floor
    SceneObject& spared = *obstacles[0]; // crate A, up on the shelf
    const Vec3 rest = hit.transform().position();
    Press(ScreenOf({rest.x, rest.y}));
    HoldForPreviews(2);
    ASSERT_EQ(LineOf(hit).pointCount(), 40 + shooter->LeadSteps());
    EXPECT_GT(Vec3::Distance(LineOf(hit).GetPoint(39), rest), 0.3f) << "the previewed shot knocks it away";
    EXPECT_EQ(hit.transform().position(), rest) << "only its clone moved";
    ExpectNear(LineOf(spared).GetPoint(39), spared.transform().position(), 1e-3f);
    const std::vector<Vec3> predicted = LineOf(hit).points();
    // Its path goes from now: the release frame's step is its first point.
    Release();
    for (std::size_t k = 0; k < predicted.size(); ++k) {
        SCOPED_TRACE(k);
        ExpectNear(hit.transform().position(), predicted[k], 1e-3f); // where its drawer said
        Step();
    }
    EXPECT_GT(Vec3::Distance(hit.transform().position(), rest), 0.3f);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(DemoShooter2D, RStartsTheDemoOver) {
    Tap(ScreenOf({2, 4}));
    const std::size_t loads = runner.sceneLoads().size();
    const Ref<SceneObject> before(shooterObject);
    Key(KeyCode::R);
    Step();
    ASSERT_EQ(runner.sceneLoads().size(), loads + 1);
    EXPECT_EQ(runner.sceneLoads().back().name, "demos/demo_shooter_2d.json");
    EXPECT_FALSE(before) << "the old scene went";
    SceneObject* fresh = Root("Projectiles Container");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->transform().childCount(), 0);
    // The prediction scenes went with the old scene; the new originals have new clones.
    EXPECT_EQ(PredictionSystem::Objects::Collection().size(), 7u);
    EXPECT_EQ(Errors(), 0);
}

} // namespace
} // namespace sc::test
