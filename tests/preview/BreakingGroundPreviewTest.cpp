// The throw preview on the level whose ground breaks away: every piece is mirrored, a piece
// that falls falls in the prediction scene too, and a throw over a falling piece is previewed
// falling with it, step for step as the cube then goes.
#include "PreviewWorld.hpp"

#include "Scripts/LevelDestroed.hpp"
#include "Scripts/PreviewGroundPiece.hpp"
#include "platform/physics/SceneWorld.hpp"
#include "platform/render/Camera.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace sc::test {
namespace {

class BreakingGroundPreview : public PreviewWorld {
protected:
    void SetUp() override {
        const bool loaded = LoadFile("level_13.json");
        ASSERT_EQ(Errors(), 0);
        ASSERT_TRUE(loaded);
        player = Root("Player");
        ASSERT_NE(player, nullptr);
        body = player->Get<Body>();
        shooter = player->GetBelow<ProjectileShooter3D>();
        ASSERT_NE(shooter, nullptr);
        line = shooter->prediction.Line();
        ASSERT_NE(line, nullptr);
        camera = Camera::Primary();
        ASSERT_NE(camera, nullptr);
        ground = Root("Ground");
        ASSERT_NE(ground, nullptr);
        Tap();    // the player's first touch: the ground breaks away from now on
        Step(30); // the cube comes to rest; the first pieces far behind it are falling
    }

    Vec2 ScreenOf(Vec3 at) const {
        const Vec3 px = camera->WorldToScreen(at);
        return {px.x, px.y};
    }
    /// The piece whose top is nearest `at`.
    SceneObject* PieceAt(Vec3 at) const {
        SceneObject* best = nullptr;
        float nearest = std::numeric_limits<float>::infinity();
        for (auto& p : ground->children()) {
            const Vec3 c = p->transform().position() + Vec3{0, 0.5f, 0};
            const float d = Vec3::Distance(c, at);
            if (d < nearest) {
                nearest = d;
                best = p.get();
            }
        }
        return best;
    }
    static bool Falling(const SceneObject& piece) { return !piece.Get<Body>()->kinematic(); }

