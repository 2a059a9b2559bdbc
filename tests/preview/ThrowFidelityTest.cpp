// Throws as a player makes them, in every level: the cube follows the last preview the player
// saw within 0.05 units at every one of the first 40 steps after the release. The table holds
// the throws that the game's rules bend: into a cube of another number (it turns solid and the
// cube bounces off), through cubes of the cube's own number (absorbed: the cube grows, rises and
// opens the next gate, in chains), over a field's edge (the falling rule), again while the cube
// still slides, and released in the frame right after the aim moved.
#include "PreviewWorld.hpp"

#include "Scripts/Player.hpp"
#include "Scripts/PreviewThrow.hpp"
#include "platform/render/Camera.hpp"
#include "prediction/Example/ProjectileShooter2D.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace sc::test {
namespace {

/// One throw: pressed at `press` (a ground point), dragged in five frames to `press - launch`
/// (the throw goes along `launch`, its strength |launch| × the controller's valuePool), held
/// still `still` frames, released, then `after` frames left to run before the next.
struct Aim {
    Vec3 press, launch;
    int still = 4;
    int after = 0;
};

/// What the measured throw does in its first 40 steps, besides absorbing.
enum class Path { Slides, Bounces, Falls };

/// A numbered cube moved on the ground before the throws (its height kept), to line cubes up.
struct Placed {
    const char* cube; // the object's name, "Cube 2"
    float x, z;
};

struct ThrowCase {
    const char* name;
    const char* level;
    std::vector<Aim> earlier; // throws made first, the last one still moving when it ends
    Aim aim;
    int absorbs = 0; // cubes the measured throw absorbs in its first 40 steps
    Path path = Path::Slides;
    std::vector<Placed> placed = {};
    std::vector<Vec3> loose = {}; // loose boxes (0.5 wide, mass 0.5, mirrored) standing there first
    int settle = 30;              // frames of play before the first throw
};

void PrintTo(const ThrowCase& c, std::ostream* os) {
    *os << c.name;
}

class ThrowFidelity : public PreviewWorld, public ::testing::WithParamInterface<ThrowCase> {
protected:
    void SetUp() override {
        const bool loaded = LoadFile(GetParam().level);
        ASSERT_EQ(Errors(), 0);
        ASSERT_TRUE(loaded);
        player = Root("Player");
        ASSERT_NE(player, nullptr);
        body = player->Get<Body>();
        cube = player->Get<Player>();
        shooter = player->GetBelow<ProjectileShooter3D>();
        ASSERT_NE(shooter, nullptr);
        line = shooter->prediction.Line();
        ASSERT_NE(line, nullptr);
        camera = Camera::Primary();
        ASSERT_NE(camera, nullptr);
        for (const Placed& p : GetParam().placed) {
            SceneObject* cube = Named(p.cube);
            ASSERT_NE(cube, nullptr) << p.cube;
            const Vec3 at = cube->transform().position();
            cube->transform().SetPosition({p.x, at.y, p.z});
        }
        for (Vec3 at : GetParam().loose)
            Build("Loose Box", at, [](SceneObject& g) {
                g.Add<BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
                g.Add<Body>().SetMass(0.5f);
                g.Add<PredictionObject>();
            });
        Step(GetParam().settle); // the cube comes to rest on the ground, and so do the loose boxes
    }

    static SceneObject* Named(const std::string& name) {
        std::vector<SceneObject*> pending = Scenes::Active().RootObjects();
        while (!pending.empty()) {
            SceneObject* g = pending.back();
            pending.pop_back();
            if (g->name() == name) return g;
            for (const auto& child : g->children())
                pending.push_back(child.get());
        }
        return nullptr;
    }

    Vec2 ScreenOf(Vec3 ground) const {
        const Vec3 px = camera->WorldToScreen(ground);
        return {px.x, px.y};
    }
    /// Aims relative to the cube's present place on the ground.
    void Drag(const Aim& a) {
        const Vec3 at = body->position();
        const Vec3 press = Vec3{at.x, 0, at.z} + a.press;
        Press(ScreenOf(press));
        for (int i = 1; i <= 5; ++i)
            Move(ScreenOf(press - a.launch * (static_cast<float>(i) / 5.0f)));
        Step(a.still);
    }

