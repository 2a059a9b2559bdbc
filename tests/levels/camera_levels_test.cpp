// Every level's camera frames what the player needs: at every rest of the winning throw script
// (the frame before each press), at 1080 x 1920 and at 540 x 960, the player's cube, the
// numbered cube it can absorb next and the goal (the finish gate, open or not) project inside
// the screen, clear of its edges and of the caption band at the top; and the camera stands
// still while the pointer is held, so that an aim never slides under the finger.
//
// A disabled test re-records the throw scripts for the cameras as the scenes now set them up
// (see RecordThrows below).
#include "GameRun.hpp"

#include "Scripts/CameraFraming.hpp"
#include "Scripts/Cube.hpp"
#include "Scripts/Finish.hpp"
#include "Scripts/Player.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"
#include "platform/scenefile/BuildList.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace sc::test {
namespace {

constexpr int kLevels = 6;
/// Kept clear at every edge, as a share of the screen's width and height.
constexpr float kEdge = 0.05f;
/// The level caption's band at the top of the screen, as a share of its height.
constexpr float kCaptionBand = 0.12f;

std::filesystem::path ScriptOf(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", level);
    return kThrows / name;
}

void Collect(SceneObject& g, std::vector<Ref<Finish>>& gates) {
    if (Finish* f = g.Get<Finish>()) gates.push_back(f);
    for (const auto& child : g.children())
        Collect(*child, gates);
}

/// The goal of the level that is being played: its gate of the highest number.
Finish* Goal() {
    std::vector<Ref<Finish>> gates;
    for (SceneObject* root : Scenes::Active().RootObjects())
        Collect(*root, gates);
    Finish* goal = nullptr;
    for (const Ref<Finish>& g : gates)
        if (!goal || g->countOpen > goal->countOpen) goal = g.Get();
    return goal;
}

/// The cube bearing the player's number, while it is still in play.
Cube* NextCube(const Player& player) {
    Cube* found = static_cast<Cube*>(Runner::Current().FindFirst([&](Behaviour& b) {
        auto* c = dynamic_cast<Cube*>(&b);
        return c && c->cubeTypes.Value == player.Myindex;
    }));
    return found;
}

/// Where `world` falls on the screen, as shares of its width and height; false when it is
/// behind the camera.
bool Share(Vec3 world, Vec2& out) {
    const Vec3 px = Camera::Primary()->WorldToScreen(world);
    out = {px.x / static_cast<float>(Screen::width()), px.y / static_cast<float>(Screen::height())};
    return px.z > 0;
}

bool InSight(Vec3 world) {
    Vec2 s;
    return Share(world, s) && s.x >= kEdge && s.x <= 1 - kEdge && s.y >= kEdge && s.y <= 1 - kCaptionBand;
}

/// The script's pixels for a screen `scale` times the default one.
std::vector<Scripted> Scaled(std::vector<Scripted> script, float scale) {
    for (Scripted& s : script)
        s.event.position = s.event.position * scale;
    return script;
}

struct ScreenSize {
    int width, height;
};

class LevelCamera : public ::testing::TestWithParam<std::tuple<int, ScreenSize>> {};

TEST_P(LevelCamera, FramesTheCubeTheNextTargetAndTheGoalAtEveryRestOfTheWinningThrows) {
    const auto [k, size] = GetParam();
    GameRun run;
    Screen::SetSize(size.width, size.height);
    run.runner.prefs.SetInt("level", k);
    run.Start(k);
    ASSERT_NE(Camera::Primary(), nullptr);
    const CameraFraming* rig = Camera::Primary()->Get<CameraFraming>();
    ASSERT_NE(rig, nullptr) << "the primary camera frames with CameraFraming";
    ASSERT_EQ(rig->target.Get(), &Find("Player")->transform());
    const Ref<Finish> goal = Goal();
    ASSERT_NE(goal.Get(), nullptr);
    ASSERT_EQ(rig->goal.Get(), &goal->transform()) << "the rig's goal is the finish gate";
    const int loads = run.Loads();

    const std::vector<Scripted> script =
        Scaled(ReadScript(ScriptOf(k)), static_cast<float>(size.width) / 1080);
    std::size_t next = 0;
    int rests = 0, outOfSight = 0, slid = 0;
    Vec3 heldAt{};
    for (std::uint64_t f = 1; f <= script.back().frame + 60 && run.Stored() != k + 1; ++f) {
        const bool rest = next < script.size() && script[next].frame == f &&
                          script[next].event.type == InputEvent::Type::PointerPress;
        if (run.Loads() != loads) break; // the attempt ended: the level was loaded again
        if (rest) {
            // What the player sees when the finger goes down: the frame before it.
            ++rests;
            const Player& player = Get<Player>("Player");
            auto check = [&](const char* what, const Component& c) {
                if (InSight(c.transform().position())) return;
                Vec2 s;
                Share(c.transform().position(), s);
                if (++outOfSight <= 8)
                    ADD_FAILURE() << what << " '" << c.sceneObject().Path()
                                  << "' out of sight at the rest before frame " << f << ": (" << s.x << ", "
                                  << s.y << ") of the screen";
            };
            check("the player's cube", player);
            if (const Cube* cube = NextCube(player)) check("the next cube", *cube);
            check("the goal", *goal);
            heldAt = Camera::Primary()->transform().position();
        }
        for (; next < script.size() && script[next].frame == f; ++next)
            run.runner.input.Push(script[next].event);
        run.Step();
        if (run.runner.input.PointerHeld(0) && Camera::Primary()->transform().position() != heldAt &&
            ++slid <= 3)
            ADD_FAILURE() << "the camera moved during the aim at frame " << f;
    }
    EXPECT_EQ(run.Stored(), k + 1) << "the throws no longer win";
    EXPECT_GT(rests, 2);
    EXPECT_EQ(outOfSight, 0);
    EXPECT_EQ(slid, 0);
    EXPECT_EQ(run.Errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelCamera,
                         ::testing::Combine(::testing::Range(1, kLevels + 1),
                                            ::testing::Values(ScreenSize{1080, 1920}, ScreenSize{540, 960})),
                         [](const auto& info) {
                             return "Level" + std::to_string(std::get<0>(info.param)) + "At" +
                                    std::to_string(std::get<1>(info.param).width);
                         });

// --- Re-recording the throw scripts ------------------------------------------------------

/// The point of the plane y = 0 under screen pixel `px` through the primary camera.
Vec3 GroundUnder(Vec2 px) {
    const Ray ray = Camera::Primary()->ScreenRay(px);
    return ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
}

/// Plays `script` in level `k` of the scenes in `scenes` and returns, for every event, the
/// ground point it pointed at through the camera as it stood when the event arrived.
std::vector<Vec3> GroundPointsOf(int k, const std::vector<Scripted>& script,
                                 const std::filesystem::path& scenes) {
    GameRun run;
    BuildList::Read(scenes).Install(run.runner);
    run.runner.prefs.SetInt("level", k);
    run.Start(k);
    std::vector<Vec3> out;
    std::size_t next = 0;
    for (std::uint64_t f = 1; next < script.size(); ++f) {
        // The events of a frame meet the camera as the frame before left it.
        for (; next < script.size() && script[next].frame == f; ++next) {
            out.push_back(GroundUnder(script[next].event.position));
            run.runner.input.Push(script[next].event);
        }
        run.Step();
    }
    return out;
}

/// The pixels that point at `ground` (one point per event of `script`, same frames) through
/// the camera as it stands when each event arrives (as the frame before left it), playing the
/// new script as it is made. Each frame with events is found by a run of its own up to it:
/// everything after it depends on its pointer.
std::vector<Scripted> Repoint(int k, const std::vector<Scripted>& script, const std::vector<Vec3>& ground) {
    std::vector<Scripted> out;
    for (std::size_t i = 0; i < script.size();) {
        const std::uint64_t frame = script[i].frame;
        GameRun run;
        run.runner.prefs.SetInt("level", k);
        run.Start(k);
        // The events of a frame meet the camera as the frame before left it.
        run.Play(out);
        run.Step(static_cast<int>(frame - 1 - (out.empty() ? 0 : out.back().frame)));
        for (; i < script.size() && script[i].frame == frame; ++i) {
            Scripted s = script[i];
            const Vec3 px = Camera::Primary()->WorldToScreen(ground[i]);
            // Kept to a tenth of a pixel, as the script file stores it.
            s.event.position = {std::round(px.x * 10) / 10, std::round(px.y * 10) / 10};
            out.push_back(s);
        }
    }
    return out;
}

bool Wins(int k, const std::vector<Scripted>& script) {
    GameRun run;
    run.runner.prefs.SetInt("level", k);
    run.Start(k);
    run.Play(script, 60);
    return run.Stored() == k + 1;
}

/// A script that still wins: `script` itself, or one whose points are nudged by up to a
/// third of a pixel (seeded, so a re-recording is repeatable). Where the cube lands on ground
/// that breaks away, a tenth of a pixel's rounding can send it elsewhere; the nudged throw is
/// the same throw to the eye. Empty when no nudge wins.
std::vector<Scripted> Winning(int k, const std::vector<Scripted>& script) {
    if (Wins(k, script)) return script;
    std::mt19937 random(static_cast<unsigned>(k));
    std::uniform_real_distribution<float> nudge(-0.3f, 0.3f);
    for (int attempt = 0; attempt < 400; ++attempt) {
        std::vector<Scripted> tried = script;
        for (Scripted& s : tried)
            s.event.position = {std::round((s.event.position.x + nudge(random)) * 10) / 10,
                                std::round((s.event.position.y + nudge(random)) * 10) / 10};
        if (Wins(k, tried)) return tried;
    }
    return {};
}

std::string Json(const std::vector<Scripted>& script) {
    ThrowScript s;
    s.events = script;
    return s.Json();
}

// Re-records every level's script after a change to its camera: first play it with the
// scenes as they were when it was recorded (SC_OLD_SCENES, a scenes folder), noting the
// ground point of every event; then point the events at those ground points through the
// cameras of the scenes now. Run by hand, with a copy of the scenes folder from before the change:
//   SC_OLD_SCENES=/tmp/old-scenes levels_tests --gtest_also_run_disabled_tests
//       --gtest_filter='LevelCameraScripts.DISABLED_RecordThrows'
// and make scenes/demo_input.json level 1's new script a frame later, with its last two events
// (the panel's button) kept. A script that no longer wins once re-pointed is nudged until it
// does (see Winning); one that cannot be is left as it was, and the test fails.
TEST(LevelCameraScripts, DISABLED_RecordThrows) {
    const char* old = std::getenv("SC_OLD_SCENES");
    ASSERT_NE(old, nullptr) << "set SC_OLD_SCENES to the scenes folder the scripts were recorded with";
    for (int k = 1; k <= kLevels; ++k) {
        const std::vector<Scripted> script = ReadScript(ScriptOf(k));
        const std::vector<Vec3> ground = GroundPointsOf(k, script, old);
        const std::vector<Scripted> fresh = Winning(k, Repoint(k, script, ground));
        if (fresh.empty()) {
            ADD_FAILURE() << "level " << k << ": the re-pointed throws no longer win";
            continue;
        }
        std::ofstream(ScriptOf(k)) << Json(fresh);
        std::printf("level %d: %zu events re-recorded\n", k, fresh.size());
    }
}

/// Absorptions by the end of `script` (and whether it won) in level `k`.
std::pair<bool, int> Outcome(int k, const std::vector<Scripted>& script) {
    GameRun run;
    run.runner.prefs.SetInt("level", k);
    run.Start(k);
    int absorbed = 0;
    std::size_t next = 0;
    for (std::uint64_t f = 1; f <= script.back().frame + 60 && run.Stored() != k + 1; ++f) {
        for (; next < script.size() && script[next].frame == f; ++next)
            run.runner.input.Push(script[next].event);
        run.Step();
        if (const SceneObject* p = Find("Player"))
            if (const Player* player = p->Get<Player>()) absorbed = std::max(absorbed, player->Myindex - 1);
    }
    return {run.Stored() == k + 1, absorbed};
}

// Re-aims a level's script after a change to the game's physics has made it lose: from the first
// throw on, each throw's drag is moved in turn (its end by up to 12 pixels, the moves between
// along with it) to where the script, with the later throws as they are, gets furthest (won,
// then absorptions, then the smallest move); it stops once the script wins. Run by hand:
//   SC_REAIM_LEVEL=6 levels_tests --gtest_also_run_disabled_tests
//       --gtest_filter='LevelThrowScripts.DISABLED_ReaimAfterAPhysicsChange'
// (SC_REAIM_FROM=N starts at the N-th throw, counted from 1).
TEST(LevelThrowScripts, DISABLED_ReaimAfterAPhysicsChange) {
    const char* level = std::getenv("SC_REAIM_LEVEL");
    ASSERT_NE(level, nullptr) << "set SC_REAIM_LEVEL to the level to re-aim";
    const int k = std::atoi(level);
    const char* from = std::getenv("SC_REAIM_FROM");
    std::vector<Scripted> script = ReadScript(ScriptOf(k));
    // Each throw: its press, its moves and its release, in order.
    std::vector<std::vector<std::size_t>> throws;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i].event.type == InputEvent::Type::PointerPress) throws.emplace_back();
        if (!throws.empty()) throws.back().push_back(i);
    }
    auto score = [&](const std::pair<bool, int>& o, float moved) {
        return std::make_tuple(o.first ? 1 : 0, o.second, -moved);
    };
    auto best = score(Outcome(k, script), 0);
    for (std::size_t t = from ? std::size_t(std::atoi(from) - 1) : 0; t < throws.size() && !std::get<0>(best);
         ++t) {
        const std::vector<Scripted> base = script;
        const auto& events = throws[t];
        for (int dy = -12; dy <= 12; dy += 2)
            for (int dx = -12; dx <= 12; dx += 2) {
                std::vector<Scripted> tried = base;
                for (std::size_t j = 1; j < events.size(); ++j) {
                    const float share =
                        std::min(1.0f, static_cast<float>(j) / static_cast<float>(events.size() - 2));
                    Vec2& p = tried[events[j]].event.position;
                    p = {std::round((p.x + share * static_cast<float>(dx)) * 10) / 10,
                         std::round((p.y + share * static_cast<float>(dy)) * 10) / 10};
                }
                const auto got = score(Outcome(k, tried), std::hypot(float(dx), float(dy)));
                if (got > best) {
                    best = got;
                    script = tried;
                }
            }
        std::printf("throw %zu: won %d, %d absorbed\n", t + 1, std::get<0>(best), std::get<1>(best));
    }
    ASSERT_EQ(std::get<0>(best), 1) << "level " << k << " is still not won";
    std::ofstream(ScriptOf(k)) << Json(script);
}

} // namespace
} // namespace sc::test
