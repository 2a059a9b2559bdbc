// Every level's camera frames what the player needs: at every rest of the winning throw script
// (the frame before each press), at 1080 x 1920 and at 540 x 960, the player's cube, the
// numbered cube it can absorb next and the goal (the finish gate, open or not) project inside
// the screen, clear of its edges and of the caption band at the top; and the camera stands
// still while the pointer is held, so that an aim never slides under the finger.
//
// The scripts are the solver's (make levels), which lays every throw out through the camera as
// it stands: a change to a level's camera needs its script solved again.
#include "GameRun.hpp"

#include "Scripts/CameraFraming.hpp"
#include "Scripts/Cube.hpp"
#include "Scripts/Finish.hpp"
#include "Scripts/Player.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"
#include "platform/scenefile/BuildList.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace sc::test {
namespace {

const int kLevels = LevelCount();
/// Kept clear at every edge, as a share of the screen's width and height.
constexpr float kEdge = 0.05f;
/// The level caption's band at the top of the screen, as a share of its height.
constexpr float kCaptionBand = 0.12f;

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
        Scaled(ReadScript(ThrowsOf(k)), static_cast<float>(size.width) / 1080);
    std::size_t next = 0;
    int rests = 0, outOfSight = 0, slid = 0;
    Vec3 heldAt{};
    for (std::uint64_t f = 1; f <= script.back().frame + 600 && run.Stored() != k + 1; ++f) {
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
    // Every throw's rest was looked at.
    EXPECT_EQ(rests, std::count_if(script.begin(), script.end(), [](const Scripted& s) {
                  return s.event.type == InputEvent::Type::PointerPress;
              }));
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

} // namespace
} // namespace sc::test
