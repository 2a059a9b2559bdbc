// Level 1's winning throws as a finger plays them on the browser build's page
// (throws/level_01_touch.json, which tools/web-test plays in Chromium).
//
// The recorded throws (level_01.json) press on ground that lies below the bottom of the
// screen once the camera has followed the cube, which no finger can touch. A throw is its
// drag on the ground (its length sets the strength, its direction the launch), so each
// throw of the touch script is the recorded one moved over the ground to start at a point on
// the screen, clear of the caption band, on whole pixels of the test's page: 360 x 640 CSS
// pixels at 1.5 device pixels each, a 540 x 960 screen. These tests keep that script true:
// on the page's grid and screen, and winning however the page's timing and rounding fall.
//
// A disabled test derives it again after a change to level 1 or its throws (see below).
#include "GameRun.hpp"

#include "platform/render/Camera.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace sc::test {
namespace {

const std::filesystem::path kTouchThrows = kThrows / "level_01_touch.json";

// The page tools/web-test plays on, and how a touch at a CSS pixel reaches the game: SDL
// reports it as a share of the canvas, which the window turns into drawable pixels from the
// bottom-left (platform/render/Window.cpp). Script pixels are on the default 1080 x 1920
// screen, twice the page's drawable size.
constexpr float kPageWidth = 360, kPageHeight = 640, kPixelRatio = 1.5f;
constexpr float kScriptPerDrawable = 2;
constexpr float kDrawableHeight = kPageHeight * kPixelRatio;

Vec2 PageOf(Vec2 script) {
    const Vec2 drawable = script * (1 / kScriptPerDrawable);
    return {drawable.x / kPixelRatio, (kDrawableHeight - 1 - drawable.y) / kPixelRatio};
}
Vec2 ScriptOf(Vec2 page) {
    return Vec2{page.x * kPixelRatio, kDrawableHeight - 1 - page.y * kPixelRatio} * kScriptPerDrawable;
}

/// Kept clear at every edge, and the caption band at the top (as in the camera tests).
constexpr float kEdge = 0.05f, kCaptionBand = 0.12f;

bool OnThePage(Vec2 page) {
    return page.x >= kEdge * kPageWidth && page.x <= (1 - kEdge) * kPageWidth &&
           page.y >= kCaptionBand * kPageHeight && page.y <= (1 - kEdge) * kPageHeight;
}

bool Whole(float v) {
    return std::fabs(v - std::round(v)) < 1e-3f;
}

/// The script as the game receives it on a screen `scale` times the default one, each point
/// moved by up to `jitter` pixels and each throw after the first started up to `lateFrames`
/// later (seeded): the browser's frames come when they come.
std::vector<Scripted> AsPlayed(std::vector<Scripted> script, float scale, float jitter, int lateFrames,
                               unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> nudge(-jitter, jitter);
    std::uniform_int_distribution<int> late(0, lateFrames);
    std::uint64_t shift = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        Scripted& s = script[i];
        if (i > 0 && s.event.type == InputEvent::Type::PointerPress)
            shift += static_cast<std::uint64_t>(late(random));
        s.frame += shift;
        s.event.position = s.event.position * scale + Vec2{nudge(random), nudge(random)};
    }
    return script;
}

bool WinsLevel1(const std::vector<Scripted>& played, int width, int height) {
    GameRun run;
    Screen::SetSize(width, height);
    run.runner.prefs.SetInt("level", 1);
    run.Start(1);
    run.Play(played, 120);
    return run.Stored() == 2 && run.Errors() == 0;
}

TEST(TouchThrows, LieOnThePageOnWholeCssPixels) {
    const std::vector<Scripted> script = ReadScript(kTouchThrows);
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script.front().event.type, InputEvent::Type::PointerPress);
    EXPECT_EQ(script.back().event.type, InputEvent::Type::PointerRelease);
    for (const Scripted& s : script) {
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        const Vec2 page = PageOf(s.event.position);
        EXPECT_TRUE(Whole(page.x) && Whole(page.y)) << "(" << page.x << ", " << page.y << ") CSS px";
        EXPECT_TRUE(OnThePage(page)) << "(" << page.x << ", " << page.y << ") CSS px";
    }
}

