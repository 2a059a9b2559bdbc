// The throw preview in the first level as its scene file describes it: drawn while the
// player aims, refreshed at the preview rate, wiped after the throw, and true to the throw
// step for step, in the open and off an obstacle.
#include "PreviewWorld.hpp"

#include "Scripts/Finish.hpp"
#include "Scripts/GameplayComponents.hpp"
#include "Scripts/Movements.hpp"
#include "platform/render/Camera.hpp"
#include "platform/scenefile/SceneFileComponents.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"
#include "tests/support/TestMain.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <vector>

namespace sc {
// The level names the game's behaviours and the trigger relay.
void RegisterProgramComponents(TypeRegistry& types) {
    RegisterGameplayComponents(types);
    RegisterSceneFileComponents(types);
}
} // namespace sc

namespace sc::test {
namespace {

/// The first component of `type` in a scene file's object list, searched depth first.
const nlohmann::json* FindComponent(const nlohmann::json& objects, const std::string& type) {
    for (const auto& o : objects) {
        if (auto it = o.find("components"); it != o.end())
            for (const auto& c : *it)
                if (c.value("type", "") == type) return &c;
        if (auto it = o.find("children"); it != o.end())
            if (const nlohmann::json* c = FindComponent(*it, type)) return c;
    }
    return nullptr;
}

class LevelPreview : public PreviewWorld {
protected:
    void SetUp() override {
        const bool loaded = LoadFile("level_01.json");
        for (auto& l : runner.log.lines)
            if (l.error) ADD_FAILURE() << l.text;
        ASSERT_TRUE(loaded);
        player = Root("Player");
        ASSERT_NE(player, nullptr);
        body = player->Get<Body>();
        movements = player->transform().Find("Aim")->sceneObject().Get<Movements>();
        shooter = player->transform().Find("Fire Point/Shooter")->sceneObject().Get<ProjectileShooter3D>();
        ASSERT_NE(body, nullptr);
        ASSERT_NE(movements, nullptr);
        ASSERT_NE(shooter, nullptr);
        line = shooter->prediction.Line();
        ASSERT_NE(line, nullptr);
        camera = Camera::Primary();
        ASSERT_NE(camera, nullptr);
        CountRuns();
        Step(30); // the cube comes to rest on the ground
    }

    Vec2 ScreenOf(Vec3 ground) const {
        const Vec3 px = camera->WorldToScreen(ground);
        return {px.x, px.y};
    }
    /// Presses at `press` and drags in five frames to `press - launch`, a slingshot pull: the
    /// throw goes along `launch`, with a strength of its length × valuePool. Then holds the
    /// pointer there for `still` frames.
    void Aim(Vec3 press, Vec3 launch, int still) {
        Press(ScreenOf(press));
        for (int i = 1; i <= 5; ++i)
            Move(ScreenOf(press - launch * (static_cast<float>(i) / 5.0f)));
        Step(still);
    }

    SceneObject* player = nullptr;
    Body* body = nullptr;
    Movements* movements = nullptr;
    ProjectileShooter3D* shooter = nullptr;
    LineRenderer* line = nullptr;
    Camera* camera = nullptr;
};

TEST_F(LevelPreview, TheLevelIsSetUpForAFaithfulPreview) {
    // The launch controller comes with the player's rig, which the level places as it is.
    std::ifstream in(kScenes / "templates/parts/player_rig.json");
    nlohmann::json rig = nlohmann::json::array();
    rig.push_back(nlohmann::json::parse(in)["object"]);
    const nlohmann::json* launch = FindComponent(rig, "Movements");
    ASSERT_NE(launch, nullptr);
    // The shooter previews the throw itself: a force of _force × strength for one fixed step,
    // which the launch controller hands it (no second value for the scene to keep in step).
    const float force = launch->value("_force", 3.0f);
    EXPECT_FALSE(launch->contains("scaleLine")) << "it follows from _force";
    EXPECT_EQ(movements->scaleLine, force);
    Aim({0, 0, -1}, {0, 0, 1.5f}, 0);
    EXPECT_EQ(shooter->force.Mode(), ForceMode::Force);
    EXPECT_EQ(shooter->forcePool, force * movements->forcePool);
    Release();

    // The template is the player's cube in all that the physics sees.
    SceneObject* projectile = shooter->prefab.Get();
    ASSERT_NE(projectile, nullptr);
    const Body* copy = projectile->Get<Body>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mass(), body->mass());
    EXPECT_EQ(copy->linearDamping(), body->linearDamping());
    EXPECT_EQ(copy->angularDamping(), body->angularDamping());
    EXPECT_EQ(copy->constraints(), body->constraints());
    const BoxCollider* box = projectile->Get<BoxCollider>();
    ASSERT_NE(box, nullptr);
    const BoxCollider* own = player->Get<BoxCollider>();
    EXPECT_EQ(box->size(), own->size());
    EXPECT_EQ(box->material().friction, own->material().friction);
    EXPECT_EQ(box->material().restitution, own->material().restitution);
    EXPECT_EQ(projectile->transform().localScale(), player->transform().localScale());
    ExpectNear(shooter->transform().position(), player->transform().position(), 1e-5f);