    SceneObject* player = nullptr;
    Body* body = nullptr;
    Player* cube = nullptr;
    ProjectileShooter3D* shooter = nullptr;
    LineRenderer* line = nullptr;
    Camera* camera = nullptr;
};

TEST_P(ThrowFidelity, TheCubeFollowsItsLastPreviewOverTheFirst40Steps) {
    const ThrowCase& c = GetParam();
    for (const Aim& a : c.earlier) {
        Drag(a);
        Release();
        Step(a.after);
    }
    Drag(c.aim);
    // The path ends early where the cube leaves the level. It is drawn lifted over the cube.
    std::vector<Vec3> preview = line->points();
    for (Vec3& p : preview)
        p = p - shooter->pathLift;
    ASSERT_GE(preview.size(), c.path == Path::Falls ? 10u : 40u);
    // The preview runs on to where the cube rests, so it may absorb more than the first 40 steps.
    EXPECT_GE(PreviewThrow::LastOutcome().absorptions, c.absorbs) << "the preview shows the absorptions";
    const int before = cube->Myindex;
    const Ref<Body> thrown(body);
    const Ref<Player> carrier(cube);
    Release();
    float worst = 0;
    int worstStep = 0;
    bool bounced = false, fell = false;
    Vec3 heading{};
    for (std::size_t k = 0; k < std::min<std::size_t>(40, preview.size()); ++k) {
        Step(); // one fixed step per frame
        // Below height 0 the level starts over: the throw is done.
        if (!thrown.Get()) break;
        if (k == 0) heading = Vec3{body->velocity().x, 0, body->velocity().z};
        // Coming back, not the last wobble of a cube at rest (a velocity of 1e-9 has a sign too).
        bounced = bounced || Vec3::Dot(body->velocity(), heading) < -0.05f * heading.Length();
        fell = fell || body->position().y < 0.3f;
        const float d = Vec3::Distance(body->position(), preview[k]);
        if (d > worst) {
            worst = d;
            worstStep = static_cast<int>(k) + 1;
        }
    }
    const int absorbed = carrier.Get() ? carrier->Myindex - before : -1;
    std::printf("[fidelity] %-40s worst %.6f at step %d, absorbed %d\n", c.name, worst, worstStep, absorbed);
    RecordProperty("largest_distance", std::to_string(worst));
    EXPECT_LE(worst, 0.05f) << "at step " << worstStep;
    if (carrier.Get()) {
        EXPECT_EQ(absorbed, c.absorbs);
    }
    EXPECT_EQ(bounced, c.path == Path::Bounces) << "bounced";
    EXPECT_EQ(fell, c.path == Path::Falls) << "fell";
    EXPECT_EQ(Errors(), 0);
}

// Positions are relative to the cube's place; the cube starts at (0, z 0) in every level but
// level 4, where it starts at (-2.4, -1.5).
const ThrowCase kThrows[] = {
    {"Level1_InTheOpen", "level_01.json", {}, {{0, 0, -1}, {-0.8f, 0, -0.9f}}},
    {"Level1_AbsorbsCube1", "level_01.json", {}, {{0, 0, -1}, {0.8f, 0, 1.8f}}, 1},
    {"Level1_AbsorbsCube1ThroughGate2", "level_01.json", {}, {{0, 0, -1}, {0.9f, 0, 2.6f}}, 1},
    {"Level1_OffClosedGate2", "level_01.json", {}, {{0, 0, -1}, {-0.3f, 0, 3.0f}}, 0, Path::Bounces},
    {"Level1_ReleasedRightAfterTheAimMoved", "level_01.json", {}, {{0, 0, -1}, {0.8f, 0, 1.8f}, 0}, 1},
    // A chain: cube 1, then cube 2 placed beyond the gate that cube 1 opens, in one throw.
    {"Level1_AbsorbsCube1ThenCube2",
     "level_01.json",
     {},
     {{0, 0, -1}, {0.9f, 0, 2.6f}},
     2,
     Path::Slides,
     {{"Cube 2", 3.0f, 7.2f}}},
    // Into a loose box: the preview's copy of it, with its own history of contacts, is knocked
    // as the game's box is.
    {"Level1_IntoALooseBox",
     "level_01.json",
     {},
     {{0, 0, -1}, {-1.4f, 0, -1.6f}},
     0,
     Path::Slides,
     {},
     {{-1.2f, 0.25f, -1.4f}}},
    // Loose boxes that rested until asleep: their copies take the game's boxes' contacts from
    // the long rest (a copy knocked in the last preview kept another history), and they wake
    // as the game's do, when the throw touches them.
    {"Level1_IntoTwoRestingLooseBoxes",
     "level_01.json",
     {},
     {{0, 0, -1}, {-1.4f, 0, -1.6f}},
     0,
     Path::Slides,
     {},
     {{-1.2f, 0.25f, -1.4f}, {-1.6f, 0.25f, -1.8f}},
     200},
    {"Level1_IntoABoxRestingOnAnother",
     "level_01.json",
     {},
     {{0, 0, -1}, {-1.4f, 0, -1.6f}},
     0,
     Path::Slides,
     {},
     {{-1.2f, 0.25f, -1.4f}, {-1.2f, 0.75f, -1.4f}},
     200},
    // Thrown again at the boxes the last throw knocked, while they still roll.
    {"Level1_AgainWhileAKnockedBoxStillRolls",
     "level_01.json",
     {{{0, 0, -1}, {-1.4f, 0, -1.6f}, 2, 12}},
     {{0, 0, -1}, {-1.4f, 0, -1.6f}, 1},
     0,
     Path::Slides,
     {},
     {{-1.2f, 0.25f, -1.4f}, {-1.6f, 0.25f, -1.8f}},
     200},
    {"Level1_AgainWhileSliding",
     "level_01.json",
     {{{0, 0, -1}, {-1.2f, 0, 0.2f}, 2, 4}},
     {{0, 0, -1}, {0.6f, 0, 1.8f}, 1}},
    {"Level2_OffCube2", "level_02.json", {}, {{0, 0, -1}, {1.3f, 0, 3.0f}}, 0, Path::Bounces},
    {"Level2_AbsorbsCube1ThenOffGate3",
     "level_02.json",
     {},
     {{0, 0, -1}, {-1.2f, 0, 2.6f}},
     1,
     Path::Bounces},
    {"Level3_OverTheEdge", "level_03.json", {}, {{0, 0, -1}, {-0.2f, 0, 3.5f}}, 0, Path::Falls},
    {"Level3_AbsorbsCube1NearTheEdge", "level_03.json", {}, {{0, 0, -1}, {-0.9f, 0, 2.4f}}, 1},
    {"Level3_AbsorbsCube1", "level_03.json", {}, {{0, 0, -1}, {-1.6f, 0, 1.8f}}, 1},
    {"Level3_OffCube2", "level_03.json", {}, {{0, 0, -1}, {2.0f, 0, 2.8f}}, 0, Path::Bounces},
    {"Level4_UpTheLane", "level_04.json", {}, {{0, 0, -1}, {0, 0, 3.0f}}, 1},
    {"Level5_OffCube2", "level_05.json", {}, {{0, 0, -1}, {-2.0f, 0, 3.0f}}, 0, Path::Bounces},
    {"Level5_AbsorbsCube1", "level_05.json", {}, {{0, 0, -1}, {1.8f, 0, 1.8f}}, 1},
    {"Level5_OverTheEdge", "level_05.json", {}, {{0, 0, -1}, {0.5f, 0, 3.5f}}, 0, Path::Falls},
    // Over the pieces of a ground that breaks away, seams and all.
    {"Level6_AbsorbsCube1", "level_06.json", {}, {{0, 0, -1}, {1.8f, 0, 1.8f}}, 1, Path::Bounces},
};

INSTANTIATE_TEST_SUITE_P(Levels, ThrowFidelity, ::testing::ValuesIn(kThrows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sc::test

namespace sc::test {
namespace {

// The 2D demo: the shot fired in the frame right after the pointer moved follows the path shown.
struct Shot2D {
    const char* name;
    Vec2 from, to; // pointer targets in world units: pressed at `from`, moved in four frames to `to`
    const char* target = nullptr; // an obstacle aimed at instead of `to`
};

void PrintTo(const Shot2D& c, std::ostream* os) {
    *os << c.name;
}

class ShotFidelity2D : public PreviewWorld, public ::testing::WithParamInterface<Shot2D> {};

TEST_P(ShotFidelity2D, TheShotFollowsTheLastPreviewOverTheFirst40Steps) {
    const Shot2D& c = GetParam();
    ASSERT_TRUE(LoadFile("demos/demo_shooter_2d.json"));
    Step(100); // the obstacles settle and fall asleep
    const Camera* camera = Camera::Primary();
    ASSERT_NE(camera, nullptr);
    auto screen = [&](Vec2 w) {
        const Vec3 px = camera->WorldToScreen({w.x, w.y, 0});
        return Vec2{px.x, px.y};
    };
    Vec2 to = c.to;
    if (c.target) {
        SceneObject* g = Root(c.target);
        ASSERT_NE(g, nullptr);
        to = {g->transform().position().x, g->transform().position().y};
    }
    Press(screen(c.from));
    Step(3);
    for (int i = 1; i <= 4; ++i)
        Move(screen(Vec2::Lerp(c.from, to, static_cast<float>(i) / 4.0f)));
    SceneObject* shooter = Root("Shooter");
    ASSERT_NE(shooter, nullptr);
    const LineRenderer* line = shooter->Get<ProjectileShooter2D>()->Prediction().Line();
    const std::vector<Vec3> preview = line->points();
    ASSERT_EQ(preview.size(), 40u);
    Release(); // the frame right after the last move
    Transform* container = shooter->Get<ProjectileShooter2D>()->InstanceContainer();
    ASSERT_EQ(container->childCount(), 1);
    const Transform& shot = *container->GetChild(0);
    float worst = 0;
    for (std::size_t k = 0; k < preview.size(); ++k) {
        Step();
        worst = std::max(worst, Vec3::Distance(shot.position(), preview[k]));
    }
    std::printf("[fidelity] %-40s worst %.6f\n", c.name, worst);
    RecordProperty("largest_distance", std::to_string(worst));
    EXPECT_LE(worst, 0.05f);
    EXPECT_EQ(Errors(), 0);
}

const Shot2D kShots[] = {
    {"Demo2D_ReleasedRightAfterTheAimMoved", {2, 4}, {-4.2f, 0}},
    {"Demo2D_IntoACrateRightAfterTheAimMoved", {2, 4}, {}, "Crate A"},
    {"Demo2D_IntoTheBoulderRightAfterTheAimMoved", {-3, 3}, {}, "Boulder"},
};

INSTANTIATE_TEST_SUITE_P(Demo, ShotFidelity2D, ::testing::ValuesIn(kShots),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sc::test
