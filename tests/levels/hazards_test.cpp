// Falling, enemies and the explosion on small scenes: the ground test under the cube, the
// two ways of falling, the enemy contact, and the explosion's colours, pieces and reload.
#include "SceneText.hpp"

#include "Scripts/Dead.hpp"
#include "Scripts/Explosion.hpp"
#include "platform/core/SplineMover.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Renderers.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sc::test {
namespace {

// Builds small scenes as JSON text from a Rig, loads them at build index 1 and steps them frame by
// frame, then checks the log lines, scene loads, active flags and body state that result. Hazards
// holds the runner and the helpers for loading and for counting frames to a reload. Explode builds
// on it: SetOff loads, paints and explodes the cube, and the test then inspects the pieces. A
// scene must be loaded before any object is looked up, and pointers into it serve only until the
// next load.
constexpr float kDt = 1.0f / 60.0f;

/// Records its object's height at the end of every frame, after the hazards had their turn.
class HeightProbe : public Behaviour {
    SC_COMPONENT(HeightProbe, Behaviour)
public:
    static void Reflect(TypeBuilder<HeightProbe>&) {}
    struct Sample {
        std::uint64_t frame;
        float y;
    };
    // Static, so the samples outlive the probe, which goes with its scene at the reload. They also
    // outlive the test, so clear them before use.
    static inline std::vector<Sample> samples;
    void AfterUpdate() override { samples.push_back({Time::frameCount(), transform().position().y}); }
};

// Counts lines that read exactly "down" since the log was last cleared; the tests expect one such
// line for each frame a cube spends without ground.
int DownLines(const Runner& r) {
    int n = 0;
    for (auto& l : r.log.lines)
        n += l.text == "down";
    return n;
}

// Builds a reference in scene JSON. With a component it names that component on the object;
// without one it names the object itself, as `_pivotRoot` needs.
std::string Ref(const std::string& id, const char* component = nullptr) {
    return R"({"ref": ")" + id + "\"" +
           (component ? std::string(R"(, "component": ")") + component + "\"" : "") + "}";
}

struct Rig {
    // One unit thick and centred at -0.5, so its top lies at height 0 and the cube centred at 0.5
    // rests on it.
    std::string ground = R"({"position": [0, -0.5, 0], "scale": [20, 1, 20]})";
    std::string player = "[0, 0.5, 0]";
    int pieces = 4;
    // Keep this no larger than `pieces`: a higher count would write references to ids that no
    // object bears.
    int renderers = 4;
    // Equal limits leave no spread in the force, which lets a test compare the speeds of the
    // pieces.
    float forceMin = 20, forceMax = 20;
    bool colourSource = true; ///< The explosion's `_player` is set.
    std::string extra;        ///< More root objects, each followed by a comma.
};