TEST(TouchThrows, WinLevel1HoweverThePageTimesAndRoundsThem) {
    const std::vector<Scripted> script = ReadScript(kTouchThrows);
    struct Case {
        const char* what;
        int width, height;
        float jitter;
        int lateFrames;
        unsigned seed;
    };
    const Case cases[] = {
        {"the page's screen, exactly", 540, 960, 0, 0, 0},
        {"the default screen", 1080, 1920, 0, 0, 0},
        {"rounding of a hundredth of a pixel, throws late", 540, 960, 0.01f, 30, 1},
        {"rounding of a hundredth of a pixel, throws late", 540, 960, 0.01f, 30, 2},
        {"rounding of a tenth of a pixel, throws late", 540, 960, 0.1f, 30, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(c.seed));
        const float scale = static_cast<float>(c.width) / 1080;
        EXPECT_TRUE(WinsLevel1(AsPlayed(script, scale, c.jitter, c.lateFrames, c.seed), c.width, c.height));
    }
}

// --- Deriving the touch script ---------------------------------------------------------------

Vec3 GroundUnder(Vec2 px) {
    const Ray ray = Camera::Primary()->ScreenRay(px);
    return ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
}

/// Where a press may start on the page, tried in order: low in the middle first, where a
/// player's thumb pulls back from, then higher and to the sides for the long pulls.
std::vector<Vec2> PressCandidates() {
    std::vector<Vec2> out;
    for (float y = 400; y >= 140; y -= 20)
        for (float x : {180.0f, 150.0f, 210.0f, 120.0f, 240.0f})
            out.push_back({x, y});
    return out;
}

// Derives throws/level_01_touch.json from throws/level_01.json: each throw's ground points as
// the recorded script points at them, moved together so that the press lies on the page, as
// pixels of the camera of the new script's own run. Run by hand:
//   levels_tests --gtest_also_run_disabled_tests --gtest_filter='TouchThrows.DISABLED_Derive'
TEST(TouchThrows, DISABLED_Derive) {
    const std::vector<Scripted> recorded = ReadScript(kThrows / "level_01.json");
    // The ground points of the recorded events, through the camera of their own frame.
    std::vector<Vec3> ground;
    {
        GameRun run;
        run.runner.prefs.SetInt("level", 1);
        run.Start(1);
        std::size_t next = 0;
        for (std::uint64_t f = 1; next < recorded.size(); ++f) {
            // The events of a frame meet the camera as the frame before left it.
            for (; next < recorded.size() && recorded[next].frame == f; ++next) {
                ground.push_back(GroundUnder(recorded[next].event.position));
                run.runner.input.Push(recorded[next].event);
            }
            run.Step();
        }
    }
    std::vector<Scripted> touch;
    for (std::size_t start = 0; start < recorded.size();) {
        std::size_t end = start + 1;
        while (end < recorded.size() && recorded[end].event.type != InputEvent::Type::PointerPress)
            ++end;
        // The camera as this throw's press meets it (as the frame before left it), with the
        // touch script played so far.
        GameRun run;
        run.runner.prefs.SetInt("level", 1);
        run.Start(1);
        run.Play(touch);
        run.Step(static_cast<int>(recorded[start].frame - 1 - (touch.empty() ? 0 : touch.back().frame)));
        bool placed = false;
        for (Vec2 press : PressCandidates()) {
            const Vec3 from = GroundUnder(ScriptOf(press));
            std::vector<Scripted> thrown;
            for (std::size_t i = start; i < end; ++i) {
                const Vec3 px = Camera::Primary()->WorldToScreen(from + (ground[i] - ground[start]));
                const Vec2 page = PageOf({px.x, px.y});
                const Vec2 whole{std::round(page.x), std::round(page.y)};
                if (px.z <= 0 || !OnThePage(whole)) break;
                Scripted s = recorded[i];
                s.event.position = ScriptOf(whole);
                thrown.push_back(s);
            }
            if (thrown.size() != end - start) continue;
            touch.insert(touch.end(), thrown.begin(), thrown.end());
            placed = true;
            break;
        }
        ASSERT_TRUE(placed) << "no press on the page holds the throw at frame " << recorded[start].frame;
        start = end;
    }
    ASSERT_TRUE(WinsLevel1(AsPlayed(touch, 0.5f, 0, 0, 0), 540, 960)) << "the moved throws do not win";
    ThrowScript out;
    out.events = touch;
    std::ofstream(kTouchThrows) << out.Json();
    std::printf("%zu events written to %s\n", touch.size(), kTouchThrows.c_str());
}

} // namespace
} // namespace sc::test