    SceneObject* player = nullptr;
    Body* body = nullptr;
    ProjectileShooter3D* shooter = nullptr;
    LineRenderer* line = nullptr;
    Camera* camera = nullptr;
    SceneObject* ground = nullptr;
};

TEST_F(BreakingGroundPreview, EveryPieceIsMirroredAndAFallingOneFallsInThePredictionSceneToo) {
    ASSERT_GE(ground->children().size(), 200u);
    for (auto& p : ground->children()) {
        const PredictionObject* mirror = p->Get<PredictionObject>();
        ASSERT_NE(mirror, nullptr) << p->name();
        ASSERT_NE(mirror->Clone(), nullptr) << p->name();
    }
    auto falling = std::find_if(ground->children().begin(), ground->children().end(),
                                [](auto& p) { return Falling(*p); });
    ASSERT_NE(falling, ground->children().end());
    SceneObject& piece = **falling;
    PredictionSystem::Simulate(20);
    const SceneObject& clone = piece.Get<PredictionObject>()->Clone()->sceneObject();
    EXPECT_FALSE(clone.Get<Body>()->kinematic()) << "let go in the copy as in the game";
    EXPECT_TRUE(clone.Get<MeshCollider>()->trigger());
    // 20 steps ahead the copy is lower than the piece is now, by what 0.4 s more of falling adds.
    const Vec3 now = piece.Get<Body>()->position();
    const float v = piece.Get<Body>()->velocity().y;
    const float expected = now.y + v * 0.4f - 0.5f * 9.81f * 0.4f * 0.4f;
    EXPECT_NEAR(clone.Get<Body>()->position().y, expected, 0.1f);
    EXPECT_EQ(clone.transform().position(), clone.Get<Body>()->position())
        << "the copy stands where the run left it";
    EXPECT_EQ(Errors(), 0);
}

TEST_F(BreakingGroundPreview, AThrowOverAFallingPieceIsPreviewedFallingWithItAndGoesSo) {
    // The piece just behind the cube, which falls a while before the one under the cube.
    const Vec3 at = body->position();
    SceneObject* behind = PieceAt({at.x, 0, at.z - 1.2f});
    SceneObject* under = PieceAt({at.x, 0, at.z});
    ASSERT_NE(behind, under);
    int frames = 0;
    while (!Falling(*behind) && frames++ < 1000)
        Step();
    ASSERT_TRUE(Falling(*behind)) << "the piece behind never fell";
    ASSERT_FALSE(Falling(*under)) << "the cube must still stand";

    // Back over it: a slingshot pull towards the far end throws the cube towards the start.
    const Vec3 press{at.x, 0, at.z + 1};
    Press(ScreenOf(press));
    for (int i = 1; i <= 5; ++i)
        Move(ScreenOf(press + Vec3{0, 0, 1.6f} * (static_cast<float>(i) / 5.0f)));
    Step(2);
    ASSERT_FALSE(Falling(*under));
    // The path is drawn lifted over the cube; the flight is compared with the path itself.
    std::vector<Vec3> preview = line->points();
    for (Vec3& p : preview)
        p = p - shooter->pathLift;
    ASSERT_GE(preview.size(), 10u);
    const float lowest =
        std::min_element(preview.begin(), preview.end(), [](Vec3 a, Vec3 b) { return a.y < b.y; })->y;
    EXPECT_LT(lowest, 0.0f) << "the preview falls with the piece";

    const Ref<Body> thrown(body);
    Release();
    float worst = 0;
    bool fell = false;
    for (std::size_t k = 0; k < preview.size(); ++k) {
        Step();
        if (!thrown.Get()) break; // below height 0 the level starts over
        worst = std::max(worst, Vec3::Distance(body->position(), preview[k]));
        fell = fell || body->position().y < 0.3f;
    }
    std::printf("[fidelity] over a falling piece: worst %.6f\n", worst);
    EXPECT_LE(worst, 0.05f);
    EXPECT_TRUE(fell || !thrown.Get());
    EXPECT_EQ(Errors(), 0);
}

// The standing pieces cost a run nothing they need not: those out of the throw's reach sit out,
// those in it are left as their originals are (asleep, where they stand) until the step at which
// the game will let them go; and one that the game lets go takes part again at once, falling,
// though its transform was never touched.
TEST_F(BreakingGroundPreview, StandingPiecesSitOutOrSleepAndOneLetGoFallsInTheNextRun) {
    Step(100); // the standing pieces have stood long enough to fall asleep
    const auto state = [](const Body& rb) { return rb.body()->world->world.GetState(rb.body()->id); };
    const Vec3 at = body->position();
    const Vec3 press{at.x, 0, at.z - 1};
    Press(ScreenOf(press));
    for (int i = 1; i <= 5; ++i)
        Move(ScreenOf(press + Vec3{0.9f, 0, -1.2f} * (static_cast<float>(i) / 5.0f)));
    Step(2);
    ASSERT_GE(PredictionSystem::StepsDone(), 10);

    int satOut = 0, stepped = 0, letGo = 0;
    SceneObject* away = nullptr;
    for (auto& p : ground->children()) {
        if (Falling(*p)) continue;
        const PredictionObject* mirror = p->Get<PredictionObject>();
        const SceneObject& clone = mirror->Clone()->sceneObject();
        if (!clone.activeFlag()) {
            ++satOut;
            if (!away || Vec3::Distance(p->transform().position(), at) >
                             Vec3::Distance(away->transform().position(), at))
                away = p.get();
            continue;
        }
        ++stepped;
        const Body& original = *p->Get<Body>();
        const Body& copy = *clone.Get<Body>();
        if (!copy.kinematic()) {
            // The game lets it go before the run's last step: so did the run.
            const PreviewGroundPiece& order = *p->Get<PreviewGroundPiece>();
            EXPECT_LE(order.Breaker()->FallStep(order.Order()),
                      order.Breaker()->StepsSoFar() + PredictionSystem::StepsDone())
                << p->name() << ": let go in the run, it falls in the game by then";
            ++letGo;
            continue;
        }
        EXPECT_TRUE(state(copy) == state(original))
            << p->name() << ": its clone is left as the piece stands, asleep";
    }
    EXPECT_GT(letGo, 0) << "the pieces next in line fall in the run as they will in the game";
    EXPECT_GT(satOut, 100) << "the pieces far from the throw";
    EXPECT_GT(stepped, 0) << "the pieces the throw may meet";
    ASSERT_NE(away, nullptr);

    // The game lets the farthest piece go, as the breaking ground does; a frame of falling moves
    // it by physics alone.
    Body& piece = *away->Get<Body>();
    piece.SetKinematic(false);
    Step();
    const float y = piece.position().y;
    const float v = piece.velocity().y;
    ASSERT_LT(v, 0.0f);
    PredictionSystem::Simulate(20);
    const SceneObject& clone = away->Get<PredictionObject>()->Clone()->sceneObject();
    ASSERT_TRUE(clone.activeFlag()) << "a piece that falls takes part";
    EXPECT_NEAR(clone.Get<Body>()->position().y, y + v * 0.4f - 0.5f * 9.81f * 0.4f * 0.4f, 0.1f);
    EXPECT_EQ(Errors(), 0);
}

} // namespace
} // namespace sc::test