/// A ground box on the layer "Ground", the player's cube (a body with Player and Dead) and
/// its explosion: `pieces` small bodies round its centre, the first `renderers` coloured.
std::string HazardScene(const Rig& rig) {
    std::string pieces, items, renderers;
    for (int i = 0; i < rig.pieces; ++i) {
        const float x = (i % 2 ? 0.3f : -0.3f), z = (i / 2 % 2 ? 0.3f : -0.3f);
        const std::string id = "piece" + std::to_string(i);
        pieces += std::string(i ? "," : "") + R"({"id": ")" + id + R"(", "name": "Piece )" +
                  std::to_string(i) + R"(", "transform": {"position": [)" + std::to_string(x) + ", 0, " +
                  std::to_string(z) +
                  R"(], "scale": [0.4, 0.4, 0.4]},
          "components": [{"type": "Body", "mass": 0.25, "kinematic": true, "gravityOn": false},
                         {"type": "BoxCollider"}, {"type": "MeshRenderer"}]})";
        items += std::string(i ? "," : "") + Ref(id, "Body");
    }
    for (int i = 0; i < rig.renderers; ++i)
        renderers += std::string(i ? "," : "") + Ref("piece" + std::to_string(i), "MeshRenderer");
    return R"({"layers": {"Ground": 8}, "objects": [)" + rig.extra + R"(
  {"name": "Ground", "layer": "Ground", "transform": )" +
           rig.ground + R"(, "components": [{"type": "BoxCollider"}]},
  {"id": "player", "name": "Player", "tag": "Player", "transform": {"position": )" +
           rig.player + R"(},
   "components": [{"type": "Body", "constraints": "LockTurn"}, {"type": "BoxCollider"},
                  {"type": "MeshRenderer"},
                  {"type": "Player", "myColor": )" +
           Ref("player", "MeshRenderer") + R"(},
                  {"type": "Dead", "_rb": )" +
           Ref("player", "Body") + R"(, "_explosion": )" + Ref("explosion", "Explosion") + R"(}],
   "children": [{"id": "explosion", "name": "Explosion", "active": false, "transform": {"position": [0, 0.2, 0]},
     "components": [{"type": "Explosion", "_player": )" +
           (rig.colourSource ? Ref("player", "Player") : "null") + R"(, "_pivotRoot": )" + Ref("explosion") +
           R"(, "_explosionForceMin": )" + std::to_string(rig.forceMin) + R"(, "_explosionForceMax": )" +
           std::to_string(rig.forceMax) + R"(, "_explosionDelta": 3, "_explossionItem": [)" + items +
           R"(], "meshRenderers": [)" + renderers + R"(]}],
     "children": [)" +
           pieces + "]}]}]}";
}

class Hazards : public ::testing::Test {
protected:
    void Load(const Rig& rig) {
        runner.SetBuildList(FlowList(2, 1, TextScene("Hazard", HazardScene(rig))));
        ASSERT_TRUE(runner.LoadSceneNow(1)) << runner.log.lines.back().text;
    }
    Body& PlayerBody() { return Get<Body>("Player"); }
    /// Frames of kDt until `n` more fixed steps have run.
    void StepsAhead(int n) {
        const double until = runner.time.fixedTime + n * runner.time.fixedStep - 1e-6;
        while (runner.time.fixedTime < until)
            runner.Step(kDt);
    }
    /// Frames from now until the next scene load, at most `limit`; -1 when none came.
    int FramesUntilLoad(int limit) {
        const auto before = runner.sceneLoads().size();
        for (int f = 1; f <= limit; ++f) {
            runner.Step(kDt);
            if (runner.sceneLoads().size() != before) return f;
        }
        return -1;
    }

    Runner runner;
};

TEST_F(Hazards, GroundIsWhatTheRayFromTheCubesCentreFindsWithinTheGroundLayersNumber) {
    struct Case {
        const char* what;
        std::string ground;
        bool down;
    } cases[] = {
        {"ground under the cube", R"({"position": [0, -0.5, 0], "scale": [20, 1, 20]})", false},
        // The ray starts at the cube's centre, y = 0.5, and reaches 8 units: to y = -7.5.
        {"ground within reach", R"({"position": [0, -7.3, 0], "scale": [20, 0.2, 20]})", false},
        {"ground beyond reach", R"({"position": [0, -7.7, 0], "scale": [20, 0.2, 20]})", true},
        // Near an edge the cube stands while its centre is over the ground, however close.
        {"centre just inside the edge", R"({"position": [-4.9, -0.5, 0], "scale": [10.2, 1, 20]})", false},
        {"centre just past the edge", R"({"position": [-5.1, -0.5, 0], "scale": [9.8, 1, 20]})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.ground = c.ground;
        Load(rig);
        StepsAhead(1);
        EXPECT_EQ(DownLines(runner), c.down ? 1 : 0) << "once a fixed step";
        EXPECT_EQ(PlayerBody().constraints(), c.down ? BodyConstraints::None : BodyConstraints::LockTurn);
        runner.log.lines.clear();
    }
}

/// Frames of the beat between a fall below height 0 and the reload (Dead's _retryBeat, 0.9 s).
constexpr int kRetryBeat = 54;

TEST_F(Hazards, WithoutGroundTheCubeIsPulledDownAndReloadsABeatAfterItSinksBelowHeightZero) {
    Rig rig;
    rig.ground = R"({"position": [0, -20, 0], "scale": [20, 1, 20]})";
    rig.player = "[0, 3, 0]";
    Load(rig);
    HeightProbe::samples.clear();
    Find("Player")->Add<HeightProbe>();
    const double start = runner.time.fixedTime;
    const int frames = FramesUntilLoad(60 + kRetryBeat);
    ASSERT_GT(frames, 0);
    const auto& s = HeightProbe::samples;
    auto firstBelow = std::find_if(s.begin(), s.end(), [](auto& x) { return x.y < 0; });
    ASSERT_NE(firstBelow, s.end());
    EXPECT_EQ(runner.sceneLoads().back().frame, firstBelow->frame + kRetryBeat);
    EXPECT_EQ(runner.sceneLoads().back().name, "Level 1") << "the same scene, by its name";
    EXPECT_LT(frames - kRetryBeat, 47) << "falling freely from 3 takes 47 frames: the cube is pulled down";
    // Pulled once a fixed step, never once a frame: at 60 frames a second on 20 ms steps a frame
    // count would be the larger. Up to the fall below 0 every step is without ground (during the
    // beat the far ground comes within the ray's reach).
    const int steps = static_cast<int>(std::lround((runner.time.fixedTime - start) / runner.time.fixedStep));
    const int fallSteps = static_cast<int>((frames - kRetryBeat) * kDt / runner.time.fixedStep);
    EXPECT_LE(DownLines(runner), steps) << "pulled at most once a fixed step";
    EXPECT_GE(DownLines(runner), fallSteps - 1) << "pulled at every step without ground";
}

// The pull is a force: applied once a drawn frame it would pull harder at a lower frame rate.
// On the physics clock the cube falls the same way, bit for bit, at 30, 60 and 120 frames a
// second.
TEST_F(Hazards, TheFallIsTheSameAtEveryFrameRate) {
    std::vector<Vec3> at;
    for (const float frame : {1.0f / 30, 1.0f / 60, 1.0f / 120}) {
        SCOPED_TRACE(frame);
        Rig rig;
        rig.ground = R"({"position": [0, -20, 0], "scale": [20, 1, 20]})";
        rig.player = "[0, 3, 0]";
        Load(rig);
        const double start = runner.time.fixedTime;
        while (runner.time.fixedTime - start < 0.2 - 1e-6) // ten steps, still above height 0
            runner.Step(frame);
        at.push_back(PlayerBody().position());
    }
    EXPECT_EQ(at[0], at[1]);
    EXPECT_EQ(at[1], at[2]);
    EXPECT_LT(at[0].y, 3.0f - 0.5f * 9.81f * 0.04f) << "faster than a free fall";
    EXPECT_GT(at[0].y, 0.0f);
}

TEST_F(Hazards, ACubeOnGroundBelowHeightZeroReloadsABeatAfterItsFirstFrame) {
    Rig rig;
    rig.ground = R"({"position": [0, -2.5, 0], "scale": [20, 1, 20]})";
    rig.player = "[0, -1.5, 0]";
    Load(rig);
    EXPECT_EQ(FramesUntilLoad(1 + kRetryBeat), 1 + kRetryBeat) << "one reload, a beat after its first frame";
    EXPECT_EQ(FramesUntilLoad(1 + kRetryBeat), 1 + kRetryBeat) << "and one for each attempt";
    EXPECT_EQ(DownLines(runner), 0);
}

// A restart in the beat (the R button) takes the retry with it: the fresh attempt is not
// started over a second time.
TEST_F(Hazards, ARestartInTheBeatAfterAFallIsTheOnlyReload) {
    Rig rig;
    rig.ground = R"({"position": [0, -2.5, 0], "scale": [20, 1, 20]})";
    rig.player = "[0, -1.5, 0]";
    Load(rig);
    runner.Step(kDt); // below height 0 in its first frame: the beat begins
    Get<Dead>("Player").ResetLevel();
    ASSERT_EQ(FramesUntilLoad(1), 1);
    Find("Player")->transform().SetPosition({0, 40, 0}); // the fresh cube, far above any fall
    Find("Player")->Get<Body>()->SetKinematic(true);
    EXPECT_EQ(FramesUntilLoad(2 * kRetryBeat), -1);
}

TEST_F(Hazards, ACubeOnAPathSinksByTweensAndNeverReloads) {
    Rig rig; // the player stands on its ground; the carried cube has none under it
    rig.extra = R"({"id": "carried", "name": "Carried", "transform": {"position": [50, 2, 0]},
      "components": [{"type": "BoxCollider"},
                     {"type": "SplineMover", "points": [[50, 2, 0], [60, 2, 0]], "speed": 2, "loop": false},
                     {"type": "Dead", "_splineMover": {"ref": "carried", "component": "SplineMover"},
                      "_explosion": {"ref": "explosion", "component": "Explosion"}}]},)";
    Load(rig);
    runner.Run(120, kDt);
    SceneObject* carried = Find("Carried");
    EXPECT_FALSE(carried->Get<SplineMover>()->enabled());
    EXPECT_LT(carried->transform().position().x, 50.1f) << "the mover went off in the first frame";
    EXPECT_LT(carried->transform().position().y, -1.0f);
    EXPECT_EQ(DownLines(runner), 120);
    EXPECT_EQ(runner.sceneLoads().size(), 1u) << "below height 0 without a body: no reload";
}

TEST_F(Hazards, TouchingAnEnemyExplodesThePlayersCubeAndTakesBothOutOfPlay) {
    Rig rig;
    rig.extra = R"({"name": "Marker", "transform": {"position": [0, 0.5, 3]},
      "components": [{"type": "BoxCollider", "trigger": true}]},
    {"name": "Enemy", "tag": "Enemy", "transform": {"position": [0, 0.5, 6]},
      "components": [{"type": "BoxCollider", "trigger": true}]},)";
    Load(rig);
    runner.Step(kDt);
    PlayerBody().SetVelocity({0, 0, 9});
    SceneObject* player = Find("Player");
    SceneObject* enemy = Find("Enemy");
    for (int f = 0; f < 100 && player->activeFlag(); ++f)
        runner.Step(kDt);
    EXPECT_EQ(LinesWith(runner, "Смерть поэта").size(), 1u) << "the plain trigger on the way is no enemy";
    EXPECT_FALSE(player->activeFlag());
    EXPECT_FALSE(enemy->activeFlag());
    EXPECT_TRUE(Find("Explosion")->activeFlag());
    EXPECT_EQ(FramesUntilLoad(200), 120) << "the reload follows the explosion 2000 ms later";
}

class Explode : public Hazards {
protected:
    static constexpr Rgba kColor{0.2f, 0.4f, 0.6f, 1};
    /// Loads `rig`, lets the cube settle, paints it and sets the explosion off.
    void SetOff(const Rig& rig) {
        Load(rig);
        runner.Run(10, kDt);
        Get<MeshRenderer>("Player").material().SetColor(kColor);
        explosion = Find("Player/Explosion");
        ASSERT_NE(explosion, nullptr);
        start = explosion->transform().position();
        Get<Dead>("Player").DeadPlayer();
        // As after an enemy contact: the cube goes, so the pieces fly free of it.
        Find("Player")->SetActive(false);
    }
    std::vector<Body*> Pieces() {
        std::vector<Body*> out;
        for (auto& p : Get<Explosion>("Explosion")._explossionItem)
            out.push_back(p.Get());
        return out;
    }

    SceneObject* explosion = nullptr;
    Vec3 start{};
};

TEST_F(Explode, PiecesTakeThePlayersColourAndFlyApart) {
    SetOff(Rig{});
    EXPECT_EQ(explosion->transform().parent(), nullptr) << "detached, to outlive the cube";
    ExpectNear(explosion->transform().position(), start, 1e-5f);
    ExpectNear(explosion->transform().localScale(), {0.8f, 0.8f, 0.8f}, 1e-6f);
    EXPECT_TRUE(explosion->activeFlag());
    for (Body* p : Pieces()) {
        auto& mesh = *p->Get<MeshRenderer>();
        ExpectColor(mesh.MaterialColor(), kColor);
        ExpectColor(mesh.sharedMaterial()->color(), kColor);
        EXPECT_FALSE(p->kinematic());
    }
    runner.Step(kDt);
    // Equal forces (minimum = maximum) on pieces at equal distances: equal speeds, outwards.
    const float speed = Pieces()[0]->velocity().Length();
    EXPECT_GT(speed, 0.5f);
    for (Body* p : Pieces()) {
        const Vec3 out = p->position() - start;
        EXPECT_GT(Vec3::Dot(p->velocity(), out), 0.0f);
        EXPECT_NEAR(p->velocity().Length(), speed, 1e-3f);
    }
    EXPECT_EQ(FramesUntilLoad(200), 119) << "2000 ms after the explosion, counted from its frame";
    EXPECT_EQ(runner.sceneLoads().back().buildIndex, 1);
}

TEST_F(Explode, WithoutPiecesItStillShowsAndReloads) {
    Rig rig;
    rig.pieces = 0;
    rig.renderers = 0;
    SetOff(rig);
    EXPECT_TRUE(explosion->activeFlag());
    EXPECT_EQ(FramesUntilLoad(200), 120);
}

TEST_F(Explode, APieceWithoutItsRendererIsReportedAndStillThrown) {
    Rig rig;
    rig.renderers = 2;
    SetOff(rig);
    EXPECT_TRUE(HasErrorWith(runner, "meshRenderers[2] is missing for piece 2"));
    EXPECT_TRUE(HasErrorWith(runner, "meshRenderers[3] is missing for piece 3"));
    for (Body* p : Pieces())
        EXPECT_FALSE(p->kinematic());
}

TEST_F(Explode, AMissingColourSourceIsNamedAndTheLevelStillReloads) {
    Rig rig;
    rig.colourSource = false;
    SetOff(rig);
    EXPECT_TRUE(
        HasErrorWith(runner, "Error in Explosion.ExplosionStart on 'Player/Explosion': reference '_player'"));
    // The error ends ExplosionStart early, yet the reload comes at the usual 120 frames, so it
    // must not depend on that call succeeding.
    EXPECT_EQ(FramesUntilLoad(200), 120) << "no attempt hangs on a cube that is gone";
}

TEST_F(Explode, TwoCallsReloadTwice2000msAfterEach) {
    SetOff(Rig{});
    runner.Run(30, kDt);
    Get<Dead>("Player").DeadPlayer(); // an inactive behaviour's operation, as a scene event calls it
    // The first call's reload is due at frame 120, of which 30 have passed. The second is due at
    // 30 + 120 = 150, which is 30 frames after the first, so its wait must outlast that reload.
    EXPECT_EQ(FramesUntilLoad(200), 90);
    EXPECT_EQ(FramesUntilLoad(200), 30);
    EXPECT_EQ(FramesUntilLoad(200), -1);
}

} // namespace
} // namespace sc::test