    // The ground and the obstacles are mirrored; the player's cube is not (its clone would
    // stand in the previewed throw's way).
    for (const char* name :
         {"Ground", "Rail Left", "Rail Right", "Rail Far", "Rail Near", "Gate 2", "Gate 4"}) {
        SCOPED_TRACE(name);
        SceneObject* g = Root(name);
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->Get<PredictionObject>(), nullptr);
        EXPECT_NE(g->Get<PredictionObject>()->Clone(), nullptr);
    }
    EXPECT_EQ(player->GetBelow<PredictionObject>(true), nullptr);
}

TEST_F(LevelPreview, WhileAimingThePathIsRedrawnAtThePreviewRateAndWipedAfterTheThrow) {
    EXPECT_EQ(line->pointCount(), 0);
    Aim({0, 0, -1}, {0, 0, 1.5f}, 0);
    runFrames.clear();
    Step(50); // one second of aiming
    ASSERT_FALSE(runFrames.empty());
    EXPECT_LE(static_cast<int>(runFrames.size()), shooter->prediction.rate);
    // 30 per second at 50 frames per second: every other frame.
    for (std::size_t i = 1; i < runFrames.size(); ++i)
        EXPECT_EQ(runFrames[i] - runFrames[i - 1], 2u);
    // The level looks on until the cube rests: never shorter than the default horizon here.
    EXPECT_GT(line->pointCount(), shooter->prediction.iterations);

    Release();
    EXPECT_EQ(line->pointCount(), 0) << "the throw wipes the path";
    EXPECT_TRUE(PredictionSystem::Record::Prefabs::Collection().empty());
    const std::size_t previews = runFrames.size();
    Step(50);
    EXPECT_EQ(runFrames.size(), previews) << "no preview while the cube flies";
    EXPECT_EQ(line->pointCount(), 0);
    EXPECT_EQ(Errors(), 0);
}

struct ThrowCase {
    const char* name;
    Vec3 press, launch;
    bool bounces;
    bool gate2Open = false; // opened during play, after its clone was made
};

void PrintTo(const ThrowCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelThrow : public LevelPreview, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(LevelThrow, ThePreviewMatchesTheThrowStepForStep) {
    const ThrowCase& c = GetParam();
    if (c.gate2Open) {
        SceneObject* gate = Root("Gate 2");
        ASSERT_NE(gate, nullptr);
        gate->Get<Finish>()->Finishactive();
        Step(5);
    }
    Aim(c.press, c.launch, 8); // held still for a few previews
    std::vector<Vec3> preview = line->points();
    ASSERT_GE(preview.size(), 40u);
    preview.resize(40);
    for (Vec3& p : preview)
        p = p - shooter->pathLift; // drawn over the cube's top
    Release();
    float worst = 0;
    bool reversed = false;
    for (std::size_t k = 0; k < preview.size(); ++k) {
        Step(); // one fixed step per frame
        worst = std::max(worst, Vec3::Distance(body->position(), preview[k]));
        reversed = reversed || Vec3::Dot(body->velocity(), preview[1] - preview[0]) < 0;
    }
    EXPECT_LE(worst, 0.05f);
    RecordProperty("largest_distance", std::to_string(worst));
    EXPECT_EQ(reversed, c.bounces) << "the throw should " << (c.bounces ? "" : "not ") << "come back";
    ExpectNear(body->position(), preview.back(), 0.05f);
    EXPECT_GT(Vec3::Distance(preview.front(), preview.back()), 1.0f) << "the cube travels";
    EXPECT_EQ(Errors(), 0);
}

// Back and to the left the cube slides over open ground and stops; straight ahead at full
// strength it meets the closed gate 2 and comes back off it, and once the gate has opened (its
// collider turned into a trigger after the preview's copy of it was made) it goes through.
INSTANTIATE_TEST_SUITE_P(Level01, LevelThrow,
                         ::testing::Values(ThrowCase{"InTheOpen", {0, 0, -1}, {-0.8f, 0, -0.9f}, false},
                                           ThrowCase{"OffGate2", {0, 0, -1}, {0, 0, 3.0f}, true},
                                           ThrowCase{
                                               "ThroughOpenGate2", {0, 0, -1}, {0, 0, 3.0f}, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sc::test
